#include "TempDir.h"

#include "Log.h"
#include "SecurityApi.h"
#include "ServerService.h"
#include "TempDirAccess.h"

#include <string.h>

namespace {

// Attempts to make the folder before giving up on one that keeps coming
// back unprotected, and names tried for moving one aside.
enum { CREATE_TRIES = 3, ASIDE_NAMES = 100, USER_SID_CAPACITY = 8 + 4 * 15 };

// The running user's SID, from the process's token; its size, or 0.
size_t ReadUserSid(const SecurityApi& api, unsigned char* sid)
{
    HANDLE token;
    if (!api.openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    // TOKEN_USER, followed by the SID it points to.
    DWORD buffer[(sizeof(TOKEN_USER) + USER_SID_CAPACITY) / sizeof(DWORD) + 1];
    DWORD needed = 0;
    BOOL read = api.getTokenInformation(token, TokenUser, buffer, sizeof buffer, &needed);
    CloseHandle(token);
    if (!read)
        return 0;
    const unsigned char* user = (const unsigned char*)((TOKEN_USER*)buffer)->User.Sid;
    const unsigned char* end = (const unsigned char*)buffer + sizeof buffer;
    if (user < (const unsigned char*)buffer || user >= end)
        return 0;
    size_t size = SidSize(user, (size_t)(end - user));
    if (size > USER_SID_CAPACITY)
        return 0;
    memcpy(sid, user, size);
    return size;
}

// A folder, not a link to one, whose owner and access list let in nobody
// but Administrators, SYSTEM and the user.
bool IsProtectedFolder(const SecurityApi& api, const char* folder, const unsigned char* userSid,
                       size_t userSidSize)
{
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // A longer list than this is not one the installer made.
    DWORD descriptor[256];
    DWORD needed = 0;
    if (!api.getFileSecurity(folder, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor,
                             sizeof descriptor, &needed))
        return false;
    size_t size = needed && needed <= sizeof descriptor ? needed : sizeof descriptor;
    return IsTempDirProtected((const unsigned char*)descriptor, size, userSid, userSidSize);
}

// Renames the folder to the first free name of folder.1 to folder.100, as
// it is: a link stays a link, nothing inside is looked at.
DWORD MoveAside(const char* folder)
{
    for (int n = 1; n <= ASIDE_NAMES; ++n) {
        CString aside;
        if (!aside.Format("%s.%d", folder, n))
            return ERROR_NOT_ENOUGH_MEMORY;
        if (MoveFileA(folder, aside)) {
            LogLine("temporary folder: %s was not protected, moved aside to %s", folder, aside.GetString());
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
    unsigned char userSid[USER_SID_CAPACITY];
    size_t userSidSize = ReadUserSid(*api, userSid);
    if (!userSidSize)
        return ERROR_INVALID_SID;
    DWORD acl[TEMP_DIR_ACL_CAPACITY / sizeof(DWORD) + 1];
    BuildTempDirAcl(userSid, userSidSize, (unsigned char*)acl);
    SECURITY_DESCRIPTOR descriptor;
    if (!api->initializeDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !api->setDescriptorDacl(&descriptor, TRUE, (PACL)acl, FALSE))
        return GetLastError();
    // Windows 2000 on would add the entries C:\ hands down to the list.
    if (api->setDescriptorControl)
        api->setDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};

    // Whoever made a folder of that name first may have put anything in
    // it, or may still change it: only one that lets nobody else in is used.
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        if (CreateDirectoryA(folder, &attributes)) {
            LogLine("temporary folder: made %s for Administrators, SYSTEM and this user alone", folder);
            return 0;
        }
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return error;
        if (IsProtectedFolder(*api, folder, userSid, userSidSize)) {
            LogLine("temporary folder: using %s, protected by an earlier run", folder);
            return 0;
        }
        error = MoveAside(folder);
        if (error)
            return error;
    }
    return ERROR_ALREADY_EXISTS;
}

}

FileError PrepareTempDir(const char* folder)
{
    return IsNtFamily() ? MakeProtectedFolder(folder) : MakeOrReuseFolder(folder);
}
