// The custom action of the MSI that instkit msi makes: a deferred action,
// run as the system (no impersonation), that runs the installer the MSI
// carries unattended with a log beside the MSI's own, and turns its exit
// status into one a Windows Installer action can end with: success for 0
// and 3, failure for anything else. Windows Installer knows no other ends
// of an action (1618 and 1638 cannot pass through), so the installer's own
// status, its meaning and the messages of its log go into the MSI's log.
//
// CustomActionData, set by an immediate action before it:
//   <installer's path>|<the MSI's log file, or empty>|<a temporary folder>
#include "ExitStatus.h"

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

namespace {

const char installerLogName[] = "MailWarden-Installer.log";

struct StatusMeaning {
    DWORD status;
    const char* meaning;
};

const StatusMeaning meanings[] = {
    {EXIT_DONE, "done"},
    {EXIT_CANCELLED, "cancelled"},
    {EXIT_FAILED, "failed: nothing changed, or everything was undone"},
    {EXIT_SERVER_NOT_RUNNING, "upgraded, but the server is not running"},
    {EXIT_ANOTHER_RUN, "another installer is running: nothing changed; try again later"},
    {EXIT_NEWER_INSTALLED, "a newer version is installed: nothing changed"},
};

const char* MeaningOf(DWORD status)
{
    for (const StatusMeaning& known : meanings)
        if (known.status == status)
            return known.meaning;
    return "not one of the installer's statuses";
}

// One line into the MSI's log. The text goes in as a field, never as the
// record's template, so that brackets in it are not read as properties.
void LogToMsi(MSIHANDLE install, const char* text)
{
    MSIHANDLE record = MsiCreateRecord(1);
    if (!record)
        return;
    MsiRecordSetStringA(record, 0, "[1]");
    MsiRecordSetStringA(record, 1, text);
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

bool StartsWith(const char* text, const char* start)
{
    while (*start && *text == *start)
        ++text, ++start;
    return !*start;
}

// The lines of the installer's last run in its log (after the last empty
// line) that say why it ended: its messages and its summary, each without
// its time stamp.
void LogInstallerReasons(MSIHANDLE install, const char* logPath)
{
    HANDLE file = CreateFileA(logPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        LogToMsi(install, "MailWarden installer: its log could not be read.");
        return;
    }
    // The end of the log holds the last run; its messages and summary lie
    // within the last 16 KB.
    static char text[16384 + 1];
    DWORD size = GetFileSize(file, NULL), got = 0;
    DWORD start = size != INVALID_FILE_SIZE && size > sizeof text - 1 ? size - (sizeof text - 1) : 0;
    SetFilePointer(file, (LONG)start, NULL, FILE_BEGIN);
    if (!ReadFile(file, text, sizeof text - 1, &got, NULL))
        got = 0;
    CloseHandle(file);
    text[got] = 0;
    char* run = text;
    for (char* at = text; *at; ++at)
        if (at[0] == '\n' && (at[1] == '\r' || at[1] == '\n'))
            run = at + 1;
    const int stampLength = 20;   // "2026-12-12 15:23:08 "
    for (char* line = run; *line;) {
        char* end = line;
        while (*end && *end != '\r' && *end != '\n')
            ++end;
        char saved = *end;
        *end = 0;
        const char* words = end - line > stampLength ? line + stampLength : "";
        if (StartsWith(words, "message: ") || StartsWith(words, "summary: ")) {
            char entry[1100];
            wsprintfA(entry, "MailWarden installer: %.1000s", words);
            LogToMsi(install, entry);
        }
        *end = saved;
        line = *end ? end + 1 : end;
    }
}

}

extern "C" __declspec(dllexport) UINT __stdcall RunInstaller(MSIHANDLE install)
{
    char data[3 * MAX_PATH + 3] = "";
    DWORD dataSize = sizeof data;
    if (MsiGetPropertyA(install, "CustomActionData", data, &dataSize) != ERROR_SUCCESS || !data[0]) {
        LogToMsi(install, "MailWarden installer: the custom action was given no installer to run.");
        return ERROR_INSTALL_FAILURE;
    }
    char* installer = data;
    char* msiLog = installer;
    while (*msiLog && *msiLog != '|')
        ++msiLog;
    char* temporary = *msiLog ? msiLog + 1 : msiLog;
    while (*temporary && *temporary != '|')
        ++temporary;
    if (*msiLog)
        *msiLog++ = 0;
    if (*temporary)
        *temporary++ = 0;

    // The installer's log goes beside the MSI's, or into the temporary
    // folder when the MSI writes none.
    char logPath[2 * MAX_PATH];
    lstrcpynA(logPath, msiLog[0] ? msiLog : temporary, MAX_PATH);
    int folderEnd = 0;
    for (int i = 0; logPath[i]; ++i)
        if (logPath[i] == '\\')
            folderEnd = i + 1;
    if (msiLog[0])
        logPath[folderEnd] = 0;
    else if (folderEnd != lstrlenA(logPath))
        lstrcatA(logPath, "\\");
    lstrcatA(logPath, installerLogName);

    char commandLine[4 * MAX_PATH];
    wsprintfA(commandLine, "\"%s\" /s /l \"%s\"", installer, logPath);
    char folder[MAX_PATH];
    lstrcpynA(folder, installer, MAX_PATH);
    for (int i = lstrlenA(folder) - 1; i > 2 && folder[i] != '\\'; --i)
        folder[i] = 0;
    char line[5 * MAX_PATH];
    wsprintfA(line, "MailWarden installer: running %s", commandLine);
    LogToMsi(install, line);

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(installer, commandLine, NULL, NULL, FALSE, 0, NULL, folder, &startup, &process)) {
        wsprintfA(line, "MailWarden installer: %s could not be started (error %lu).", installer, GetLastError());
        LogToMsi(install, line);
        return ERROR_INSTALL_FAILURE;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = EXIT_FAILED;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);

    bool success = status == EXIT_DONE || status == EXIT_SERVER_NOT_RUNNING;
    wsprintfA(line, "MailWarden installer: exit status %lu (%s); the MSI %s. Its log: %s", status, MeaningOf(status),
              success ? "succeeds" : "fails", logPath);
    LogToMsi(install, line);
    LogInstallerReasons(install, logPath);
    return success ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}
