// The installer's application object. All of its work happens in
// InitInstance: it signals running programs of the product, stops a
// running server, and runs the upgrade route, the fresh-setup route, or
// the first and then the second.
#pragma once

#include "App.h"
#include "ExitStatus.h"
#include "ProductVersion.h"
#include "String.h"

// Route results.
enum { ROUTE_DONE = 0, ROUTE_SETUP = 1, ROUTE_STOP = -1 };

class InstallerApp : public CWinApp {
public:
    InstallerApp();
    ~InstallerApp() override;

    bool InitInstance() override;

    int RunUpgrade(const CString& installFolder);
    // Finishes what an upgrade that an earlier run left half done began:
    // false when its old files cannot all be put back, or it must be left
    // alone (another run's, or a journal that cannot be read or trusted).
    bool RecoverUpgrade(const CString& installFolder);
    int RunSetup();
    // Ends a route that left the installation as it was: what start-up
    // stopped is started again. ROUTE_STOP.
    int EndUnchanged(const CString& installFolder, const CString& serverProgram, const CString& adminProgram);
    // Starts the server (and the administration program) as the restart
    // table says; true when the server's start succeeded.
    bool RestartServer(const CString& serverProgram, const CString& adminProgram);
    void DetectServerAutostart();
    bool IsFileLocked(const char* path);

    int autostartRegistered;
    int isNT;
    bool silent;
    bool keepTemp;
    bool force;   // /f: install over a newer version
    CString tempDir;

private:
    // The exit status of a route's result (ExitStatus.h): done when the
    // work was done (the upgrade, or a setup program that ran to its end),
    // cancelled when the user cancelled the prompt, failed otherwise.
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

    bool setupCompleted;   // the setup program was started and ran to its end
    bool promptCancelled;  // the user cancelled the upgrade prompt
    bool serverStopped;    // start-up stopped a running server
    char ownVersion[PRODUCT_VERSION_TEXT_SIZE];   // "3.2.1.0"; empty for a build without a version
    CString installedVersion;                     // the installation's "Version"; empty when none
    bool versionChecked;                          // installedVersion was read before the route
    CString routesTaken;                          // "upgrade", "setup", "upgrade,setup"; empty: none
    unsigned long startTicks;                     // GetTickCount at the start
};
