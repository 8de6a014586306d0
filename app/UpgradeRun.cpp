#include "UpgradeRun.h"

#include "Log.h"
#include "Message.h"
#include "Texts.h"
#include "UpgradeTransaction.h"

namespace {

const char* const adminProgramName = "MwAdmin.exe";
const int unattendedProbeTries = 20;
const unsigned long probeIntervalMs = 500;
// The wait after wParam 2: at most the five seconds that the product's
// programs were always given, polled every tenth of a second.
const unsigned long productEndWaitMs = 5000;
const unsigned long productEndPollMs = 100;
// A new server that is not up within this time counts as one that failed.
const unsigned long comeUpLimitMs = 30000;
const unsigned long healthPollMs = 250;

}

const char* ServerKindName(ServerKind kind)
{
    return kind == SERVER_SERVICE ? "service" : kind == SERVER_PROGRAM ? "program" : 0;
}

ServerKind ServerKindNamed(const CString& name)
{
    return name == "service" ? SERVER_SERVICE : name == "program" ? SERVER_PROGRAM : SERVER_NONE;
}

UpgradeRun::UpgradeRun(FileSystem& fileSystem, ServiceManager& services, ProcessTable& processes,
                       UpgradeRunSteps& steps, bool silent)
    : fs(fileSystem), services(services), processes(processes), steps(steps), silent(silent), isNT(false),
      autostartRegistered(false), promptCancelled(false), serverNotRunning(false), stopped(SERVER_NONE)
{
}

void UpgradeRun::LocateInstallation(const CString& installFolder)
{
    LocateServer(installFolder, steps.InstalledServerName(installFolder));
}

void UpgradeRun::LocateServer(const CString& installFolder, const CString& name)
{
    serverName = name;
    serverProgram = FileSystem::Child(installFolder, name);
    adminProgram = FileSystem::Child(installFolder, adminProgramName);
}

void UpgradeRun::DetectServerAutostart()
{
    isNT = services.IsNtFamily();
    autostartRegistered = services.IsAutostartRegistered();
}

ServerKind UpgradeRun::RegisteredServerKind() const
{
    return autostartRegistered && isNT ? SERVER_SERVICE : SERVER_PROGRAM;
}

ExitStatus UpgradeRun::ExitStatusOf(int route) const
{
    if (route == ROUTE_DONE)
        return serverNotRunning ? EXIT_SERVER_NOT_RUNNING : EXIT_DONE;
    return promptCancelled ? EXIT_CANCELLED : EXIT_FAILED;
}

// A stage that a killed run left is mended only with the product stopped:
// a new server started since (at boot, say) would hold its own file. The
// stage records that stop first, when it records none, so that a kill in
// the mend leaves the server to the next run. Once mended, the server runs
// again at once: the route stages with it running, as every upgrade does,
// rather than keeping it down through a prompt and an unpacking.
bool UpgradeRun::Recover(const CString& installFolder)
{
    UpgradeTransaction transaction(fs, installFolder);
    if (transaction.HasStage())
        StopProduct(&transaction);
    UpgradeTransaction::Outcome outcome = transaction.Recover(true);
    if (stopped == SERVER_NONE)
        stopped = ServerKindNamed(transaction.StoppedByEarlierRun());
    // Killed while its new server proved itself: the message files go back
    // with the old files.
    if (outcome == UpgradeTransaction::UNDONE && !transaction.MessagesRenamedByEarlierRun().IsEmpty()) {
        int restored = steps.RenameMessageFiles(transaction.MessagesRenamedByEarlierRun(), true);
        LogLine("%d message files of %s renamed back", restored, transaction.MessagesRenamedByEarlierRun().GetString());
    }
    if (outcome != UpgradeTransaction::UNDO_INCOMPLETE && outcome != UpgradeTransaction::REFUSED) {
        if (stopped != SERVER_NONE) {
            ServerKind kind = stopped;
            bool started = StartStoppedServer() && WaitWhileComingUp(kind) == UP;
            LogLine(started ? "the server of %s was started again after the mend"
                            : "the server of %s could not be started again after the mend",
                    installFolder.GetString());
        }
        transaction.ForgetStop();
        return true;
    }
    if (!transaction.WasPutBack(serverName)) {
        stopped = SERVER_NONE;
        LogLine("the server of %s was not started again: its program is not the old one", installFolder.GetString());
    } else if (stopped != SERVER_NONE) {
        bool started = StartStoppedServer();
        LogLine(started ? "the server of %s was started again" : "the server of %s could not be started again",
                installFolder.GetString());
    }
    return false;
}

