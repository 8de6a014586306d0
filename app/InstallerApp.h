// The installer's application object. All of its work happens in
// InitInstance: it signals running programs of the product and runs the
// upgrade route, the fresh-setup route, or the first and then the second.
// The fresh setup stops a running server before it starts; the upgrade
// stages the new files first and stops it only for the swap.
#pragma once

#include "App.h"
#include "ExitStatus.h"
#include "ProductVersion.h"
#include "String.h"
#include "TempDir.h"

class UpgradeTransaction;

// Route results.
enum { ROUTE_DONE = 0, ROUTE_SETUP = 1, ROUTE_STOP = -1 };

// What a stop of the product stops, and so what is started again: the NT
// service, or the server's program.
enum ServerKind { SERVER_NONE, SERVER_SERVICE, SERVER_PROGRAM };
// "service" and "program", as a stage records them; null for none.
const char* ServerKindName(ServerKind kind);
// SERVER_NONE for any other text.
ServerKind ServerKindNamed(const CString& name);
// The seconds a new server must keep running before an upgrade commits, as
// the build recorded them (DataFile 134); 0 turns the wait off.
unsigned HealthSettleSeconds();

class InstallerApp : public CWinApp {
public:
    InstallerApp();
    ~InstallerApp() override;

    bool InitInstance() override;

    int RunUpgrade(const CString& installFolder);
    // Mends what an upgrade that an earlier run left half done began, with
    // the product stopped first: false when its old files cannot all be put
    // back, or it must be left alone (another run's, or a journal that
    // cannot be read or trusted); the server then runs again where its own
    // file is the old one.
    bool RecoverUpgrade(const CString& installFolder);
    int RunSetup();
    // Ends a route that left the installation as it was: what was stopped
    // is started again. ROUTE_STOP.
    int EndUnchanged(const CString& installFolder);
    // Ends an upgrade that failed before it stopped anything (its stage is
    // gone): says that nothing changed. ROUTE_STOP.
    int EndNotMade(const CString& installFolder);
    // Starts the server of the given kind (and, in an interactive run with
    // a registration, the administration program); true when the server's
    // start succeeded.
    bool RestartServer(ServerKind kind);
    // The two halves of the restart: the server alone, and the
    // administration program where the restart table launches it.
    bool StartServer(ServerKind kind);
    void LaunchAdminProgram();
    // The kind of server that the restart table starts after an upgrade.
    ServerKind RegisteredServerKind() const;
    // Starts what this run, or the run whose stage it mended, stopped; true
    // when it started or nothing was stopped.
    bool StartStoppedServer();
    // After the new server's start: true once it is up (its mutex held, or
    // its service running; 30 s at most) and still up settleSeconds later.
    // Each failure is logged.
    bool NewServerStaysUp(ServerKind kind, unsigned settleSeconds, const CString& installFolder);
    // After a server's start: true once it is up (30 s at most).
    bool ServerComesUp(ServerKind kind);
    // Stops the product's running programs: the service, and the others by
    // wParam 2, then waits until they are gone (5 s at most); remembers
    // what it stopped. With a stage, the stage records first what the stop
    // stops; false, with nothing stopped, when it cannot.
    bool StopProduct(UpgradeTransaction* stage = nullptr);
    void WaitUntilProductGone();
    void DetectServerAutostart();
    bool IsFileLocked(const char* path);

    int autostartRegistered;
    int isNT;
    bool silent;
    bool keepTemp;
    bool force;   // /f: install over a newer version
    CString tempDir;
    TempFolder tempFolder;   // holds tempDir from its making to its removal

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

    // The installation's server and administration programs: the
    // installed branding file's server name at start-up, the carried one's
    // once the upgrade route has its profile.
    void LocateInstallation(const CString& installFolder, const CString& serverName);

    bool setupCompleted;   // the setup program was started and ran to its end
    bool promptCancelled;  // the user cancelled the upgrade prompt
    bool serverNotRunning; // upgraded, and the new server could not be started
    // What this run, or the run whose stage it mended, stopped; what every
    // ending with the old installation in place starts again.
    ServerKind stopped;
    CString serverName;
    CString serverProgram;
    CString adminProgram;
    char ownVersion[PRODUCT_VERSION_TEXT_SIZE];   // "3.2.1.0"; empty for a build without a version
    CString installedVersion;                     // the installation's "Version"; empty when none
    bool versionChecked;                          // installedVersion was read before the route
    CString routesTaken;                          // "upgrade", "setup", "upgrade,setup"; empty: none
    unsigned long startTicks;                     // GetTickCount at the start
};
