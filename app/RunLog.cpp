#include "RunLog.h"

#include "Log.h"
#include "Message.h"
#include "Texts.h"

#include <windows.h>

bool StartRunLog(const char* logPath, bool silent)
{
    if (!logPath[0])
        return true;
    SetMessagesToLogOnly(silent);
    if (OpenLog(logPath) == LOG_LEADS_ELSEWHERE) {
        ShowMessage(IDS_LOG_LEADS_ELSEWHERE, logPath);
        return false;
    }
    LogLine("start: %s", GetCommandLineA());
    // The high bit of GetVersion marks the 9x family; the low word holds
    // the major and minor version.
    DWORD version = GetVersion();
    LogLine("Windows %lu.%lu, %s family", (unsigned long)(version & 0xFF), (unsigned long)((version >> 8) & 0xFF),
            version & 0x80000000ul ? "9x" : "NT");
    return true;
}
