#include "FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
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

DiskFileSystem::DiskFileSystem() : lock(-1) {}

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

// Nothing but a missing file stops a rename here.
FileError DiskFileSystem::CanMove(const char* path) { return Exists(path) ? 0 : ENOENT; }

// unlink removes a symbolic link itself, never what it points to.
FileError DiskFileSystem::Remove(const char* path) { return Result(unlink(path)); }

FileError DiskFileSystem::RemoveFolder(const char* path) { return Result(rmdir(path)); }

// syncfs writes back the one file system that holds path, all of it.
FileError DiskFileSystem::Barrier(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (FileError)errno;
    FileError error = Result(syncfs(fd));
    close(fd);
    return error;
}

// An advisory lock stands in for Windows' sharing modes: every run takes
// it the same way.
FileError DiskFileSystem::HoldLock(const char* path)
{
    ReleaseLock();
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return (FileError)errno;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        FileError error = (FileError)errno;
        close(fd);
        return error;
    }
    lock = fd;
    return 0;
}

void DiskFileSystem::ReleaseLock()
{
    if (lock >= 0)
        close(lock);
    lock = -1;
}

bool DiskFileSystem::Exists(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0;
}

FileError DiskFileSystem::Stamp(const char* path, FileStamp* stamp)
{
    struct stat status;
    if (lstat(path, &status) != 0)
        return errno;
    stamp->size = (unsigned long)status.st_size;
    stamp->writtenLow = (unsigned long)status.st_mtim.tv_nsec;
    stamp->writtenHigh = (unsigned long)status.st_mtim.tv_sec;
    return 0;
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
