#include "Message.h"
#include "UpgradeJournal.h"
#include "UpgradeTransaction.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every file below a folder, by relative path, with its bytes.
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const fs::path& folder)
{
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            tree[name + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        tree[name] = bytes.str();
    }
    return tree;
}

void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The installation before the upgrade and what the archive brings: the
// server and a page replaced, a new image, a file of the installation that
// the archive does not hold, and a folder.
const Tree oldFiles = {{"MailWarden.exe", "old server"},
                       {"index.html", "old page"},
                       {"mw3ras.lib", "not in the archive"},
                       {"cache/", ""},
                       {"cache/00000001.msg", "a message"}};
const Tree newFiles = {{"MailWarden.exe", "new server, longer"}, {"index.html", "new page"}, {"logo.gif", "GIF89a"}};

Tree Upgraded()
{
    Tree tree = oldFiles;
    for (const auto& [name, bytes] : newFiles)
        tree[name] = bytes;
    return tree;
}

// The disk, but it stops after a number of changes as a crash would: the
// change after the last one allowed does nothing (a file write leaves half
// its bytes), every later one fails. It can also refuse to move or remove
// some files, as Windows refuses to move a file that a process holds open.
class FaultyFileSystem : public DiskFileSystem {
public:
    long changesLeft = -1;   // changes made before the crash; -1: no crash
    bool crashed = false;
    bool cutShort = false;   // the change just refused is the one the crash cut
    std::set<std::string> refused;            // files that cannot be moved
    std::set<std::string> refusedRemovals;    // files that cannot be removed
    long changes = 0;

    bool Allowed()
    {
        ++changes;
        cutShort = false;
        if (crashed)
            return false;
        if (changesLeft < 0)
            return true;
        if (changesLeft > 0) {
            --changesLeft;
            return true;
        }
        crashed = cutShort = true;
        return false;
    }
    FileError CreateFolder(const char* path) override
    {
        return Allowed() ? DiskFileSystem::CreateFolder(path) : EIO;
    }
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override
    {
        if (Allowed())
            return DiskFileSystem::WriteNewFile(path, bytes, count);
        if (cutShort)
            DiskFileSystem::WriteNewFile(path, bytes, count / 2);
        return EIO;
    }
    FileError Flush(const char* path) override { return Allowed() ? DiskFileSystem::Flush(path) : EIO; }
    FileError Move(const char* from, const char* to) override
    {
        if (refused.count(from))
            return EBUSY;
        return Allowed() ? DiskFileSystem::Move(from, to) : EIO;
    }
    FileError Remove(const char* path) override
    {
        if (refusedRemovals.count(path))
            return EBUSY;
        return Allowed() ? DiskFileSystem::Remove(path) : EIO;
    }
    FileError RemoveFolder(const char* path) override
    {
        return Allowed() ? DiskFileSystem::RemoveFolder(path) : EIO;
    }
};

class UpgradeTransactionTest : public testing::Test {
protected:
    fs::path install;

    void SetUp() override
    {
        install = fs::path(testing::TempDir()) /
                  ("transaction-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        Reset();
        ClearMessages();
    }
    void TearDown() override { fs::remove_all(install); }

    void Reset()
    {
        fs::remove_all(install);
        fs::create_directories(install);
        for (const auto& [name, bytes] : oldFiles) {
            if (name.back() == '/')
                fs::create_directory(install / name);
            else
                Put(install / name, bytes);
        }
    }

    // What the installer does: begin, stage every file (a failed write
    // discards the stage), commit. The outcome of the commit, or UNDONE
    // when the stage was discarded.
    UpgradeTransaction::Outcome Upgrade(FileSystem& files, const Tree& staged = newFiles)
    {
        UpgradeTransaction transaction(files, install.c_str());
        if (!transaction.Begin())
            return UpgradeTransaction::UNDONE;
        for (const auto& [name, bytes] : staged) {
            CString path = FileSystem::Child(transaction.NewFilesFolder(), name.c_str());
            if (files.WriteNewFile(path, bytes.data(), bytes.size())) {
                transaction.Discard();
                return UpgradeTransaction::UNDONE;
            }
        }
        return transaction.Commit();
    }

    UpgradeTransaction::Outcome Recover()
    {
        DiskFileSystem disk;
        return UpgradeTransaction(disk, install.c_str()).Recover();
    }

    std::string PathOf(const char* name) { return (install / name).string(); }
    std::string StagePathOf(const char* part, const char* name)
    {
        return (install / UpgradeTransaction::stageName / part / name).string();
    }
};

}

TEST_F(UpgradeTransactionTest, CommitReplacesOnlyTheArchivesFilesAndLeavesNoStage)
{
    DiskFileSystem disk;
    EXPECT_EQ(UpgradeTransaction::COMMITTED, Upgrade(disk));
    EXPECT_EQ(Upgraded(), Snapshot(install));
    EXPECT_EQ(0, MessageCount());
    EXPECT_EQ(UpgradeTransaction::NOTHING_LEFT, Recover());
}

