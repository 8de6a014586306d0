// Names and paths of the files that an archive's entries become.
#pragma once

#include "String.h"

// Why a name cannot be the file name of an entry; ENTRY_NAME_PLAIN when it
// can. One rule for the installer's reader and for instkit, which refuses
// at build time what the installer would refuse or get wrong.
enum EntryNameFault {
    ENTRY_NAME_PLAIN,
    ENTRY_NAME_EMPTY,
    ENTRY_NAME_PATH,          // '\', '/', "." or "..": it would leave the folder
    ENTRY_NAME_STREAM,        // ':' names a drive or a file's stream
    ENTRY_NAME_WILDCARD,      // ? * | < > " : Windows refuses them in file names
    ENTRY_NAME_CONTROL,       // a byte below 32
    ENTRY_NAME_NOT_ASCII,     // read in the machine's code page, it would be other characters
    ENTRY_NAME_DOT_OR_SPACE_AT_END,   // Windows drops them, writing another name
    ENTRY_NAME_DEVICE,        // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (any case, any extension)
    ENTRY_NAME_TOO_LONG,      // C:\mw_tmp\ and the name pass MAX_PATH
};

// The longest name that fits in the temporary folder C:\mw_tmp\ within
// MAX_PATH (260, with the ending zero).
const int MAX_ENTRY_NAME = 260 - 10 - 1;

EntryNameFault CheckEntryName(const char* text, int length);

// True when CheckEntryName finds no fault: the name stays inside the
// destination folder and is written as a file under its own name on every
// Windows, whatever its code page.
bool IsPlainFileName(const CString& name);

// Turns an entry's name into the name its file is written under: the
// server executable "MailWarden.exe" (any case) takes serverName, with
// ".exe" added when it lacks that ending (any case); a null serverName
// renames nothing. False, with name holding the refused name, when the
// entry's name or the result is not a plain file name.
bool OutputFileName(CString& name, const char* serverName);

// The destination folder with a separator at its end: a backslash is added
// unless it ends in one ("" becomes "\"). Host builds also take a trailing
// '/' as a separator, since a POSIX path has no backslash separator.
CString FolderPrefix(const char* folder);
