// All or nothing for the files of an upgrade, as a database commit is.
//
// The new files are written into a stage inside the installation folder
// (same volume, so that every later step is a rename):
//
//   <install>\mw_stage.~\lock      held open by the run that owns the stage
//   <install>\mw_stage.~\new\      the new files, as the archive gives them
//   <install>\mw_stage.~\old\      each replaced file, kept aside
//   <install>\mw_stage.~\journal   what the swap replaces (UpgradeJournal.h)
//   <install>\mw_stage.~\stopped   what the run stopped: "service" or
//                                  "program", written before the stop, so
//                                  that a run that mends the stage starts
//                                  it again; a run that stops the server to
//                                  mend a stage that names nothing writes
//                                  it there first
//   <install>\mw_stage.~\messages  the cache folder whose message files the
//                                  run renamed before its commit point, so
//                                  that a run that undoes the swap renames
//                                  them back
//
// Commit flushes the staged files and takes their size and CRC-32, and
// those of the installed files they replace with their stamps (Prepare,
// which a run does before it stops the server: the time it takes grows
// with the product), reads again each installed file whose stamp changed
// since, flushes the volume, writes and flushes
// the journal (each name with the new file's size and CRC-32, and the size
// and CRC-32 of the installed file it replaces, if any), flushes the volume,
// then for each name moves the installed file (if any) into old\ and the
// new one into place, flushes the volume again and removes the journal
// (that is the commit point), and flushes once more before the stage goes.
// A folder where the new version has a file is refused before anything
// moves. Any failure before the commit point puts every old file back.
//
// Where each file stands tells how far the swap got: new\<name> present
// means not yet moved in, old\<name> present means the installed file was
// set aside. Undo first checks that the folder is the one the journal
// describes (each file is the recorded new or old one); a mend of an
// earlier run's swap then checks that every file it must move can move;
// only then does it move each new file back into new\ and each set-aside
// file back into place. It can run any number of times. Recover, run by every start of the installer before it changes
// anything, leaves a stage that another run holds alone, undoes a swap whose whole journal it finds,
// refuses a journal it cannot read or trust (touching nothing), and
// otherwise removes the stage: a stage without a journal (or with a torn
// one) is a staging that never touched the installation, or a commit that
// is complete. A stage that cannot be removed is moved aside under a
// numbered name (mw_stage.~1 to mw_stage.~9), which a later run removes.
#pragma once

#include "FileSystem.h"
#include "String.h"

class UpgradeTransaction {
public:
    enum Outcome {
        NOTHING_LEFT,     // Recover: no stage was there
        COMMITTED,        // every new file stands (Recover: a stage removed)
        SWAPPED,          // Swap: every new file stands, the journal too, so
                          // that Abandon can still put the old ones back
        UNDONE,           // every old file stands again, nothing staged is left
        UNDO_INCOMPLETE,  // a file could not be put back; the journal stays
                          // for the next run
        REFUSED           // nothing was touched: the stage is another run's,
                          // or its journal cannot be read or does not
                          // match the folder (a message says which)
    };

    // The stage's name. An entry of that name can never be moved into
    // place, since the stage stands there: such an archive is undone like
    // any other failure.
    static const char* const stageName;
    // The largest journal a commit writes and the recovery reads; a swap
    // whose journal would be longer is refused before anything moves.
    static const unsigned long journalMaxBytes;

    UpgradeTransaction(FileSystem& fileSystem, const char* installFolder);
    ~UpgradeTransaction();   // lets go of the stage's lock

