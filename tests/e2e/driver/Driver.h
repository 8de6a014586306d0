// The driver's state between the steps of a scenario, and its commands.
#pragma once

#include "Words.h"

#include <map>
#include <string>
#include <vector>
#include <windows.h>

// What to do with a window that appears: the first unused rule whose match
// is part of the window's title or of one of its controls' texts is taken.
struct WindowAction {
    std::string verb;  // press, select (control ids), esc, close, wait-file (path)
    int control;
    std::string path;
};

struct WindowRule {
    std::string match;
    std::vector<WindowAction> actions;
    bool used;
};

// A program started by run-background, until wait-exit waits for it.
struct BackgroundRun {
    std::string program;   // as the scenario wrote it
    HANDLE process;
};

struct Driver {
    std::vector<WindowRule> rules;
    // The base names of the programs the driver started, by process id.
    std::map<DWORD, std::string> processNames;
    std::vector<BackgroundRun> backgroundRuns;
    // Windows already recorded, and those that were there before the run.
    std::vector<HWND> handledWindows;
    // Lines of the sample log found by earlier waits, by program and text.
    std::map<std::string, int> logMatches;
};

// A command's result: false ends the scenario (the reason is recorded).
typedef bool (*CommandFunction)(Driver& driver, const Words& line);

struct Command {
    const char* name;
    int minimumArguments;
    CommandFunction run;
};

bool RegSet(Driver&, const Words&);
bool RegDelete(Driver&, const Words&);
bool RegDump(Driver&, const Words&);
bool ListFolder(Driver&, const Words&);
bool Run(Driver&, const Words&);
bool RunBackground(Driver&, const Words&);
bool WaitExit(Driver&, const Words&);
bool RunKill(Driver&, const Words&);
bool RunKillWhen(Driver&, const Words&);
bool SetEnv(Driver&, const Words&);
bool ChangeFolder(Driver&, const Words&);
bool WaitLog(Driver&, const Words&);
bool OnWindow(Driver&, const Words&);
bool ServiceInstall(Driver&, const Words&);
bool ServiceStart(Driver&, const Words&);
bool ServiceQuery(Driver&, const Words&);
bool WriteFileCommand(Driver&, const Words&);
bool DeleteFileCommand(Driver&, const Words&);
bool HoldFile(Driver&, const Words&);
bool HoldMutex(Driver&, const Words&);
bool ReleaseMutexCommand(Driver&, const Words&);
bool HoldFileShared(Driver&, const Words&);
bool RunHoldWhen(Driver&, const Words&);
bool WaitFile(Driver&, const Words&);
// Opens path with the sharing given and keeps it open until release-file
// or the end of the scenario; false (recorded) when it cannot.
bool HoldPath(const std::string& path, DWORD sharing);
bool ReleaseFile(Driver&, const Words&);
bool ReleaseAll(Driver&, const Words&);
bool FileInfo(Driver&, const Words&);
bool Volume(Driver&, const Words&);
bool Tree(Driver&, const Words&);
bool Processes(Driver&, const Words&);
bool ServiceDelete(Driver&, const Words&);
bool Security(Driver&, const Words&);
bool FileVersion(Driver&, const Words&);
