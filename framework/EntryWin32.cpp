// The entry point of the installer, which links no C runtime (msvcrt.dll is
// not on every Windows 95): it does the little that the runtime's start-up
// did for it. It runs the static constructors, the application object and
// the exit functions of static objects, and ends the process with the
// run's status.
#include "App.h"
#include "DllSearch.h"

#include <windows.h>

typedef void (*Function)();

// The linker's table of static constructors: -1, the functions, 0.
extern "C" Function __CTOR_LIST__[];

namespace {

// Static objects with destructors register one function each; the
// installer has a handful.
enum { MAX_EXIT_FUNCTIONS = 32 };
Function exitFunctions[MAX_EXIT_FUNCTIONS];
int exitCount;

void RunConstructors()
{
    // Run last to first, as the runtime of this toolchain does.
    int count = 0;
    while (__CTOR_LIST__[count + 1])
        ++count;
    for (int i = count; i >= 1; --i)
        __CTOR_LIST__[i]();
}

}

// Called by the code the compiler generates for static objects.
extern "C" int atexit(Function function)
{
    if (exitCount == MAX_EXIT_FUNCTIONS)
        return -1;
    exitFunctions[exitCount++] = function;
    return 0;
}

// Windows enters with the stack aligned to 4 bytes only.
extern "C" __attribute__((force_align_arg_pointer)) void WinMainCRTStartup()
{
    // Before any code that could load a DLL, static constructors included.
    RestrictDllSearch();
    RunConstructors();
    int status = RunApplication();
    while (exitCount > 0)
        exitFunctions[--exitCount]();
    ExitProcess((UINT)status);
}
