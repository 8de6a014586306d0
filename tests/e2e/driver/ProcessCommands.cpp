// run <program> [arguments]             starts it and waits for its end
// run-background <program> [arguments]  starts it and goes on
// wait-exit <program>                   waits for the end of the earliest
//                                       background run of program (as
//                                       written there) not yet waited for
// run-kill <ms> <program> [arguments]   starts it and ends it (TerminateProcess,
//                                       as a kill) after ms, unless it ended first
// run-kill-when <path> <ms> <program> [arguments]
//                                       the same, ms after the file or folder
//                                       path appears
// run-hold-when <signal> <path> <program> [arguments]
//                                       starts it and waits for its end; when
//                                       the file signal appears, holds path
//                                       (or, for a folder, the first file in
//                                       it) open without sharing, then
//                                       deletes signal (the crash-points
//                                       build waits for that at a chosen move)
// wait-file <path>                      waits until the file or folder appears
// set-env <name> [value]                sets the variable for the programs
//                                       started after it; no value removes it
// cd <folder>                           the working folder of the programs
//                                       started after it (and of relative
//                                       paths in later commands)
#include "Driver.h"

#include "Pump.h"
#include "Transcript.h"

#include <cstdlib>

namespace {

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The arguments are passed on as written in the scenario. The process's
// handle, or null when it cannot be started.
HANDLE Start(Driver& driver, const Words& line, size_t programWord = 1)
{
    std::string program = line.words[programWord];
    std::string commandLine = "\"" + program + "\"";
    if (line.words.size() > programWord + 1)
        commandLine += " " + line.rest[programWord];
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    std::string name = BaseName(program);
    Record started("started");
    started.Text("program", name).Text("command-line", commandLine);
    if (!CreateProcessA(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
        Write(Record("error").Text("cannot-start", commandLine).Number("code", GetLastError()));
        return NULL;
    }
    CloseHandle(info.hThread);
    driver.processNames[info.dwProcessId] = name;
    Write(started.Number("pid", info.dwProcessId));
    return info.hProcess;
}

bool HasExited(Driver&, void* process) { return WaitForSingleObject((HANDLE)process, 0) == WAIT_OBJECT_0; }

struct KillDeadline {
    HANDLE process;
    DWORD delay;
    std::string awaited;   // the path whose appearance starts the delay; "" from the start
    bool armed;
    DWORD deadline;
};

bool HasExitedOrIsDue(Driver& driver, void* context)
{
    KillDeadline* timer = (KillDeadline*)context;
    if (!timer->armed && GetFileAttributesA(timer->awaited.c_str()) != INVALID_FILE_ATTRIBUTES) {
        timer->armed = true;
        timer->deadline = GetTickCount() + timer->delay;
    }
    return HasExited(driver, timer->process) || (timer->armed && (long)(GetTickCount() - timer->deadline) >= 0);
}

// Runs the program of line from its word programWord on, killing it as
// timer says; records the kill or the exit.
bool RunUntilKilled(Driver& driver, const Words& line, size_t programWord, KillDeadline& timer)
{
    timer.process = Start(driver, line, programWord);
    if (!timer.process)
        return false;
    std::string name = BaseName(line.words[programWord]);
    bool waited = WaitUntil(driver, HasExitedOrIsDue, &timer, "exit or kill of " + name);
    if (waited && !HasExited(driver, timer.process)) {
        TerminateProcess(timer.process, 9);
        WaitForSingleObject(timer.process, INFINITE);
        Write(Record("killed").Text("program", name).Number("after-ms", timer.delay));
    } else if (waited) {
        DWORD code = 0;
        GetExitCodeProcess(timer.process, &code);
        Write(Record("exited").Text("program", name).Number("code", code));
    }
    CloseHandle(timer.process);
    return waited;
}

// Waits for the end of a program the driver started (until the condition
// holds, which holds at its end) and records its exit status; false on the
// wait's time limit.
bool AwaitExit(Driver& driver, HANDLE process, const std::string& name, Condition condition, void* context)
{
    bool exited = WaitUntil(driver, condition, context, "exit of " + name);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (exited)
        Write(Record("exited").Text("program", name).Number("code", code));
    return exited;
}

}

bool Run(Driver& driver, const Words& line)
{
    HANDLE process = Start(driver, line);
    return process && AwaitExit(driver, process, BaseName(line.words[1]), HasExited, process);
}

// The program runs on; one that no wait-exit waits for is ended with the
// session.
bool RunBackground(Driver& driver, const Words& line)
{
    HANDLE process = Start(driver, line);
    if (process)
        driver.backgroundRuns.push_back(BackgroundRun{line.words[1], process});
    return process != NULL;
}

bool WaitExit(Driver& driver, const Words& line)
{
    for (size_t i = 0; i < driver.backgroundRuns.size(); ++i) {
        BackgroundRun run = driver.backgroundRuns[i];
        if (lstrcmpiA(run.program.c_str(), line.words[1].c_str()) != 0)
            continue;
        driver.backgroundRuns.erase(driver.backgroundRuns.begin() + i);
        return AwaitExit(driver, run.process, BaseName(run.program), HasExited, run.process);
    }
    Write(Record("error").Text("no-background-run", line.words[1]));
    return false;
}

bool RunKill(Driver& driver, const Words& line)
{
    DWORD delay = (DWORD)atol(line.words[1].c_str());
    KillDeadline timer = {NULL, delay, "", true, GetTickCount() + delay};
    return RunUntilKilled(driver, line, 2, timer);
}

bool RunKillWhen(Driver& driver, const Words& line)
{
    KillDeadline timer = {NULL, (DWORD)atol(line.words[2].c_str()), line.words[1], false, 0};
    return RunUntilKilled(driver, line, 3, timer);
}

namespace {

struct HoldOnSignal {
    HANDLE process;
    std::string signal, path;
    bool held;
};

bool HasExitedHoldingOnSignal(Driver& driver, void* context)
{
    HoldOnSignal* hold = (HoldOnSignal*)context;
    if (!hold->held && GetFileAttributesA(hold->signal.c_str()) != INVALID_FILE_ATTRIBUTES) {
        hold->held = true;
        std::string path = hold->path;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found)) {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                path += "\\" + std::string(found.cFileName);
                break;
            }
        }
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
        if (HoldPath(path, 0))
            Write(Record("held").Text("path", path));
        DeleteFileA(hold->signal.c_str());
    }
    return HasExited(driver, hold->process);
}

bool Exists(Driver&, void* path) { return GetFileAttributesA((const char*)path) != INVALID_FILE_ATTRIBUTES; }

}

bool RunHoldWhen(Driver& driver, const Words& line)
{
    HoldOnSignal hold = {Start(driver, line, 3), line.words[1], line.words[2], false};
    if (!hold.process)
        return false;
    return AwaitExit(driver, hold.process, BaseName(line.words[3]), HasExitedHoldingOnSignal, &hold);
}

bool WaitFile(Driver& driver, const Words& line)
{
    return WaitUntil(driver, Exists, (void*)line.words[1].c_str(), "the file " + line.words[1]);
}

bool SetEnv(Driver&, const Words& line)
{
    const char* value = line.words.size() > 2 ? line.rest[1].c_str() : NULL;
    return SetEnvironmentVariableA(line.words[1].c_str(), value) || !value;
}

bool ChangeFolder(Driver&, const Words& line) { return SetCurrentDirectoryA(line.words[1].c_str()) != FALSE; }
