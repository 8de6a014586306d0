// Writes the output files of an extraction behind the decoder: while the
// decoder fills one chunk, a thread of its own creates, writes and closes the
// files of the chunks before it, in order, so that decoding and the system's
// writes overlap. Where no thread can be started, each chunk is written at
// once on the caller's thread, by the same code.
//
// The first failure stops the writing: the failed entry's file is removed,
// and later chunks are dropped without a file being created for them. Finish
// then says what failed and names the file; the caller shows the message.
#pragma once

#include "File.h"
#include "String.h"
#include "Thread.h"

class ChunkWriter {
public:
    enum { SLOTS = 4 };
    enum Failure { FAILURE_NONE, FAILURE_CREATE, FAILURE_WRITE };

    ChunkWriter();
    ~ChunkWriter();   // finishes first if Finish was not called

    // Allocates the chunks, SLOTS of capacity bytes, and starts the thread;
    // false when memory is short.
    bool Start(unsigned long capacity);

    // The chunk to fill next; waits until the thread is done with it.
    unsigned char* Chunk();
    // Hands the chunk over: count bytes of an entry. path names the entry's
    // file on its first chunk, which creates it, and is null on the others;
    // last closes the file after the bytes.
    void Put(const char* path, unsigned long count, bool last);
    // The entry being handed over broke: its file is created if path is not
    // null (as a whole entry's would have been), then closed and removed.
    void Abandon(const char* path);

    // Whether a failure has happened so far, for a caller that stops early.
    bool Failed() const;
    // Waits until every chunk handed over is done and stops the thread.
    Failure Finish();
    // The file of the failure and the system's reason.
    const CString& FailedPath() const { return failedPath; }
    FileError GetError() const { return error; }

private:
    ChunkWriter(const ChunkWriter&);
    ChunkWriter& operator=(const ChunkWriter&);

    enum {
        OPEN = 1,      // create the file of path first
        CLOSE = 2,     // close the file after the bytes
        DISCARD = 4,   // close the file and remove it
        STOP = 8       // the thread returns
    };
    struct Slot {
        unsigned char* bytes;
        unsigned long count;
        unsigned flags;
        CString path;
    };

    static void Run(void* self);
    void Hand(unsigned flags, const char* path, unsigned long count);
    // Does what one slot says, on whichever thread writes.
    void Write(Slot& slot);
    void Fail(Failure what, FileError why);

    unsigned char* memory;
    Slot slots[SLOTS];
    unsigned filling;           // the slot the caller fills next
    unsigned writing;           // the slot the thread writes next
    CSemaphore emptySlots;      // slots the caller may fill
    CSemaphore filledSlots;     // slots the thread may write
    CThread thread;
    bool threaded;              // false: Put writes at once
    bool started;
    // Owned by the writing side; the caller reads them after Finish, and
    // failed at any time.
    CFile file;
    CString currentPath;
    int failed;
    Failure failure;
    CString failedPath;
    FileError error;
};
