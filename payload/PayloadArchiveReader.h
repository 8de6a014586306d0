// Reads a payload archive and writes each entry as a file into a folder.
//
// The archive is a sequence of entries with no header: a name length byte
// (1-255), the name, and the entry's LZW code stream (LzwFormat.h). A zero
// length byte ends it. Every decoded byte passes through the stamp filter,
// which can overwrite the bytes after a fixed marker with a stamp text.
//
// The files are written behind the decoding, by a ChunkWriter: the decoder
// fills one chunk while the chunks before it are written.
//
// Memory is fixed per archive: the buffers are allocated when the archive is
// opened and released when it is closed, whatever the size of the entries.
#pragma once

#include "ChunkWriter.h"
#include "File.h"
#include "LzwDecoder.h"
#include "String.h"

class PayloadArchiveReader {
public:
    enum {
        CHUNK_CAPACITY = 64512,
        STAMP_TEXT_SIZE = 60
    };
    // What went wrong with the archive itself; sticky until it is closed.
    typedef LzwDecoder::Fault Fault;
    static constexpr Fault FAULT_NONE = LzwDecoder::FAULT_NONE;
    static constexpr Fault FAULT_DAMAGED = LzwDecoder::FAULT_DAMAGED;
    static constexpr Fault FAULT_READ = LzwDecoder::FAULT_READ;

    PayloadArchiveReader();
    ~PayloadArchiveReader();

    // Extracts every entry into folder (a backslash is added when it lacks
    // one). The entry "MailWarden.exe" (any case) is written as serverName,
    // with ".exe" added when it lacks that ending; a null serverName renames
    // nothing. Shows its own messages; nonzero when every entry was written.
    // Files of entries written before a failure stay; the file of the entry
    // that failed is removed.
    int ExtractArchive(const char* archivePath, const char* folder, const char* serverName);
    // Closes the archive and releases the buffers; safe to call twice.
    void CloseArchive();

    // The text written after the stamp marker: at most 59 characters, a
    // longer text is cut. Empty until set.
    void SetStampText(const char* text);
    // Runs the process-wide stamp filter over count decoded bytes, in place.
    void ApplyStampFilter(unsigned char* bytes, unsigned long count);

    // Steps of ExtractArchive, public for the host tool that lists archives.
    // OpenArchive shows message 3 when the file cannot be opened and returns
    // zero, also when the decoder's memory cannot be allocated.
    int OpenArchive(const char* archivePath);
    // 1 with the next entry's name, 0 at the archive's end (the zero length
    // byte), -1 when the archive is damaged or unreadable (message shown).
    int ReadEntryName(CString& name);
    // The entry reset, before the first DecodeChunk call of an entry.
    void BeginEntry() { decoder.BeginEntry(); }
    // Decodes the next bytes of the entry into buffer until capacity bytes
    // are placed or the entry ends. A result equal to capacity means the
    // entry may go on; a smaller one that it is complete, or that the
    // stream broke (GetFault()).
    unsigned long DecodeChunk(unsigned char* buffer, unsigned long capacity);
    Fault GetFault() const { return decoder.GetFault(); }
    // Shows the message of the archive's fault, if any.
    void ReportFault();

private:
    PayloadArchiveReader(const PayloadArchiveReader&);
    PayloadArchiveReader& operator=(const PayloadArchiveReader&);

    // ReadEntryName without the message.
    int NextEntryName(CString& name);
    // Decodes the next entry of the open archive into chunks of writer, for
    // the file at outputPath; false when the stream broke or the writer
    // failed, with nothing shown yet.
    bool ExtractEntry(ChunkWriter& writer, const char* outputPath);
    // Shows the message of the first failure: the writer's, earlier in the
    // archive, before the decoder's.
    void ReportFailure(ChunkWriter& writer);

    CFile archiveFile;
    char stampText[STAMP_TEXT_SIZE];
    LzwDecoder decoder;            // reads archiveFile, works in memory
    unsigned char* memory;         // LzwDecoder::MEMORY_SIZE bytes while an archive is open
    CString archivePath;           // named by the messages about the archive
};
