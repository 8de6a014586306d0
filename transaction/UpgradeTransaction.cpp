#include "UpgradeTransaction.h"

#include "EntryName.h"
#include "Log.h"
#include "Message.h"
#include "Texts.h"
#include "UpgradeJournal.h"

namespace {

// The numbers a stage that cannot be removed is moved aside under, the
// stage's name and one digit.
const int maxStagesSetAside = 9;

}

const char* const UpgradeTransaction::stageName = "mw_stage.~";
// A few thousand names of up to 255 bytes; a commit never writes more.
const unsigned long UpgradeTransaction::journalMaxBytes = 1024 * 1024;

UpgradeTransaction::UpgradeTransaction(FileSystem& fileSystem, const char* folder)
    : fs(fileSystem), installFolder(folder), failedError(0), keepStopRecord(false), isPrepared(false)
{
    stageFolder = FileSystem::Child(folder, stageName);
    newFolder = FileSystem::Child(stageFolder, "new");
    oldFolder = FileSystem::Child(stageFolder, "old");
    journalPath = FileSystem::Child(stageFolder, "journal");
    lockPath = FileSystem::Child(stageFolder, "lock");
    stopPath = FileSystem::Child(stageFolder, "stopped");
    messagesPath = FileSystem::Child(stageFolder, "messages");
}

UpgradeTransaction::~UpgradeTransaction() { fs.ReleaseLock(); }

UpgradeTransaction::Outcome UpgradeTransaction::Recover(bool keepStop)
{
    keepStopRecord = keepStop;
    RemoveStagesSetAside();
    if (!fs.Exists(stageFolder))
        return NOTHING_LEFT;
    // No run makes anything but a folder there: a link is removed as itself.
    if (!fs.IsFolder(stageFolder)) {
        RemoveStage("%s, which is not a folder, is removed");
        return COMMITTED;
    }
    // A live run holds its stage: it is never touched.
    if (FileError error = Fail(lockPath, fs.HoldLock(lockPath))) {
        if (FileSystem::IsHeldError(error)) {
            LogLine("the stage %s is held by another run: left alone", stageFolder.GetString());
            ShowMessage(IDS_ANOTHER_RUN, lockPath.GetString());
        } else {
            Report(IDS_STAGE_UNREADABLE);
        }
        return REFUSED;
    }
    Outcome outcome = RecoverHeldStage();
    fs.ReleaseLock();
    keepStopRecord = false;
    return outcome;
}

void UpgradeTransaction::ForgetStop()
{
    if (fs.IsFolder(stageFolder) && fs.Exists(stopPath))
        RemoveStage(nullptr);
}

bool UpgradeTransaction::HasStage() { return fs.Exists(stageFolder); }

FileError UpgradeTransaction::RecordStop(const char* what)
{
    if (!fs.IsFolder(stageFolder) || fs.Exists(stopPath))
        return 0;
    return Record(stopPath, what);
}

FileError UpgradeTransaction::RecordMessagesRenamed(const char* cacheFolder) { return Record(messagesPath, cacheFolder); }

FileError UpgradeTransaction::Record(const char* path, const char* text)
{
    FileError error = fs.WriteNewFile(path, text, (unsigned long)CString(text).GetLength());
    if (error)
        LogLine("couldn't write %s: %s", path, SystemErrorText(error).GetString());
    return error;
}

UpgradeTransaction::Outcome UpgradeTransaction::RecoverHeldStage()
{
    // What the earlier run stopped is read before anything of its stage goes.
    if (fs.Read(stopPath, stoppedBefore, 16) == 0 && stoppedBefore != "service" && stoppedBefore != "program")
        stoppedBefore.Empty();
    if (!stoppedBefore.IsEmpty())
        LogLine("the run that left %s had stopped the server (%s)", stageFolder.GetString(),
                stoppedBefore.GetString());
    if (fs.Read(messagesPath, messagesBefore, 1024) != 0)
        messagesBefore.Empty();

    // A journal that exists and cannot be read ("in use", "access denied")
    // is never taken for an absent one.
    CString journal;
    FileError error = fs.Read(journalPath, journal, journalMaxBytes);
    if (error && !FileSystem::IsAbsentError(error)) {
        Fail(journalPath, error);
        Report(IDS_STAGE_UNREADABLE);
        return REFUSED;
    }
    JournalState state = error ? JOURNAL_TORN : CheckJournal(journal);
    if (state == JOURNAL_TORN) {
        RemoveStage("the stage %s that an earlier run left is removed");
        return COMMITTED;
    }
    if (state == JOURNAL_UNKNOWN_FORMAT) {
        LogLine("failed: %s: not a journal of this version", journalPath.GetString());
        ShowMessage(IDS_JOURNAL_UNKNOWN, journalPath.GetString());
        return REFUSED;
    }
    if (!JournalMatches(journal))
        return REFUSED;
    LogLine("an interrupted upgrade of %s is undone", installFolder.GetString());
    return Undo(journal, true);
}