// The record comes before the stop, so that a kill between the two leaves
// a stage that makes the next run start the server, never a stopped server
// that no stage names.
bool UpgradeRun::StopProduct(UpgradeTransaction* stage)
{
    if (!processes.IsProductRunning())
        return true;
    DetectServerAutostart();
    ServerKind kind = stopped == SERVER_NONE ? RegisteredServerKind() : stopped;
    if (stage && stage->RecordStop(ServerKindName(kind)))
        return false;
    LogLine("a program of the product is running: stopping the server");
    services.Stop();
    processes.BroadcastSuiteMessage(2);
    WaitUntilProductGone();
    stopped = kind;
    return true;
}

bool UpgradeRun::IsHeld(const char* path)
{
    return path[0] && fs.Exists(path) && processes.IsFileLocked(path);
}

// Ends as soon as the product's programs are gone: no program holds the
// mutex, and neither the server's file nor the administration program's is
// held open. A program that lingers gets the five seconds; the in-use
// check after it is the real guard.
void UpgradeRun::WaitUntilProductGone()
{
    unsigned long start = processes.Ticks();
    while (processes.Ticks() - start < productEndWaitMs &&
           (processes.IsProductRunning() || IsHeld(serverProgram) || IsHeld(adminProgram)))
        processes.Sleep(productEndPollMs);
}

// The restart table: as the NT service where one is registered, else by
// launching the server's executable; the administration program only in
// an interactive run with a registration. Each start's outcome is checked.
bool UpgradeRun::RestartServer(ServerKind kind)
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
bool UpgradeRun::StartServer(ServerKind kind)
{
    if (kind == SERVER_SERVICE) {
        if (services.Start())
            return true;
        ServiceManager::State state = services.Query();
        return state == ServiceManager::STATE_RUNNING || state == ServiceManager::STATE_STARTING;
    }
    if (processes.IsProductRunning() && IsHeld(serverProgram)) {
        LogLine("the server %s still runs: not launched again", serverProgram.GetString());
        return true;
    }
    return processes.Launch(serverProgram);
}

void UpgradeRun::LaunchAdminProgram()
{
    if (autostartRegistered && !silent && !processes.Launch(adminProgram))
        LogLine("the administration program %s could not be started", adminProgram.GetString());
}

bool UpgradeRun::StartStoppedServer()
{
    ServerKind kind = stopped;
    stopped = SERVER_NONE;
    if (kind == SERVER_NONE)
        return true;
    DetectServerAutostart();
    return RestartServer(kind);
}

int UpgradeRun::EndNotMade(const CString& installFolder)
{
    LogLine("nothing changed: the server of %s was not stopped", installFolder.GetString());
    ShowMessage(IDS_UPGRADE_NOT_MADE, installFolder.GetString());
    return ROUTE_STOP;
}

int UpgradeRun::EndUnchanged(const CString& installFolder)
{
    if (stopped == SERVER_NONE)
        return ROUTE_STOP;
    bool started = StartStoppedServer();
    LogLine(started ? "nothing changed: the server of %s was started again"
                    : "nothing changed: the server of %s could not be started again",
            installFolder.GetString());
    return ROUTE_STOP;
}

