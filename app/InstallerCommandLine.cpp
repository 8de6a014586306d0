#include "InstallerCommandLine.h"

void InstallerCommandLine::ParseParam(const char* text, bool isFlag, bool)
{
    bool logPathFollows = expectingLogPath;
    expectingLogPath = false;
    if (!isFlag) {
        if (logPathFollows)
            logPath = text;
        return;
    }
    if (text[0] == 's')
        silent = true;
    else if (text[0] == 'x')
        keepTemp = true;
    else if (text[0] == 'l')
        expectingLogPath = true;
    else if (text[0] == 'f')
        force = true;
}