bool UpgradeTransaction::Begin()
{
    Outcome recovered = Recover();
    if (recovered == UNDO_INCOMPLETE || recovered == REFUSED)
        return false;
    if (Fail(stageFolder, fs.CreateFolder(stageFolder))) {
        Report(IDS_FOLDER_FAILED);
        return false;
    }
    if (Fail(lockPath, fs.HoldLock(lockPath))) {
        Report(IDS_WRITE_FAILED);
        RemoveStage(nullptr);
        return false;
    }
    const CString* folders[] = {&newFolder, &oldFolder};
    for (const CString* folder : folders) {
        if (Fail(*folder, fs.CreateFolder(*folder))) {
            Report(IDS_FOLDER_FAILED);
            RemoveStage(nullptr);
            return false;
        }
    }
    return true;
}

void UpgradeTransaction::Discard() { RemoveStage("the staged files in %s are removed"); }

UpgradeTransaction::Outcome UpgradeTransaction::Commit()
{
    Outcome outcome = Swap();
    return outcome == SWAPPED ? Confirm() : outcome;
}

bool UpgradeTransaction::Prepare()
{
    CString names, name;
    FileError error = Fail(newFolder, fs.List(newFolder, names));
    StartJournal(prepared);
    preparedStamps.Empty();
    for (int position = 0; !error && NextName(names, &position, name);) {
        CString staged = FileSystem::Child(newFolder, name);
        JournalEntry entry = {name, 0, 0, false, 0, 0};
        error = Fail(staged, fs.Flush(staged));
        if (!error)
            error = Fail(staged, fs.Fingerprint(staged, &entry.size, &entry.crc));
        // The installed file's identity while the server still runs; one
        // that cannot be read now (the server holds it) counts as missing,
        // which it is not after the stop: it is read then.
        FileStamp stamp = {0, 0, 0};
        if (!error && ReadInstalled(entry, stamp))
            entry.oldExisted = false;
        if (!error && !(preparedStamps.Append((const char*)&stamp, (int)sizeof stamp) &&
                        AppendJournalEntry(prepared, entry)))
            error = Fail(journalPath, OUT_OF_MEMORY);
    }
    if (!error && !FinishJournal(prepared))
        error = Fail(journalPath, OUT_OF_MEMORY);
    if (error) {
        Report(IDS_WRITE_FAILED);
        Discard();
        return false;
    }
    isPrepared = true;
    return true;
}

UpgradeTransaction::Outcome UpgradeTransaction::Swap()
{
    if (!isPrepared && !Prepare())
        return UNDONE;
    // 1. Nothing of the installation moves before the staged files and the
    // journal are on the disk: the staged files' data was flushed, and the
    // barrier puts their names on the disk before the journal's, which a
    // disk that reorders its writes could otherwise keep alone.
    if (!ComposeJournal(journal)) {
        Discard();
        return UNDONE;
    }
    Barrier();
    if (Fail(journalPath, fs.WriteNewFile(journalPath, journal.GetString(), journal.GetLength()))) {
        Report(IDS_WRITE_FAILED);
        Discard();
        return UNDONE;
    }
    Barrier();

    // 2. The swap, name by name.
    JournalEntry entry;
    for (int position = 0; NextJournalEntry(journal, &position, entry);) {
        if (!SwapIn(entry.name))
            return Undo(journal, false);
    }
    return SWAPPED;
}

