// The upgrade's run around its transaction: the mend at start-up with the
// product stopped, the stop, the stage, the swap, the new server's start
// and health wait, the commit or the undo, and the restart of what was
// stopped on every ending. Written against small interfaces (the file
// system, the service manager, the process table, and the steps only the
// installer can take), so that the installer runs it on Windows and a host
// test runs it against models, killed at any of its changes.
#pragma once

#include "ExitStatus.h"
#include "FileSystem.h"
#include "ProcessTable.h"
#include "ServiceManager.h"
#include "String.h"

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

// The steps of the upgrade route that need the installer itself: its
// carried files, its prompt, the registry.
class UpgradeRunSteps {
public:
    // The server's file name by the installed branding file, else the
    // defaults'.
    virtual CString InstalledServerName(const char* installFolder) = 0;
    // Writes the carried branding file into the temporary folder and reads
    // the profile (the carried file, else the installed one, else the
    // defaults): the server's file name. False, with its message shown,
    // when the carried file could not be written.
    virtual bool ReadProfile(const char* installFolder, CString& serverName) = 0;
    // Interactive runs: the registered product against the carried one,
    // then the prompt. ROUTE_DONE to upgrade, ROUTE_SETUP to hand over to
    // the setup, ROUTE_STOP (cancelled set when the user cancelled) to end.
    virtual int AskToUpgrade(bool& cancelled) = 0;
    // Writes the product archive into the temporary folder; false, with its
    // message shown.
    virtual bool WriteProductArchive() = 0;
    // Unpacks the product archive, and the carried branding file, into
    // folder, the server as serverName; false, with its message shown.
    virtual bool UnpackProduct(const char* folder, const char* serverName) = 0;
    // The carried files go, and with withFolder the temporary folder: the
    // route needs them no more (the fresh setup needs the folder).
    virtual void RemoveCarriedFiles(bool withFolder) = 0;
    // The cache folder of the server's message files; false for none.
    virtual bool ReadCacheFolder(CString& folder) = 0;
    // ".msg" to ".wmm" (back: the other way) under folder; the count.
    virtual int RenameMessageFiles(const char* folder, bool back) = 0;
    // The installation is upgraded: "Installed" = 1.
    virtual void RecordInstalled() = 0;
    // The seconds a new server must keep running before the commit point;
    // 0 turns the wait off.
    virtual unsigned HealthSettleSeconds() = 0;

protected:
    ~UpgradeRunSteps() = default;
};

class UpgradeRun {
public:
    UpgradeRun(FileSystem& fileSystem, ServiceManager& services, ProcessTable& processes, UpgradeRunSteps& steps,
               bool silent);

    // Start-up: where the installation is, by its installed branding file.
    void LocateInstallation(const CString& installFolder);
    // Mends what an upgrade that an earlier run left half done began, with
    // the product stopped first: false when its old files cannot all be put
    // back, or it must be left alone (another run's, or a journal that
    // cannot be read or trusted); the server then runs again where its own
    // file is the old one.
    bool Recover(const CString& installFolder);
    // Stops the product's running programs: the service, and the others by
    // wParam 2, then waits until they are gone (5 s at most); remembers
    // what it stopped. With a stage, the stage records first what the stop
    // stops; false, with nothing stopped, when it cannot.
    bool StopProduct(UpgradeTransaction* stage = 0);
    // The in-place upgrade of the installation in installFolder: ROUTE_DONE
    // once it is committed, ROUTE_SETUP to hand over to the fresh setup,
    // ROUTE_STOP when the run is to end.
    int Upgrade(const CString& installFolder);
    // Ends a route that left the installation as it was: what was stopped
    // is started again. ROUTE_STOP.
    int EndUnchanged(const CString& installFolder);
    // Ends an upgrade that failed before it stopped anything (its stage is
    // gone): says that nothing changed. ROUTE_STOP.
    int EndNotMade(const CString& installFolder);
    // The exit status of an upgrade route's result: done once committed
    // (3 when its server could not be started), cancelled when the user
    // cancelled the prompt, failed otherwise.
    ExitStatus ExitStatusOf(int route) const;

private:
    UpgradeRun(const UpgradeRun&);
    UpgradeRun& operator=(const UpgradeRun&);

    void LocateServer(const CString& installFolder, const CString& name);
    void DetectServerAutostart();
    // The kind of server that the restart table starts after an upgrade.
    ServerKind RegisteredServerKind() const;
    void WaitUntilProductGone();
    // A file of the installation that some program holds open; a missing
    // one is held by no one.
    bool IsHeld(const char* path);
    // The in-use probe: one try in an interactive run, up to 20
    // unattended; the busy files, a space after each.
    CString FilesInUse();
    // Begins the stage, unpacks into it, and flushes and fingerprints each
    // file for the swap: false, with the stage gone, when it cannot.
    bool StageProduct(UpgradeTransaction& transaction);
    // Starts the server of the given kind (and, in an interactive run with
    // a registration, the administration program); true when the server's
    // start succeeded.
    bool RestartServer(ServerKind kind);
    bool StartServer(ServerKind kind);
    void LaunchAdminProgram();
    // Starts what this run, or the run whose stage it mended, stopped; true
    // when it started or nothing was stopped.
    bool StartStoppedServer();
    // After the new server's start: true once it is up (its mutex held, or
    // its service running; 30 s at most) and still up settleSeconds later.
    // Each failure is logged.
    bool NewServerStaysUp(ServerKind kind, unsigned settleSeconds, const CString& installFolder);
    enum Health { COMING_UP, UP, DOWN };
    Health HealthOf(ServerKind kind);
    // Up within the limit, else down or still coming up.
    Health WaitWhileComingUp(ServerKind kind);

    FileSystem& fs;
    ServiceManager& services;
    ProcessTable& processes;
    UpgradeRunSteps& steps;
    bool silent;
    bool isNT;
    bool autostartRegistered;
    bool promptCancelled;    // the user cancelled the upgrade prompt
    bool serverNotRunning;   // upgraded, and the new server could not be started
    // What this run, or the run whose stage it mended, stopped; what every
    // ending with the old installation in place starts again.
    ServerKind stopped;
    // The installation's server and administration programs: the installed
    // branding file's server name at start-up, the carried one's once the
    // upgrade route has its profile.
    CString serverName;
    CString serverProgram;
    CString adminProgram;
};
