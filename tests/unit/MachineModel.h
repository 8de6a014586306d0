// A machine in memory for the upgrade's run: a disk, the server (an NT
// service or a program, with the product's mutex held while it runs and
// its own file held open), the service manager, the process table with a
// clock that the run's waits advance at once, and the installer's own steps
// (its product archive, its prompt, the message files, the registry). One
// kill switch counts the changes of them all, so that a run can be killed
// after any one: every later change fails and does nothing.
#pragma once

#include "MemoryDisk.h"
#include "UpgradeRun.h"

#include <string.h>
#include <string>

const char* const machineInstall = "/install";
const char* const machineServerName = "MailWarden.exe";
const char* const machineCache = "/cache";

struct Machine {
    enum Running { DOWN, AS_SERVICE, AS_PROGRAM };

    KillSwitch kill;
    MemoryDisk disk{kill};
    bool nt = true;          // the server is a service (NT) or a program (9x)
    bool autostart = true;   // its service is installed, or its RunServices value
    Running running = DOWN;
    unsigned long clock = 0;
    unsigned long startedAt = 0;
    long lifetimeMs = -1;    // of the running server; -1: until it is stopped
    bool installedRecorded = false;

    Machine()
    {
        disk.heldByProgram = [this](const std::string& path) { return Alive() && path == ServerPath(); };
    }

    static std::string ServerPath() { return std::string(machineInstall) + "/" + machineServerName; }

    // A server whose file says "ends at once" ends at its start; "ends
    // after 3 s" three seconds after it; "is refused" never starts.
    bool Alive()
    {
        if (running != DOWN && lifetimeMs >= 0 && clock - startedAt >= (unsigned long)lifetimeMs)
            running = DOWN;
        return running != DOWN;
    }
    // The server's start from the file in place: false when it is missing.
    bool StartServer(Running how)
    {
        auto file = disk.files.find(ServerPath());
        if (file == disk.files.end() || file->second.find("is refused") != std::string::npos)
            return false;
        running = how;
        startedAt = clock;
        lifetimeMs = file->second.find("ends at once") != std::string::npos      ? 0
                     : file->second.find("ends after 3 s") != std::string::npos ? 3000
                                                                                 : -1;
        return true;
    }
    // A restart of the machine: whatever ran ends, and the server starts
    // with the system where it is registered to.
    void Reboot()
    {
        running = DOWN;
        clock += 60000;
        if (autostart)
            StartServer(nt ? AS_SERVICE : AS_PROGRAM);
    }
};

class ModelServiceManager : public ServiceManager {
public:
    explicit ModelServiceManager(Machine& machine) : m(machine) {}
    bool IsNtFamily() override { return m.nt; }
    bool IsAutostartRegistered() override { return m.autostart; }
    // A service that runs already refuses a second start, as the service
    // control manager does.
    bool Start() override
    {
        if (!HasService() || !m.kill.Change() || m.Alive())
            return false;
        return m.StartServer(Machine::AS_SERVICE);
    }
    bool Stop() override
    {
        if (!HasService() || !m.kill.Change() || !(m.Alive() && m.running == Machine::AS_SERVICE))
            return false;
        m.running = Machine::DOWN;
        return true;
    }
    State Query() override
    {
        if (!HasService())
            return STATE_UNKNOWN;
        return m.Alive() && m.running == Machine::AS_SERVICE ? STATE_RUNNING : STATE_STOPPED;
    }

private:
    bool HasService() const { return m.nt && m.autostart; }
    Machine& m;
};

class ModelProcessTable : public ProcessTable {
public:
    explicit ModelProcessTable(Machine& machine) : m(machine) {}
    bool IsProductRunning() override { return m.Alive(); }
    // wParam 2 ends the server, whichever way it runs.
    void BroadcastSuiteMessage(unsigned wParam) override
    {
        if (m.kill.Change() && wParam == 2)
            m.running = Machine::DOWN;
    }
    // A second server finds the mutex taken and ends at once; the
    // administration program starts where its file is.
    bool Launch(const char* program) override
    {
        if (!m.kill.Change() || !m.disk.Exists(program))
            return false;
        if (program == Machine::ServerPath() && !m.Alive())
            return m.StartServer(Machine::AS_PROGRAM);
        return true;
    }
    bool IsFileLocked(const char* path) override { return !m.disk.Exists(path) || m.disk.IsHeld(path); }
    unsigned long Ticks() override { return m.clock; }
    void Sleep(unsigned long milliseconds) override { m.clock += milliseconds; }

private:
    Machine& m;
};

// The installer's own steps: its archive is newFiles, its prompt answers
// as told, the cache folder's message files are renamed on the disk.
class ModelSteps : public UpgradeRunSteps {
public:
    ModelSteps(Machine& machine, const Files& newFiles, bool cancelAtPrompt)
        : m(machine), newFiles(newFiles), cancelAtPrompt(cancelAtPrompt)
    {
    }
    CString InstalledServerName(const char*) override { return CString(machineServerName); }
    bool ReadProfile(const char*, CString& serverName) override
    {
        serverName = machineServerName;
        return true;
    }
    int AskToUpgrade(bool& cancelled) override
    {
        cancelled = cancelAtPrompt;
        return cancelAtPrompt ? ROUTE_STOP : ROUTE_DONE;
    }
    bool WriteProductArchive() override { return true; }
    bool UnpackProduct(const char* folder, const char*) override
    {
        for (const auto& [name, bytes] : newFiles)
            if (m.disk.WriteNewFile(FileSystem::Child(folder, name.c_str()), bytes.data(), bytes.size()))
                return false;
        return true;
    }
    void RemoveCarriedFiles(bool) override {}
    bool ReadCacheFolder(CString& folder) override
    {
        folder = machineCache;
        return true;
    }
    int RenameMessageFiles(const char* folder, bool back) override
    {
        std::string from = back ? ".wmm" : ".msg", to = back ? ".msg" : ".wmm";
        int count = 0;
        Files files = m.disk.files;
        for (const auto& [path, bytes] : files) {
            if (path.compare(0, strlen(folder) + 1, std::string(folder) + "/") != 0 ||
                path.size() < 4 || path.compare(path.size() - 4, 4, from) != 0)
                continue;
            ++count;
            m.disk.Move(path.c_str(), (path.substr(0, path.size() - 4) + to).c_str());
        }
        return count;
    }
    void RecordInstalled() override
    {
        if (m.kill.Change())
            m.installedRecorded = true;
    }
    unsigned HealthSettleSeconds() override { return 5; }

private:
    Machine& m;
    const Files& newFiles;
    bool cancelAtPrompt;
};
