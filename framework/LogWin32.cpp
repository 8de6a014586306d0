#include "Log.h"

#include <windows.h>

namespace {

HANDLE logFile = INVALID_HANDLE_VALUE;

}

// Opened for writing rather than appending: Windows 95 has no append-only
// access, so each line moves to the end first. Others may read the log
// while the run goes on.
bool OpenLogFile(const char* path)
{
    logFile = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, NULL);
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
