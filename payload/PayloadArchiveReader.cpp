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

PayloadArchiveReader::PayloadArchiveReader() : memory(0), chunkBuffer(0)
{
    SetStampText("");
}

PayloadArchiveReader::~PayloadArchiveReader() { CloseArchive(); }

int PayloadArchiveReader::ExtractArchive(const char* archivePath, const char* folder,
                                         const char* serverName)
{
    CWaitCursor waitCursor;

    // 1. Open the archive and allocate the buffers.
    if (!OpenArchive(archivePath))
        return 0;

    // 2. Every output path starts with the folder and one separator.
    CString prefix = FolderPrefix(folder);

    // 3. Each entry in turn, until the zero length byte.
    for (;;) {
        CString name;
        int found = ReadEntryName(name);
        if (found <= 0) {
            CloseArchive();
            return found == 0;
        }
        if (!OutputFileName(name, serverName)) {
            ShowMessage(IDS_BAD_ENTRY_NAME, archivePath, name.GetString());
            CloseArchive();
            return 0;
        }
        if (!ExtractEntry(prefix + name)) {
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
    chunkBuffer = (unsigned char*)malloc(CHUNK_CAPACITY);
    if (!memory || !chunkBuffer)
        return 0;
    decoder.Attach(memory, &archiveFile);
    return 1;
}

int PayloadArchiveReader::ReadEntryName(CString& name)
{
    char bytes[255];
    unsigned length = decoder.ReadByte();
    for (unsigned i = 0; i < length; ++i)
        bytes[i] = (char)decoder.ReadByte();
    if (GetFault() != FAULT_NONE) {
        ReportFault();
        return -1;
    }
    if (length == 0)
        return 0;
    name = CString(bytes, length);
    return 1;
}

int PayloadArchiveReader::ExtractEntry(const char* outputPath)
{
    // 1. Create the output file.
    CFile output;
    if (output.CreateAlways(outputPath) != 0) {
        ShowMessage(IDS_CANNOT_CREATE, outputPath);
        return 0;
    }

    // 2. Reset the decoder for the entry.
    BeginEntry();

    // 3. Decode, stamp and write chunk by chunk, until a short chunk.
    FileError error = 0;
    unsigned long length;
    do {
        length = DecodeChunk(chunkBuffer, CHUNK_CAPACITY);
        if (GetFault() != FAULT_NONE)
            break;
        ApplyStampFilter(chunkBuffer, length);
        error = output.Write(chunkBuffer, length);
    } while (!error && length == CHUNK_CAPACITY);

    // 4. Close; a file that could not be completed is removed.
    if (!error)
        error = output.Close();
    if (!error && GetFault() == FAULT_NONE)
        return 1;
    output.Close();
    CFile::Remove(outputPath);
    if (error)
        ShowMessage(IDS_WRITE_FAILED, outputPath, SystemErrorText(error).GetString());
    else
        ReportFault();
    return 0;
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
    free(chunkBuffer);
    memory = 0;
    chunkBuffer = 0;
}
