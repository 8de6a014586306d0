// Where the installer's process looks for DLLs. It runs elevated from
// folders that users and web pages can write (Downloads), and Windows looks
// in the program's own folder first for every DLL that is not a KnownDLL:
// a "uxtheme.dll" left beside the installer would run with its rights.
#pragma once

// The libraries that system DLLs load by name on demand, after the entry
// point, where the search cannot be limited to the system folder: loaded
// first by full path, so that the later loads by name find them loaded.
extern const char* const onDemandSystemLibraries[];

// Limits the DLL search of the process to the system folder (Windows 8, and
// Vista and 7 with update KB2533623); elsewhere takes the current folder out
// of the search (XP SP1 on) and loads onDemandSystemLibraries from the
// system folder. Call it first of all, before anything can load a DLL.
void RestrictDllSearch();
