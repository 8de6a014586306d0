// One run of the installer at a time: a named mutex that a run holds for
// its whole life, under a name that only administrators can take. From
// Windows Vista on it lives in a private namespace bounded by the
// Administrators group, which no other process can make or enter. Before
// that, on the NT family, it is the global name (so that a run in another
// session is seen too; NT 4.0, which knows no namespaces, takes the plain
// name), made with a list that lets in Administrators and SYSTEM alone;
// one found there that neither of them owns is not a run's but a way to
// stop every run, and is passed over. The stage's lock, in the
// installation folder that only administrators write, is what keeps two
// runs apart in the end. The 9x family, with one user, takes the plain
// name.
#pragma once

#include <windows.h>

class RunMutex {
public:
    RunMutex() : handle(NULL), space(NULL), name("") {}
    ~RunMutex();   // lets the next run go

    // Waits up to waitMs for another run to end. False while another run
    // holds the mutex; true once this run holds it, or when there is none
    // to hold: none can be made, or the one there is not a run's (logged).
    bool Acquire(DWORD waitMs);
    // The name it was asked for under.
    const char* Name() const { return name; }

private:
    RunMutex(const RunMutex&);
    RunMutex& operator=(const RunMutex&);
    HANDLE Open(bool* checkOwner);

    HANDLE handle;
    HANDLE space;   // the private namespace, kept open while the mutex is
    const char* name;
};
