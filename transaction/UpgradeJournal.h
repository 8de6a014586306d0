// The journal of an upgrade's swap: for each file that it replaces, in the
// order of the swap, the name, the new file's size and CRC-32, whether an
// installed file of that name was there to set aside, and that file's size
// and CRC-32, so that the stage knows the installation it belongs to. It is
// written whole and flushed before the first move; its CRC-32 tells a
// journal that a crash cut short or tore from a whole one.
//
//   4 bytes   "MWJ3"
//   per name  its length (1-255), its bytes, the new file's size and
//             CRC-32 (4 bytes each, little-endian), 1 if an installed file
//             was there, else 0, then that file's size and CRC-32 (0 and 0
//             when there was none)
//   1 byte    0
//   4 bytes   CRC-32 (zlib's) of all the bytes before, little-endian
//
// Names travel as a list elsewhere: each name followed by a '/', as
// FileSystem::List gives them.
#pragma once

#include "String.h"

struct JournalEntry {
    CString name;
    unsigned long size;   // of the new file
    unsigned long crc;    // of the new file
    bool oldExisted;      // an installed file was there to set aside
    unsigned long oldSize;   // of that file; 0 when there was none
    unsigned long oldCrc;
};

enum JournalState {
    JOURNAL_WHOLE,          // well formed, its CRC-32 matches
    JOURNAL_TORN,           // cut short or changed: written by a run that a crash stopped
    JOURNAL_UNKNOWN_FORMAT  // another version's, or well formed by its CRC-32 and yet not
};

// The journal's first bytes.
void StartJournal(CString& journal);
// False when the name is empty or longer than 255 bytes, or memory runs out.
bool AppendJournalEntry(CString& journal, const JournalEntry& entry);
// Ends it with the zero byte and the CRC-32; false when memory runs out.
bool FinishJournal(CString& journal);

JournalState CheckJournal(const CString& journal);
// Steps through a whole journal: the entry at *position (0 for the first),
// which then moves past it; false at the end.
bool NextJournalEntry(const CString& journal, int* position, JournalEntry& entry);

// Steps through a '/'-terminated list: the name at *position, which then
// moves past it; false at the end.
bool NextName(const CString& names, int* position, CString& name);
