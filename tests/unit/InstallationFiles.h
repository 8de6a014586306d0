// The installation as the upgrade's histories read it: its own files by
// name, and the administrator's, which no run may lose.
#pragma once

#include "MemoryDisk.h"
#include "UpgradeTransaction.h"

#include <string>

// The administrator's own: a file beside the product's and a folder of
// notes.
inline const Files adminFiles = {{"keep.txt", "not in the archive"},
                                 {"notes/admin-notes.txt", "the administrator's own"}};

// The files below installFolder by name, the stage and stages set aside
// left out.
inline Files InstallationFiles(const MemoryDisk& disk, const std::string& installFolder)
{
    Files files;
    std::string prefix = installFolder + "/";
    std::string stage = prefix + UpgradeTransaction::stageName;
    for (const auto& [path, bytes] : disk.files)
        if (path.compare(0, prefix.size(), prefix) == 0 && path.compare(0, stage.size(), stage) != 0)
            files[path.substr(prefix.size())] = bytes;
    return files;
}

// A product's files with the administrator's beside them.
inline Files WithAdminFiles(const Files& product)
{
    Files files = adminFiles;
    files.insert(product.begin(), product.end());
    return files;
}
