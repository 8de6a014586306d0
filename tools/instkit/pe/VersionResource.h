// The version resource (VS_VERSIONINFO, resource type 16) that Explorer's
// Properties page and GetFileVersionInfo read, written and read back.
#pragma once

#include "PeImage.h"

#include <string>
#include <utility>
#include <vector>

const uint16_t VERSION_RESOURCE_TYPE = 16;   // RT_VERSION

struct VersionFields {
    uint16_t version[4] = {0, 0, 0, 0};    // "3.2.1.0": file and product version
    // The strings of the version's string table, in order: ("ProductName",
    // "MailWarden"), ("FileVersion", "3.2.1.0") ...
    std::vector<std::pair<std::string, std::string>> strings;
};

// The VS_VERSIONINFO of the fields: the fixed part (file and product
// version, a 32-bit Windows application), one string table for US English
// in Unicode (040904B0) with the strings given in UTF-8, and the matching
// translation.
Bytes BuildVersionResource(const VersionFields& fields);

// The version and the strings of a VS_VERSIONINFO's first string table;
// false when the bytes do not hold one. Reads only within the bytes.
bool ReadVersionResource(const unsigned char* data, size_t size, VersionFields& fields);