UpgradeTransaction::Outcome UpgradeTransaction::Confirm()
{
    // 3. The commit point: without its journal the stage holds only the
    // old files, which go with it.
    if (RemoveJournal()) {
        Report(IDS_WRITE_FAILED);
        return Undo(journal, false);
    }
    RemoveStage(nullptr);
    return COMMITTED;
}

UpgradeTransaction::Outcome UpgradeTransaction::Abandon() { return Undo(journal, false); }

// The stamp is read before the file, so that a change while it is read
// shows as a changed stamp.
FileError UpgradeTransaction::ReadInstalled(JournalEntry& entry, FileStamp& stamp)
{
    CString target = FileSystem::Child(installFolder, entry.name);
    FileStamp then = stamp;
    bool existed = entry.oldExisted;
    entry.oldExisted = fs.Stamp(target, &stamp) == 0;
    if (!entry.oldExisted) {
        entry.oldSize = entry.oldCrc = 0;
        return 0;
    }
    if (existed && stamp == then)
        return 0;
    return Fail(target, fs.Fingerprint(target, &entry.oldSize, &entry.oldCrc));
}

// Each name with its new file (flushed) and the file it replaces, if any,
// as it stands now: the server, stopped by now, may have changed its files
// until its stop, so that only a file whose stamp is still the one read
// while staging keeps the identity read then; any other is read now. A
// folder where the new version has a file is refused here: it would go
// into the stage with everything in it and be removed with the stage.
bool UpgradeTransaction::ComposeJournal(CString& journal)
{
    FileError error = 0;
    StartJournal(journal);
    JournalEntry entry;
    int index = 0;
    for (int position = 0; !error && NextJournalEntry(prepared, &position, entry); ++index) {
        CString target = FileSystem::Child(installFolder, entry.name);
        if (fs.IsFolder(target)) {
            LogLine("failed: %s is a folder, where the new version has a file", target.GetString());
            ShowMessage(IDS_FOLDER_IN_THE_WAY, target.GetString());
            return false;
        }
        // A record per entry of prepared, in its order. An installed file
        // that a program holds without letting others read it could not be
        // moved either: refused here, before any move.
        FileStamp stamp = ((const FileStamp*)preparedStamps.GetString())[index];
        if (ReadInstalled(entry, stamp)) {
            Report(FileSystem::IsHeldError(failedError) ? IDS_CANNOT_REPLACE : IDS_READ_FAILED);
            return false;
        }
        if (!AppendJournalEntry(journal, entry))
            error = Fail(journalPath, OUT_OF_MEMORY);
    }
    if (!error && !FinishJournal(journal))
        error = Fail(journalPath, OUT_OF_MEMORY);
    // What the recovery could not read is never written.
    if (!error && (unsigned long)journal.GetLength() > journalMaxBytes)
        error = Fail(journalPath, FILE_TOO_LARGE);
    if (error)
        Report(IDS_WRITE_FAILED);
    return !error;
}

bool UpgradeTransaction::SwapIn(const CString& name)
{
    CString target = FileSystem::Child(installFolder, name);
    FileError error = 0;
    if (fs.Exists(target))
        error = fs.Move(target, FileSystem::Child(oldFolder, name));
    if (!error)
        error = fs.Move(FileSystem::Child(newFolder, name), target);
    if (Fail(target, error)) {
        Report(IDS_CANNOT_REPLACE);
        return false;
    }
    LogLine("replaced %s", target.GetString());
    return true;
}

// The whole journal is checked before anything moves. Its names are read
// back from the disk: each must be a plain file name, as an archive's entry
// must, so that no move leaves the folder. And it must describe the folder:
// one that another installation has outlived (a later setup in the same
// folder) is refused, not undone over it.
bool UpgradeTransaction::JournalMatches(const CString& journal)
{
    JournalEntry entry;
    for (int position = 0; NextJournalEntry(journal, &position, entry);) {
        CString file = FileSystem::Child(installFolder, entry.name);
        unsigned textId = !IsPlainFileName(entry.name) ? IDS_JOURNAL_BAD_NAME
                          : !Matches(entry)             ? IDS_JOURNAL_MISMATCH
                                                        : 0;
        if (textId) {
            LogLine("failed: %s: %s", journalPath.GetString(), entry.name.GetString());
            ShowMessage(textId, journalPath.GetString(), textId == IDS_JOURNAL_BAD_NAME ? entry.name.GetString()
                                                                                        : file.GetString());
            return false;
        }
    }
    return true;
}

