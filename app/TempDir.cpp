#include "TempDir.h"

#include "WellKnownSids.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

}

CString TempDirFor(const char* windowsDirectory)
{
    const char* w = windowsDirectory;
    bool driveRoot = IsLetter(w[0]) && w[1] == ':' && w[2] == '\\';
    CString folder = driveRoot ? CString(w, 3) : CString("C:\\");
    folder += "mw_tmp";
    return folder;
}

const char tempDirMarkerName[] = "mw_tmp.own";

CString FallbackTempDirName(const char* folder, const unsigned char random[8])
{
    static const char digits[] = "0123456789abcdef";
    CString name(folder);
    name += ".";
    for (int i = 0; i < 8; ++i) {
        char pair[3] = {digits[random[i] >> 4], digits[random[i] & 15], 0};
        name += pair;
    }
    return name;
}

// File names compare without case, as the file system does.
bool IsLeftoverTempDirName(const char* name, const char* baseName)
{
    int i = 0;
    for (; baseName[i]; ++i)
        if (ToLower(name[i]) != ToLower(baseName[i]))
            return false;
    if (name[i] != '.' || !name[i + 1])
        return false;
    for (++i; name[i]; ++i)
        if (!IsHexDigit(name[i]))
            return false;
    return true;
}

bool IsOwnLeftover(const void* owner, size_t ownerLength, bool markerFound)
{
    return markerFound && IsWellKnownSid(owner, ownerLength, administratorsSid, sizeof administratorsSid);
}
