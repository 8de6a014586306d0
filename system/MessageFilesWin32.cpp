#include "MessageFiles.h"

#include "Handles.h"
#include "String.h"

#include <string.h>

namespace {

const char messageExtension[] = ".msg";
const char migratedExtension[] = ".wmm";
const int extensionLength = sizeof messageExtension - 1;

int RenameMessageFiles(bool countOnly, const char* folder, const char* from, const char* to);

// What one entry of a folder adds to the count. Paths are formed by plain
// concatenation, one backslash after the folder even when it ends in one.
// False when memory runs out, which ends the walk of the folder.
bool RenameEntry(bool countOnly, const char* folder, const WIN32_FIND_DATAA& entry, const char* from, const char* to,
                 int& count)
{
    const char* name = entry.cFileName;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return true;
    CString path;
    if (!path.Format("%s\\%s", folder, name))
        return false;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        // A link or junction may lead anywhere, the system folder included:
        // only the cache folder's own tree is walked.
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            count += RenameMessageFiles(countOnly, path, from, to);
        return true;
    }
    if (!path.EndsWithNoCase(from))
        return true;
    if (!countOnly) {
        CString renamed;
        if (!renamed.Format("%.*s%s", path.GetLength() - extensionLength, path.GetString(), to))
            return false;
        MoveFileA(path, renamed);
    }
    ++count;
    return true;
}

int RenameMessageFiles(bool countOnly, const char* folder, const char* from, const char* to)
{
    // An empty text would search "\*.*", the root of the current drive,
    // and rename other programs' files there.
    if (!folder[0])
        return 0;
    CString pattern;
    if (!pattern.Format("%s\\*.*", folder))
        return 0;
    int count = 0;
    WIN32_FIND_DATAA entry;
    FindHandle search;
    if (!search.FindFirst(pattern, &entry))
        return 0;
    do {
        if (!RenameEntry(countOnly, folder, entry, from, to, count))
            break;
    } while (search.FindNext(&entry));
    return count;
}

}

int MigrateMessageFiles(bool countOnly, const char* folder)
{
    return RenameMessageFiles(countOnly, folder, messageExtension, migratedExtension);
}

int RestoreMessageFiles(const char* folder) { return RenameMessageFiles(false, folder, migratedExtension, messageExtension); }