UpgradeTransaction::Outcome UpgradeTransaction::Undo(const CString& journal, bool checkFirst)
{
    // A mend checks every move first, so that a file that a program holds
    // stops it before it moves anything, rather than leaving some names put
    // back and others not. The undo of the run's own swap puts back what it
    // can: it moved those files a moment ago, and the server's own file back
    // lets it start the old server again.
    notPutBack.Empty();
    if (checkFirst && !CanUndo(journal)) {
        Report(IDS_UNDO_INCOMPLETE);
        fs.ReleaseLock();
        return UNDO_INCOMPLETE;
    }
    // Each name is undone on its own, so the order does not matter, and a
    // name already undone is left as it is.
    JournalEntry entry;
    for (int position = 0; NextJournalEntry(journal, &position, entry);) {
        if (!PutBack(entry.name))
            notPutBack += entry.name + "/";
    }
    if (notPutBack.IsEmpty() && !RemoveJournal()) {
        RemoveStage(nullptr);
        LogLine("the upgrade of %s was undone", installFolder.GetString());
        return UNDONE;
    }
    Report(IDS_UNDO_INCOMPLETE);
    fs.ReleaseLock();
    return UNDO_INCOMPLETE;
}

bool UpgradeTransaction::CanUndo(const CString& journal)
{
    bool movable = true;
    JournalEntry entry;
    for (int position = 0; NextJournalEntry(journal, &position, entry);) {
        CString target = FileSystem::Child(installFolder, entry.name);
        CString setAside = FileSystem::Child(oldFolder, entry.name);
        bool moveOut = !fs.Exists(FileSystem::Child(newFolder, entry.name)) && fs.Exists(target);
        bool moveBack = fs.Exists(setAside);
        if (!moveOut && !moveBack)
            continue;
        notPutBack += entry.name + "/";
        FileError error = moveOut ? Fail(target, fs.CanMove(target)) : 0;
        if (!error && moveBack)
            error = Fail(target, fs.CanMove(setAside));
        if (error) {
            LogLine("couldn't put back %s: %s", target.GetString(), SystemErrorText(error).GetString());
            movable = false;
        }
    }
    if (movable)
        notPutBack.Empty();
    else
        LogLine("nothing was put back: the upgrade of %s stays as it was left", installFolder.GetString());
    return movable;
}

bool UpgradeTransaction::Matches(const JournalEntry& entry)
{
    bool staged = fs.Exists(FileSystem::Child(newFolder, entry.name));
    CString setAsidePath = FileSystem::Child(oldFolder, entry.name);
    bool setAside = fs.Exists(setAsidePath);
    CString target = FileSystem::Child(installFolder, entry.name);
    bool inPlace = fs.Exists(target);
    // The installation's own file, wherever it stands, is the one the
    // journal recorded: a stage never undoes over another installation.
    if (setAside && (!entry.oldExisted || !HasFingerprint(setAsidePath, entry.oldSize, entry.oldCrc)))
        return false;
    if (staged) {   // not moved in: the old file stands or is set aside, if there was one
        if (!entry.oldExisted)
            return !inPlace && !setAside;
        return inPlace != setAside && (setAside || HasFingerprint(target, entry.oldSize, entry.oldCrc));
    }
    return inPlace && setAside == entry.oldExisted && HasFingerprint(target, entry.size, entry.crc);
}

bool UpgradeTransaction::HasFingerprint(const char* path, unsigned long size, unsigned long crc)
{
    unsigned long hasSize = 0, hasCrc = 0;
    return fs.Fingerprint(path, &hasSize, &hasCrc) == 0 && hasSize == size && hasCrc == crc;
}

