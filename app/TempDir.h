#pragma once

#include "File.h"
#include "String.h"

// The temporary folder "mw_tmp" at the root of the Windows directory's
// drive: C:\WINDOWS gives C:\mw_tmp. A Windows directory that could not be
// read (empty) or that does not begin with a drive root such as "D:\" (no
// backslash, a UNC path) gives C:\mw_tmp, so the folder is always absolute
// and at a drive's root.
CString TempDirFor(const char* windowsDirectory);

// The run's temporary folder (Windows only). On the NT family it is made
// anew, owned by Administrators, with an access list that lets in only
// Administrators and SYSTEM; a file or folder of that name found there,
// whatever its list, is moved aside to folder.1 (or the next free number)
// first, untouched. The folder is then held open, without delete sharing,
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

    // Makes the folder at path. 0, or the system's error code when there is
    // no folder to use.
    FileError Make(const char* path);
    // Deletes a file of the run inside the folder while it is there;
    // afterwards, nothing.
    void RemoveFile(const char* file);
    // Removes the folder once it holds nothing (what a setup program left
    // keeps it); either way the run is done with it and its name.
    void Remove();

private:
    TempFolder(const TempFolder&);
    TempFolder& operator=(const TempFolder&);
    void Release();

    CString path;
    void* hold;
    bool done;
};
