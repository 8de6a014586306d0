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

namespace {

// Reads a file from start to end while others may have it open, handing
// each piece to take, which returns 0 or an error that ends the reading.
template <typename Take>
FileError ReadPieces(const char* path, char* buffer, unsigned long size, Take take)
{
    CFile file;
    FileError error = file.OpenExistingShared(path);
    unsigned long got = size;
    while (!error && got > 0) {
        error = file.Read(buffer, size, &got);
        if (!error)
            error = take(buffer, got);
    }
    return error;
}

}

FileError DiskFileSystem::Read(const char* path, CString& content, unsigned long maxBytes)
{
    content.Empty();
    char buffer[512];
    return ReadPieces(path, buffer, sizeof buffer, [&](const char* piece, unsigned long got) {
        bool fits = content.GetLength() + got <= maxBytes && content.Append(piece, (int)got);
        return fits ? (FileError)0 : FILE_TOO_LARGE;
    });
}

FileError DiskFileSystem::Fingerprint(const char* path, unsigned long* size, unsigned long* crc)
{
    *size = 0;
    *crc = 0;
    char buffer[4096];
    return ReadPieces(path, buffer, sizeof buffer, [&](const char* piece, unsigned long got) {
        *size += got;
        *crc = Crc32(*crc, piece, got);
        return (FileError)0;
    });
}
