// Decoding every entry of an archive with the installer's own reader, for
// the commands that list and verify archives.
#pragma once

#include <functional>
#include <string>

// Decodes the entries of the archive at path in order and calls onEntry
// with each one's name and size. False when the archive cannot be opened
// or is damaged: the reader has shown its message then.
bool WalkArchive(const std::string& path, const std::function<void(const std::string&, unsigned long long)>& onEntry);

// WalkArchive that holds every entry's name to the rule of the installer's
// reader and refuses names equal but for case, throwing
// std::runtime_error "The entry 'NAME' of <archive> cannot be ..." at the
// first one. False when the archive cannot be opened or is damaged.
bool CheckArchiveEntries(const std::string& path, const std::string& archive,
                         const std::function<void(const std::string&, unsigned long long)>& onEntry);
