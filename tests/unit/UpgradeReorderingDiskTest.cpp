// The upgrade on a disk that writes directory changes back in its own
// order, as FAT does: each change (a folder or file made, a move, a
// removal) is whole by itself, but until a barrier the disk may have kept
// any of them and lost any other. A file's bytes are on the disk only once
// the file was flushed: a barrier orders names, not data. A power cut at
// every point of the swap, with every choice of what the disk kept, must
// leave the next start an installation that it makes wholly old or wholly
// new, by a recovery that is neither refused nor left unfinished.
#include "MemoryFolders.h"
#include "PayloadCheck.h"
#include "UpgradeTransaction.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A file's bytes and which write made them, so that its data can be told
// flushed or not wherever a move takes it.
struct FileData {
    std::string bytes;
    long write;
    bool operator==(const FileData& other) const { return bytes == other.bytes; }
};

struct DiskState {
    std::map<std::string, FileData> files;   // path: data
    std::set<std::string> folders;

    bool Exists(const std::string& path) const { return files.count(path) || folders.count(path); }
    bool HasFolder(const std::string& path) const
    {
        size_t slash = path.rfind('/');
        return slash != std::string::npos && folders.count(path.substr(0, slash));
    }
    bool IsEmptyFolder(const std::string& path) const
    {
        std::string prefix = path + "/";
        auto inside = [&](const std::string& other) { return other.compare(0, prefix.size(), prefix) == 0; };
        for (const auto& [file, bytes] : files)
            if (inside(file))
                return false;
        for (const std::string& folder : folders)
            if (inside(folder))
                return false;
        return folders.count(path) > 0;
    }
};

enum ChangeKind { MAKE_FOLDER, WRITE_FILE, MOVE, REMOVE_FILE, REMOVE_FOLDER };

struct Change {
    ChangeKind kind;
    std::string path, to, bytes;
    long write;   // WRITE_FILE: its number
};

// Applies a change where it still can; false (nothing changed) otherwise.
bool Apply(DiskState& disk, const Change& change)
{
    switch (change.kind) {
    case MAKE_FOLDER:
        if (disk.Exists(change.path) || !disk.HasFolder(change.path))
            return false;
        disk.folders.insert(change.path);
        return true;
    case WRITE_FILE:
        if (disk.folders.count(change.path) || !disk.HasFolder(change.path))
            return false;
        disk.files[change.path] = {change.bytes, change.write};
        return true;
    case MOVE:
        if (!disk.Exists(change.path) || disk.Exists(change.to) || !disk.HasFolder(change.to))
            return false;
        MoveTree(disk.files, disk.folders, change.path, change.to);
        return true;
    case REMOVE_FILE:
        return disk.files.erase(change.path) > 0;
    case REMOVE_FOLDER:
        if (!disk.IsEmptyFolder(change.path))
            return false;
        disk.folders.erase(change.path);
        return true;
    }
    return false;
}

// The disk as the program sees it, what the disk itself holds for sure
// (the state at the last barrier) and the changes since, which it may or
// may not have written back. After changesLeft changes and flushes the
// power goes: every later one fails and does nothing.
class ReorderingDisk : public FileSystem {
public:
    DiskState now, durable;
    std::vector<Change> pending;
    std::set<long> flushed;   // the writes whose bytes are on the disk
    long changesLeft = -1;
    long changes = 0;
    long writes = 0;

    explicit ReorderingDisk(const DiskState& state) : now(state), durable(state)
    {
        for (const auto& [path, data] : state.files)
            flushed.insert(data.write);
    }

    // What a start after the power cut finds: the last barrier's state and
    // the pending changes that keep says were written back, in order; a
    // file whose bytes were never flushed comes back empty.
    DiskState AfterPowerCut(const std::vector<bool>& keep) const
    {
        DiskState disk = durable;
        for (size_t i = 0; i < pending.size(); ++i)
            if (keep[i])
                Apply(disk, pending[i]);
        for (auto& [path, data] : disk.files)
            if (!flushed.count(data.write))
                data.bytes.clear();
        return disk;
    }

    // A write that leaves its bytes in the cache, as the archive reader's.
    FileError WriteUnflushed(const std::string& path, const std::string& bytes)
    {
        return Make({WRITE_FILE, path, "", bytes, ++writes});
    }

    FileError CreateFolder(const char* path) override { return Make({MAKE_FOLDER, path, "", "", 0}); }
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override
    {
        FileError error = WriteUnflushed(path, std::string((const char*)bytes, count));
        return error ? error : Flush(path);
    }
    // A flush is a point a power cut can fall before or after, as a change.
    FileError Flush(const char* path) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        if (!PowerLeft())
            return EIO;
        flushed.insert(file->second.write);
        return 0;
    }
    FileError Move(const char* from, const char* to) override { return Make({MOVE, from, to, "", 0}); }
    FileError CanMove(const char* path) override { return now.Exists(path) ? 0 : ENOENT; }
    FileError Remove(const char* path) override { return Make({REMOVE_FILE, path, "", "", 0}); }
    FileError RemoveFolder(const char* path) override { return Make({REMOVE_FOLDER, path, "", "", 0}); }
    FileError Barrier(const char*) override
    {
        if (changesLeft == 0)
            return EIO;
        durable = now;
        pending.clear();
        return 0;
    }
    FileError HoldLock(const char* path) override
    {
        return now.files.count(path) ? 0 : WriteUnflushed(path, "");
    }
    void ReleaseLock() override {}
    bool Exists(const char* path) override { return now.Exists(path); }
    bool IsFolder(const char* path) override { return now.folders.count(path) > 0; }
    FileError List(const char* folder, CString& names) override
    {
        return ListFolder(now.files, now.folders, folder, names);
    }
    FileError Read(const char* path, CString& content, unsigned long) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        content = CString(file->second.bytes.data(), (int)file->second.bytes.size());
        return 0;
    }
    FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        *size = (unsigned long)file->second.bytes.size();
        *crc = Crc32(0, file->second.bytes.data(), file->second.bytes.size());
        return 0;
    }
    FileError Stamp(const char* path, FileStamp* stamp) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        *stamp = ContentStamp(file->second.bytes);
        return 0;
    }

