#include "ChunkWriter.h"

#include <stdlib.h>

ChunkWriter::ChunkWriter()
    : memory(0),
      capacity(0),
      current(0),
      filling(0),
      writing(0),
      threaded(false),
      started(false),
      failed(0),
      failure(FAILURE_NONE),
      error(0)
{
}

ChunkWriter::~ChunkWriter()
{
    Finish();
    free(memory);
}

bool ChunkWriter::Start(unsigned long chunkCapacity)
{
    capacity = chunkCapacity;
    memory = (unsigned char*)malloc(SLOTS * CHUNKS_PER_SLOT * capacity);
    if (!memory)
        return false;
    for (unsigned i = 0; i < SLOTS; ++i)
        slots[i].bytes = memory + i * CHUNKS_PER_SLOT * capacity;
    threaded = emptySlots.Create(SLOTS) && filledSlots.Create(0) && thread.Start(Run, this);
    started = true;
    return true;
}

void ChunkWriter::Run(void* self)
{
    ChunkWriter* writer = (ChunkWriter*)self;
    for (;;) {
        writer->filledSlots.Wait();
        const Slot& slot = writer->slots[writer->writing];
        writer->writing = (writer->writing + 1) % SLOTS;
        bool goOn = writer->Write(slot);
        writer->emptySlots.Release();
        if (!goOn)
            return;
    }
}

unsigned char* ChunkWriter::Chunk()
{
    if (!current) {
        if (threaded)
            emptySlots.Wait();
        current = &slots[filling];
        current->used = 0;
        current->pieceCount = 0;
    }
    return current->bytes + current->used;
}

void ChunkWriter::Add(unsigned flags, const char* path, unsigned long count, bool handOver)
{
    Piece& piece = current->pieces[current->pieceCount++];
    piece.offset = current->used;
    piece.count = count;
    piece.flags = flags | (path ? OPEN : 0);
    if (path)
        piece.path = path;
    current->used += count;
    if (!threaded) {
        Write(*current);
        current = 0;
        return;
    }
    if (handOver || current->used + capacity > CHUNKS_PER_SLOT * capacity ||
        current->pieceCount == PIECES_PER_SLOT) {
        current = 0;
        filling = (filling + 1) % SLOTS;
        filledSlots.Release();
    }
}

void ChunkWriter::Put(const char* path, unsigned long count, bool last) { Add(last ? CLOSE : 0, path, count, false); }

void ChunkWriter::Abandon(const char* path)
{
    Chunk();
    Add(DISCARD, path, 0, false);
}

bool ChunkWriter::Write(const Slot& slot)
{
    for (unsigned i = 0; i < slot.pieceCount; ++i) {
        if (slot.pieces[i].flags & STOP)
            return false;
        WritePiece(slot.bytes + slot.pieces[i].offset, slot.pieces[i]);
    }
    return true;
}

void ChunkWriter::WritePiece(const unsigned char* bytes, const Piece& piece)
{
    // After a failure nothing more is created or written.
    if (failure != FAILURE_NONE)
        return;
    if (piece.flags & OPEN) {
        currentPath = piece.path;
        if (FileError why = file.CreateAlways(currentPath)) {
            Fail(FAILURE_CREATE, why);
            return;
        }
    }
    if (piece.flags & DISCARD) {
        file.Close();
        CFile::Remove(currentPath);
        return;
    }
    FileError why = piece.count ? file.Write(bytes, piece.count) : 0;
    if (!why && (piece.flags & CLOSE))
        why = file.Close();
    if (why) {
        file.Close();
        CFile::Remove(currentPath);
        Fail(FAILURE_WRITE, why);
    }
}

void ChunkWriter::Fail(Failure what, FileError why)
{
    failure = what;
    failedPath = currentPath;
    error = why;
    __atomic_store_n(&failed, 1, __ATOMIC_RELEASE);
}

bool ChunkWriter::Failed() const { return __atomic_load_n(&failed, __ATOMIC_ACQUIRE) != 0; }

ChunkWriter::Failure ChunkWriter::Finish()
{
    if (started && threaded) {
        Chunk();
        Add(STOP, 0, 0, true);
        thread.Join();
    }
    started = false;
    // A file left open by an entry that never ended is not complete.
    if (file.IsOpen()) {
        file.Close();
        CFile::Remove(currentPath);
    }
    return failure;
}
