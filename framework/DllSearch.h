// Where the installer's process looks for DLLs. It runs elevated from
// folders that users and web pages can write (Downloads), and Windows looks
// in the program's own folder first for every DLL that is not a KnownDLL:
// a "uxtheme.dll" left beside the installer would run with its rights.
#pragma once

// Limits the DLL search of the process to the system folder (Windows 8, and
// Vista and 7 with update KB2533623); elsewhere takes the current folder out
// of the search (XP SP1 on) and loads the libraries that system DLLs load by
// name on demand from the system folder first, so that those later loads
// find them loaded. Call it first of all, before anything can load a DLL.
void RestrictDllSearch();
