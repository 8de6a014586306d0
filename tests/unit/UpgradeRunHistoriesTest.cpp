// The whole run's histories, walked on a machine in memory: an unattended
// upgrade killed after each of its changes (the stop, the stage, the swap,
// the message files, the new server's start and health wait, the commit),
// then one of the things that happen between runs, then a mending run
// killed after each of its changes (inside its mend included), then a run
// let finish, and, after one cancelled at its prompt, an unattended one.
// The runs after the killed one are unattended, or interactive and choose
// Upgrade or Cancel at the prompt.
// Crossed with the server's kind (an NT service, a 9x program) and a new
// server that runs or ends at once. After each run that ended, the
// invariants of docs/architecture.md hold: the installation wholly one
// version, nothing lost, the server running if it ran before (or the run's
// log saying it could not be started), the exit status true to what
// stands. UPGRADE_HISTORIES_LONG=1 (scripts/fuzz) walks a larger product.
#include "InstallationFiles.h"
#include "Log.h"
#include "MachineModel.h"
#include "Message.h"
#include "UpgradeTransaction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const messageFile = "/cache/queue1";

struct Versions {
    Files old, next, other;   // the installed one, the killed run's, another installer's
};

// The server first, then pages; some names are new to the next version.
// A failing new server ends at its start, three seconds after it, or is
// refused its start.
Versions MakeVersions(int names, const char* newServerFault)
{
    Versions versions;
    for (int i = 0; i < names; ++i) {
        std::string name = i == 0 ? machineServerName : i == 1 ? "MwAdmin.exe" : "page" + std::to_string(i) + ".html";
        if (i % 3 != 2)
            versions.old[name] = "old " + name;
        versions.next[name] = "new " + name + (i % 2 ? " longer" : "");
        versions.other[name] = "other " + name;
    }
    versions.next[machineServerName] += newServerFault;
    versions.other[machineServerName] += newServerFault;
    return versions;
}

std::string InstallPath(const std::string& name) { return std::string(machineInstall) + "/" + name; }

void LayOut(Machine& m, const Files& product)
{
    m.disk.folders.insert(machineInstall);
    m.disk.folders.insert(InstallPath("notes"));
    m.disk.folders.insert(machineCache);
    for (const auto& [name, bytes] : adminFiles)
        m.disk.files[InstallPath(name)] = bytes;
    for (const auto& [name, bytes] : product)
        m.disk.files[InstallPath(name)] = bytes;
}

// "old", "next", "other", or "a mix" (a lost file of the administrator's
// included).
std::string Standing(const Machine& m, const Versions& versions)
{
    Files installed = InstallationFiles(m.disk, machineInstall);
    if (installed == WithAdminFiles(versions.old))
        return "old";
    if (installed == WithAdminFiles(versions.next))
        return "next";
    if (installed == WithAdminFiles(versions.other))
        return "other";
    return "a mix";
}

struct Ending {
    bool killed = false;
    ExitStatus status = EXIT_DONE;
    std::vector<std::string> log;   // without the stamps
};

// One run of the installer over the registered installation, as its
// start-up calls the upgrade's run; killed after killAfter changes (-1:
// never).
Ending RunInstaller(Machine& m, const Files& carried, bool silent, bool cancel, long killAfter)
{
    static const std::string logPath = testing::TempDir() + "upgrade_run_history.log";
    unlink(logPath.c_str());
    OpenLog(logPath.c_str());
    m.kill.left = killAfter;
    ModelServiceManager services(m);
    ModelProcessTable processes(m);
    ModelSteps steps(m, carried, cancel);
    Ending ending;
    {
        UpgradeRun run(m.disk, services, processes, steps, silent);
        run.LocateInstallation(machineInstall);
        if (!run.Recover(machineInstall)) {
            ending.status = run.ExitStatusOf(ROUTE_STOP);
        } else {
            if (silent)
                processes.Sleep(2000);
            processes.BroadcastSuiteMessage(1);
            ending.status = run.ExitStatusOf(run.Upgrade(machineInstall));
        }
    }
    CloseLog();
    ending.killed = m.kill.killed;
    m.kill.Revive();
    std::ifstream log(logPath);
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ending.log.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return ending;
}

