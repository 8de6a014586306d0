// All or nothing for the files of an upgrade, as a database commit is.
//
// The new files are written into a stage inside the installation folder
// (same volume, so that every later step is a rename):
//
//   <install>\mw_stage.~\new\      the new files, as the archive gives them
//   <install>\mw_stage.~\old\      each replaced file, kept aside
//   <install>\mw_stage.~\journal   the names being swapped (UpgradeJournal.h)
//
// Commit flushes the staged files, writes and flushes the journal, then for
// each name moves the installed file (if any) into old\ and the new one
// into place. Removing the journal is the commit point; the stage is then
// removed. Any failure before that puts every old file back.
//
// Where each file stands tells how far the swap got, so the journal only
// needs the names: new\<name> present means not yet moved in, old\<name>
// present means the installed file was set aside. Undo moves each new file
// that stands back into new\ and each set-aside file back into place; it
// can run any number of times. Recover, run before anything else by every
// start of the installer, undoes a swap whose whole journal it finds, and
// otherwise only removes the stage: a stage without a journal is a staging
// that never touched the installation, or a commit that is complete.
#pragma once

#include "FileSystem.h"
#include "String.h"

class UpgradeTransaction {
public:
    enum Outcome {
        NOTHING_LEFT,     // Recover: no stage was there
        COMMITTED,        // every new file stands (Recover: a stage removed)
        UNDONE,           // every old file stands again, nothing staged is left
        UNDO_INCOMPLETE   // a file could not be put back; the journal stays
                          // for the next run
    };

    // The stage's name. An entry of that name can never be moved into
    // place, since the stage stands there: such an archive is undone like
    // any other failure.
    static const char* const stageName;

    UpgradeTransaction(FileSystem& fileSystem, const char* installFolder);

    // Mends what an earlier run left in the installation folder.
    Outcome Recover();
    // Recovers, then makes the empty stage; false, with its message shown,
    // when it cannot (nothing is left then).
    bool Begin();
    // Where the new files are to be written.
    const CString& NewFilesFolder() const { return newFolder; }
    // Removes the stage after a staging that failed; the installation was
    // never touched.
    void Discard();
    // Swaps the staged files in (see above). COMMITTED, UNDONE or
    // UNDO_INCOMPLETE; a message names the file at fault and the system's
    // reason.
    Outcome Commit();

private:
    UpgradeTransaction(const UpgradeTransaction&);
    UpgradeTransaction& operator=(const UpgradeTransaction&);

    Outcome Undo(const CString& names);
    // Writes the journal of the staged files' names, flushed with them.
    FileError WriteJournal(CString& names);
    bool SwapIn(const CString& name);
    // Moves what stands of one name back; false (logged) when it cannot.
    bool PutBack(const CString& name);
    // Removes a folder and every file and folder below it, as far as it
    // can: what is left of a stage is removed by the next run.
    void RemoveTree(const char* folder);
    // Records the file at fault and why; returns error.
    FileError Fail(const char* path, FileError error);
    // Shows the text (its arguments: the file at fault, the system's reason
    // and the installation folder) and logs the failure.
    void Report(unsigned textId);

    FileSystem& fs;
    CString installFolder;
    CString stageFolder;
    CString newFolder;
    CString oldFolder;
    CString journalPath;
    CString failedPath;
    FileError failedError;
};
