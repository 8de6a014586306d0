// The file operations of an upgrade transaction, behind one small interface
// so that a test can stop a transaction after any single change, as a crash
// would, and let a second transaction mend what the first one left.
// DiskFileSystem is the real one, with a Windows backend and a POSIX
// backend as CFile has. Every change returns 0 or the system's error code.
//
// Nothing here follows a link: a symbolic link or a junction is listed,
// moved and removed as itself, never as what it points to.
#pragma once

#include "File.h"
#include "String.h"

// Errors the transaction reports itself: a file too large to read whole
// (ERROR_FILE_TOO_LARGE, EFBIG) and memory run out (ERROR_NOT_ENOUGH_MEMORY,
// ENOMEM).
#ifdef _WIN32
const FileError FILE_TOO_LARGE = 223;
const FileError OUT_OF_MEMORY = 8;
#else
const FileError FILE_TOO_LARGE = 27;
const FileError OUT_OF_MEMORY = 12;
#endif

// What tells, without reading a file, that it has not changed: its size
// and last write time. A rename keeps both.
struct FileStamp {
    unsigned long size;
    unsigned long writtenLow;
    unsigned long writtenHigh;

    bool operator==(const FileStamp& other) const
    {
        return size == other.size && writtenLow == other.writtenLow && writtenHigh == other.writtenHigh;
    }
};

class FileSystem {
public:
    virtual FileError CreateFolder(const char* path) = 0;
    // Creates path (replacing a file of that name), writes count bytes,
    // flushes them to the disk and closes the file.
    virtual FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) = 0;
    // Flushes an existing file's data to the disk.
    virtual FileError Flush(const char* path) = 0;
    // Renames a file or folder on the same volume; fails when to exists.
    virtual FileError Move(const char* from, const char* to) = 0;
    // 0 when Move would not refuse path for its own sake (Windows: no
    // program holds the file), so that a run can check every move of an
    // undo before it makes the first.
    virtual FileError CanMove(const char* path) = 0;
    virtual FileError Remove(const char* path) = 0;        // a file, or a link itself
    virtual FileError RemoveFolder(const char* path) = 0;  // an empty folder
    // Makes every change made so far on the volume of path durable before
    // any later one: a disk that writes directories back in its own order
    // (FAT) may otherwise keep a later change and lose an earlier one. 0
    // where the system offers no such flush (it is then a no-op).
    virtual FileError Barrier(const char* path) = 0;

    // Creates path when missing and holds it open, shared with no writer
    // and no deleter, until ReleaseLock: while one run holds it, no other
    // can take it (IsHeldError), nor remove the folder it stands in.
    virtual FileError HoldLock(const char* path) = 0;
    virtual void ReleaseLock() = 0;   // safe when nothing is held

    virtual bool Exists(const char* path) = 0;
    // A folder itself, not a link to one.
    virtual bool IsFolder(const char* path) = 0;
    // The names in folder but "." and "..", each followed by a '/' (which no
    // file name holds).
    virtual FileError List(const char* folder, CString& names) = 0;
    // The whole file into content, read while others may have it open;
    // files over maxBytes count as unreadable.
    virtual FileError Read(const char* path, CString& content, unsigned long maxBytes) = 0;
    // The size and CRC-32 (zlib's) of a file, read as Read reads it.
    virtual FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) = 0;
    // The file's stamp, read from its folder entry (a link's own).
    virtual FileError Stamp(const char* path, FileStamp* stamp) = 0;

    // folder and name joined with the system's separator.
    static CString Child(const char* folder, const char* name);
    // The error says that the file or its folder does not exist.
    static bool IsAbsentError(FileError error);
    // The error says that another process holds the file.
    static bool IsHeldError(FileError error);

protected:
    ~FileSystem() = default;   // trivial: a global backend needs no exit code
};

class DiskFileSystem : public FileSystem {
public:
    DiskFileSystem();
    FileError CreateFolder(const char* path) override;
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override;
    FileError Flush(const char* path) override;
    FileError Move(const char* from, const char* to) override;
    FileError CanMove(const char* path) override;
    FileError Remove(const char* path) override;
    FileError RemoveFolder(const char* path) override;
    FileError Barrier(const char* path) override;
    FileError HoldLock(const char* path) override;
    void ReleaseLock() override;
    bool Exists(const char* path) override;
    bool IsFolder(const char* path) override;
    FileError List(const char* folder, CString& names) override;
    FileError Read(const char* path, CString& content, unsigned long maxBytes) override;
    FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) override;
    FileError Stamp(const char* path, FileStamp* stamp) override;

private:
#ifdef _WIN32
    void* lock;   // the held lock file's handle, INVALID_HANDLE_VALUE when none
#else
    int lock;     // the held lock file's descriptor, -1 when none
#endif
};
