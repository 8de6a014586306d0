#include "Launch.h"

#include "Handles.h"
#include "Message.h"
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
