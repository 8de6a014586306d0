// Decoding every entry of an archive with the installer's own reader, for
// the commands that list and verify archives.
#pragma once

#include <functional>
#include <string>

// Decodes the entries of the archive at path in order and calls onEntry
// with each one's name and size. False when the archive cannot be opened
// or is damaged: the reader has shown its message then.
bool WalkArchive(const std::string& path, const std::function<void(const std::string&, unsigned long long)>& onEntry);
