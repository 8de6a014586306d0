// A disk in memory for the upgrade's histories: a kill stops it after a
// number of changes, counted together with the changes of the other models
// of the machine (the service manager, the process table) that share its
// kill switch.
#pragma once

#include "MemoryFolders.h"
#include "PayloadCheck.h"

#include <errno.h>
#include <functional>
#include <map>
#include <set>
#include <string>

using Files = std::map<std::string, std::string>;   // path: bytes

// After left changes every later one fails and does nothing, as for a
// process that is gone; -1: never.
struct KillSwitch {
    long left = -1;
    long changes = 0;
    bool killed = false;   // a change was refused: the run was killed there

    // True when the change may be made.
    bool Change()
    {
        ++changes;
        if (left == 0)
            return !(killed = true);
        if (left > 0)
            --left;
        return true;
    }
    // The next run starts alive.
    void Revive()
    {
        left = -1;
        killed = false;
    }
};

// Files that another program holds (held, or as heldByProgram says)
// cannot be moved.
class MemoryDisk : public FileSystem {
public:
    Files files;
    std::set<std::string> folders;
    std::set<std::string> held;
    std::function<bool(const std::string&)> heldByProgram;
    bool lockHeldElsewhere = false;
    KillSwitch ownKill;
    KillSwitch& kill = ownKill;

    MemoryDisk() = default;
    explicit MemoryDisk(KillSwitch& shared) : kill(shared) {}

    FileError CreateFolder(const char* path) override
    {
        if (!kill.Change())
            return EIO;
        if (Exists(path) || !folders.count(Parent(path)))
            return EEXIST;
        folders.insert(path);
        return 0;
    }
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override
    {
        if (!kill.Change())
            return EIO;
        if (folders.count(path) || !folders.count(Parent(path)))
            return ENOENT;
        files[path] = std::string((const char*)bytes, count);
        return 0;
    }
    FileError Flush(const char* path) override { return files.count(path) ? 0 : ENOENT; }
    FileError Move(const char* from, const char* to) override
    {
        if (FileError error = CanMove(from))
            return error;
        if (!kill.Change())
            return EIO;
        if (Exists(to) || !folders.count(Parent(to)))
            return EEXIST;
        MoveTree(files, folders, from, to);
        return 0;
    }
    FileError CanMove(const char* path) override { return IsHeld(path) ? EBUSY : Exists(path) ? 0 : ENOENT; }
    FileError Remove(const char* path) override
    {
        if (!kill.Change())
            return EIO;
        if (IsHeld(path))
            return EBUSY;
        return files.erase(path) ? 0 : ENOENT;
    }
    FileError RemoveFolder(const char* path) override
    {
        if (!kill.Change())
            return EIO;
        std::string prefix = std::string(path) + "/";
        for (const auto& [file, bytes] : files)
            if (file.compare(0, prefix.size(), prefix) == 0)
                return ENOTEMPTY;
        for (const std::string& folder : folders)
            if (folder.compare(0, prefix.size(), prefix) == 0)
                return ENOTEMPTY;
        return folders.erase(path) ? 0 : ENOENT;
    }
    FileError Barrier(const char*) override { return 0; }
    FileError HoldLock(const char* path) override
    {
        if (lockHeldElsewhere && Exists(path))
            return EWOULDBLOCK;
        return files.count(path) ? 0 : WriteNewFile(path, "", 0);
    }
    void ReleaseLock() override {}
    bool Exists(const char* path) override { return files.count(path) || folders.count(path); }
    bool IsFolder(const char* path) override { return folders.count(path) > 0; }
    FileError List(const char* folder, CString& names) override { return ListFolder(files, folders, folder, names); }
    FileError Read(const char* path, CString& content, unsigned long maxBytes) override
    {
        auto file = files.find(path);
        if (file == files.end())
            return ENOENT;
        if (file->second.size() > maxBytes)
            return FILE_TOO_LARGE;
        content = CString(file->second.data(), (int)file->second.size());
        return 0;
    }
    FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) override
    {
        auto file = files.find(path);
        if (file == files.end())
            return ENOENT;
        *size = (unsigned long)file->second.size();
        *crc = Crc32(0, file->second.data(), file->second.size());
        return 0;
    }

    FileError Stamp(const char* path, FileStamp* stamp) override
    {
        auto file = files.find(path);
        if (file == files.end())
            return ENOENT;
        *stamp = ContentStamp(file->second);
        return 0;
    }

    bool IsHeld(const std::string& path) const { return held.count(path) || (heldByProgram && heldByProgram(path)); }

private:
    static std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }
};
