#include "UpgradeTransaction.h"

#include "Log.h"
#include "Message.h"
#include "Texts.h"
#include "UpgradeJournal.h"

namespace {

// A journal lists at most a few thousand names of up to 255 bytes.
const unsigned long journalMaxBytes = 1024 * 1024;

}

const char* const UpgradeTransaction::stageName = "mw_stage.~";

UpgradeTransaction::UpgradeTransaction(FileSystem& fileSystem, const char* folder)
    : fs(fileSystem), installFolder(folder), failedError(0)
{
    stageFolder = FileSystem::Child(folder, stageName);
    newFolder = FileSystem::Child(stageFolder, "new");
    oldFolder = FileSystem::Child(stageFolder, "old");
    journalPath = FileSystem::Child(stageFolder, "journal");
}

UpgradeTransaction::Outcome UpgradeTransaction::Recover()
{
    if (!fs.Exists(stageFolder))
        return NOTHING_LEFT;
    CString journal, names;
    if (fs.Read(journalPath, journal, journalMaxBytes) == 0 && DecodeJournal(journal, names)) {
        LogLine("an interrupted upgrade of %s is undone", installFolder.GetString());
        return Undo(names);
    }
    LogLine("the stage %s that an earlier run left is removed", stageFolder.GetString());
    RemoveTree(stageFolder);
    return COMMITTED;
}

bool UpgradeTransaction::Begin()
{
    if (Recover() == UNDO_INCOMPLETE)
        return false;
    const CString* folders[] = {&stageFolder, &newFolder, &oldFolder};
    for (const CString* folder : folders) {
        if (Fail(*folder, fs.CreateFolder(*folder))) {
            Report(IDS_FOLDER_FAILED);
            RemoveTree(stageFolder);
            return false;
        }
    }
    return true;
}

void UpgradeTransaction::Discard()
{
    LogLine("the staged files in %s are removed", stageFolder.GetString());
    RemoveTree(stageFolder);
}

UpgradeTransaction::Outcome UpgradeTransaction::Commit()
{
    // 1. Nothing of the installation moves before the staged files and the
    // journal of their names are on the disk.
    CString names, name;
    if (WriteJournal(names)) {
        Report(IDS_WRITE_FAILED);
        Discard();
        return UNDONE;
    }

    // 2. The swap, name by name.
    for (int position = 0; NextName(names, &position, name);) {
        if (!SwapIn(name))
            return Undo(names);
    }

    // 3. The commit point: without its journal the stage holds only the
    // old files, which go with it.
    if (Fail(journalPath, fs.Remove(journalPath))) {
        Report(IDS_WRITE_FAILED);
        return Undo(names);
    }
    RemoveTree(stageFolder);
    return COMMITTED;
}

FileError UpgradeTransaction::WriteJournal(CString& names)
{
    FileError error = Fail(newFolder, fs.List(newFolder, names));
    CString name;
    for (int position = 0; !error && NextName(names, &position, name);) {
        CString staged = FileSystem::Child(newFolder, name);
        error = Fail(staged, fs.Flush(staged));
    }
    CString journal;
    if (!error && !EncodeJournal(names, journal))
        error = Fail(journalPath, OUT_OF_MEMORY);
    if (!error)
        error = Fail(journalPath, fs.WriteNewFile(journalPath, journal.GetString(), journal.GetLength()));
    return error;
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

// Each name is undone on its own, so the order does not matter, and a
// name already undone is left as it is.
UpgradeTransaction::Outcome UpgradeTransaction::Undo(const CString& names)
{
    bool complete = true;
    CString name;
    for (int position = 0; NextName(names, &position, name);)
        complete = PutBack(name) && complete;
    if (complete && !Fail(journalPath, fs.Remove(journalPath))) {
        RemoveTree(stageFolder);
        LogLine("the upgrade of %s was undone", installFolder.GetString());
        return UNDONE;
    }
    Report(IDS_UNDO_INCOMPLETE);
    return UNDO_INCOMPLETE;
}

bool UpgradeTransaction::PutBack(const CString& name)
{
    CString target = FileSystem::Child(installFolder, name);
    CString staged = FileSystem::Child(newFolder, name);
    CString setAside = FileSystem::Child(oldFolder, name);
    // A name whose new file left the stage has it in place: out of the way
    // first, then the old one back.
    FileError error = 0;
    if (!fs.Exists(staged) && fs.Exists(target))
        error = fs.Move(target, staged);
    if (!error && fs.Exists(setAside)) {
        error = fs.Move(setAside, target);
        if (!error)
            LogLine("put back %s", target.GetString());
    }
    if (Fail(target, error))
        LogLine("couldn't put back %s: %s", target.GetString(), SystemErrorText(error).GetString());
    return !error;
}

void UpgradeTransaction::RemoveTree(const char* folder)
{
    CString names, name;
    if (fs.List(folder, names))
        return;
    for (int position = 0; NextName(names, &position, name);) {
        CString path = FileSystem::Child(folder, name);
        if (fs.IsFolder(path))
            RemoveTree(path);
        else
            fs.Remove(path);
    }
    fs.RemoveFolder(folder);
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