// The last line that says whether the server runs after the run.
std::string LastServerLine(const Ending& ending)
{
    for (auto line = ending.log.rbegin(); line != ending.log.rend(); ++line)
        if (line->find("server") != std::string::npos &&
            (line->find("start") != std::string::npos || line->find("upgraded") != std::string::npos))
            return *line;
    return "";
}

bool SaysServerDown(const Ending& ending)
{
    std::string line = LastServerLine(ending);
    return line.find("could not be started") != std::string::npos ||
           line.find("was not started again") != std::string::npos;
}

std::string Describe(const Ending& ending)
{
    std::string text = "exit status " + std::to_string((int)ending.status) + ", log:";
    for (const std::string& line : ending.log)
        text += "\n    " + line;
    return text;
}

// What stands after a run that ended (not killed) is what its exit status
// and its log say; the server runs if it ran before the history began.
void CheckEnding(Machine& m, const Versions& versions, const std::string& carried, const std::string& before,
                 const Ending& ending, const std::string& history, bool anotherRunLive = false)
{
    std::string standing = Standing(m, versions);
    bool alive = m.Alive();
    std::string at = history + "\n  found " + before + ", left " + standing + (alive ? ", server running" : ", server down") +
                     ", " + Describe(ending);
    switch (ending.status) {
    case EXIT_DONE:
        EXPECT_EQ(carried, standing) << at;
        EXPECT_TRUE(alive) << at;
        break;
    case EXIT_SERVER_NOT_RUNNING:
        EXPECT_EQ(carried, standing) << at;
        EXPECT_FALSE(alive) << at;
        break;
    default:
        // Nothing changed, or every change undone.
        EXPECT_TRUE(standing == before || standing == "old") << at;
        break;
    }
    // An undo for the new server's sake first says what was seen of it.
    for (auto line = ending.log.begin(); line != ending.log.end(); ++line)
        if (line->find("did not keep running") != std::string::npos)
            EXPECT_TRUE(line != ending.log.begin() && (line - 1)->rfind("the new server of", 0) == 0)
                << at << "\n  the undo must follow a line naming the new server's failure";
    // A live run elsewhere starts the server at its own end.
    if (!alive && !anotherRunLive)
        EXPECT_TRUE(SaysServerDown(ending)) << at << "\n  the server ran before: the log must say it is down";
}

// What happens between the killed run and the mending one.
enum Between { NOTHING, REBOOT, SERVER_FILE_HELD, SECOND_INSTALLER, REINSTALLED, OTHER_VERSION, EVENTS };
const char* const betweenNames[] = {"nothing",
                                    "a reboot (the server starts with the system)",
                                    "the server's file held by another program",
                                    "a second installer holding the stage",
                                    "the product removed and the old version installed again",
                                    "an installer of another version"};

enum Mode { UNATTENDED, UPGRADE_CHOSEN, CANCELLED };
const char* const modeNames[] = {"an unattended", "an interactive", "a cancelled"};

struct Setting {
    bool nt;            // the server as an NT service, else a 9x program
    Mode mode;          // of the runs after the killed one
    const char* fault;  // of the new server
};

void Prepare(Machine& m, const Versions& versions, bool nt)
{
    m.nt = nt;
    LayOut(m, versions.old);
    m.disk.files[std::string(messageFile) + ".msg"] = "a queued message";
    m.StartServer(nt ? Machine::AS_SERVICE : Machine::AS_PROGRAM);
}

// The changes of an unattended run to its end.
long ChangesOfARun(const Versions& versions, bool nt)
{
    Machine m;
    Prepare(m, versions, nt);
    RunInstaller(m, versions.next, true, false, -1);
    return m.kill.changes;
}

