#include "TempDir.h"

#include "AdministratorsOnly.h"
#include "JoinPath.h"
#include "Log.h"
#include "SecurityApi.h"
#include "ServerService.h"

namespace {

// Attempts to make the folder before giving up on one that keeps coming
// back, names tried for moving one aside, and fallback names tried.
enum { CREATE_TRIES = 3, ASIDE_NAMES = 100, FALLBACK_TRIES = 16 };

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

// Whoever made a folder of that name first may have put anything in it, or
// may still change it, whatever its list says now: one found there is never
// used, an earlier run's included.
DWORD MakeFreshFolder(AdministratorsOnlySecurity& security, const char* folder)
{
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        if (CreateDirectoryA(folder, security.Attributes()))
            return 0;
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            return error;
        error = MoveAside(folder);
        if (error)
            return error;
    }
    return ERROR_ALREADY_EXISTS;
}

// Eight bytes nobody can guess: the system's generator (XP on). NT 4.0 and
// 2000 lack it: there the time and the attempt are mixed, which one who
// watches could guess; a name taken all the same is only tried again.
void RandomBytes(const SecurityApi* api, unsigned char* bytes, unsigned attempt)
{
    if (api->genRandom && api->genRandom(bytes, 8))
        return;
    unsigned long mix = GetTickCount() ^ (attempt * 0x9E3779B9ul);
    for (int i = 0; i < 8; ++i) {
        mix = mix * 1103515245ul + 12345ul;
        bytes[i] = (unsigned char)(mix >> 24);
    }
}

// A name beside folder that nobody could take first, made at once with the
// folder's list; another name when it exists all the same.
DWORD MakeFallbackFolder(const SecurityApi* api, AdministratorsOnlySecurity& security, const char* folder,
                         CString& made)
{
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < FALLBACK_TRIES && error == ERROR_ALREADY_EXISTS; ++attempt) {
        unsigned char random[8];
        RandomBytes(api, random, (unsigned)attempt);
        made = FallbackTempDirName(folder, random);
        error = CreateDirectoryA(made, security.Attributes()) ? 0 : GetLastError();
    }
    return error;
}

// A FAT volume keeps no access lists: the folder's list is dropped, and
// anyone may write in it. The run still holds it, so that it cannot be
// swapped, but what it promises the log says.
bool KeepsAccessLists(const char* folder)
{
    char root[4] = {folder[0], folder[1], '\\', 0};
    DWORD flags = 0;
    return GetVolumeInformationA(root, NULL, 0, NULL, NULL, &flags, NULL, 0) && (flags & FILE_PERSISTENT_ACLS);
}

// Opened for listing and reading its owner only: the setup program's
// working folder is opened without delete sharing too, which a hold asking
// for DELETE would refuse.
HANDLE HoldFolder(const char* folder, DWORD sharing)
{
    return CreateFileA(folder, FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE, sharing, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

bool IsPlainFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Deletes the plain files of a held folder, and nothing else: a link is
// not followed, a folder inside is not entered (and keeps the folder).
void RemovePlainFiles(TempFolder& folder, const char* path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(path, "*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            folder.RemoveFile(JoinPath(path, found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Removes the folders earlier runs left beside folder (moved aside, or a
// killed run's fallback) that are provably theirs; anyone else's stay as
// they are.
void RemoveOwnLeftovers(const char* folder)
{
    CString pattern(folder);
    pattern += ".*";
    int nameStart = 0;
    for (int i = 0; folder[i]; ++i)
        if (folder[i] == '\\')
            nameStart = i + 1;
    CString root(folder, nameStart);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                FILE_ATTRIBUTE_DIRECTORY ||
            !IsLeftoverTempDirName(found.cFileName, folder + nameStart))
            continue;
        CString leftover = root + found.cFileName;
        // Held without any sharing: the folder of a run that is still going
        // (two runs meet where the run mutex was passed over) is in use,
        // and is left to it.
        TempFolder held;
        if (held.Hold(leftover, 0) && held.IsEarlierRuns()) {
            RemovePlainFiles(held, leftover);
            if (held.Remove())
                LogLine("temporary folder: removed %s, an earlier run's", leftover.GetString());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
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

bool TempFolder::Hold(const char* folder, unsigned long sharing)
{
    path = folder;
    hold = HoldFolder(folder, sharing);
    done = hold == INVALID_HANDLE_VALUE;
    return !done;
}

bool TempFolder::IsEarlierRuns()
{
    DWORD descriptor[OWNER_DESCRIPTOR_DWORDS];
    size_t length;
    const void* owner = ReadOwner(hold, descriptor, &length);
    return IsOwnLeftover(owner, length, IsPlainFile(JoinPath(path, tempDirMarkerName)));
}

FileError TempFolder::Make(const char* folder)
{
    path = folder;
    done = false;
    if (!IsNtFamily())
        return MakeOrReuseFolder(folder);
    const SecurityApi* api = GetSecurityApi();
    AdministratorsOnlySecurity security;
    if (!security.Build())
        return GetLastError();
    DWORD error = MakeFreshFolder(security, folder);
    RemoveOwnLeftovers(folder);
    CString made(folder);
    if (error) {
        DWORD fallbackError = MakeFallbackFolder(api, security, folder, made);
        if (fallbackError)
            return error;
        LogLine("temporary folder: %s cannot be made anew (%s)", folder, SystemErrorText(error).GetString());
    }
    LogLine(KeepsAccessLists(made) ? "temporary folder: made %s for Administrators and SYSTEM alone"
                                   : "temporary folder: made %s, open to anyone (its volume keeps no access lists)",
            made.GetString());
    if (!Hold(made, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        error = GetLastError();
        RemoveDirectoryA(made);
        return error;
    }
    // The proof, with the owner, that a folder a killed run left is an
    // earlier run's: only Administrators can write in it.
    CFile marker;
    error = marker.CreateAlways(JoinPath(made, tempDirMarkerName));
    if (!error)
        error = marker.Close();
    if (error)
        Remove();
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
bool TempFolder::Remove()
{
    if (done)
        return false;
    RemoveFile(JoinPath(path, tempDirMarkerName));
    done = true;
    Release();
    return RemoveDirectoryA(path) != FALSE;
}
