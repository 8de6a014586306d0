// The upgrade on a disk that writes directory changes back in its own
// order, as FAT does: each change (a folder or file made, a move, a
// removal) is whole by itself, but until a barrier the disk may have kept
// any of them and lost any other. A power cut at every point of the swap,
// with every choice of what the disk kept, must leave the next start an
// installation that it makes wholly old or wholly new.
#include "PayloadCheck.h"
#include "UpgradeTransaction.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct DiskState {
    std::map<std::string, std::string> files;   // path: bytes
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
        disk.files[change.path] = change.bytes;
        return true;
    case MOVE: {
        if (!disk.Exists(change.path) || disk.Exists(change.to) || !disk.HasFolder(change.to))
            return false;
        std::string prefix = change.path + "/";
        DiskState moved;
        auto rename = [&](const std::string& path) {
            if (path == change.path)
                return change.to;
            if (path.compare(0, prefix.size(), prefix) == 0)
                return change.to + "/" + path.substr(prefix.size());
            return path;
        };
        for (const auto& [path, bytes] : disk.files)
            moved.files[rename(path)] = bytes;
        for (const std::string& folder : disk.folders)
            moved.folders.insert(rename(folder));
        disk = moved;
        return true;
    }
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
// may not have written back. After changesLeft changes the power goes:
// every later change fails and does nothing.
class ReorderingDisk : public FileSystem {
public:
    DiskState now, durable;
    std::vector<Change> pending;
    long changesLeft = -1;
    long changes = 0;

    explicit ReorderingDisk(const DiskState& state) : now(state), durable(state) {}

    // What a start after the power cut finds: the last barrier's state and
    // the pending changes that keep says were written back, in order.
    DiskState AfterPowerCut(const std::vector<bool>& keep) const
    {
        DiskState disk = durable;
        for (size_t i = 0; i < pending.size(); ++i)
            if (keep[i])
                Apply(disk, pending[i]);
        return disk;
    }

    FileError CreateFolder(const char* path) override { return Make({MAKE_FOLDER, path, "", ""}); }
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override
    {
        return Make({WRITE_FILE, path, "", std::string((const char*)bytes, count)});
    }
    FileError Flush(const char* path) override { return now.files.count(path) ? 0 : ENOENT; }
    FileError Move(const char* from, const char* to) override { return Make({MOVE, from, to, ""}); }
    FileError Remove(const char* path) override { return Make({REMOVE_FILE, path, "", ""}); }
    FileError RemoveFolder(const char* path) override { return Make({REMOVE_FOLDER, path, "", ""}); }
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
        return now.files.count(path) ? 0 : Make({WRITE_FILE, path, "", ""});
    }
    void ReleaseLock() override {}
    bool Exists(const char* path) override { return now.Exists(path); }
    bool IsFolder(const char* path) override { return now.folders.count(path) > 0; }
    FileError List(const char* folder, CString& names) override
    {
        if (!now.folders.count(folder))
            return ENOENT;
        names.Empty();
        std::string prefix = std::string(folder) + "/";
        auto add = [&](const std::string& path) {
            if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
                names += (path.substr(prefix.size()) + "/").c_str();
        };
        for (const auto& [path, bytes] : now.files)
            add(path);
        for (const std::string& path : now.folders)
            add(path);
        return 0;
    }
    FileError Read(const char* path, CString& content, unsigned long) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        content = CString(file->second.data(), (int)file->second.size());
        return 0;
    }
    FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) override
    {
        auto file = now.files.find(path);
        if (file == now.files.end())
            return ENOENT;
        *size = (unsigned long)file->second.size();
        *crc = Crc32(0, file->second.data(), file->second.size());
        return 0;
    }

private:
    FileError Make(const Change& change)
    {
        ++changes;
        if (changesLeft == 0)
            return EIO;
        if (changesLeft > 0)
            --changesLeft;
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
        disk.files[std::string(install) + "/" + name] = bytes;
    return disk;
}

// The installation's own files, the stage and its leftovers aside.
std::map<std::string, std::string> InstalledFiles(const DiskState& disk)
{
    std::map<std::string, std::string> files;
    std::string prefix = std::string(install) + "/";
    for (const auto& [path, bytes] : disk.files)
        if (path.find('/', prefix.size()) == std::string::npos)
            files[path.substr(prefix.size())] = bytes;
    return files;
}

void Upgrade(ReorderingDisk& disk)
{
    UpgradeTransaction transaction(disk, install);
    if (!transaction.Begin())
        return;
    for (const auto& [name, bytes] : newFiles) {
        CString path = FileSystem::Child(transaction.NewFilesFolder(), name.c_str());
        if (disk.WriteNewFile(path, bytes.data(), bytes.size())) {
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
            UpgradeTransaction(after, install).Recover();
            std::map<std::string, std::string> files = InstalledFiles(after.now);
            std::string kept;
            for (bool k : keep)
                kept += k ? '1' : '0';
            ASSERT_TRUE(files == oldFiles || files == upgraded)
                << "power cut after " << stop << " changes, pending changes kept: " << kept;
            ++cases;
            sawNew += files == upgraded;
        }
    }
    EXPECT_GT(sawNew, 0);
    EXPECT_GT(cases, count.changes);
}
