#include "InstallerApp.h"

#include "File.h"
#include "JoinPath.h"
#include "Launch.h"
#include "Log.h"
#include "ProductPresence.h"
#include "ServerService.h"
#include "UpgradeTransaction.h"

#include <windows.h>

namespace {

const char* const adminProgramName = "MwAdmin.exe";
// The wait after wParam 2: at most the five seconds that the product's
// programs were always given, polled every tenth of a second.
const DWORD productEndWaitMs = 5000;
const DWORD productEndPollMs = 100;

// A file of the installation that some program holds open; a missing one
// is held by no one.
bool IsHeld(const char* path)
{
    if (!path[0] || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return false;
    CFile file;
    return file.OpenExistingForWrite(path) != 0;
}

}

const char* ServerKindName(ServerKind kind)
{
    return kind == SERVER_SERVICE ? "service" : kind == SERVER_PROGRAM ? "program" : NULL;
}

ServerKind ServerKindNamed(const CString& name)
{
    return name == "service" ? SERVER_SERVICE : name == "program" ? SERVER_PROGRAM : SERVER_NONE;
}

void InstallerApp::LocateInstallation(const CString& installFolder, const CString& name)
{
    serverName = name;
    serverProgram = JoinPath(installFolder, name);
    adminProgram = JoinPath(installFolder, adminProgramName);
}

ServerKind InstallerApp::RegisteredServerKind() const
{
    return autostartRegistered && isNT ? SERVER_SERVICE : SERVER_PROGRAM;
}

// The record comes before the stop, so that a kill between the two leaves
// a stage that makes the next run start the server, never a stopped server
// that no stage names.
bool InstallerApp::StopProduct(UpgradeTransaction* stage)
{
    if (!IsProductRunning())
        return true;
    DetectServerAutostart();
    ServerKind kind = stopped == SERVER_NONE ? RegisteredServerKind() : stopped;
    if (stage && stage->RecordStop(ServerKindName(kind)))
        return false;
    LogLine("a program of the product is running: stopping the server");
    StopServerService();
    BroadcastSuiteMessage(2);
    WaitUntilProductGone();
    stopped = kind;
    return true;
}

// Ends as soon as the product's programs are gone: no program holds the
// mutex, and neither the server's file nor the administration program's is
// held open. A program that lingers gets the five seconds; the in-use
// check after it is the real guard.
void InstallerApp::WaitUntilProductGone()
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < productEndWaitMs &&
           (IsProductRunning() || IsHeld(serverProgram) || IsHeld(adminProgram)))
        Sleep(productEndPollMs);
}

// The restart table: as the NT service where one is registered, else by
// launching the server's executable; the administration program only in
// an interactive run with a registration. Each start's outcome is checked.
bool InstallerApp::RestartServer(ServerKind kind)
{
    bool started = StartServer(kind);
    LaunchAdminProgram();
    return started;
}

// A server that still runs (a stop that gave up, or the start of what a
// killed run recorded just before its stop) is left running, and counts as
// started: the service manager refuses to start a running service, and a
// second server program would run beside the first. A program of the
// product holding its mutex while the server's own file is held open is
// the server running; either alone is not (the administration program, a
// scanner).
bool InstallerApp::StartServer(ServerKind kind)
{
    if (kind == SERVER_SERVICE) {
        if (StartServerService())
            return true;
        unsigned long state = QueryServerServiceState();
        return state == SERVICE_RUNNING || state == SERVICE_START_PENDING;
    }
    if (IsProductRunning() && IsHeld(serverProgram)) {
        LogLine("the server %s still runs: not launched again", serverProgram.GetString());
        return true;
    }
    return LaunchProgram(serverProgram, NULL, false) != 0;
}

void InstallerApp::LaunchAdminProgram()
{
    if (autostartRegistered && !silent && !LaunchProgram(adminProgram, NULL, false))
        LogLine("the administration program %s could not be started", adminProgram.GetString());
}

bool InstallerApp::StartStoppedServer()
{
    ServerKind kind = stopped;
    stopped = SERVER_NONE;
    if (kind == SERVER_NONE)
        return true;
    DetectServerAutostart();
    return RestartServer(kind);
}
