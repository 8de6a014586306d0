#include "ResourceDirectory.h"

#include <algorithm>
#include <set>

namespace {

const uint32_t SUBTABLE = 0x80000000u;     // an entry's target is a table, not a leaf
const uint32_t NAMED = 0x80000000u;        // an entry's key is a name string
const uint32_t TABLE_HEADER_SIZE = 16;
const uint32_t TABLE_ENTRY_SIZE = 8;
const uint32_t LEAF_SIZE = 16;
const uint32_t DATA_ALIGNMENT = 8;
// More entries than any real program has: a directory past it is damaged
// (and could otherwise make a small file list millions of resources).
const size_t MAX_ENTRIES = 65536;

uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

struct DirectoryReader {
    const Bytes& image;
    const PeLayout& layout;
    size_t base;          // file offset of the root table
    uint32_t room;        // bytes of the section's file data from base on (the file may be shorter)
    std::set<uint32_t> visitedTables;
    std::vector<Resource> resources;
    size_t entries = 0;
    // UTF-16 units of the names that the resources hold: each resource
    // keeps its type's and its name's own copy, so a directory of many
    // long names that share their bytes in the file would otherwise take
    // thousands of times the file's size.
    size_t nameUnits = 0;

    void CountNames(size_t units)
    {
        nameUnits += units;
        if (nameUnits > image.size() + MAX_ENTRIES)
            throw PeFault("has a resource directory whose names take more room than the whole file");
    }

    void Need(uint32_t offset, uint32_t size, const char* what)
    {
        if (offset > room || room - offset < size)
            throw PeFault(std::string("has a resource directory whose ") + what + " lies outside its section");
        if (offset > image.size() - base || image.size() - base - offset < size)
            throw PeFault("is cut short inside the resource directory");
    }

    ResourceKey ReadKey(uint32_t field)
    {
        if (!(field & NAMED))
            return ResourceKey::Id((uint16_t)field);
        uint32_t at = field & ~NAMED;
        Need(at, 2, "name");
        uint16_t length = ReadU16(image, base + at);
        Need(at + 2, 2u * length, "name");
        CountNames(length);
        ResourceKey key{true, 0, std::u16string()};
        for (uint16_t i = 0; i < length; ++i)
            key.name += (char16_t)ReadU16(image, base + at + 2 + 2u * i);
        return key;
    }

    // level 0 holds types, 1 names, 2 languages; path the keys above.
    void ReadTable(uint32_t offset, int level, const ResourceKey* path)
    {
        if (!visitedTables.insert(offset).second)
            throw PeFault("has a resource directory whose tables loop");
        Need(offset, TABLE_HEADER_SIZE, "table");
        uint32_t count = (uint32_t)ReadU16(image, base + offset + 12) + ReadU16(image, base + offset + 14);
        Need(offset + TABLE_HEADER_SIZE, count * TABLE_ENTRY_SIZE, "table");
        entries += count;
        if (entries > MAX_ENTRIES)
            throw PeFault("has a resource directory of more than 65,536 entries");
        for (uint32_t i = 0; i < count; ++i) {
            size_t entry = base + offset + TABLE_HEADER_SIZE + i * TABLE_ENTRY_SIZE;
            ResourceKey keys[3] = {level > 0 ? path[0] : ResourceKey(), level > 1 ? path[1] : ResourceKey(),
                                   ResourceKey()};
            keys[level] = ReadKey(ReadU32(image, entry));
            uint32_t target = ReadU32(image, entry + 4);
            if (level < 2) {
                if (!(target & SUBTABLE))
                    throw PeFault("has a resource directory with data where a table belongs");
                ReadTable(target & ~SUBTABLE, level + 1, keys);
                continue;
            }
            if ((target & SUBTABLE) || keys[2].named)
                throw PeFault("has a resource directory with a table where a language's data belongs");
            Need(target, LEAF_SIZE, "data entry");
            CountNames(keys[0].name.size() + keys[1].name.size());
            Resource resource;
            resource.type = keys[0];
            resource.name = keys[1];
            resource.language = keys[2].id;
            uint32_t rva = ReadU32(image, base + target);
            resource.size = ReadU32(image, base + target + 4);
            resource.codePage = ReadU32(image, base + target + 8);
            resource.data = image.data() + FileOffsetOf(layout, image, rva, resource.size, "resource data");
            resources.push_back(resource);
        }
    }
};

// A directory table: its keys in order and where each points.
struct Table {
    std::vector<ResourceKey> keys;
    std::vector<uint32_t> targets;
};

void PutTable(Bytes& out, uint32_t at, const Table& table, const std::vector<uint32_t>& keyFields)
{
    uint16_t named = (uint16_t)std::count_if(table.keys.begin(), table.keys.end(),
                                             [](const ResourceKey& key) { return key.named; });
    WriteU16(out, at + 12, named);
    WriteU16(out, at + 14, (uint16_t)(table.keys.size() - named));
    for (size_t i = 0; i < table.keys.size(); ++i) {
        WriteU32(out, at + TABLE_HEADER_SIZE + i * TABLE_ENTRY_SIZE, keyFields[i]);
        WriteU32(out, at + TABLE_HEADER_SIZE + i * TABLE_ENTRY_SIZE + 4, table.targets[i]);
    }
}

}

