// The entry-name rule in words, for the host tools that write and check
// archives: the reason a name is refused, and the names of one archive,
// where two that differ only in case would be one file on Windows.
#pragma once

#include "EntryName.h"

#include <map>
#include <string>

// The name as it may be shown: bytes below 32 as \xNN.
std::string ShownEntryName(const std::string& name);

// Throws std::runtime_error "<subject> cannot be an entry's name: <reason>."
// unless the name passes CheckEntryName.
void RequirePlainEntryName(const std::string& name, const std::string& subject);

class EntryNameSet {
public:
    // RequirePlainEntryName, and refuses a name that an earlier one equals
    // when case is ignored.
    void Add(const std::string& name, const std::string& subject);

private:
    std::map<std::string, std::string> byLowerCase;
};
