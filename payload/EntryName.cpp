#include "EntryName.h"

namespace {

bool IsDigitOneToNine(char c) { return c >= '1' && c <= '9'; }

// Windows opens the device, not a file, for CON, PRN, AUX, NUL, COM1-COM9
// and LPT1-LPT9 in any case, whatever extension follows: only the part
// before the first dot counts, without the spaces at its end.
bool IsDeviceName(const char* text, int length)
{
    int base = 0;
    while (base < length && text[base] != '.')
        ++base;
    while (base > 0 && text[base - 1] == ' ')
        --base;
    CString stem(text, base);
    if (base == 3)
        return stem.CompareNoCase("CON") == 0 || stem.CompareNoCase("PRN") == 0 ||
               stem.CompareNoCase("AUX") == 0 || stem.CompareNoCase("NUL") == 0;
    if (base == 4 && IsDigitOneToNine(text[3]))
        return stem.Left(3).CompareNoCase("COM") == 0 || stem.Left(3).CompareNoCase("LPT") == 0;
    return false;
}

}

EntryNameFault CheckEntryName(const char* text, int length)
{
    if (length == 0)
        return ENTRY_NAME_EMPTY;
    if ((length == 1 && text[0] == '.') || (length == 2 && text[0] == '.' && text[1] == '.'))
        return ENTRY_NAME_PATH;
    for (int i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\\' || c == '/')
            return ENTRY_NAME_PATH;
        if (c == ':')
            return ENTRY_NAME_STREAM;
        if (c == '?' || c == '*' || c == '|' || c == '<' || c == '>' || c == '"')
            return ENTRY_NAME_WILDCARD;
        if (c < 32)
            return ENTRY_NAME_CONTROL;
        if (c >= 128)
            return ENTRY_NAME_NOT_ASCII;
    }
    // Windows drops a trailing dot or space from a name, so such an entry
    // would be written under another entry's name.
    char last = text[length - 1];
    if (last == '.' || last == ' ')
        return ENTRY_NAME_DOT_OR_SPACE_AT_END;
    if (IsDeviceName(text, length))
        return ENTRY_NAME_DEVICE;
    if (length > MAX_ENTRY_NAME)
        return ENTRY_NAME_TOO_LONG;
    return ENTRY_NAME_PLAIN;
}

bool IsPlainFileName(const CString& name)
{
    return CheckEntryName(name.GetString(), name.GetLength()) == ENTRY_NAME_PLAIN;
}

bool OutputFileName(CString& name, const char* serverName)
{
    if (!IsPlainFileName(name))
        return false;
    if (serverName && name.CompareNoCase("mailwarden.exe") == 0) {
        name = serverName;
        if (!name.EndsWithNoCase(".exe"))
            name += ".exe";
    }
    return IsPlainFileName(name);
}

CString FolderPrefix(const char* folder)
{
    CString prefix(folder);
    int length = prefix.GetLength();
    char last = length > 0 ? prefix.GetAt(length - 1) : 0;
#ifdef _WIN32
    bool separated = last == '\\';
#else
    bool separated = last == '\\' || last == '/';
#endif
    if (!separated)
        prefix += '\\';
    return prefix;
}
