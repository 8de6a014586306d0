#include "Server.h"

#include "SampleLog.h"
#include "SuiteListener.h"
#include "SuiteSignals.h"

#include <string.h>
#include <windows.h>

const char* const serverLogName = "server";

namespace {

bool OnSuiteMessage(WPARAM wParam) { return LogSuiteMessage(serverLogName, wParam); }

SuiteListener listener(OnSuiteMessage);


// The test of the installer's check that a new server keeps running
// builds a product whose server ends at once: the file mw_exit_at_start
// beside the program says so.
bool ExitAtStartAsked()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return false;
    char* slash = strrchr(path, '\\');
    if (!slash || slash - path + sizeof "\\mw_exit_at_start" > sizeof path)
        return false;
    strcpy(slash + 1, "mw_exit_at_start");
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}

void RunServer(const char* mode)
{
    if (ExitAtStartAsked()) {
        LogEvent(serverLogName, "exited at its start %s", mode);
        return;
    }
    HANDLE mutex = CreateMutexA(NULL, FALSE, RUNNING_MUTEX_NAME);
    // Logged only once the mutex and the window exist, so that a test that
    // waits for this line finds the server ready for an installer run.
    if (listener.Create("MailWardenServer")) {
        LogStarted(serverLogName, mode);
        listener.Run();
    }
    LogEvent(serverLogName, "stopped %s", mode);
    if (mutex)
        CloseHandle(mutex);
}

void StopServer() { listener.Close(); }
