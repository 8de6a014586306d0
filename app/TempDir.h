#pragma once

#include "File.h"
#include "String.h"

// The temporary folder "mw_tmp" at the root of the Windows directory's
// drive: C:\WINDOWS gives C:\mw_tmp. A Windows directory that could not be
// read (empty) or that does not begin with a drive root such as "D:\" (no
// backslash, a UNC path) gives C:\mw_tmp, so the folder is always absolute
// and at a drive's root.
CString TempDirFor(const char* windowsDirectory);

// Makes the temporary folder ready (Windows only). On the NT family it is
// made anew, owned by Administrators, with an access list that lets in only
// Administrators and SYSTEM; a file or folder of that name found there,
// whatever its list, is moved aside to folder.1 (or the next free number)
// first, untouched. The 9x family has no access lists: the folder is made,
// or reused when it exists. 0, or the system's error code when there is no
// folder to use.
FileError PrepareTempDir(const char* folder);
