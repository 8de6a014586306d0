#include "UpgradeJournal.h"

#include "PayloadCheck.h"

#include <string.h>

namespace {

const char magic[] = "MWJ3";
const int magicLength = 4;
const int numberLength = 4;
const int crcLength = 4;
// After a name: the new file's size and CRC-32, the old file's flag, its
// size and CRC-32.
const int flagOffset = 2 * numberLength;
const int entryTail = 4 * numberLength + 1;

bool AppendNumber(CString& bytes, unsigned long value)
{
    char number[numberLength];
    for (int i = 0; i < numberLength; ++i)
        number[i] = (char)((value >> (8 * i)) & 0xFF);
    return bytes.Append(number, numberLength);
}

unsigned long NumberAt(const unsigned char* bytes)
{
    unsigned long value = 0;
    for (int i = numberLength - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

const unsigned char* BytesOf(const CString& journal) { return (const unsigned char*)journal.GetString(); }

// Where the entries end: the zero byte before the CRC-32.
int EntriesEnd(const CString& journal) { return journal.GetLength() - crcLength - 1; }

}

void StartJournal(CString& journal) { journal = magic; }

bool AppendJournalEntry(CString& journal, const JournalEntry& entry)
{
    int length = entry.name.GetLength();
    if (length == 0 || length > 255)
        return false;
    int before = journal.GetLength();
    journal += (char)length;
    journal += entry.name;
    bool appended = AppendNumber(journal, entry.size) && AppendNumber(journal, entry.crc) &&
                    journal.Append(entry.oldExisted ? "\1" : "", 1) && AppendNumber(journal, entry.oldSize) &&
                    AppendNumber(journal, entry.oldCrc);
    return appended && journal.GetLength() == before + 1 + length + entryTail;
}

bool FinishJournal(CString& journal)
{
    int before = journal.GetLength();
    if (!journal.Append("", 1))
        return false;
    unsigned long crc = Crc32(0, journal.GetString(), (size_t)journal.GetLength());
    return AppendNumber(journal, crc) && journal.GetLength() == before + 1 + crcLength;
}

JournalState CheckJournal(const CString& journal)
{
    int length = journal.GetLength();
    const unsigned char* bytes = BytesOf(journal);
    // "MWJ" and another digit: a format this version does not know, which
    // it must neither undo nor remove.
    if (length >= magicLength && memcmp(bytes, magic, magicLength - 1) == 0 && bytes[3] >= '0' &&
        bytes[3] <= '9' && bytes[3] != (unsigned char)magic[3])
        return JOURNAL_UNKNOWN_FORMAT;
    if (length < magicLength + 1 + crcLength || memcmp(bytes, magic, magicLength) != 0)
        return JOURNAL_TORN;
    int end = EntriesEnd(journal);
    if (Crc32(0, bytes, (size_t)end + 1) != NumberAt(bytes + end + 1))
        return JOURNAL_TORN;
    int at = magicLength;
    while (at < end) {
        int nameLength = bytes[at];
        if (nameLength == 0 || at + 1 + nameLength + entryTail > end || bytes[at + 1 + nameLength + flagOffset] > 1)
            return JOURNAL_UNKNOWN_FORMAT;
        at += 1 + nameLength + entryTail;
    }
    return at == end && bytes[end] == 0 ? JOURNAL_WHOLE : JOURNAL_UNKNOWN_FORMAT;
}

bool NextJournalEntry(const CString& journal, int* position, JournalEntry& entry)
{
    int at = *position < magicLength ? magicLength : *position;
    if (at >= EntriesEnd(journal))
        return false;
    const unsigned char* bytes = BytesOf(journal);
    int nameLength = bytes[at];
    entry.name = CString((const char*)bytes + at + 1, nameLength);
    const unsigned char* tail = bytes + at + 1 + nameLength;
    entry.size = NumberAt(tail);
    entry.crc = NumberAt(tail + numberLength);
    entry.oldExisted = tail[flagOffset] != 0;
    entry.oldSize = NumberAt(tail + flagOffset + 1);
    entry.oldCrc = NumberAt(tail + flagOffset + 1 + numberLength);
    *position = at + 1 + nameLength + entryTail;
    return true;
}

bool NextName(const CString& names, int* position, CString& name)
{
    int end = names.Find('/', *position);
    if (end < 0)
        return false;
    name = names.Mid(*position, end - *position);
    *position = end + 1;
    return true;
}
