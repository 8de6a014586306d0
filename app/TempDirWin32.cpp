#include "TempDir.h"

#include "Log.h"
#include "SecurityApi.h"
#include "ServerService.h"
#include "TempDirAccess.h"

namespace {

// Attempts to make the folder before giving up on one that keeps coming
// back, and names tried for moving one aside.
enum { CREATE_TRIES = 3, ASIDE_NAMES = 100 };

// Renames the folder to the first free name of folder.1 to folder.100, as
// it is: a link stays a link, nothing inside is looked at.
DWORD MoveAside(const char* folder)
{
    for (int n = 1; n <= ASIDE_NAMES; ++n) {
        CString aside;
        if (!aside.Format("%s.%d", folder, n))
            return ERROR_NOT_ENOUGH_MEMORY;
        if (MoveFileA(folder, aside)) {
            LogLine("temporary folder: %s was there already, moved aside to %s", folder, aside.GetString());
            return 0;
        }
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return error;
    }
    return ERROR_ALREADY_EXISTS;
}

// The 9x family has no access lists: a folder left by an earlier run is
// used as it is.
DWORD MakeOrReuseFolder(const char* folder)
{
    if (CreateDirectoryA(folder, NULL)) {
        LogLine("temporary folder: made %s", folder);
        return 0;
    }
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesA(folder);
    if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return error;
    LogLine("temporary folder: using %s, left by an earlier run", folder);
    return 0;
}

DWORD MakeProtectedFolder(const char* folder)
{
    const SecurityApi* api = GetSecurityApi();
    if (!api)
        return ERROR_PROC_NOT_FOUND;
    DWORD acl[TEMP_DIR_ACL_CAPACITY / sizeof(DWORD) + 1];
    BuildTempDirAcl((unsigned char*)acl);
    // Administrators own it: an owner may always change the list, and the
    // user's own SID is also that of the user's unelevated session.
    DWORD owner[sizeof administratorsSid / sizeof(DWORD)];
    CopyMemory(owner, administratorsSid, sizeof owner);
    SECURITY_DESCRIPTOR descriptor;
    if (!api->initializeDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !api->setDescriptorOwner(&descriptor, (PSID)owner, FALSE) ||
        !api->setDescriptorDacl(&descriptor, TRUE, (PACL)acl, FALSE))
        return GetLastError();
    // Windows 2000 on would add the entries C:\ hands down to the list.
    if (api->setDescriptorControl)
        api->setDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};

    // Whoever made a folder of that name first may have put anything in
    // it, or may still change it, whatever its list says now: one found
    // there is never used, an earlier run's included.
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        if (CreateDirectoryA(folder, &attributes)) {
            LogLine("temporary folder: made %s for Administrators and SYSTEM alone", folder);
            return 0;
        }
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return error;
        error = MoveAside(folder);
        if (error)
            return error;
    }
    return ERROR_ALREADY_EXISTS;
}

// Opened for listing only: the setup program's working folder is opened
// without delete sharing too, which a hold asking for DELETE would refuse.
HANDLE HoldFolder(const char* folder)
{
    return CreateFileA(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

}

TempFolder::TempFolder() : hold(INVALID_HANDLE_VALUE), done(false) {}

TempFolder::~TempFolder() { Release(); }

void TempFolder::Release()
{
    if (hold != INVALID_HANDLE_VALUE)
        CloseHandle(hold);
    hold = INVALID_HANDLE_VALUE;
}

FileError TempFolder::Make(const char* folder)
{
    path = folder;
    if (!IsNtFamily())
        return MakeOrReuseFolder(folder);
    DWORD error = MakeProtectedFolder(folder);
    if (error)
        return error;
    hold = HoldFolder(folder);
    if (hold == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        RemoveDirectoryA(folder);
        done = true;
    }
    return error;
}

// While the folder is held, its name cannot lead elsewhere, and only
// Administrators may write in it: the file's path is the file.
void TempFolder::RemoveFile(const char* file)
{
    if (!done)
        CFile::Remove(file);
}

// Nobody but Administrators may remove a folder that keeps its list, so
// between letting go of it and removing it the name still leads to it; a
// volume without lists has no links either. Windows 9x cannot hold a
// folder at all.
void TempFolder::Remove()
{
    if (done)
        return;
    done = true;
    Release();
    RemoveDirectoryA(path);
}
