#include "FileSystem.h"

#include "PayloadCheck.h"

#ifdef _WIN32
static const char separator = '\\';
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND; ERROR_SHARING_VIOLATION,
// ERROR_LOCK_VIOLATION.
static const FileError absentErrors[] = {2, 3};
static const FileError heldErrors[] = {32, 33};
#else
#include <errno.h>
static const char separator = '/';
static const FileError absentErrors[] = {ENOENT, ENOTDIR};
static const FileError heldErrors[] = {EWOULDBLOCK, EAGAIN};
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

bool FileSystem::IsAbsentError(FileError error) { return error == absentErrors[0] || error == absentErrors[1]; }

bool FileSystem::IsHeldError(FileError error) { return error == heldErrors[0] || error == heldErrors[1]; }

FileError DiskFileSystem::Read(const char* path, CString& content, unsigned long maxBytes)
{
    CFile file;
    FileError error = file.OpenExistingShared(path);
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

FileError DiskFileSystem::Fingerprint(const char* path, unsigned long* size, unsigned long* crc)
{
    CFile file;
    FileError error = file.OpenExistingShared(path);
    if (error)
        return error;
    *size = 0;
    *crc = 0;
    char buffer[16384];
    unsigned long got;
    do {
        error = file.Read(buffer, sizeof buffer, &got);
        if (error)
            return error;
        *size += got;
        *crc = Crc32(*crc, buffer, got);
    } while (got > 0);
    return 0;
}
