// The run's log: with /l FILE, one line per step is appended to FILE, each
// stamped with the local date and time and ended by CR LF; an empty line
// stands between the runs that appended to it. Without an open
// log every call is a no-op, so the code that logs never asks first. A log
// that cannot be opened or written is never a reason to fail the run: the
// calls then report false and do nothing more.
#pragma once

#include <stdarg.h>

// Opens path for appending, creating it when missing; false when it cannot,
// or when it is a link or a file with several names (Windows backend).
bool OpenLog(const char* path);
bool IsLogOpen();
// Formats printf-style and appends one stamped line; false when no log is
// open or the write failed.
bool LogLine(const char* format, ...);
bool LogLineV(const char* format, va_list args);
void CloseLog();

// Backend: the open file, the stamp, and appending one finished line.
bool OpenLogFile(const char* path);
void CloseLogFile();
bool AppendLogFile(const char* bytes, int length);
bool IsLogFileEmpty();
void FormatLogStamp(char* stamp, int size);   // "2026-12-12 15:04:05 "