CString UpgradeRun::FilesInUse()
{
    CString busyList;
    int tries = 0;
    do {
        processes.Sleep(probeIntervalMs);
        ++tries;
        busyList.Empty();
        if (processes.IsFileLocked(serverProgram))
            busyList += serverProgram + " ";
        if (processes.IsFileLocked(adminProgram))
            busyList += adminProgram + " ";
    } while (silent && !busyList.IsEmpty() && tries < unattendedProbeTries);
    LogLine("in-use check, probe %d: %s", tries, busyList.IsEmpty() ? "nothing in use" : busyList.GetString());
    return busyList;
}

bool UpgradeRun::StageProduct(UpgradeTransaction& transaction)
{
    if (!transaction.Begin())
        return false;
    if (!steps.UnpackProduct(transaction.NewFilesFolder(), serverName)) {
        transaction.Discard();
        return false;
    }
    return transaction.Prepare();
}

int UpgradeRun::Upgrade(const CString& installFolder)
{
    // 1. The carried branding file, and the profile that names the server.
    CString carriedServerName;
    bool profileRead = steps.ReadProfile(installFolder, carriedServerName);
    LocateServer(installFolder, carriedServerName);
    if (!profileRead) {
        steps.RemoveCarriedFiles(true);
        return EndUnchanged(installFolder);
    }

    // 2. Product check and prompt; an unattended run always upgrades.
    if (!silent) {
        int choice = steps.AskToUpgrade(promptCancelled);
        if (choice == ROUTE_SETUP) {
            steps.RemoveCarriedFiles(false);
            return ROUTE_SETUP;
        }
        if (choice != ROUTE_DONE) {
            steps.RemoveCarriedFiles(true);
            return EndUnchanged(installFolder);
        }
    }

    // 3. What a stop would stop: the service where the restart table
    // starts one, else the program.
    DetectServerAutostart();

    // 4. Unpack into a stage and check it, with the old server still
    // running: a failure here costs the stage alone, and the server was
    // never down.
    UpgradeTransaction transaction(fs, installFolder);
    bool staged = steps.WriteProductArchive() && StageProduct(transaction);
    steps.RemoveCarriedFiles(true);
    if (!staged)
        return EndNotMade(installFolder);

    // 5. Only now is the product stopped, the stage recording first what
    // the stop stops.
    if (!StopProduct(&transaction)) {
        transaction.Discard();
        return EndNotMade(installFolder);
    }

    // 6. Busy files stop an interactive run; an unattended one goes on and
    // lets the swap report the first file it cannot move.
    CString busyList = FilesInUse();
    if (!silent && !busyList.IsEmpty()) {
        ShowMessage(IDS_FILES_IN_USE, busyList.GetString());
        transaction.Discard();
        return EndUnchanged(installFolder);
    }

    // 7. The swap, renames only, all or nothing; the old files wait in the
    // stage, with the journal, until the commit point.
    UpgradeTransaction::Outcome outcome = transaction.Swap();

    // Message files, while the server is down; the stage says so, so that
    // an undo after a kill renames them back.
    CString cacheFolder;
    bool renamed = outcome == UpgradeTransaction::SWAPPED && steps.ReadCacheFolder(cacheFolder);
    if (renamed) {
        transaction.RecordMessagesRenamed(cacheFolder);
        steps.RenameMessageFiles(cacheFolder, false);
    }

    // 8. The new server must prove that it runs before the commit point:
    // up, and still up after the settle time. One that fails is stopped,
    // and the upgrade undone. With the wait off, the upgrade commits
    // whatever the start's outcome, which the exit status reports.
    bool started = true;
    if (outcome == UpgradeTransaction::SWAPPED) {
        ServerKind kind = RegisteredServerKind();
        unsigned settle = steps.HealthSettleSeconds();
        stopped = SERVER_NONE;
        started = StartServer(kind);
        if (settle == 0 || (started && NewServerStaysUp(kind, settle, installFolder))) {
            outcome = transaction.Confirm();
            // The administration program only once nothing is to be undone:
            // it would hold its own file.
            if (outcome == UpgradeTransaction::COMMITTED)
                LaunchAdminProgram();
        } else {
            if (!started)
                LogLine("the new server of %s could not be started", installFolder.GetString());
            ShowMessage(IDS_NEW_SERVER_FAILED, serverProgram.GetString(), settle);
            StopProduct();
            stopped = SERVER_NONE;
            if (renamed)
                steps.RenameMessageFiles(cacheFolder, true);
            outcome = transaction.Abandon();
        }
    }

    // After a failure the old installation stands, and its server comes
    // back as the restart would have started the new one; after an undo
    // that could not finish, so does the server whose own file is back.
    if (outcome != UpgradeTransaction::COMMITTED && !transaction.WasPutBack(serverName)) {
        LogLine("the server of %s was not started again: its program is not the old one", installFolder.GetString());
    } else if (outcome != UpgradeTransaction::COMMITTED) {
        stopped = SERVER_NONE;
        bool restarted = RestartServer(RegisteredServerKind());
        LogLine(restarted ? "the server of %s was started again" : "the server of %s could not be started again",
                installFolder.GetString());
        if (outcome == UpgradeTransaction::UNDONE)
            ShowMessage(restarted ? IDS_UPGRADE_UNDONE : IDS_UPGRADE_UNDONE_NOT_STARTED, installFolder.GetString());
    }
    if (outcome != UpgradeTransaction::COMMITTED)
        return ROUTE_STOP;

    // 9. Record; an upgrade whose server did not start is reported, and
    // the exit status says so.
    steps.RecordInstalled();
    if (!started) {
        serverNotRunning = true;
        LogLine("upgraded, but the server of %s could not be started", installFolder.GetString());
        ShowMessage(IDS_SERVER_NOT_RUNNING, installFolder.GetString(), serverProgram.GetString());
    }
    return ROUTE_DONE;
}