bool UpgradeTransaction::PutBack(const CString& name)
{
    CString target = FileSystem::Child(installFolder, name);
    CString staged = FileSystem::Child(newFolder, name);
    CString setAside = FileSystem::Child(oldFolder, name);
    // A name whose new file left the stage has it in place: out of the way
    // first, then the old one back. When the old one cannot come back, the
    // new one returns; only when that fails too is the name without a file,
    // both files in the stage, where the journal sends the next run.
    FileError error = 0;
    bool movedOut = false;
    if (!fs.Exists(staged) && fs.Exists(target)) {
        error = fs.Move(target, staged);
        movedOut = !error;
    }
    if (!error && fs.Exists(setAside)) {
        error = fs.Move(setAside, target);
        if (!error)
            LogLine("put back %s", target.GetString());
        else if (movedOut && fs.Move(staged, target))
            LogLine("%s has no file: the new one is in %s, the old one in %s", target.GetString(),
                    newFolder.GetString(), oldFolder.GetString());
    }
    if (Fail(target, error))
        LogLine("couldn't put back %s: %s", target.GetString(), SystemErrorText(error).GetString());
    return !error;
}

bool UpgradeTransaction::WasPutBack(const char* name) const
{
    CString undone;
    for (int position = 0; NextName(notPutBack, &position, undone);) {
        if (undone.CompareNoCase(name) == 0)
            return false;
    }
    return true;
}

// The journal goes only once every move before it is on the disk, and
// nothing of the stage goes before its removal is.
FileError UpgradeTransaction::RemoveJournal()
{
    Barrier();
    FileError error = Fail(journalPath, fs.Remove(journalPath));
    if (!error)
        Barrier();
    return error;
}

void UpgradeTransaction::Barrier()
{
    if (FileError error = fs.Barrier(installFolder))
        LogLine("couldn't flush the volume of %s: %s", installFolder.GetString(), SystemErrorText(error).GetString());
}

// Every log line tells what became of the stage: gone, or moved aside
// under the first free number, or still there.
void UpgradeTransaction::RemoveStage(const char* done)
{
    fs.ReleaseLock();
    if (keepStopRecord && fs.Exists(stopPath)) {
        CString names, name;
        if (!fs.List(stageFolder, names))
            for (int position = 0; NextName(names, &position, name);)
                if (name != "stopped")
                    RemoveTree(FileSystem::Child(stageFolder, name));
        if (done)
            LogLine(done, stageFolder.GetString());
        return;
    }
    RemoveTree(stageFolder);
    if (!fs.Exists(stageFolder)) {
        if (done)
            LogLine(done, stageFolder.GetString());
        return;
    }
    CString aside;
    for (int number = 1; number <= maxStagesSetAside; ++number) {
        aside.Format("%s%d", stageFolder.GetString(), number);
        if (!fs.Exists(aside) && !fs.Move(stageFolder, aside)) {
            LogLine("the stage %s could not be removed: moved aside to %s", stageFolder.GetString(), aside.GetString());
            return;
        }
    }
    LogLine("the stage %s could not be removed", stageFolder.GetString());
}

void UpgradeTransaction::RemoveStagesSetAside()
{
    CString aside;
    for (int number = 1; number <= maxStagesSetAside; ++number) {
        aside.Format("%s%d", stageFolder.GetString(), number);
        if (fs.Exists(aside)) {
            RemoveTree(aside);
            LogLine(fs.Exists(aside) ? "%s, a stage set aside, could not be removed" : "removed %s, a stage set aside",
                    aside.GetString());
        }
    }
}

void UpgradeTransaction::RemoveTree(const char* path)
{
    if (!fs.IsFolder(path)) {
        fs.Remove(path);
        return;
    }
    CString names, name;
    if (fs.List(path, names))
        return;
    for (int position = 0; NextName(names, &position, name);)
        RemoveTree(FileSystem::Child(path, name));
    fs.RemoveFolder(path);
}

// Every message names the file at fault and the system's reason; the log
// gets the same.
void UpgradeTransaction::Report(unsigned textId)
{
    CString reason = SystemErrorText(failedError);
    LogLine("failed: %s: %s", failedPath.GetString(), reason.GetString());
    ShowMessage(textId, failedPath.GetString(), reason.GetString(), installFolder.GetString());
}

FileError UpgradeTransaction::Fail(const char* path, FileError error)
{
    if (error) {
        failedPath = path;
        failedError = error;
    }
    return error;
}
