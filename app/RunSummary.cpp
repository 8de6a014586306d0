#include "InstallerApp.h"

#include "Log.h"
#include "Registry.h"

#include <windows.h>

namespace {

// A version as the summary gives it: one word, "none" for no version.
CString SummaryVersion(const CString& version)
{
    if (version.IsEmpty())
        return CString("none");
    CString word(version);
    for (int i = 0; i < word.GetLength(); ++i)
        if ((unsigned char)word.GetAt(i) <= ' ')
            return CString("unreadable");
    return word;
}

}

void InstallerApp::EnterRoute(const char* name, const char* summaryName)
{
    LogLine("route: %s", name);
    if (!routesTaken.IsEmpty())
        routesTaken += ",";
    routesTaken += summaryName;
}

// One line of key=value words, so that a script takes the last line of the
// log and splits it. The versions are what the product key recorded before
// and after the run; a run that ended before it read the first changed
// nothing, so both are the one recorded now.
void InstallerApp::LogSummary(ExitStatus status)
{
    if (!IsLogOpen())
        return;
    CString after;
    if (!ReadMachineString(PRODUCT_KEY, "Version", after))
        after.Empty();
    CString before = versionChecked ? installedVersion : after;
    unsigned long seconds = (GetTickCount() - startTicks + 500) / 1000;
    LogLine("summary: route=%s old-version=%s new-version=%s seconds=%lu exit-status=%d",
            routesTaken.IsEmpty() ? "none" : routesTaken.GetString(), SummaryVersion(before).GetString(),
            SummaryVersion(after).GetString(), seconds, (int)status);
}
