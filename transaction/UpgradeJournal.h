// The journal of an upgrade's swap: the names of the files that it
// replaces, in the order of the swap. It is written whole and flushed
// before the first move; its CRC-32 tells a journal that a crash cut short
// or tore from a whole one.
//
//   4 bytes   "MWJ1"
//   per name  its length (1-255), then its bytes
//   1 byte    0
//   4 bytes   CRC-32 (zlib's) of all the bytes before, little-endian
//
// Names travel as a list: each name followed by a '/', as FileSystem::List
// gives them.
#pragma once

#include "String.h"

// False when a name is empty or longer than 255 bytes, or memory runs out.
bool EncodeJournal(const CString& names, CString& journal);
// False (names untouched) unless journal is whole and well formed.
bool DecodeJournal(const CString& journal, CString& names);

// Steps through a '/'-terminated list: the name at *position, which then
// moves past it; false at the end.
bool NextName(const CString& names, int* position, CString& name);
