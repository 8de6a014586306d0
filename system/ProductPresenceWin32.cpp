#include "ProductPresence.h"

#include "ServerService.h"

#include <windows.h>

namespace {

const char* const runningMutexName = "MailWardenIsRunning";
const char* const globalRunningMutexName = "Global\\MailWardenIsRunning";
const char* const suiteMessageName = "MailWardenSuiteMsg";

// ERROR_ACCESS_DENIED: the mutex exists, made by another user (a service's
// account) that lets us not open it.
bool MutexExists(const char* name)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (mutex) {
        CloseHandle(mutex);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

// Session namespaces came with Windows 2000 (NT 5.0); NT 4.0 refuses the
// backslash in a kernel object's name.
bool HasSessionNamespaces() { return IsNtFamily() && LOBYTE(LOWORD(GetVersion())) >= 5; }

}

bool IsProductRunning()
{
    return MutexExists(runningMutexName) || (HasSessionNamespaces() && MutexExists(globalRunningMutexName));
}

void BroadcastSuiteMessage(unsigned wParam)
{
    UINT message = RegisterWindowMessageA(suiteMessageName);
    PostMessageA(HWND_BROADCAST, message, wParam, 0);
}