// A file that cannot be replaced, wherever it comes in the swap, puts every
// old file back: the installation is as it was, byte for byte.
TEST_F(UpgradeTransactionTest, AFileThatCannotBeReplacedUndoesTheWholeSwap)
{
    const std::pair<const char*, std::string> held[] = {{"MailWarden.exe", PathOf("MailWarden.exe")},
                                                         {"index.html", PathOf("index.html")},
                                                         {"logo.gif", StagePathOf("new", "logo.gif")}};
    for (const auto& [name, refused] : held) {
        Reset();
        ClearMessages();
        FaultyFileSystem files;
        files.refused = {refused};
        EXPECT_EQ(UpgradeTransaction::UNDONE, Upgrade(files)) << name;
        EXPECT_EQ(oldFiles, Snapshot(install)) << name;
        EXPECT_EQ("Couldn't replace the file '" + PathOf(name) + "'\n" + strerror(EBUSY), LastMessage()) << name;
        EXPECT_EQ(UpgradeTransaction::NOTHING_LEFT, Recover()) << name;
    }
}

// An entry named like the stage can never be moved into place.
TEST_F(UpgradeTransactionTest, AnEntryNamedLikeTheStageIsUndone)
{
    DiskFileSystem disk;
    Tree staged = newFiles;
    staged[UpgradeTransaction::stageName] = "an entry";
    EXPECT_EQ(UpgradeTransaction::UNDONE, Upgrade(disk, staged));
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// Files that cannot be put back: the journal stays, the run says so, and
// the next run finishes the undo.
TEST_F(UpgradeTransactionTest, AnUndoThatCannotFinishIsFinishedByTheNextRun)
{
    FaultyFileSystem files;
    files.refusedRemovals = {(install / UpgradeTransaction::stageName / "journal").string()};
    files.refused = {StagePathOf("old", "MailWarden.exe")};
    EXPECT_EQ(UpgradeTransaction::UNDO_INCOMPLETE, Upgrade(files));
    EXPECT_NE(std::string::npos, std::string(LastMessage()).find("The next run of the installer restores"))
        << LastMessage();
    EXPECT_TRUE(fs::exists(install / UpgradeTransaction::stageName / "journal"));
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover());
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// The crash test: the upgrade is stopped after every single change it
// makes, then a second transaction recovers. Each time the installation is
// wholly old or wholly new, with no stage left, and new only when the first
// one had committed.
TEST_F(UpgradeTransactionTest, StoppedAfterAnyChangeTheNextRunLeavesItWhollyOldOrWhollyNew)
{
    FaultyFileSystem count;
    ASSERT_EQ(UpgradeTransaction::COMMITTED, Upgrade(count));
    int sawOld = 0, sawNew = 0;
    for (long stop = 0; stop <= count.changes; ++stop) {
        Reset();
        FaultyFileSystem files;
        files.changesLeft = stop;
        UpgradeTransaction::Outcome outcome = Upgrade(files);
        Recover();
        Tree after = Snapshot(install);
        bool isNew = after == Upgraded();
        EXPECT_TRUE(isNew || after == oldFiles) << "stopped after " << stop << " changes";
        if (outcome == UpgradeTransaction::COMMITTED)
            EXPECT_TRUE(isNew) << "committed, yet undone after " << stop << " changes";
        (isNew ? sawNew : sawOld)++;
    }
    EXPECT_GT(sawOld, 5);
    EXPECT_GT(sawNew, 0);
}

// The states that a start can find, each made by hand, and what Recover
// makes of them.
TEST_F(UpgradeTransactionTest, RecoverActsOnEachStateItFinds)
{
    CString journal;
    ASSERT_TRUE(EncodeJournal("MailWarden.exe/index.html/logo.gif/", journal));
    const std::string whole(journal.GetString(), journal.GetLength());
    const fs::path stage = install / UpgradeTransaction::stageName;

    struct Case {
        const char* description;
        std::string journal;          // "" for none
        bool swapBegun;               // MailWarden.exe set aside, its new file in place
        UpgradeTransaction::Outcome outcome;
    };
    const Case cases[] = {
        {"staging, no journal yet", "", false, UpgradeTransaction::COMMITTED},
        {"journal cut short", whole.substr(0, whole.size() - 3), false, UpgradeTransaction::COMMITTED},
        {"whole journal, swap not begun", whole, false, UpgradeTransaction::UNDONE},
        {"whole journal, swap begun", whole, true, UpgradeTransaction::UNDONE},
    };
    for (const Case& c : cases) {
        Reset();
        fs::create_directories(stage / "new");
        fs::create_directories(stage / "old");
        for (const auto& [name, bytes] : newFiles)
            Put(stage / "new" / name, bytes);
        if (!c.journal.empty())
            Put(stage / "journal", c.journal);
        if (c.swapBegun) {
            fs::rename(install / "MailWarden.exe", stage / "old" / "MailWarden.exe");
            fs::rename(stage / "new" / "MailWarden.exe", install / "MailWarden.exe");
        }
        EXPECT_EQ(c.outcome, Recover()) << c.description;
        EXPECT_EQ(oldFiles, Snapshot(install)) << c.description;
    }
    Reset();
    EXPECT_EQ(UpgradeTransaction::NOTHING_LEFT, Recover()) << "no stage";
    EXPECT_EQ(oldFiles, Snapshot(install)) << "no stage";
}