ResourceKey ResourceKey::Name(const char* ascii)
{
    ResourceKey key{true, 0, std::u16string()};
    for (; *ascii; ++ascii)
        key.name += (char16_t)(unsigned char)*ascii;
    return key;
}

bool ResourceKey::operator==(const ResourceKey& other) const
{
    return named == other.named && (named ? name == other.name : id == other.id);
}

bool ResourceKey::operator<(const ResourceKey& other) const
{
    if (named != other.named)
        return named;
    return named ? name < other.name : id < other.id;
}

std::string ResourceKey::Text() const
{
    if (!named)
        return std::to_string(id);
    std::string text;
    for (char16_t c : name)
        text += c >= 32 && c < 127 ? (char)c : '?';
    return text;
}

std::vector<Resource> ReadResources(const Bytes& image, const PeLayout& layout)
{
    PeRange directory = DataDirectory(image, layout, PeLayout::RESOURCE_DIRECTORY);
    if (directory.rva == 0)
        return std::vector<Resource>();
    size_t base = FileOffsetOf(layout, image, directory.rva, TABLE_HEADER_SIZE, "the resource directory");
    // The tables may use the rest of the section's file data.
    uint32_t room = TABLE_HEADER_SIZE;
    for (const PeSection& section : layout.sections)
        if (directory.rva >= section.virtualAddress && directory.rva - section.virtualAddress < section.rawSize) {
            room = section.rawSize - (directory.rva - section.virtualAddress);
            break;
        }
    DirectoryReader reader{image, layout, base, room, {}, {}, 0};
    reader.ReadTable(0, 0, nullptr);
    return reader.resources;
}

const Resource* FindResourceEntry(const std::vector<Resource>& resources, const ResourceKey& type,
                                  const ResourceKey& name)
{
    for (const Resource& resource : resources)
        if (resource.type == type && resource.name == name)
            return &resource;
    return nullptr;
}

