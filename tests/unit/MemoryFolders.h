// Folders in memory for the file-system models of the upgrade's tests:
// paths with '/' separators, a map of files (any value) and a set of
// folders, listed and moved as a file system lists and renames them.
#pragma once

#include "FileSystem.h"

#include <errno.h>
#include <functional>
#include <set>
#include <string>

// The stamp of a file in memory, as a disk whose write time changes with
// every new content gives it: it stands for the content itself.
inline FileStamp ContentStamp(const std::string& bytes)
{
    size_t content = std::hash<std::string>()(bytes);
    return {(unsigned long)bytes.size(), (unsigned long)content, (unsigned long)(content >> 16 >> 16)};
}

// The names directly in folder, each followed by '/', as FileSystem::List
// gives them.
template <typename Files>
FileError ListFolder(const Files& files, const std::set<std::string>& folders, const char* folder, CString& names)
{
    if (!folders.count(folder))
        return ENOENT;
    names.Empty();
    std::string prefix = std::string(folder) + "/";
    auto add = [&](const std::string& path) {
        if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
            names += (path.substr(prefix.size()) + "/").c_str();
    };
    for (const auto& entry : files)
        add(entry.first);
    for (const std::string& path : folders)
        add(path);
    return 0;
}

// Renames from (a file, or a folder with everything below it) to to.
template <typename Files>
void MoveTree(Files& files, std::set<std::string>& folders, const std::string& from, const std::string& to)
{
    std::string prefix = from + "/";
    auto rename = [&](const std::string& path) {
        if (path == from)
            return to;
        if (path.compare(0, prefix.size(), prefix) == 0)
            return to + "/" + path.substr(prefix.size());
        return path;
    };
    Files movedFiles;
    std::set<std::string> movedFolders;
    for (const auto& entry : files)
        movedFiles[rename(entry.first)] = entry.second;
    for (const std::string& folder : folders)
        movedFolders.insert(rename(folder));
    files = movedFiles;
    folders = movedFolders;
}
