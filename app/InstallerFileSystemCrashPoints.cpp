// The test build's file system: when the environment variable
// INSTALLER_TEST_KILL_AT_MOVE holds a number n, the process ends at once,
// as a kill would end it, right after the n-th move of the run, so that a
// test can stop an upgrade at each step of its swap. The delivered
// installer never carries this file.
#include "InstallerFileSystem.h"

#include <windows.h>

namespace {

class CrashPointFileSystem : public DiskFileSystem {
public:
    FileError Move(const char* from, const char* to) override
    {
        FileError error = DiskFileSystem::Move(from, to);
        if (++moves == KillAt())
            TerminateProcess(GetCurrentProcess(), 9);
        return error;
    }

private:
    long KillAt()
    {
        char text[16];
        DWORD length = GetEnvironmentVariableA("INSTALLER_TEST_KILL_AT_MOVE", text, sizeof text);
        long n = 0;
        for (DWORD i = 0; i < length && i < sizeof text && text[i] >= '0' && text[i] <= '9'; ++i)
            n = n * 10 + (text[i] - '0');
        return n > 0 ? n : -1;
    }

    long moves = 0;
};

CrashPointFileSystem disk;

}

FileSystem& InstallerFileSystem() { return disk; }
