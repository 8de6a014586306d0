#include "Launch.h"

#include "Handles.h"
#include "Message.h"
#include "Registry.h"
#include "ServerService.h"
#include "String.h"
#include "Texts.h"

namespace {

// The folder part of a full path ("C:\" for "C:\Setup.exe"); empty for a
// bare name.
CString FolderOf(const char* file)
{
    int lastSlash = -1;
    for (int i = 0; file[i]; ++i)
        if (file[i] == '\\')
            lastSlash = i;
    if (lastSlash < 0)
        return CString();
    bool root = lastSlash == 2 && file[1] == ':';
    return CString(file, root ? lastSlash + 1 : lastSlash);
}

const char* const machineEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

const char systemRoot[] = "%SystemRoot%";

// Variable names compare without case, as Windows compares them.
bool StartsWithNoCase(const char* text, const char* start)
{
    for (; *start; ++text, ++start)
        if ((*text | 0x20) != (*start | 0x20))
            return false;
    return true;
}

// The machine's PATH as the registry keeps it, with %SystemRoot% made the
// Windows folder; any other variable would be the user's to set, and stays
// as written (a folder of that name is never there).
CString MachinePath(const char* windows)
{
    CString stored;
    CString path;
    if (!ReadMachineString(machineEnvironmentKey, "Path", stored))
        return path;
    for (const char* at = stored; *at;) {
        if (StartsWithNoCase(at, systemRoot)) {
            path += windows;
            at += sizeof systemRoot - 1;
        } else {
            path += *at++;
        }
    }
    return path;
}

// The PATH a started program gets on the NT family, set in the installer's
// own environment, which the program inherits: the system folders and the
// machine's own PATH alone. Under UAC the elevated environment holds the
// PATH the user put in HKCU\\Environment, and a DLL that is neither beside
// a program nor in the system folders is looked for along it (the
// installer's own search is kept to the system folder already). The 9x
// family, with one user, keeps its PATH.
void UseMachinePath()
{
    char system[MAX_PATH];
    char windows[MAX_PATH];
    UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    UINT windowsLength = GetWindowsDirectoryA(windows, sizeof windows);
    if (!IsNtFamily() || systemLength == 0 || systemLength >= sizeof system || windowsLength == 0 ||
        windowsLength >= sizeof windows)
        return;
    CString path(system);
    path += ';';
    path += windows;
    CString machine = MachinePath(windows);
    if (!machine.IsEmpty()) {
        path += ';';
        path += machine;
    }
    SetEnvironmentVariableA("PATH", path);
}

// The program itself, not the shell: the shell's "open" loads its own
// DLLs and extensions into the elevated process, follows associations that
// a user may change, and shows boxes of its own when a start fails.
bool StartProgram(const char* file, const char* parameters, PROCESS_INFORMATION& info)
{
    CString commandLine;
    if (!commandLine.Format(parameters ? "\"%s\" %s" : "\"%s\"", file, parameters))
        return false;
    // The program's own folder is its working folder: a setup program in
    // the installer's working folder (Downloads) would look there for DLLs.
    CString folder = FolderOf(file);
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    UseMachinePath();
    return CreateProcessA(file, commandLine.GetBuffer(commandLine.GetLength()), NULL, NULL, FALSE, 0, NULL,
                          folder.IsEmpty() ? NULL : folder.GetString(), &startup, &info) != FALSE;
}

}

int LaunchProgram(const char* file, const char* parameters, bool wait)
{
    bool hasParameters = parameters && parameters[0];
    if (hasParameters && !file[0]) {
        file = parameters;
        hasParameters = false;
    }

    int result = 0;
    PROCESS_INFORMATION info;
    if (StartProgram(file, hasParameters ? parameters : NULL, info)) {
        CloseHandle(info.hThread);
        ProcessHandle process(info.hProcess);
        result = 1;
        if (wait && WaitForSingleObject(process, INFINITE) != WAIT_FAILED) {
            DWORD exitCode;
            result = GetExitCodeProcess(process, &exitCode) ? 1 : 0;
        }
    }
    if (!result)
        ShowMessage(IDS_LAUNCH_FAILED, file, hasParameters ? parameters : "");
    return result;
}
