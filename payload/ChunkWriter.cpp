#include "ChunkWriter.h"

#include <stdlib.h>

ChunkWriter::ChunkWriter()
    : memory(0), filling(0), writing(0), threaded(false), started(false), failed(0), failure(FAILURE_NONE), error(0)
{
}

ChunkWriter::~ChunkWriter()
{
    Finish();
    free(memory);
}

bool ChunkWriter::Start(unsigned long capacity)
{
    memory = (unsigned char*)malloc(SLOTS * capacity);
    if (!memory)
        return false;
    for (unsigned i = 0; i < SLOTS; ++i)
        slots[i].bytes = memory + i * capacity;
    threaded = emptySlots.Create(SLOTS) && filledSlots.Create(0) && thread.Start(Run, this);
    started = true;
    return true;
}

void ChunkWriter::Run(void* self)
{
    ChunkWriter* writer = (ChunkWriter*)self;
    for (;;) {
        writer->filledSlots.Wait();
        Slot& slot = writer->slots[writer->writing];
        writer->writing = (writer->writing + 1) % SLOTS;
        bool stop = (slot.flags & STOP) != 0;
        writer->Write(slot);
        writer->emptySlots.Release();
        if (stop)
            return;
    }
}

unsigned char* ChunkWriter::Chunk()
{
    if (threaded)
        emptySlots.Wait();
    return slots[filling].bytes;
}

void ChunkWriter::Hand(unsigned flags, const char* path, unsigned long count)
{
    Slot& slot = slots[filling];
    slot.count = count;
    slot.flags = flags | (path ? OPEN : 0);
    if (path)
        slot.path = path;
    if (!threaded) {
        Write(slot);
        return;
    }
    filling = (filling + 1) % SLOTS;
    filledSlots.Release();
}

void ChunkWriter::Put(const char* path, unsigned long count, bool last) { Hand(last ? CLOSE : 0, path, count); }

void ChunkWriter::Abandon(const char* path)
{
    Chunk();
    Hand(DISCARD, path, 0);
}

void ChunkWriter::Write(Slot& slot)
{
    // After a failure nothing more is created or written.
    if (failure != FAILURE_NONE || (slot.flags & STOP))
        return;
    if (slot.flags & OPEN) {
        currentPath = slot.path;
        if (FileError why = file.CreateAlways(currentPath)) {
            Fail(FAILURE_CREATE, why);
            return;
        }
    }
    if (slot.flags & DISCARD) {
        file.Close();
        CFile::Remove(currentPath);
        return;
    }
    FileError why = slot.count ? file.Write(slot.bytes, slot.count) : 0;
    if (!why && (slot.flags & CLOSE))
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
        Hand(STOP, 0, 0);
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
