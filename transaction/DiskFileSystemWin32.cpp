#include "FileSystem.h"

#include "File.h"

#include <string.h>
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

DiskFileSystem::DiskFileSystem() : lock(INVALID_HANDLE_VALUE) {}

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
// relies on. A folder (a stage moved aside) is moved as it is.
FileError DiskFileSystem::Move(const char* from, const char* to)
{
    if (FileError error = CanMove(from))
        return error;
    return Result(MoveFileA(from, to));
}

FileError DiskFileSystem::CanMove(const char* path)
{
    if (IsFolder(path))
        return 0;
    CFile file;
    return file.OpenExistingForWrite(path);
}

// A junction or a folder's symbolic link is a folder to Windows: it goes
// with RemoveDirectory, which removes the link and leaves what it points
// to. GetFileAttributes describes a link itself, not its target.
FileError DiskFileSystem::Remove(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    const DWORD folderLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & folderLink) == folderLink)
        return Result(RemoveDirectoryA(path));
    return Result(DeleteFileA(path));
}

FileError DiskFileSystem::RemoveFolder(const char* path) { return Result(RemoveDirectoryA(path)); }

// Flushing a volume's handle writes back every file and directory of it,
// FAT's too. Only the NT family opens a volume, and only for an
// administrator; Windows 9x has no such flush, a network path's server
// orders its own writes, and a drive that is no volume of its own (a
// substituted drive; Wine's drives) cannot be opened: there is nothing to
// flush with then. A volume that opens and does not flush is reported.
FileError DiskFileSystem::Barrier(const char* path)
{
    if ((GetVersion() & 0x80000000) || !path[0] || path[1] != ':')
        return 0;
    char volume[] = "\\\\.\\?:";
    volume[4] = path[0];
    HANDLE handle = CreateFileA(volume, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    return handle == INVALID_HANDLE_VALUE ? 0 : FlushHandle(handle);
}

// Readers may share the lock file; a writer or a deleter may not, and no
// other run, which opens it for writing, gets it.
FileError DiskFileSystem::HoldLock(const char* path)
{
    ReleaseLock();
    lock = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       NULL);
    return lock == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

void DiskFileSystem::ReleaseLock()
{
    if (lock != INVALID_HANDLE_VALUE)
        CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
}

bool DiskFileSystem::Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Read from the folder's entry, as the 95 family can. The transaction's
// names are plain file names: none holds a wildcard that would match
// another file.
FileError DiskFileSystem::Stamp(const char* path, FileStamp* stamp)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError();
    FindClose(search);
    stamp->size = entry.nFileSizeLow;
    stamp->writtenLow = entry.ftLastWriteTime.dwLowDateTime;
    stamp->writtenHigh = entry.ftLastWriteTime.dwHighDateTime;
    return 0;
}

bool DiskFileSystem::IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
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
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
            !(names.Append(name, (int)strlen(name)) && names.Append("/", 1)))
            error = OUT_OF_MEMORY;
    } while (!error && FindNextFileA(search, &entry));
    FindClose(search);
    return error;
}
