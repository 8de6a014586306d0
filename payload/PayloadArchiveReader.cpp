// The container side of PayloadArchiveReader: the archive file, its named
// entries and the output files.
//
// Failures after a file was opened are reported, never left to chance: a
// read error of the archive names it with the system's reason, a write or
// close error names the output file, and a damaged archive is called so.
// The output file of the entry that failed is removed, so that no truncated
// file is left looking complete; files of earlier entries stay.
#include "PayloadArchiveReader.h"

#include "EntryName.h"
#include "Message.h"
#include "Texts.h"
#include "WaitCursor.h"

#include <stdlib.h>
#include <string.h>

PayloadArchiveReader::PayloadArchiveReader() : memory(0)
{
    SetStampText("");
}

PayloadArchiveReader::~PayloadArchiveReader() { CloseArchive(); }

int PayloadArchiveReader::ExtractArchive(const char* archivePath, const char* folder,
                                         const char* serverName)
{
    CWaitCursor waitCursor;

    // 1. Open the archive, allocate the buffers and start the writer.
    if (!OpenArchive(archivePath))
        return 0;
    ChunkWriter writer;
    if (!writer.Start(CHUNK_CAPACITY)) {
        CloseArchive();
        return 0;
    }

    // 2. Every output path starts with the folder and one separator.
    CString prefix = FolderPrefix(folder);

    // 3. Each entry in turn, until the zero length byte; the answer waits
    //    until every file is written. A failure stops the decoding, and the
    //    first one in the archive's order is shown.
    for (;;) {
        CString name;
        int found = NextEntryName(name);
        if (found == 0 && writer.Finish() == ChunkWriter::FAILURE_NONE) {
            CloseArchive();
            return 1;
        }
        if (found > 0 && !OutputFileName(name, serverName) && writer.Finish() == ChunkWriter::FAILURE_NONE) {
            ShowMessage(IDS_BAD_ENTRY_NAME, archivePath, name.GetString());
            CloseArchive();
            return 0;
        }
        if (found <= 0 || writer.Failed() || !ExtractEntry(writer, prefix + name)) {
            ReportFailure(writer);
            CloseArchive();
            return 0;
        }
    }
}

int PayloadArchiveReader::OpenArchive(const char* path)
{
    CloseArchive();
    archivePath = path;
    if (archiveFile.OpenExisting(path) != 0) {
        ShowMessage(IDS_ARCHIVE_NOT_FOUND, path);
        return 0;
    }
    memory = (unsigned char*)malloc(LzwDecoder::MEMORY_SIZE);
    if (!memory)
        return 0;
    decoder.Attach(memory, &archiveFile);
    return 1;
}

int PayloadArchiveReader::ReadEntryName(CString& name)
{
    int found = NextEntryName(name);
    if (found < 0)
        ReportFault();
    return found;
}

int PayloadArchiveReader::NextEntryName(CString& name)
{
    char bytes[255];
    unsigned length = decoder.ReadByte();
    for (unsigned i = 0; i < length; ++i)
        bytes[i] = (char)decoder.ReadByte();
    if (GetFault() != FAULT_NONE)
        return -1;
    if (length == 0)
        return 0;
    name = CString(bytes, length);
    return 1;
}

bool PayloadArchiveReader::ExtractEntry(ChunkWriter& writer, const char* outputPath)
{
    // 1. Reset the decoder for the entry.
    BeginEntry();

    // 2. Decode and stamp chunk by chunk, until a short chunk, and hand each
    //    to the writer: the first creates the file, the last closes it.
    const char* path = outputPath;
    unsigned long length;
    do {
        unsigned char* chunk = writer.Chunk();
        length = DecodeChunk(chunk, CHUNK_CAPACITY);
        if (GetFault() != FAULT_NONE) {
            writer.Abandon(path);
            return false;
        }
        ApplyStampFilter(chunk, length);
        writer.Put(path, length, length < CHUNK_CAPACITY);
        path = 0;
    } while (length == CHUNK_CAPACITY && !writer.Failed());
    return length < CHUNK_CAPACITY;
}

void PayloadArchiveReader::ReportFailure(ChunkWriter& writer)
{
    switch (writer.Finish()) {
    case ChunkWriter::FAILURE_CREATE:
        ShowMessage(IDS_CANNOT_CREATE, writer.FailedPath().GetString());
        break;
    case ChunkWriter::FAILURE_WRITE:
        ShowMessage(IDS_WRITE_FAILED, writer.FailedPath().GetString(), SystemErrorText(writer.GetError()).GetString());
        break;
    default:
        ReportFault();
    }
}

unsigned long PayloadArchiveReader::DecodeChunk(unsigned char* buffer, unsigned long capacity)
{
    unsigned long length = 0;
    while (length < capacity) {
        const unsigned char* bytes;
        unsigned long n = decoder.Decode(capacity - length, &bytes);
        if (n == 0)
            break;
        memcpy(buffer + length, bytes, n);
        length += n;
    }
    return length;
}

void PayloadArchiveReader::ReportFault()
{
    if (GetFault() == FAULT_READ)
        ShowMessage(IDS_READ_FAILED, archivePath.GetString(), SystemErrorText(decoder.GetReadError()).GetString());
    else if (GetFault() == FAULT_DAMAGED)
        ShowMessage(IDS_ARCHIVE_DAMAGED, archivePath.GetString());
}

void PayloadArchiveReader::CloseArchive()
{
    decoder.Detach();
    archiveFile.Close();
    free(memory);
    memory = 0;
}
