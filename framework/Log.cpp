#include "Log.h"

#include "String.h"

namespace {

bool logOpen;

}

// A log that earlier runs wrote to gets an empty line before this run's.
LogOpening OpenLog(const char* path)
{
    CloseLog();
    LogOpening opening = OpenLogFile(path);
    logOpen = opening == LOG_OPENED;
    if (logOpen && !IsLogFileEmpty())
        AppendLogFile("\r\n", 2);
    return opening;
}

bool IsLogOpen() { return logOpen; }

bool LogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = LogLineV(format, args);
    va_end(args);
    return ok;
}

bool LogLineV(const char* format, va_list args)
{
    if (!logOpen)
        return false;
    char stamp[32];
    FormatLogStamp(stamp, sizeof stamp);
    CString text;
    if (!text.FormatV(format, args))
        return false;
    CString line(stamp);
    line += text;
    line += "\r\n";
    return AppendLogFile(line.GetString(), line.GetLength());
}

void CloseLog()
{
    if (logOpen)
        CloseLogFile();
    logOpen = false;
}
