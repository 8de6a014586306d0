#include "ProcessTable.h"

#include "File.h"
#include "Launch.h"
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

// A service runs in session 0, whose names are the global namespace from
// Windows Vista on (and under fast user switching on XP), while the
// installer's plain name is its own session's: both are probed where the
// system has session namespaces; Windows 9x and NT 4.0 know only the plain
// name. The probe opens, never creates, so that a program starting in that
// instant still gets its mutex.
bool SystemProcessTable::IsProductRunning()
{
    return MutexExists(runningMutexName) || (HasSessionNamespaces() && MutexExists(globalRunningMutexName));
}

// Posted to all top-level windows; receivers handle it in their own time.
void SystemProcessTable::BroadcastSuiteMessage(unsigned wParam)
{
    UINT message = RegisterWindowMessageA(suiteMessageName);
    PostMessageA(HWND_BROADCAST, message, wParam, 0);
}

bool SystemProcessTable::Launch(const char* program) { return LaunchProgram(program, NULL, false) != 0; }

bool SystemProcessTable::IsFileLocked(const char* path)
{
    CFile file;
    return file.OpenExistingForWrite(path) != 0;
}

unsigned long SystemProcessTable::Ticks() { return GetTickCount(); }

void SystemProcessTable::Sleep(unsigned long milliseconds) { ::Sleep(milliseconds); }
