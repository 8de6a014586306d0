#include "DllSearch.h"

#include "LibraryFunction.h"

namespace {

// Not in the headers of a Windows 95 and NT 4.0 build.
const DWORD LOAD_LIBRARY_SEARCH_SYSTEM32_ONLY = 0x00000800;
typedef BOOL(WINAPI* SetDefaultDllDirectoriesFunction)(DWORD directories);
typedef BOOL(WINAPI* SetDllDirectoryFunction)(LPCSTR folder);

// What system DLLs load on demand while the installer runs, seen under Wine
// for every Windows version it reports (WINEDEBUG=+loaddll; see
// docs/architecture.md), and version.dll, which Wine's user32 imports and a
// system's own helpers load later. A name the system lacks (no uxtheme.dll
// before Windows XP) is skipped.
const char* const onDemandSystemLibraries[] = {"UXTHEME.DLL", "VERSION.DLL", "RPCRT4.DLL", NULL};

}

void RestrictDllSearch()
{
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    SetDllDirectoryFunction setDllDirectory;
    if (FindFunction(kernel, "SetDllDirectoryA", setDllDirectory))
        setDllDirectory("");
    SetDefaultDllDirectoriesFunction setDefaultDllDirectories;
    if (FindFunction(kernel, "SetDefaultDllDirectories", setDefaultDllDirectories) &&
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32_ONLY))
        return;
    LoadSystemLibraries(onDemandSystemLibraries);
}
