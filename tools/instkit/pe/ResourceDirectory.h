// The resource directory of a PE image as Windows reads it: three levels,
// type, name and language, each a table whose named entries come first,
// ordered by name, then the numbered ones in ascending order; leaves that
// give each resource's data by address.
#pragma once

#include "PeImage.h"

#include <string>

struct ResourceKey {
    bool named;
    uint16_t id;            // when not named
    std::u16string name;    // when named: as stored, which for a type or name given as text is upper case

    static ResourceKey Id(uint16_t id) { return ResourceKey{false, id, std::u16string()}; }
    static ResourceKey Name(const char* ascii);
    bool operator==(const ResourceKey& other) const;
    // The order of a directory table: names first, by their UTF-16 code
    // units, then ids in ascending order.
    bool operator<(const ResourceKey& other) const;
    std::string Text() const;   // "DATAFILE" or "129", for messages
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    uint16_t language;
    uint32_t codePage;
    const unsigned char* data;   // into memory the caller keeps; null when file is set
    uint32_t size;
    // When set, the data is this file's first size bytes, read only as the
    // section is written, so that a large archive is never held in memory.
    const char* file = nullptr;
};

// Every resource of the image, in the directory's order; none when the
// image has no resource directory. Throws PeFault when the directory does
// not hold together: an offset outside the section, a table that loops, a
// leaf at the wrong level, data outside the file.
std::vector<Resource> ReadResources(const Bytes& image, const PeLayout& layout);

// The resource with that type and name (any language: the first, as the
// loader takes it when none of the user's languages is there), or null.
const Resource* FindResourceEntry(const std::vector<Resource>& resources, const ResourceKey& type, const ResourceKey& name);

// A resource section holding the resources, laid out to start at the
// address sectionRva: the tables, the data entries, the names, then each
// resource's data aligned to 8 bytes. Same resources, same bytes.
struct ResourceSectionLayout {
    Bytes bytes;   // the section without the data of files
    struct FileData {
        uint32_t offset;   // in the section, in ascending order
        const char* file;
        uint32_t size;
    };
    // Each goes in at its offset, moving the bytes from there on.
    std::vector<FileData> files;
    uint32_t size;   // of the whole section
};
ResourceSectionLayout LayOutResourceSection(std::vector<Resource> resources, uint32_t sectionRva);

// The whole section, for resources whose data is all in memory.
Bytes BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva);
