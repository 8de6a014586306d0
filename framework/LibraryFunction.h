// Libraries and functions looked up at run time, for those that some
// Windows versions lack.
#pragma once

#include <windows.h>

// Loads the system folder's library name (such as "ADVAPI32.DLL") by its
// full path, never one of that name from the installer's folder, which a
// user may write; null when it cannot be loaded.
HMODULE LoadSystemLibrary(const char* name);

// Loads each of the null-ended names from the system folder, skipping one
// the system lacks without a box (Windows 9x shows one otherwise).
void LoadSystemLibraries(const char* const* names);

// Sets function to module's export name; false when it has none.
template <class Function> bool FindFunction(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(GetProcAddress(module, name));
    return function != NULL;
}

// The functions of an API's table, filled by load on the first call and
// kept for the rest of the process; null when load found any missing.
template <class Api> const Api* LoadFunctionsOnce(bool (*load)(Api&))
{
    static Api api;
    static bool looked;
    static bool complete;
    if (!looked) {
        complete = load(api);
        looked = true;
    }
    return complete ? &api : NULL;
}
