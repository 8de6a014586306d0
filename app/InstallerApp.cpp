#include "InstallerApp.h"

#include "ExitStatus.h"
#include "InstallerCommandLine.h"
#include "InstallerFileSystem.h"
#include "InstallerRunSteps.h"
#include "JoinPath.h"
#include "Log.h"
#include "Message.h"
#include "OwnSignature.h"
#include "ProcessTable.h"
#include "Registry.h"
#include "Resource.h"
#include "RunLog.h"
#include "RunMutex.h"
#include "ServiceManager.h"
#include "TempDir.h"
#include "Texts.h"

#include <windows.h>

namespace {

// How long a second run waits for the first to end before it gives up.
const DWORD otherRunWaitMs = 3000;

// The Windows directory is read into a MAX_PATH buffer, so a long one still
// gives its drive; TempDirFor copes with one that cannot be read.
CString ReadWindowsDirectory()
{
    char buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        return CString();
    return CString(buffer, (int)n);
}

// The installer's own path, which a message about a damaged download names.
CString ReadModulePath()
{
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        return CString(AppName());
    return CString(buffer, (int)n);
}

}

InstallerApp::InstallerApp()
    : silent(false), keepTemp(false), force(false), setupCompleted(false), upgradeRun(NULL), versionChecked(false),
      startTicks(GetTickCount())
{
    ownVersion[0] = 0;
}

InstallerApp::~InstallerApp() {}

bool InstallerApp::InitInstance()
{
    // 1. Command line, and the log it names.
    InstallerCommandLine commandLine;
    ParseCommandLine(commandLine);
    silent = commandLine.silent;
    keepTemp = commandLine.keepTemp;
    force = commandLine.force;
    if (!StartRunLog(commandLine.logPath, silent))
        return Finish(ROUTE_STOP);
    // A signed installer changed since it was signed stops before anything
    // else, as soon as an unattended run's log can say why.
    if (!OwnSignatureAllowsRun())
        return Finish(ROUTE_STOP);

    // One run at a time: a second one changes nothing, not even a stage
    // that the first one is filling.
    RunMutex oneRun;
    if (!oneRun.Acquire(otherRunWaitMs)) {
        LogLine("another installer holds %s", oneRun.Name());
        ShowMessage(IDS_ANOTHER_RUN, oneRun.Name());
        return End(EXIT_ANOTHER_RUN);
    }

    // The upgrade's run, on this system's file system, service manager and
    // process table.
    ServerServiceManager services;
    SystemProcessTable processes;
    InstallerRunSteps steps(tempFolder, tempDir);
    UpgradeRun run(InstallerFileSystem(), services, processes, steps, silent);
    upgradeRun = &run;

    // 2. Detection: a readable "Program" value, whatever its text. An
    // upgrade that an earlier run left half done is undone before anything
    // else (the product stopped first), also by a damaged installer; while
    // it cannot be, nothing more is done. The installed branding file names
    // the server until the route has its profile.
    CString installFolder;
    bool registered = ReadMachineString(PRODUCT_KEY, "Program", installFolder);
    if (registered) {
        LogLine("installation registered in '%s'", installFolder.GetString());
        run.LocateInstallation(installFolder);
    } else {
        LogLine("no installation registered");
    }
    if (registered && !run.Recover(installFolder))
        return Finish(ROUTE_STOP);
    if (RefusesOlderVersion(registered))
        return End(EXIT_NEWER_INSTALLED);

    // 3. A damaged download is refused, and the temporary folder must be
    // the installer's own, before anything is written, stopped or started;
    // what a mend stopped is started again.
    tempDir = TempDirFor(ReadWindowsDirectory());
    if (!IsPayloadIntact() || !PrepareTempFolder()) {
        if (registered)
            run.EndUnchanged(installFolder);
        return Finish(ROUTE_STOP);
    }

    // 4.
    int route = ROUTE_SETUP;

    // 5. An unattended run gives the product's programs time to settle.
    if (silent)
        processes.Sleep(2000);

    // 6. First broadcast.
    processes.BroadcastSuiteMessage(1);

    // 7. Route choice. The upgrade stops the running product itself, once
    // its new files are staged.
    if (registered) {
        EnterRoute("upgrade", "upgrade");
        route = run.Upgrade(installFolder);
    }

    // 8. The fresh setup replaces the product's files with it stopped
    // (the mutex exists while a program of the product runs). A setup
    // program that could not be run leaves the old installation: what was
    // stopped is started again.
    if (route == ROUTE_SETUP) {
        run.StopProduct();
        EnterRoute("fresh setup", "setup");
        RunSetup();
        if (!setupCompleted && registered)
            run.EndUnchanged(installFolder);
    }

    // 9.
    return Finish(route);
}

bool InstallerApp::IsPayloadIntact()
{
    int damaged = FindDamagedPayloadResource();
    if (!damaged) {
        LogLine("payload check: no damage found");
        return true;
    }
    LogLine("payload check: data resource %d does not match its check value", damaged);
    ShowMessage(IDS_INSTALLER_DAMAGED, ReadModulePath().GetString(), damaged);
    return false;
}

bool InstallerApp::PrepareTempFolder()
{
    FileError error = tempFolder.Make(tempDir);
    if (error) {
        ShowMessage(IDS_FOLDER_FAILED, tempDir.GetString(), SystemErrorText(error).GetString());
        return false;
    }
    tempDir = tempFolder.Path();   // a fallback name when the usual one could not be made anew
    return true;
}

bool InstallerApp::Finish(int route)
{
    ExitStatus status = ExitStatusOf(route);
    if (status == EXIT_DONE || status == EXIT_SERVER_NOT_RUNNING)
        RecordVersion();
    return End(status);
}

// No message loop: the process ends with the run's exit status.
bool InstallerApp::End(ExitStatus status)
{
    exitCode = status;
    LogSummary(status);
    CloseLog();
    upgradeRun = NULL;   // InitInstance's own, which ends now
    return false;
}

ExitStatus InstallerApp::ExitStatusOf(int route) const
{
    if (route == ROUTE_SETUP)
        return setupCompleted ? EXIT_DONE : EXIT_FAILED;
    return upgradeRun ? upgradeRun->ExitStatusOf(route) : EXIT_FAILED;
}
