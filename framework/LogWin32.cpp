#include "Log.h"

#include "String.h"

#include <windows.h>

namespace {

HANDLE logFile;   // null while no log is open

// A log that is a link, or a file with several names, is refused: an
// elevated run would append to whatever file a user pointed it at (win.ini,
// a program's settings). The link itself is opened, never followed, so the
// test and the writes are on the same file.
bool IsLinkOrHasSeveralNames(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    return !GetFileInformationByHandle(file, &information) ||
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || information.nNumberOfLinks > 1;
}

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE file, LPSTR path, DWORD size, DWORD flags);
// Windows 98 and 2000 on: imported, it would keep the installer from
// loading on Windows 95 and NT 4.0.
typedef DWORD(WINAPI* LongPathFunction)(LPCSTR path, LPSTR longPath, DWORD size);

// "\\?\C:\logs\run.log" as "C:\logs\run.log", "\\?\UNC\server\share" as
// "\\server\share".
const char* WithoutLongPrefix(char* path)
{
    if (path[0] != '\\' || path[1] != '\\' || path[2] != '?' || path[3] != '\\')
        return path;
    if (path[4] == 'U' && path[5] == 'N' && path[6] == 'C' && path[7] == '\\') {
        path[6] = '\\';
        return path + 6;
    }
    return path + 4;
}

// Whether the file or folder opened as handle is the one the full path
// names, every folder on the way included: a folder that is a link (a
// junction to system32, say) leads the last name elsewhere, and a check of
// the last name alone cannot see it. Windows Vista on tells the final
// path; before, no folder of the path may be a link. The 9x family has no
// links, and is not asked.
bool IsWherePathSays(HANDLE handle, const char* full)
{
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    FinalPathFunction finalPath = (FinalPathFunction)GetProcAddress(kernel, "GetFinalPathNameByHandleA");
    LongPathFunction longPath = (LongPathFunction)GetProcAddress(kernel, "GetLongPathNameA");
    if (finalPath && longPath) {
        // Short names in the path asked become the long ones the final
        // path has.
        char asked[MAX_PATH];
        DWORD length = longPath(full, asked, sizeof asked);
        char found[MAX_PATH + 8];
        DWORD foundLength = finalPath(handle, found, sizeof found, 0);
        return length > 0 && length < sizeof asked && foundLength > 0 && foundLength < sizeof found &&
               CompareNoCase(WithoutLongPrefix(found), asked) == 0;
    }
    char walked[MAX_PATH];
    for (int i = 0;; ++i) {
        if (i > 3 && (full[i] == '\\' || !full[i])) {
            walked[i] = 0;
            DWORD attributes = GetFileAttributesA(walked);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
                return false;
        }
        if (!full[i])
            return true;
        walked[i] = full[i];
    }
}

// The folder is checked before the file is made in it, so that a log that
// leads elsewhere leaves nothing there; the file is checked again once
// open, against a folder swapped in between.
bool IsFolderWherePathSays(const char* full)
{
    char folder[MAX_PATH];
    int last = -1;
    for (int i = 0; (folder[i] = full[i]) != 0; ++i)
        if (folder[i] == '\\')
            last = i;
    if (last < 3)
        return true;   // a drive's root
    folder[last] = 0;
    HANDLE handle = CreateFileA(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return true;   // the file's own opening then fails and says so
    bool where = IsWherePathSays(handle, folder);
    CloseHandle(handle);
    return where;
}

}

// Opened for writing rather than appending: Windows 95 has no append-only
// access, so each line moves to the end first. Others may read the log
// while the run goes on.
LogOpening OpenLogFile(const char* path)
{
    // Windows 9x knows no links and no such flag.
    bool ntFamily = !(GetVersion() & 0x80000000ul);
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof full, full, NULL);
    if (length == 0 || length >= sizeof full)
        return LOG_NOT_OPENED;
    if (ntFamily && !IsFolderWherePathSays(full))
        return LOG_LEADS_ELSEWHERE;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | (ntFamily ? FILE_FLAG_OPEN_REPARSE_POINT : 0), NULL);
    if (file == INVALID_HANDLE_VALUE)
        return LOG_NOT_OPENED;
    logFile = file;
    if (IsLinkOrHasSeveralNames(logFile) || (ntFamily && !IsWherePathSays(logFile, full))) {
        CloseLogFile();
        return LOG_LEADS_ELSEWHERE;
    }
    return LOG_OPENED;
}

void CloseLogFile()
{
    if (logFile)
        CloseHandle(logFile);
    logFile = NULL;
}

bool AppendLogFile(const char* bytes, int length)
{
    if (SetFilePointer(logFile, 0, NULL, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    DWORD written = 0;
    return WriteFile(logFile, bytes, (DWORD)length, &written, NULL) && written == (DWORD)length;
}

bool IsLogFileEmpty()
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(logFile, &information) && information.nFileSizeLow == 0 &&
           information.nFileSizeHigh == 0;
}

void FormatLogStamp(char* stamp, int size)
{
    if (size < 21) {
        if (size > 0)
            stamp[0] = 0;
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    const WORD fields[] = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    const char after[] = "-- :: ";
    char* at = stamp;
    for (int i = 0; i < 6; ++i) {
        int digits = i == 0 ? 4 : 2;
        for (int d = digits - 1, value = fields[i]; d >= 0; --d, value /= 10)
            at[d] = (char)('0' + value % 10);
        at[digits] = after[i];
        at += digits + 1;
    }
    *at = 0;
}
