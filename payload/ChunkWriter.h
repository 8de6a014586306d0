// Writes the output files of an extraction behind the decoder: while the
// decoder fills one slot, a thread of its own creates, writes and closes the
// files of the slots before it, in order, so that decoding and the system's
// writes overlap. A slot holds the chunks of several entries while there is
// room for another whole chunk: small files go over a few dozen at a time,
// not one thread switch each. Where no thread can be started, each chunk is
// written at once on the caller's thread, by the same code.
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
    enum {
        SLOTS = 2,
        CHUNKS_PER_SLOT = 2,    // of the largest size, each slot
        PIECES_PER_SLOT = 48    // chunks of any size, each slot
    };
    enum Failure { FAILURE_NONE, FAILURE_CREATE, FAILURE_WRITE };

    ChunkWriter();
    ~ChunkWriter();   // finishes first if Finish was not called

    // Allocates the slots for chunks of at most capacity bytes and starts
    // the thread; false when memory is short.
    bool Start(unsigned long capacity);

    // Where to place the next chunk, capacity bytes; waits until the thread
    // is done with a slot when none has room.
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
        STOP = 8       // the thread returns after this piece
    };
    struct Piece {
        unsigned long offset;   // in the slot's bytes
        unsigned long count;
        unsigned flags;
        CString path;
    };
    struct Slot {
        unsigned char* bytes;
        unsigned long used;
        unsigned pieceCount;
        Piece pieces[PIECES_PER_SLOT];
    };

    static void Run(void* self);
    // Adds a piece to the slot being filled; hands the slot over once it
    // has no room for another whole chunk, or at once when handOver.
    void Add(unsigned flags, const char* path, unsigned long count, bool handOver);
    // Does what the pieces of one slot say, on whichever thread writes;
    // false after a STOP piece.
    bool Write(const Slot& slot);
    void WritePiece(const unsigned char* bytes, const Piece& piece);
    void Fail(Failure what, FileError why);

    unsigned char* memory;
    unsigned long capacity;
    Slot slots[SLOTS];
    Slot* current;              // the slot being filled, null until Chunk
    unsigned filling;           // the slot the caller fills next
    unsigned writing;           // the slot the thread writes next
    CSemaphore emptySlots;      // slots the caller may fill
    CSemaphore filledSlots;     // slots the thread may write
    CThread thread;
    bool threaded;              // false: each chunk is written as it comes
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
