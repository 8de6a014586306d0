// One run of the installer at a time: a named mutex that a run holds for
// its whole life. On the NT family it lives in the global namespace, so
// that a run in another session (a second administrator, a remote desktop)
// is seen too; Windows 9x and NT 4.0, which know no namespaces, take the
// plain name.
#pragma once

#include <windows.h>

class RunMutex {
public:
    RunMutex() : handle(NULL), name("") {}
    ~RunMutex();   // lets the next run go

    // Waits up to waitMs for another run to end. False while another run
    // holds the mutex; true once this run holds it, or when no mutex can be
    // made at all (the stage's lock still keeps two runs apart).
    bool Acquire(DWORD waitMs);
    // The name it was asked for under.
    const char* Name() const { return name; }

private:
    RunMutex(const RunMutex&);
    RunMutex& operator=(const RunMutex&);
    HANDLE Open();

    HANDLE handle;
    const char* name;
};
