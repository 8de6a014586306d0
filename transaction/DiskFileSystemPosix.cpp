#include "FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileError Result(int status) { return status == 0 ? 0 : (FileError)errno; }

FileError FlushAndClose(int fd)
{
    FileError error = Result(fsync(fd));
    FileError closed = Result(close(fd));
    return error ? error : closed;
}

}

FileError DiskFileSystem::CreateFolder(const char* path) { return Result(mkdir(path, 0755)); }

FileError DiskFileSystem::WriteNewFile(const char* path, const void* bytes, unsigned long count)
{
    CFile file;
    FileError error = file.CreateAlways(path);
    if (!error)
        error = file.Write(bytes, count);
    file.Close();
    return error ? error : Flush(path);
}

FileError DiskFileSystem::Flush(const char* path)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    return fd < 0 ? (FileError)errno : FlushAndClose(fd);
}

// rename() replaces an existing target, MoveFile does not: refuse it here,
// so that both backends behave alike.
FileError DiskFileSystem::Move(const char* from, const char* to)
{
    if (Exists(to))
        return EEXIST;
    return Result(rename(from, to));
}

FileError DiskFileSystem::Remove(const char* path) { return Result(unlink(path)); }

FileError DiskFileSystem::RemoveFolder(const char* path) { return Result(rmdir(path)); }

bool DiskFileSystem::Exists(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0;
}

bool DiskFileSystem::IsFolder(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

FileError DiskFileSystem::List(const char* folder, CString& names)
{
    names.Empty();
    DIR* dir = opendir(folder);
    if (!dir)
        return (FileError)errno;
    FileError error = 0;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
            !(names.Append(name, (int)strlen(name)) && names.Append("/", 1)))
            error = OUT_OF_MEMORY;
    }
    closedir(dir);
    return error;
}
