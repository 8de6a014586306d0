#include "Log.h"

#include <windows.h>

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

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

}

// Opened for writing rather than appending: Windows 95 has no append-only
// access, so each line moves to the end first. Others may read the log
// while the run goes on.
bool OpenLogFile(const char* path)
{
    // Windows 9x knows no links and no such flag.
    bool ntFamily = !(GetVersion() & 0x80000000ul);
    logFile = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | (ntFamily ? FILE_FLAG_OPEN_REPARSE_POINT : 0), NULL);
    if (logFile != INVALID_HANDLE_VALUE && IsLinkOrHasSeveralNames(logFile))
        CloseLogFile();
    return logFile != INVALID_HANDLE_VALUE;
}

void CloseLogFile()
{
    CloseHandle(logFile);
    logFile = INVALID_HANDLE_VALUE;
}

bool AppendLogFile(const char* bytes, int length)
{
    if (SetFilePointer(logFile, 0, NULL, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    DWORD written = 0;
    return WriteFile(logFile, bytes, (DWORD)length, &written, NULL) && written == (DWORD)length;
}

bool IsLogFileEmpty() { return GetFileSize(logFile, NULL) == 0; }

void FormatLogStamp(char* stamp, int size)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (size >= 21)
        wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    else if (size > 0)
        stamp[0] = 0;
}
