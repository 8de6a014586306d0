// The installer's application object. All of its work happens in
// InitInstance: it signals running programs of the product and runs the
// upgrade route, the fresh-setup route, or the first and then the second.
// The upgrade's run is UpgradeRun's, on this system's file system, service
// manager and process table; the fresh setup stops a running server before
// it starts.
#pragma once

#include "App.h"
#include "ExitStatus.h"
#include "ProductVersion.h"
#include "String.h"
#include "TempDir.h"
#include "UpgradeRun.h"

class InstallerApp : public CWinApp {
public:
    InstallerApp();
    ~InstallerApp() override;

    bool InitInstance() override;

    int RunSetup();

    bool silent;
    bool keepTemp;
    bool force;   // /f: install over a newer version
    CString tempDir;
    TempFolder tempFolder;   // holds tempDir from its making to its removal

private:
    // The exit status of a route's result (ExitStatus.h): the upgrade's run
    // says it for its own routes; a setup program that ran to its end is
    // done, failed otherwise.
    ExitStatus ExitStatusOf(int route) const;
    // Start-up checks: each shows its message and returns false when the
    // run cannot go on.
    bool IsPayloadIntact();
    bool PrepareTempFolder();
    // True, with its message, when the installation's recorded version is
    // newer than this installer's and /f does not force it; reads both.
    bool RefusesOlderVersion(bool registered);
    // After a route that installed: this installer's version as "Version"
    // under the product key, and as "DisplayVersion" of the product's entry
    // in Add/Remove Programs where its setup program made one.
    void RecordVersion();
    // Sets the exit status of the route's result, or the one given, and
    // ends the log; false, as InitInstance returns it.
    bool Finish(int route);
    bool End(ExitStatus status);
    // Logs "route: name" and adds the route to the summary's.
    void EnterRoute(const char* name, const char* summaryName);
    // The log's last line, for scripts: "summary: route=upgrade
    // old-version=3.2.0.0 new-version=3.2.1.0 seconds=14 exit-status=0".
    void LogSummary(ExitStatus status);

    bool setupCompleted;              // the setup program was started and ran to its end
    const UpgradeRun* upgradeRun;     // this run's, while InitInstance runs
    char ownVersion[PRODUCT_VERSION_TEXT_SIZE];   // "3.2.1.0"; empty for a build without a version
    CString installedVersion;                     // the installation's "Version"; empty when none
    bool versionChecked;                          // installedVersion was read before the route
    CString routesTaken;                          // "upgrade", "setup", "upgrade,setup"; empty: none
    unsigned long startTicks;                     // GetTickCount at the start
};
