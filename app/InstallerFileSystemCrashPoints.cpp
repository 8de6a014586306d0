// The test build's file system: when the environment variable
// INSTALLER_TEST_KILL_AT_MOVE holds a number n, the process ends at once,
// as a kill would end it, right after the n-th move of the run, so that a
// test can stop an upgrade at each step of its swap. When
// INSTALLER_TEST_PAUSE_AT_MOVE holds n, it makes the file that
// INSTALLER_TEST_PAUSE_SIGNAL names right after the n-th move and waits (a
// minute at most) until that file is gone, so that a test can do something
// to the files at that moment. The delivered installer never carries this
// file.
#include "InstallerFileSystem.h"

#include <windows.h>

namespace {

class CrashPointFileSystem : public DiskFileSystem {
public:
    FileError Move(const char* from, const char* to) override
    {
        FileError error = DiskFileSystem::Move(from, to);
        if (++moves == NumberOf("INSTALLER_TEST_KILL_AT_MOVE"))
            TerminateProcess(GetCurrentProcess(), 9);
        if (moves == NumberOf("INSTALLER_TEST_PAUSE_AT_MOVE"))
            Pause();
        return error;
    }

private:
    long NumberOf(const char* variable)
    {
        char text[16];
        DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
        long n = 0;
        for (DWORD i = 0; i < length && i < sizeof text && text[i] >= '0' && text[i] <= '9'; ++i)
            n = n * 10 + (text[i] - '0');
        return n > 0 ? n : -1;
    }

    void Pause()
    {
        char signal[MAX_PATH];
        DWORD length = GetEnvironmentVariableA("INSTALLER_TEST_PAUSE_SIGNAL", signal, sizeof signal);
        if (length == 0 || length >= sizeof signal)
            return;
        HANDLE file = CreateFileA(signal, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        for (int waited = 0; waited < 600 && GetFileAttributesA(signal) != INVALID_FILE_ATTRIBUTES; ++waited)
            Sleep(100);
    }

    long moves = 0;
};

CrashPointFileSystem disk;

}

FileSystem& InstallerFileSystem() { return disk; }