private:
    bool PowerLeft()
    {
        ++changes;
        if (changesLeft == 0)
            return false;
        if (changesLeft > 0)
            --changesLeft;
        return true;
    }

    FileError Make(const Change& change)
    {
        if (!PowerLeft())
            return EIO;
        if (!Apply(now, change))
            return EEXIST;
        pending.push_back(change);
        return 0;
    }
};

const char* const install = "/install";
const std::map<std::string, std::string> oldFiles = {
    {"MailWarden.exe", "old server"}, {"index.html", "old page"}, {"keep.txt", "not in the archive"}};
const std::map<std::string, std::string> newFiles = {
    {"MailWarden.exe", "new server"}, {"index.html", "new page"}, {"logo.gif", "GIF89a"}};

DiskState Installation()
{
    DiskState disk;
    disk.folders = {install};
    for (const auto& [name, bytes] : oldFiles)
        disk.files[std::string(install) + "/" + name] = {bytes, 0};
    return disk;
}

// The installation's own files, the stage and its leftovers aside.
std::map<std::string, std::string> InstalledFiles(const DiskState& disk)
{
    std::map<std::string, std::string> files;
    std::string prefix = std::string(install) + "/";
    for (const auto& [path, data] : disk.files)
        if (path.find('/', prefix.size()) == std::string::npos)
            files[path.substr(prefix.size())] = data.bytes;
    return files;
}

void Upgrade(ReorderingDisk& disk)
{
    UpgradeTransaction transaction(disk, install);
    if (!transaction.Begin())
        return;
    for (const auto& [name, bytes] : newFiles) {
        CString path = FileSystem::Child(transaction.NewFilesFolder(), name.c_str());
        if (disk.WriteUnflushed(path.GetString(), bytes)) {
            transaction.Discard();
            return;
        }
    }
    transaction.Commit();
}

// Which of p pending changes the disk kept: every choice while there are
// few, else none, all, each one alone and all but each one.
std::vector<std::vector<bool>> Choices(size_t p)
{
    std::vector<std::vector<bool>> choices;
    if (p <= 10) {
        for (unsigned long bits = 0; bits < (1UL << p); ++bits) {
            std::vector<bool> keep(p);
            for (size_t i = 0; i < p; ++i)
                keep[i] = (bits >> i) & 1;
            choices.push_back(keep);
        }
        return choices;
    }
    choices.push_back(std::vector<bool>(p, false));
    choices.push_back(std::vector<bool>(p, true));
    for (size_t i = 0; i < p; ++i) {
        std::vector<bool> one(p, false), allBut(p, true);
        one[i] = true;
        allBut[i] = false;
        choices.push_back(one);
        choices.push_back(allBut);
    }
    return choices;
}

}

TEST(UpgradeOnAReorderingDisk, APowerCutAnywhereLeavesItWhollyOldOrWhollyNew)
{
    ReorderingDisk count(Installation());
    Upgrade(count);
    std::map<std::string, std::string> upgraded = oldFiles;
    for (const auto& [name, bytes] : newFiles)
        upgraded[name] = bytes;
    ASSERT_EQ(upgraded, InstalledFiles(count.now)) << "the upgrade itself";

    int cases = 0, sawNew = 0;
    for (long stop = 0; stop <= count.changes; ++stop) {
        ReorderingDisk disk(Installation());
        disk.changesLeft = stop;
        Upgrade(disk);
        for (const std::vector<bool>& keep : Choices(disk.pending.size())) {
            ReorderingDisk after(disk.AfterPowerCut(keep));
            UpgradeTransaction::Outcome outcome = UpgradeTransaction(after, install).Recover();
            std::map<std::string, std::string> files = InstalledFiles(after.now);
            std::string kept;
            for (bool k : keep)
                kept += k ? '1' : '0';
            ASSERT_TRUE(files == oldFiles || files == upgraded)
                << "power cut after " << stop << " changes, pending changes kept: " << kept;
            ASSERT_TRUE(outcome != UpgradeTransaction::REFUSED && outcome != UpgradeTransaction::UNDO_INCOMPLETE)
                << "power cut after " << stop << " changes, pending changes kept: " << kept << ": recovery "
                << outcome;
            ++cases;
            sawNew += files == upgraded;
        }
    }
    EXPECT_GT(sawNew, 0);
    EXPECT_GT(cases, count.changes);
}
