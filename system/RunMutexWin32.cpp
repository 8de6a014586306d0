#include "RunMutex.h"

#include "ServerService.h"

namespace {

const char* const globalName = "Global\\MailWardenInstallerRun";
const char* const plainName = "MailWardenInstallerRun";
const DWORD retryMs = 250;

}

RunMutex::~RunMutex()
{
    if (handle) {
        ReleaseMutex(handle);
        CloseHandle(handle);
    }
}

// NT 4.0 refuses a backslash in the name of a kernel object: the plain name
// is asked for then. ERROR_ACCESS_DENIED means that the mutex exists and
// another user's run made it.
HANDLE RunMutex::Open()
{
    if (IsNtFamily()) {
        name = globalName;
        HANDLE mutex = CreateMutexA(NULL, FALSE, globalName);
        if (mutex || GetLastError() == ERROR_ACCESS_DENIED)
            return mutex;
    }
    name = plainName;
    return CreateMutexA(NULL, FALSE, plainName);
}

bool RunMutex::Acquire(DWORD waitMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        HANDLE mutex = Open();
        DWORD waited = GetTickCount() - start;
        DWORD left = waited < waitMs ? waitMs - waited : 0;
        if (mutex) {
            // WAIT_ABANDONED: a run that a kill ended held it; its stage is
            // the recovery's to mend.
            DWORD result = WaitForSingleObject(mutex, left);
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
                handle = mutex;
                return true;
            }
            CloseHandle(mutex);
            return false;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED)
            return true;
        if (left == 0)
            return false;
        Sleep(left < retryMs ? left : retryMs);
    }
}