long Explore(int names)
{
    long histories = 0;
    const Setting settings[] = {{true, UNATTENDED, ""},
                                {false, UNATTENDED, ""},
                                {true, CANCELLED, ""},
                                {false, CANCELLED, ""},
                                {true, UPGRADE_CHOSEN, ""},
                                {true, UNATTENDED, " ends at once"},
                                {true, UNATTENDED, " is refused"},
                                {false, UNATTENDED, " ends after 3 s"}};
    for (const Setting& setting : settings) {
        const Versions versions = MakeVersions(names, setting.fault);
        const long runChanges = ChangesOfARun(versions, setting.nt);
        const bool healthy = !setting.fault[0];
        for (long firstStop = 0; firstStop < runChanges; ++firstStop) {
            for (int between = NOTHING; between < EVENTS; ++between) {
                for (long secondStop = 0; secondStop <= 2 * runChanges + 1; ++secondStop) {
                    std::string history = std::string(setting.nt ? "service" : "program") +
                                          (healthy ? "" : std::string(", new server that") + setting.fault) +
                                          ": first run killed after " + std::to_string(firstStop) + " changes, then " +
                                          betweenNames[between] + ", then " +
                                          modeNames[setting.mode] + " run killed after " +
                                          std::to_string(secondStop) + " changes";
                    Machine m;
                    Prepare(m, versions, setting.nt);
                    EXPECT_TRUE(RunInstaller(m, versions.next, true, false, firstStop).killed) << history;

                    const Files& carried = between == OTHER_VERSION ? versions.other : versions.next;
                    const std::string carriedName = between == OTHER_VERSION ? "other" : "next";
                    if (between == REBOOT)
                        m.Reboot();
                    if (between == SERVER_FILE_HELD)
                        m.disk.held.insert(Machine::ServerPath());
                    if (between == REINSTALLED) {
                        for (const auto& [name, bytes] : versions.next)
                            m.disk.files.erase(InstallPath(name));
                        LayOut(m, versions.old);
                        m.Reboot();
                    }
                    m.disk.lockHeldElsewhere = between == SECOND_INSTALLER;

                    std::string before = Standing(m, versions);
                    Ending second = RunInstaller(m, carried, setting.mode == UNATTENDED, setting.mode == CANCELLED, secondStop);
                    if (!second.killed)
                        CheckEnding(m, versions, carriedName, before, second, history + ", ended",
                                    between == SECOND_INSTALLER);

                    history += "\n  (that run: " + Describe(second) + ")";
                    // The neighbours go; a run comes to rest.
                    m.disk.held.clear();
                    m.disk.lockHeldElsewhere = false;
                    before = Standing(m, versions);
                    Ending third = RunInstaller(m, carried, setting.mode == UNATTENDED, setting.mode == CANCELLED, -1);
                    CheckEnding(m, versions, carriedName, before, third, history + ", then a run let finish");
                    if (setting.mode == CANCELLED) {
                        before = Standing(m, versions);
                        third = RunInstaller(m, carried, true, false, -1);
                        CheckEnding(m, versions, carriedName, before, third, history + ", then an unattended run");
                    }
                    // At rest: upgraded where the new server runs, else
                    // the old installation; or, where the stage is an
                    // earlier installation's than the one standing, the
                    // old one with that stage left alone.
                    std::string rest = Standing(m, versions);
                    if (healthy && !(between == REINSTALLED && third.status == EXIT_FAILED))
                        EXPECT_EQ(carriedName, rest) << history << "\n  " << Describe(third);
                    else
                        EXPECT_EQ("old", rest) << history << "\n  " << Describe(third);
                    // The server's message files are named for the version
                    // that stands (a reinstallation over the killed run's
                    // renames is its setup program's to sort out).
                    std::string messages = std::string(messageFile) + (rest == "old" ? ".msg" : ".wmm");
                    if (between != REINSTALLED)
                        EXPECT_TRUE(m.disk.Exists(messages.c_str())) << history << ": " << messages << " missing\n  "
                                                                 << Describe(third);
                    if (testing::Test::HasFailure())
                        return histories;
                    ++histories;
                    if (!second.killed)
                        break;   // every later stop is the same run to its end
                }
            }
        }
    }
    return histories;
}

}

TEST(UpgradeRunHistories, EveryKillAndNeighbourComesToRestWhollyOneVersionWithTheServerRunning)
{
    const char* longMode = getenv("UPGRADE_HISTORIES_LONG");
    int names = longMode && *longMode == '1' ? 9 : 3;
    SetMessagesToLogOnly(true);
    long histories = Explore(names);
    SetMessagesToLogOnly(false);
    printf("explored %ld histories of the whole run, a product of %d names\n", histories, names);
    EXPECT_GT(histories, 1000);
}
