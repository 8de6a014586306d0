#include "FileSystem.h"

#ifdef _WIN32
static const char separator = '\\';
#else
static const char separator = '/';
#endif

CString FileSystem::Child(const char* folder, const char* name)
{
    CString path(folder);
    int length = path.GetLength();
    if (length == 0 || path.GetAt(length - 1) != separator)
        path += separator;
    path += name;
    return path;
}

FileError DiskFileSystem::Read(const char* path, CString& content, unsigned long maxBytes)
{
    CFile file;
    FileError error = file.OpenExisting(path);
    if (error)
        return error;
    content.Empty();
    char buffer[512];
    unsigned long got;
    do {
        error = file.Read(buffer, sizeof buffer, &got);
        if (error)
            return error;
        if (content.GetLength() + got > maxBytes || !content.Append(buffer, (int)got))
            return FILE_TOO_LARGE;
    } while (got > 0);
    return 0;
}