ResourceSectionLayout LayOutResourceSection(std::vector<Resource> resources, uint32_t sectionRva)
{
    auto order = [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type))
            return a.type < b.type;
        if (!(a.name == b.name))
            return a.name < b.name;
        return a.language < b.language;
    };
    std::sort(resources.begin(), resources.end(), order);
    for (size_t i = 1; i < resources.size(); ++i)
        if (!order(resources[i - 1], resources[i]))
            throw PeFault("would hold the resource " + resources[i].type.Text() + " " + resources[i].name.Text() +
                          " twice in one language");

    // The tables, breadth first: the root, each type's table, each name's.
    Table root;
    std::vector<Table> typeTables, nameTables;
    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        bool newType = i == 0 || !(resources[i - 1].type == r.type);
        bool newName = newType || !(resources[i - 1].name == r.name);
        if (newType) {
            root.keys.push_back(r.type);
            typeTables.emplace_back();
        }
        if (newName) {
            typeTables.back().keys.push_back(r.name);
            nameTables.emplace_back();
        }
        nameTables.back().keys.push_back(ResourceKey::Id(r.language));
    }
    auto tableSize = [](const Table& t) { return TABLE_HEADER_SIZE + (uint32_t)t.keys.size() * TABLE_ENTRY_SIZE; };
    uint32_t at = tableSize(root);
    std::vector<uint32_t> typeAt, nameAt;
    for (const Table& t : typeTables) {
        typeAt.push_back(at);
        at += tableSize(t);
    }
    for (const Table& t : nameTables) {
        nameAt.push_back(at);
        at += tableSize(t);
    }
    uint32_t leavesAt = at;
    at += (uint32_t)resources.size() * LEAF_SIZE;

    // Targets: tables point down; a name's table points at its leaves.
    for (size_t t = 0; t < typeTables.size(); ++t)
        root.targets.push_back(SUBTABLE | typeAt[t]);
    size_t name = 0;
    for (Table& t : typeTables)
        for (size_t k = 0; k < t.keys.size(); ++k)
            t.targets.push_back(SUBTABLE | nameAt[name++]);
    uint32_t leaf = leavesAt;
    for (Table& t : nameTables)
        for (size_t k = 0; k < t.keys.size(); ++k, leaf += LEAF_SIZE)
            t.targets.push_back(leaf);

    // The name strings, each once, then the data.
    std::vector<std::pair<std::u16string, uint32_t>> strings;
    auto keyField = [&](const ResourceKey& key) -> uint32_t {
        if (!key.named)
            return key.id;
        for (const auto& s : strings)
            if (s.first == key.name)
                return NAMED | s.second;
        strings.emplace_back(key.name, at);
        at += 2 + 2 * (uint32_t)key.name.size();
        return NAMED | strings.back().second;
    };
    auto fieldsOf = [&](const Table& t) {
        std::vector<uint32_t> fields;
        for (const ResourceKey& key : t.keys)
            fields.push_back(keyField(key));
        return fields;
    };
    std::vector<uint32_t> rootFields = fieldsOf(root);
    std::vector<std::vector<uint32_t>> typeFields, nameFields;
    for (const Table& t : typeTables)
        typeFields.push_back(fieldsOf(t));
    for (const Table& t : nameTables)
        nameFields.push_back(fieldsOf(t));
    // Each resource's data in the directory's order; the section's bytes
    // in memory leave out the data of files, which the writer puts in
    // between them.
    std::vector<uint32_t> dataAt(resources.size());
    uint32_t fromFiles = 0;   // bytes of files' data so far
    for (size_t i = 0; i < resources.size(); ++i) {
        at = Align(at, DATA_ALIGNMENT);
        dataAt[i] = at;
        if (resources[i].size > 0x7FFFFFFFu - at - DATA_ALIGNMENT)
            throw PeFault("would have a resource section past 2 GB");
        at += resources[i].size;
        if (resources[i].file)
            fromFiles += resources[i].size;
    }

    ResourceSectionLayout layout;
    layout.size = at;
    Bytes& out = layout.bytes;
    out.assign(at - fromFiles, 0);
    PutTable(out, 0, root, rootFields);
    for (size_t t = 0; t < typeTables.size(); ++t)
        PutTable(out, typeAt[t], typeTables[t], typeFields[t]);
    for (size_t t = 0; t < nameTables.size(); ++t)
        PutTable(out, nameAt[t], nameTables[t], nameFields[t]);
    uint32_t skipped = 0;   // files' data before the resource at hand
    for (size_t i = 0; i < resources.size(); ++i) {
        uint32_t entry = leavesAt + (uint32_t)i * LEAF_SIZE;
        WriteU32(out, entry, sectionRva + dataAt[i]);
        WriteU32(out, entry + 4, resources[i].size);
        WriteU32(out, entry + 8, resources[i].codePage);
        if (resources[i].file) {
            layout.files.push_back({dataAt[i], resources[i].file, resources[i].size});
            skipped += resources[i].size;
        } else {
            std::copy(resources[i].data, resources[i].data + resources[i].size, out.begin() + (dataAt[i] - skipped));
        }
    }
    for (const auto& s : strings) {
        WriteU16(out, s.second, (uint16_t)s.first.size());
        for (size_t c = 0; c < s.first.size(); ++c)
            WriteU16(out, s.second + 2 + 2 * c, s.first[c]);
    }
    return layout;
}

Bytes BuildResourceSection(std::vector<Resource> resources, uint32_t sectionRva)
{
    ResourceSectionLayout layout = LayOutResourceSection(std::move(resources), sectionRva);
    if (!layout.files.empty())
        throw PeFault("would need the data of a file in memory");
    return std::move(layout.bytes);
}
