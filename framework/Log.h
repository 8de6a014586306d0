// The run's log: with /l FILE, one line per step is appended to FILE, each
// stamped with the local date and time and ended by CR LF; an empty line
// stands between the runs that appended to it. Without an open
// log every call is a no-op, so the code that logs never asks first. A log
// that cannot be opened or written is never a reason to fail the run: the
// calls then report false and do nothing more.
#pragma once

#include <stdarg.h>

enum LogOpening {
    LOG_NOT_OPENED,
    LOG_OPENED,
    // The file opened is not the one the path names (Windows backend): it
    // is a link, or a file with several names, or a folder on the way is a
    // link; it is closed again unwritten.
    LOG_LEADS_ELSEWHERE
};

// Opens path for appending, creating it when missing.
LogOpening OpenLog(const char* path);
bool IsLogOpen();
// Formats printf-style and appends one stamped line; false when no log is
// open or the write failed.
bool LogLine(const char* format, ...);
bool LogLineV(const char* format, va_list args);
void CloseLog();

// Backend: the open file, the stamp, and appending one finished line.
LogOpening OpenLogFile(const char* path);
void CloseLogFile();
bool AppendLogFile(const char* bytes, int length);
bool IsLogFileEmpty();
void FormatLogStamp(char* stamp, int size);   // "2026-12-12 15:04:05 "