// Up: the product's mutex is held (the server holds it while it runs), or
// its service reports the running state. Down: its service reports the
// stopped state (a service that ended at once); a program that ends is
// seen only as one that never holds the mutex.
UpgradeRun::Health UpgradeRun::HealthOf(ServerKind kind)
{
    if (processes.IsProductRunning())
        return UP;
    if (kind != SERVER_SERVICE)
        return COMING_UP;
    ServiceManager::State state = services.Query();
    return state == ServiceManager::STATE_RUNNING ? UP : state == ServiceManager::STATE_STOPPED ? DOWN : COMING_UP;
}

UpgradeRun::Health UpgradeRun::WaitWhileComingUp(ServerKind kind)
{
    unsigned long start = processes.Ticks();
    Health health;
    while ((health = HealthOf(kind)) == COMING_UP) {
        if (processes.Ticks() - start >= comeUpLimitMs)
            break;
        processes.Sleep(healthPollMs);
    }
    return health;
}

bool UpgradeRun::NewServerStaysUp(ServerKind kind, unsigned settleSeconds, const CString& installFolder)
{
    Health health = WaitWhileComingUp(kind);
    if (health != UP) {
        LogLine(health == DOWN ? "the new server of %s ended at its start"
                               : "the new server of %s did not come up within 30 s",
                installFolder.GetString());
        return false;
    }
    unsigned long up = processes.Ticks();
    while (processes.Ticks() - up < settleSeconds * 1000ul) {
        processes.Sleep(healthPollMs);
        if (HealthOf(kind) != UP) {
            LogLine("the new server of %s stopped %lu ms after it came up", installFolder.GetString(),
                    processes.Ticks() - up);
            return false;
        }
    }
    LogLine("the new server of %s still runs after %u s", installFolder.GetString(), settleSeconds);
    return true;
}
