#include "Log.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace {

int logFd = -1;

}

LogOpening OpenLogFile(const char* path)
{
    logFd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    return logFd >= 0 ? LOG_OPENED : LOG_NOT_OPENED;
}

void CloseLogFile()
{
    close(logFd);
    logFd = -1;
}

bool AppendLogFile(const char* bytes, int length)
{
    return write(logFd, bytes, (size_t)length) == (ssize_t)length;
}

bool IsLogFileEmpty() { return lseek(logFd, 0, SEEK_END) == 0; }

void FormatLogStamp(char* stamp, int size)
{
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    if (strftime(stamp, (size_t)size, "%Y-%m-%d %H:%M:%S ", &local) == 0 && size > 0)
        stamp[0] = 0;
}