    // Mends what an earlier run left in the installation folder. With
    // keepStopRecord, a stage that records a stop (the earlier run's, or
    // this run's before its mend) keeps that record, and so stands, until
    // ForgetStop: the run starts the server again first, so that a kill
    // between the mend and that start still leaves the stop to the next run.
    Outcome Recover(bool keepStopRecord = false);
    // After the server that a stage's record names was started again: the
    // record, and the stage that held only it, go.
    void ForgetStop();
    // An earlier run's stage stands (a live one or one to mend).
    bool HasStage();
    // After Recover: what the run that left the stage had stopped
    // ("service", "program"), empty when nothing or unknown.
    const CString& StoppedByEarlierRun() const { return stoppedBefore; }
    // Writes down, flushed, in the stage, what this run is about to stop: in
    // the stage it holds, or in an earlier run's that it is about to mend.
    // A stage that records a stop already keeps it (the killed run's), and
    // one that is not a folder gets nothing; 0 or the system's error.
    FileError RecordStop(const char* what);
    // The same for the cache folder whose message files it is about to
    // rename before the commit point.
    FileError RecordMessagesRenamed(const char* cacheFolder);
    // After Recover: that folder, when the run that left the stage had
    // renamed its message files; empty otherwise.
    const CString& MessagesRenamedByEarlierRun() const { return messagesBefore; }
    // Recovers, then makes the empty stage and holds it; false, with its
    // message shown, when it cannot (nothing is left then).
    bool Begin();
    // Where the new files are to be written.
    const CString& NewFilesFolder() const { return newFolder; }
    // Removes the stage after a staging that failed; the installation was
    // never touched.
    void Discard();
    // Flushes each staged file and takes its size and CRC-32, and reads the
    // installed file it replaces, touching nothing of the installation;
    // false, with its message shown and the stage discarded, when one cannot
    // be. Swap does it when it was not done.
    bool Prepare();
    // Swaps the staged files in and confirms them (see above): Swap, then
    // Confirm. COMMITTED, UNDONE or UNDO_INCOMPLETE; a message names the
    // file at fault and the system's reason.
    Outcome Commit();
    // The swap without its commit point: SWAPPED, UNDONE or UNDO_INCOMPLETE.
    // Until Confirm, a kill leaves a stage that the next run undoes.
    Outcome Swap();
    // After SWAPPED: the commit point (the journal removed), then the stage
    // goes. COMMITTED, or UNDONE/UNDO_INCOMPLETE when the journal cannot go.
    Outcome Confirm();
    // After SWAPPED: every old file back, as after a failed swap. UNDONE or
    // UNDO_INCOMPLETE.
    Outcome Abandon();
    // After an undo: false when the installed file of that name could not be
    // put back, so that it may be the new one or missing.
    bool WasPutBack(const char* name) const;

private:
    UpgradeTransaction(const UpgradeTransaction&);
    UpgradeTransaction& operator=(const UpgradeTransaction&);

    // Recover's work once it holds the stage.
    Outcome RecoverHeldStage();
    // Recover's check before an undo: false, with its message shown, when
    // one of the journal's names is not a plain file name or does not
    // match the folder (Matches).
    bool JournalMatches(const CString& journal);
    // checkFirst: only once every move it needs can be made (CanUndo).
    Outcome Undo(const CString& journal, bool checkFirst);
    // The journal of the prepared files with the identity of the installed
    // files they replace, read now; false, with its message shown, when one
    // cannot be read, a folder stands where one goes, or the journal would
    // be too long to read back.
    bool ComposeJournal(CString& journal);
    // The installed file's size and CRC-32 into entry, and its stamp into
    // stamp; read only when stamp or entry.oldExisted no longer says the
    // file as it stands (the error, recorded by Fail, when it cannot be).
    FileError ReadInstalled(struct JournalEntry& entry, FileStamp& stamp);
    // The first phase of an undo: true when every move it needs can be
    // made; otherwise notPutBack holds each name it would move.
    bool CanUndo(const CString& journal);
    bool HasFingerprint(const char* path, unsigned long size, unsigned long crc);
    bool SwapIn(const CString& name);
    // The folder is as the journal's entry leaves it at some point of a swap
    // or an undo: where a file is to move away, it is the recorded one, and
    // where one is to come back, nothing else stands.
    bool Matches(const struct JournalEntry& entry);
    // Moves what stands of one name back; false (logged) when it cannot.
    bool PutBack(const CString& name);
    // Removes the journal between two barriers.
    FileError RemoveJournal();
    // Flushes the volume; a failure is logged, not fatal: without the flush
    // the order of writes holds as far as the disk keeps it.
    void Barrier();
    // Lets go of the stage and removes it; one it cannot remove is moved
    // aside. done, when given, is logged once it is gone.
    void RemoveStage(const char* done);
    // Removes the stages that earlier runs moved aside.
    void RemoveStagesSetAside();
    // Removes a file or a link, or a folder and everything below it, as far
    // as it can; never follows a link.
    void RemoveTree(const char* path);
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
    CString lockPath;
    CString failedPath;
    FileError failedError;
    CString notPutBack;   // names the last undo could not put back, '/' after each
    CString stopPath;
    CString stoppedBefore;
    bool keepStopRecord;   // Recover's: RemoveStage leaves the stop record
    CString messagesPath;
    CString messagesBefore;
    FileError Record(const char* path, const char* text);
    CString journal;   // of the swap, from Swap on
    CString prepared;  // from Prepare on: the staged files, as journal entries with the installed files read then
    CString preparedStamps;  // the installed files' stamps then, a record per entry
    bool isPrepared;
};
