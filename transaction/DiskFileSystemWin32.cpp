#include "FileSystem.h"

#include "File.h"

#include <windows.h>

namespace {

FileError Result(BOOL ok) { return ok ? 0 : GetLastError(); }

// Flushes what the system still holds of an open file, and closes it.
FileError FlushHandle(HANDLE file)
{
    FileError error = Result(FlushFileBuffers(file));
    FileError closed = Result(CloseHandle(file));
    return error ? error : closed;
}

}

FileError DiskFileSystem::CreateFolder(const char* path) { return Result(CreateDirectoryA(path, NULL)); }

FileError DiskFileSystem::WriteNewFile(const char* path, const void* bytes, unsigned long count)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes, count, &written, NULL);
    FileError error = !ok ? GetLastError() : written != count ? ERROR_DISK_FULL : 0;
    if (error) {
        CloseHandle(file);
        return error;
    }
    return FlushHandle(file);
}

FileError DiskFileSystem::Flush(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    return FlushHandle(file);
}

// A file in use is never moved: Windows lets the file of a running program
// be renamed, which would leave the old program running beside the new one.
// So the file must open for writing without sharing first, as replacing it
// in place would need. MoveFile, not MoveFileEx: Windows 95 has no
// MoveFileEx. Both fail when the target exists, which the transaction
// relies on.
FileError DiskFileSystem::Move(const char* from, const char* to)
{
    {
        CFile file;
        if (FileError error = file.OpenExistingForWrite(from))
            return error;
    }
    return Result(MoveFileA(from, to));
}

FileError DiskFileSystem::Remove(const char* path) { return Result(DeleteFileA(path)); }

FileError DiskFileSystem::RemoveFolder(const char* path) { return Result(RemoveDirectoryA(path)); }

bool DiskFileSystem::Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool DiskFileSystem::IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileError DiskFileSystem::List(const char* folder, CString& names)
{
    names.Empty();
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(Child(folder, "*.*"), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : GetLastError();
    FileError error = 0;
    do {
        const char* name = entry.cFileName;
        if (lstrcmpA(name, ".") != 0 && lstrcmpA(name, "..") != 0 &&
            !(names.Append(name, lstrlenA(name)) && names.Append("/", 1)))
            error = OUT_OF_MEMORY;
    } while (!error && FindNextFileA(search, &entry));
    FindClose(search);
    return error;
}
