#include "Message.h"
#include "PayloadCheck.h"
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

// A stage's lock file tells nothing of what a run did to the files.
Tree WithoutLock(Tree tree)
{
    tree.erase(std::string(UpgradeTransaction::stageName) + "/lock");
    return tree;
}

Tree Upgraded()
{
    Tree tree = oldFiles;
    for (const auto& [name, bytes] : newFiles)
        tree[name] = bytes;
    return tree;
}

// The disk, but it stops after a number of changes (or moves) as a crash
// would: the change after the last one allowed does nothing (a file write
// leaves half its bytes), every later one fails. It can also refuse to move
// or remove some files, as Windows refuses to move a file that a process
// holds open, or refuse a move only when it is made, as when a program
// takes the file after the run checked it, or refuse to let some files be
// read, as a program that holds them without read sharing does.
class FaultyFileSystem : public DiskFileSystem {
public:
    long changesLeft = -1;   // changes made before the crash; -1: no crash
    long movesLeft = -1;     // moves made before the crash; -1: no crash
    bool crashed = false;
    bool cutShort = false;   // the change just refused is the one the crash cut
    std::set<std::string> refused;            // files that cannot be moved
    std::set<std::string> refusedLate;        // files that pass CanMove, then cannot be moved
    std::set<std::string> refusedRemovals;    // files that cannot be removed
    std::set<std::string> unreadable;         // files that cannot be read
    bool coarseClock = false;   // stamps without write times: a tick that outlasts the run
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
        if (refused.count(from) || refusedLate.count(from))
            return EBUSY;
        if (movesLeft == 0)
            crashed = true;
        if (movesLeft > 0)
            --movesLeft;
        return Allowed() ? DiskFileSystem::Move(from, to) : EIO;
    }
    FileError CanMove(const char* path) override
    {
        return refused.count(path) ? EBUSY : DiskFileSystem::CanMove(path);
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
    FileError Fingerprint(const char* path, unsigned long* size, unsigned long* crc) override
    {
        return unreadable.count(path) ? EACCES : DiskFileSystem::Fingerprint(path, size, crc);
    }
    FileError Stamp(const char* path, FileStamp* stamp) override
    {
        FileError error = DiskFileSystem::Stamp(path, stamp);
        if (coarseClock)
            stamp->writtenLow = stamp->writtenHigh = 0;
        return error;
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

    // The journal that a commit of staged over the installation writes.
    std::string JournalOf(const Tree& staged)
    {
        CString journal;
        StartJournal(journal);
        for (const auto& [name, bytes] : staged) {
            auto old = oldFiles.find(name);
            std::string oldBytes = old == oldFiles.end() ? "" : old->second;
            JournalEntry entry = {name.c_str(),
                                  (unsigned long)bytes.size(),
                                  Crc32(0, bytes.data(), bytes.size()),
                                  old != oldFiles.end(),
                                  (unsigned long)oldBytes.size(),
                                  old == oldFiles.end() ? 0 : Crc32(0, oldBytes.data(), oldBytes.size())};
            EXPECT_TRUE(AppendJournalEntry(journal, entry));
        }
        EXPECT_TRUE(FinishJournal(journal));
        return std::string(journal.GetString(), journal.GetLength());
    }

    // A stage as a run leaves it when it stops in its swap: the journal
    // written, the first setAside names set aside and the first movedIn
    // new files in place.
    void LeaveSwap(int setAside, int movedIn, const std::string& journal)
    {
        const fs::path stage = install / UpgradeTransaction::stageName;
        fs::create_directories(stage / "new");
        fs::create_directories(stage / "old");
        for (const auto& [name, bytes] : newFiles)
            Put(stage / "new" / name, bytes);
        Put(stage / "journal", journal);
        int n = 0;
        for (const auto& [name, bytes] : newFiles) {
            if (n < setAside && fs::exists(install / name))
                fs::rename(install / name, stage / "old" / name);
            if (n < movedIn)
                fs::rename(stage / "new" / name, install / name);
            ++n;
        }
    }

    // A stage as a run leaves it when it is killed after its Begin, with
    // what it recorded: its stop and its renamed message files (null: none).
    void LeaveStageRecording(const char* stop, const char* cache)
    {
        DiskFileSystem disk;
        UpgradeTransaction killed(disk, install.c_str());
        ASSERT_TRUE(killed.Begin());
        if (stop)
            EXPECT_EQ(0u, killed.RecordStop(stop));
        if (cache)
            EXPECT_EQ(0u, killed.RecordMessagesRenamed(cache));
    }

    // Begins and writes the archive's files into the stage, as a run does
    // before its stop.
    bool Stage(UpgradeTransaction& transaction)
    {
        if (!transaction.Begin())
            return false;
        for (const auto& [name, bytes] : newFiles)
            Put(fs::path(transaction.NewFilesFolder().GetString()) / name, bytes);
        return true;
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

// A file that passes the check and still cannot be put back (a program
// took it in between): the journal stays, the run says so, no name is left
// without a file (the new one returns where the old one cannot come back),
// and the next run finishes the undo.
TEST_F(UpgradeTransactionTest, AnUndoThatCannotFinishLeavesNoNameMissingAndIsFinishedByTheNextRun)
{
    FaultyFileSystem files;
    files.refused = {StagePathOf("new", "logo.gif")};
    files.refusedLate = {StagePathOf("old", "MailWarden.exe")};
    UpgradeTransaction transaction(files, install.c_str());
    ASSERT_TRUE(transaction.Begin());
    for (const auto& [name, bytes] : newFiles)
        files.WriteNewFile(FileSystem::Child(transaction.NewFilesFolder(), name.c_str()), bytes.data(), bytes.size());
    EXPECT_EQ(UpgradeTransaction::UNDO_INCOMPLETE, transaction.Commit());
    EXPECT_NE(std::string::npos, std::string(LastMessage()).find("stays in its journal")) << LastMessage();
    EXPECT_FALSE(transaction.WasPutBack("mailwarden.exe"));
    EXPECT_TRUE(transaction.WasPutBack("index.html"));
    Tree after = Snapshot(install);
    EXPECT_EQ(newFiles.at("MailWarden.exe"), after["MailWarden.exe"]) << "the server's name without a file";
    EXPECT_EQ(oldFiles.at("index.html"), after["index.html"]);
    EXPECT_TRUE(fs::exists(install / UpgradeTransaction::stageName / "journal"));
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover());
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// A second run while the first stages: it must not take the live stage for
// a leftover. The first one's upgrade then completes whole.
TEST_F(UpgradeTransactionTest, RecoveryLeavesAStageThatAnotherRunHoldsAlone)
{
    DiskFileSystem first, second;
    UpgradeTransaction running(first, install.c_str());
    ASSERT_TRUE(running.Begin());
    for (const auto& [name, bytes] : newFiles)
        first.WriteNewFile(FileSystem::Child(running.NewFilesFolder(), name.c_str()), bytes.data(), bytes.size());
    Tree staging = Snapshot(install);
    EXPECT_EQ(UpgradeTransaction::REFUSED, UpgradeTransaction(second, install.c_str()).Recover());
    EXPECT_EQ(staging, Snapshot(install));
    EXPECT_EQ("Another installer is running ('" + (install / UpgradeTransaction::stageName / "lock").string() +
                  "'): this one changed nothing.",
              LastMessage());
    EXPECT_EQ(UpgradeTransaction::COMMITTED, running.Commit());
    EXPECT_EQ(Upgraded(), Snapshot(install));
}

// The disk, but the journal cannot be read: another program holds it (a
// scanner, a backup), or access is denied.
class UnreadableJournal : public DiskFileSystem {
public:
    FileError readError = EACCES;
    FileError Read(const char* path, CString& content, unsigned long maxBytes) override
    {
        if (readError && fs::path(path).filename() == "journal")
            return readError;
        return DiskFileSystem::Read(path, content, maxBytes);
    }
};

// A journal that exists is never taken for none, nor one that this
// version cannot read or trust for its own: nothing is touched, the
// message says why, and once it can be read the next run undoes the swap.
TEST_F(UpgradeTransactionTest, AJournalItCannotReadOrTrustIsLeftAloneWithTheReason)
{
    const std::string whole = JournalOf(newFiles);
    const std::string outside = (install.parent_path() / "outside.dll").string();
    Put(outside, "the system's own");
    // The name leaves the folder, and the folder matches it otherwise: the
    // file it names is the one recorded, and nothing stands in the stage.
    CString escaping;
    StartJournal(escaping);
    AppendJournalEntry(escaping, {"../outside.dll", 16, Crc32(0, "the system's own", 16), false, 0, 0});
    FinishJournal(escaping);
    struct Case {
        const char* description;
        std::string journal;
        FileError readError;
        std::string message;   // its start
    } const cases[] = {
        {"held by another program", whole, EBUSY, "Couldn't read the file '"},
        {"access denied", whole, EACCES, "Couldn't read the file '"},
        {"another version's", "MWJ4" + whole.substr(4), 0, "The journal '"},
        {"a name that leaves the folder", std::string(escaping.GetString(), escaping.GetLength()), 0,
         "The journal '" + (install / UpgradeTransaction::stageName / "journal").string() +
             "' names '../outside.dll', which is not a plain file name"},
    };
    for (const Case& c : cases) {
        Reset();
        ClearMessages();
        LeaveSwap(2, 1, c.journal);
        Tree left = Snapshot(install);
        UnreadableJournal files;
        files.readError = c.readError;
        EXPECT_EQ(UpgradeTransaction::REFUSED, UpgradeTransaction(files, install.c_str()).Recover()) << c.description;
        EXPECT_EQ(left, WithoutLock(Snapshot(install))) << c.description;
        EXPECT_EQ(0u, std::string(LastMessage()).find(c.message)) << c.description << ": " << LastMessage();
        EXPECT_TRUE(fs::exists(outside)) << c.description;
        EXPECT_NE(std::string::npos, std::string(LastMessage()).find("was changed")) << c.description;
        EXPECT_EQ(1, MessageCount()) << c.description;
    }
    std::ifstream kept(outside);
    EXPECT_EQ("the system's own", std::string(std::istreambuf_iterator<char>(kept), {}));
    fs::remove(outside);

    Reset();
    LeaveSwap(2, 1, whole);
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover()) << "readable again";
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// A stage left while the product was unregistered, then a later setup in
// the same folder: the journal no longer describes the folder, and undoing
// it would put the oldest files back over the later ones. The stage knows
// the old files too: a fresh installation of the very version the stage
// brings, after the product was removed, is not its installation either.
TEST_F(UpgradeTransactionTest, AJournalThatALaterInstallationOutlivedIsRefusedNotUndone)
{
    struct Case {
        const char* description;
        int setAside, movedIn;
        const char* name;       // the journal's name that no longer matches
        const char* bytes;      // the file there now, or null for none
        const char* changed;    // where, when not the name in the installation
    } const cases[] = {
        {"a later server over the one moved in", 1, 1, "MailWarden.exe", "a later server"},
        {"a later server of the same size", 1, 1, "MailWarden.exe", "NEW SERVER, LONGER"},
        {"a later page where the set-aside one goes back", 2, 1, "index.html", "a later page"},
        {"the file moved in is gone", 3, 3, "logo.gif", nullptr},
        {"a later file where none was before", 3, 2, "logo.gif", "a later image"},
        {"the new version installed afresh over the old", 1, 1, "index.html", "new page"},
        {"another old page, not yet set aside", 0, 0, "index.html", "old PAGE"},
        {"another set-aside server", 1, 1, "MailWarden.exe", "other server",
         "mw_stage.~/old/MailWarden.exe"},
    };
    for (const Case& c : cases) {
        Reset();
        ClearMessages();
        LeaveSwap(c.setAside, c.movedIn, JournalOf(newFiles));
        const fs::path changed = install / (c.changed ? c.changed : c.name);
        if (c.bytes)
            Put(changed, c.bytes);
        else
            fs::remove(changed);
        Tree left = Snapshot(install);
        EXPECT_EQ(UpgradeTransaction::REFUSED, Recover()) << c.description;
        EXPECT_EQ(left, WithoutLock(Snapshot(install))) << c.description;
        EXPECT_NE(std::string::npos, std::string(LastMessage()).find("does not match the file '" + PathOf(c.name) + "'"))
            << c.description << ": " << LastMessage();
    }
}

// A set-aside file that cannot be removed: the stage is moved aside, the
// next upgrade is not blocked by it, and a run that can remove it does.
TEST_F(UpgradeTransactionTest, AStageThatCannotBeRemovedIsMovedAsideAndRemovedLater)
{
    const std::string stage = (install / UpgradeTransaction::stageName).string();
    for (int run = 1; run <= 2; ++run) {
        FaultyFileSystem files;
        files.refusedRemovals = {StagePathOf("old", "MailWarden.exe"),
                                 stage + "1/old/MailWarden.exe"};
        EXPECT_EQ(UpgradeTransaction::COMMITTED, Upgrade(files)) << "run " << run << ": " << LastMessage();
        EXPECT_FALSE(fs::exists(stage)) << "run " << run;
        EXPECT_TRUE(fs::exists(stage + std::to_string(run) + "/old/MailWarden.exe")) << "run " << run;
    }
    DiskFileSystem disk;
    EXPECT_EQ(UpgradeTransaction::COMMITTED, Upgrade(disk));
    EXPECT_EQ(Upgraded(), Snapshot(install));
}

// Nothing is removed through a link: one in the stage, or a link in the
// stage's own place, goes itself, and what it points to stays.
TEST_F(UpgradeTransactionTest, RemovingAStageNeverFollowsALink)
{
    const fs::path elsewhere = install.parent_path() / (install.filename().string() + "-elsewhere");
    fs::create_directories(elsewhere);
    Put(elsewhere / "precious", "not the installer's");
    const fs::path stage = install / UpgradeTransaction::stageName;
    for (bool stageIsLink : {false, true}) {
        Reset();
        if (stageIsLink) {
            fs::create_directory_symlink(elsewhere, stage);
        } else {
            fs::create_directories(stage / "new");
            fs::create_directory_symlink(elsewhere, stage / "new" / "link");
        }
        EXPECT_EQ(UpgradeTransaction::COMMITTED, Recover()) << stageIsLink;
        EXPECT_EQ(oldFiles, Snapshot(install)) << stageIsLink;
        EXPECT_TRUE(fs::exists(elsewhere / "precious")) << stageIsLink;
    }
    fs::remove_all(elsewhere);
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
    const std::string whole = JournalOf(newFiles);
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

// The administrator's notes in a folder where the new version has a file:
// refused before anything moves, naming the folder; nothing is lost.
TEST_F(UpgradeTransactionTest, AFolderWhereTheNewVersionHasAFileIsRefusedBeforeAnythingMoves)
{
    fs::create_directory(install / "docs");
    Put(install / "docs" / "admin-notes.txt", "the administrator's own");
    Tree before = Snapshot(install);
    Tree staged = newFiles;
    staged["docs"] = "a file now";
    DiskFileSystem disk;
    EXPECT_EQ(UpgradeTransaction::UNDONE, Upgrade(disk, staged));
    EXPECT_EQ(before, Snapshot(install));
    EXPECT_EQ("'" + PathOf("docs") + "' is a folder, and the new version has a file of that name: nothing was changed.",
              LastMessage());
}

// Every move of an undo is checked before the first is made: the server's
// own file held by its running program leaves every name as it was, not
// all but one put back; the journal stays, and once the file is free the
// next run undoes the whole swap.
TEST_F(UpgradeTransactionTest, AnUndoMovesNothingUntilEveryNameCanMove)
{
    LeaveSwap(2, 2, JournalOf(newFiles));
    Tree left = Snapshot(install);
    FaultyFileSystem files;
    files.refused = {PathOf("MailWarden.exe")};
    UpgradeTransaction transaction(files, install.c_str());
    EXPECT_EQ(UpgradeTransaction::UNDO_INCOMPLETE, transaction.Recover());
    EXPECT_EQ(left, WithoutLock(Snapshot(install)));
    EXPECT_FALSE(transaction.WasPutBack("MailWarden.exe"));
    EXPECT_FALSE(transaction.WasPutBack("index.html")) << "moved in, so not back either";
    EXPECT_EQ(0u, std::string(LastMessage()).find("Couldn't put back the file '" + PathOf("MailWarden.exe") + "'"))
        << LastMessage();
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover());
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// A name can be left without a file in one case only: the check passed,
// then both its old file and its new one were refused their return (a
// program took them in between). Both stay in the stage, named by the
// journal, and the next run puts the old one back: no file is lost.
TEST_F(UpgradeTransactionTest, ANameWhoseFilesAreBothRefusedTheirReturnIsMendedByTheNextRun)
{
    LeaveSwap(1, 1, JournalOf(newFiles));
    FaultyFileSystem files;
    files.refusedLate = {StagePathOf("old", "MailWarden.exe"), StagePathOf("new", "MailWarden.exe")};
    EXPECT_EQ(UpgradeTransaction::UNDO_INCOMPLETE, UpgradeTransaction(files, install.c_str()).Recover());
    Tree after = Snapshot(install);
    EXPECT_EQ(0u, after.count("MailWarden.exe"));
    EXPECT_EQ(oldFiles.at("MailWarden.exe"), after[std::string(UpgradeTransaction::stageName) + "/old/MailWarden.exe"]);
    EXPECT_EQ(newFiles.at("MailWarden.exe"), after[std::string(UpgradeTransaction::stageName) + "/new/MailWarden.exe"]);
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover());
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// An undo that could not finish leaves its journal and the set-aside
// files: a new upgrade must not stage over that half-restored folder, nor
// remove the stage that holds the old files.
TEST_F(UpgradeTransactionTest, BeginStopsAfterAnUndoThatCouldNotFinish)
{
    LeaveSwap(2, 2, JournalOf(newFiles));
    Tree left = Snapshot(install);
    FaultyFileSystem files;
    files.refused = {PathOf("index.html")};
    EXPECT_FALSE(UpgradeTransaction(files, install.c_str()).Begin());
    EXPECT_EQ(left, WithoutLock(Snapshot(install)));
    EXPECT_EQ(0u, std::string(LastMessage()).find("Couldn't put back the file")) << "its last word: " << LastMessage();
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover());
    EXPECT_EQ(oldFiles, Snapshot(install));
}

// The faulty disk without its flushes, for thousands of files: what is
// flushed matters not here, and the flushes would take most of a minute.
class FastFileSystem : public FaultyFileSystem {
public:
    FileError WriteNewFile(const char* path, const void* bytes, unsigned long count) override
    {
        if (!Allowed())
            return EIO;
        CFile file;
        FileError error = file.CreateAlways(path);
        return error ? error : file.Write(bytes, count);
    }
    FileError Flush(const char*) override { return Allowed() ? 0 : EIO; }
    FileError Barrier(const char*) override { return 0; }
};

// The commit never writes a journal longer than the recovery reads: one
// exactly at the bound is read back and undone after a crash in the swap;
// one a byte over it is refused before anything moves.
TEST_F(UpgradeTransactionTest, AJournalIsNeverLongerThanTheRecoveryReads)
{
    // Thousands of files are made and removed: in memory where the system
    // has a folder there, as a loaded disk takes seconds for them.
    if (fs::is_directory("/dev/shm")) {
        fs::remove_all(install);
        install = fs::path("/dev/shm") / install.filename();
        Reset();
    }
    // Magic, terminator and CRC-32; each name adds its length byte, its
    // sizes and CRC-32s and the flag.
    const size_t frame = 4 + 1 + 4, perName = 1 + 16 + 1;
    Tree atTheBound;
    size_t length = frame;
    for (int n = 0; length < UpgradeTransaction::journalMaxBytes; ++n) {
        std::string name = std::to_string(n);
        name.resize(std::min<size_t>(240, UpgradeTransaction::journalMaxBytes - length - perName), 'n');
        atTheBound[name] = "a";
        length += perName + name.size();
    }
    ASSERT_EQ(UpgradeTransaction::journalMaxBytes, length);
    Tree overTheBound = atTheBound;
    overTheBound.erase(overTheBound.begin());
    overTheBound[atTheBound.begin()->first + "n"] = "a";

    // The trees are too large to print.
    FastFileSystem crashing;
    crashing.movesLeft = 1;
    EXPECT_EQ(UpgradeTransaction::UNDO_INCOMPLETE, Upgrade(crashing, atTheBound)) << "a crash after the first move";
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover()) << LastMessage();
    EXPECT_TRUE(oldFiles == Snapshot(install));

    FastFileSystem disk;
    EXPECT_EQ(UpgradeTransaction::UNDONE, Upgrade(disk, overTheBound));
    EXPECT_TRUE(oldFiles == Snapshot(install));
    EXPECT_EQ("Couldn't write the file '" + (install / UpgradeTransaction::stageName / "journal").string() + "'\n" +
                  strerror(EFBIG),
              LastMessage());
}

// Read takes a file of up to its limit, not a byte more, wherever the
// limit falls within the pieces it reads.
TEST_F(UpgradeTransactionTest, ReadTakesAFileUpToItsLimitAndNotAByteMore)
{
    DiskFileSystem disk;
    const fs::path file = install / "sized";
    for (unsigned long limit : {1000UL, 1024UL, 1UL}) {
        for (unsigned long size : {limit - 1, limit, limit + 1, limit + 511}) {
            Put(file, std::string(size, 'x'));
            CString content;
            FileError error = disk.Read(file.c_str(), content, limit);
            EXPECT_EQ(size <= limit ? 0 : FILE_TOO_LARGE, error) << size << " bytes, limit " << limit;
            if (size <= limit)
                EXPECT_EQ((int)size, content.GetLength()) << size << " bytes, limit " << limit;
        }
    }
}

// What a run stopped travels in its stage to the run that mends it, after
// a kill at any point from the staging on; anything but the two words the
// installer writes counts as nothing stopped. So does the cache folder
// whose message files a run renamed while its new server proved itself.
TEST_F(UpgradeTransactionTest, TheStageTellsTheMendingRunWhatTheKilledRunStopped)
{
    struct Case {
        const char* description;
        int setAside;      // -1: no journal yet (killed while staging)
        const char* record;
        const char* read;
        const char* cache;   // the message files' folder noted, or null
    } const cases[] = {
        {"killed while staging", -1, "service", "service", nullptr},
        {"killed in the swap", 1, "program", "program", nullptr},
        {"nothing stopped", 1, nullptr, "", nullptr},
        {"a record of no known kind", 1, "servic", "", nullptr},
        {"killed while the new server proved itself", 3, "service", "service", "C:\\MailWarden\\cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Reset();
        LeaveStageRecording(c.record, c.cache);
        if (c.setAside >= 0)
            LeaveSwap(c.setAside, c.setAside, JournalOf(newFiles));
        DiskFileSystem disk;
        UpgradeTransaction mending(disk, install.c_str());
        EXPECT_TRUE(mending.HasStage()) << c.description;
        EXPECT_NE(UpgradeTransaction::REFUSED, mending.Recover()) << c.description << ": " << LastMessage();
        EXPECT_STREQ(c.read, mending.StoppedByEarlierRun()) << c.description;
        EXPECT_STREQ(c.cache ? c.cache : "", mending.MessagesRenamedByEarlierRun()) << c.description;
        EXPECT_EQ(oldFiles, Snapshot(install)) << c.description;
        EXPECT_FALSE(mending.HasStage()) << c.description;
    }
}

// A run that stops the server to mend a stage records that stop in it
// first, unless the killed run recorded its own: killed in its mend, it
// leaves the next run the server to start again.
TEST_F(UpgradeTransactionTest, AMendingRunsStopOutlivesAKillInItsMend)
{
    struct Case {
        const char* description;
        const char* killedRecord;   // null: killed before its stop
        const char* read;
    } const cases[] = {
        {"the killed run had stopped nothing", nullptr, "service"},
        {"the killed run's record kept", "program", "program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Reset();
        LeaveStageRecording(c.killedRecord, nullptr);
        LeaveSwap(1, 1, JournalOf(newFiles));
        {
            FaultyFileSystem faulty;
            faulty.movesLeft = 0;
            UpgradeTransaction mending(faulty, install.c_str());
            EXPECT_EQ(0u, mending.RecordStop("service")) << c.description;
            EXPECT_NE(UpgradeTransaction::UNDONE, mending.Recover()) << c.description;
            EXPECT_TRUE(faulty.crashed) << c.description;
        }
        DiskFileSystem disk;
        UpgradeTransaction next(disk, install.c_str());
        EXPECT_EQ(UpgradeTransaction::UNDONE, next.Recover()) << c.description << ": " << LastMessage();
        EXPECT_STREQ(c.read, next.StoppedByEarlierRun()) << c.description;
        EXPECT_EQ(oldFiles, Snapshot(install)) << c.description;
    }
}

// The staged files and the installed ones are fingerprinted before the
// server's stop: an installed file that the running server changed before
// its stop is read again at the swap and recorded as it stands then, so
// that a kill in the swap is still mended, the changed file back.
TEST_F(UpgradeTransactionTest, AnInstalledFileChangedBeforeTheStopIsRecordedAsItStandsAtTheSwap)
{
    FaultyFileSystem faulty;
    {
        UpgradeTransaction transaction(faulty, install.c_str());
        ASSERT_TRUE(Stage(transaction));
        ASSERT_TRUE(transaction.Prepare());
        Put(install / "MailWarden.exe", "old server, changed before its stop");
        faulty.movesLeft = 1;
        transaction.Swap();
        EXPECT_TRUE(faulty.crashed);
    }
    Tree changed = oldFiles;
    changed["MailWarden.exe"] = "old server, changed before its stop";
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover()) << LastMessage();
    EXPECT_EQ(changed, Snapshot(install));
}

// The installed files are read while staging, the server still running;
// after its stop the swap reads again only a file that could not be read
// then (a changed one: the test above). A kill in the swap is undone by the
// next run, which finds each old file as the journal recorded it.
TEST_F(UpgradeTransactionTest, TheSwapReadsAgainOnlyTheInstalledFilesChangedOrUnreadWhileStaging)
{
    FaultyFileSystem faulty;
    {
        UpgradeTransaction transaction(faulty, install.c_str());
        ASSERT_TRUE(Stage(transaction));
        faulty.unreadable = {PathOf("MailWarden.exe")};   // held by the running server
        ASSERT_TRUE(transaction.Prepare()) << LastMessage();
        // The server stops, rewriting its own file at the same size; its
        // page, unchanged, can no longer be read.
        Put(install / "MailWarden.exe", "old SERVER");
        faulty.unreadable = {PathOf("index.html")};
        faulty.movesLeft = 2;
        transaction.Swap();
        EXPECT_TRUE(faulty.crashed) << LastMessage();
    }
    Tree changed = oldFiles;
    changed["MailWarden.exe"] = "old SERVER";
    EXPECT_EQ(UpgradeTransaction::UNDONE, Recover()) << LastMessage();
    EXPECT_EQ(changed, Snapshot(install));
}

// What a stamp cannot tell: an installed file rewritten at the same size
// within one tick of its volume's clock keeps its stamp, and the journal
// records it as it was read while staging. After a crash in that swap the
// next run refuses the journal, naming it, and moves nothing rather than
// put back a file it does not know.
TEST_F(UpgradeTransactionTest, ASameSizeRewriteWithinOneClockTickIsRefusedAfterACrashNotPutBack)
{
    FaultyFileSystem faulty;
    faulty.coarseClock = true;
    {
        UpgradeTransaction transaction(faulty, install.c_str());
        ASSERT_TRUE(Stage(transaction));
        ASSERT_TRUE(transaction.Prepare());
        Put(install / "MailWarden.exe", "old SERVER");
        faulty.movesLeft = 2;
        transaction.Swap();
        EXPECT_TRUE(faulty.crashed);
    }
    Tree crashed = Snapshot(install);
    EXPECT_EQ(UpgradeTransaction::REFUSED, Recover());
    EXPECT_NE(std::string::npos, std::string(LastMessage()).find("does not match the file")) << LastMessage();
    EXPECT_EQ(crashed, Snapshot(install));
}

// Between the swap and its commit point (the new server proving it runs)
// the old files wait in the stage: Abandon puts them back, a kill there is
// undone by the next run, and Confirm commits.
TEST_F(UpgradeTransactionTest, BetweenSwapAndConfirmTheOldFilesCanStillComeBack)
{
    for (const char* ending : {"abandoned", "killed", "confirmed"}) {
        Reset();
        DiskFileSystem disk;
        {
            UpgradeTransaction transaction(disk, install.c_str());
            ASSERT_TRUE(transaction.Begin()) << ending;
            for (const auto& [name, bytes] : newFiles)
                disk.WriteNewFile(FileSystem::Child(transaction.NewFilesFolder(), name.c_str()), bytes.data(),
                                  bytes.size());
            ASSERT_EQ(UpgradeTransaction::SWAPPED, transaction.Swap()) << ending;
            Tree swapped = WithoutLock(Snapshot(install));
            for (const auto& [name, bytes] : newFiles)
                EXPECT_EQ(bytes, swapped[name]) << ending << ": " << name;
            EXPECT_EQ(1u, swapped.count(std::string(UpgradeTransaction::stageName) + "/journal")) << ending;
            if (std::string(ending) == "abandoned")
                EXPECT_EQ(UpgradeTransaction::UNDONE, transaction.Abandon()) << ending;
            if (std::string(ending) == "confirmed")
                EXPECT_EQ(UpgradeTransaction::COMMITTED, transaction.Confirm()) << ending;
        }
        bool confirmed = std::string(ending) == "confirmed";
        EXPECT_EQ(confirmed || std::string(ending) == "abandoned" ? UpgradeTransaction::NOTHING_LEFT
                                                                  : UpgradeTransaction::UNDONE,
                  Recover())
            << ending;
        EXPECT_EQ(confirmed ? Upgraded() : oldFiles, Snapshot(install)) << ending;
    }
}
