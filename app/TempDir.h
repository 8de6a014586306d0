#pragma once

#include "File.h"
#include "String.h"

#include <stddef.h>

// The temporary folder "mw_tmp" at the root of the Windows directory's
// drive: C:\WINDOWS gives C:\mw_tmp. A Windows directory that could not be
// read (empty) or that does not begin with a drive root such as "D:\" (no
// backslash, a UNC path) gives C:\mw_tmp, so the folder is always absolute
// and at a drive's root.
CString TempDirFor(const char* windowsDirectory);

// The name a run gives its folder when folder cannot be made anew (another
// program holds it, or every name to move it aside to is taken): folder, a
// dot and the 16 hex digits of eight random bytes, which nobody can take
// first without guessing them.
CString FallbackTempDirName(const char* folder, const unsigned char random[8]);
// Whether name, found beside the folder baseName ("mw_tmp"), is one a run
// gives: baseName, a dot and digits (moved aside) or hex digits (a
// fallback).
bool IsLeftoverTempDirName(const char* name, const char* baseName);
// Whether a leftover folder is provably an earlier run's: Administrators
// own it (nobody else can give a folder that owner) and it holds the run's
// marker file. The owner as read, with ownerLength bytes at hand.
bool IsOwnLeftover(const void* owner, size_t ownerLength, bool markerFound);
// The marker file each run puts in its folder on the NT family.
extern const char tempDirMarkerName[];

// The run's temporary folder (Windows only). On the NT family it is made
// anew, owned by Administrators, with an access list that lets in only
// Administrators and SYSTEM; a file or folder of that name found there,
// whatever its list, is moved aside to folder.1 (or the next free number)
// first, untouched. Where that cannot be done (another program holds it,
// every such name is taken), the run makes its folder under a fallback
// name instead. Folders that earlier runs left beside it, provably theirs,
// are removed; anyone else's stay. The folder is held open, without delete sharing,
// until the run removes it: nobody can rename or remove it meanwhile, so
// its name leads to this folder and no other, on a volume without access
// lists too. Once it is removed nothing is opened, written or deleted
// under that name again: anyone may make it anew, as a link to any folder.
// The 9x family has no access lists and no second user: the folder is
// made, or reused when it exists.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();   // lets go of the folder; a killed run leaves it behind

    // Makes the folder at path, or at a fallback name (Path() tells). 0,
    // or the system's error code when there is no folder to use.
    FileError Make(const char* path);
    // Holds a folder that exists (NT family), sharing it with others as
    // CreateFile's sharing says, never for deleting; false when it cannot.
    bool Hold(const char* path, unsigned long sharing);
    const CString& Path() const { return path; }
    // Whether the held folder is provably an earlier run's (IsOwnLeftover).
    bool IsEarlierRuns();
    // Deletes a file of the run inside the folder while it is there;
    // afterwards, nothing.
    void RemoveFile(const char* file);
    // Removes the folder, with the run's marker, once it holds nothing
    // else (what a setup program left keeps it); either way the run is done
    // with it and its name. True when it went.
    bool Remove();

private:
    TempFolder(const TempFolder&);
    TempFolder& operator=(const TempFolder&);
    void Release();

    CString path;
    void* hold;
    bool done;
};
