// Small PE32 images made by hand for the tests of the image reader and the
// resource writer: the headers as a linker writes them, a code section and
// a resource section, in that order unless a test asks otherwise.
#pragma once

#include "ResourceDirectory.h"

#include <string>
#include <vector>

namespace pe_test {

const uint32_t PE_OFFSET = 0x80;
const uint32_t OPTIONAL_HEADER = PE_OFFSET + 24;
const uint32_t SECTION_TABLE = OPTIONAL_HEADER + 224;
const uint32_t FILE_ALIGNMENT = 0x200;
const uint32_t SECTION_ALIGNMENT = 0x1000;

inline void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

struct Section {
    std::string name;
    Bytes data;
    bool resources;   // the data directory's resource entry points at it
};

inline uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// The image of the sections, laid out in the order given, each at the next
// file and section alignment; a resource section's data is built for the
// address it lands at by build(address).
template <typename Build>
Bytes MakeImage(std::vector<Section> sections, Build build)
{
    uint32_t headers = AlignUp(SECTION_TABLE + 40 * (uint32_t)sections.size(), FILE_ALIGNMENT);
    Bytes image(headers, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, PE_OFFSET);
    Put32(image, PE_OFFSET, 0x00004550);
    Put16(image, PE_OFFSET + 4, 0x14C);
    Put16(image, PE_OFFSET + 6, (uint32_t)sections.size());
    Put16(image, PE_OFFSET + 20, 224);
    Put16(image, PE_OFFSET + 22, 0x0102);
    Put16(image, OPTIONAL_HEADER, 0x10B);
    Put32(image, OPTIONAL_HEADER + 28, 0x400000);
    Put32(image, OPTIONAL_HEADER + 32, SECTION_ALIGNMENT);
    Put32(image, OPTIONAL_HEADER + 36, FILE_ALIGNMENT);
    Put16(image, OPTIONAL_HEADER + 48, 4);
    Put32(image, OPTIONAL_HEADER + 60, headers);
    Put16(image, OPTIONAL_HEADER + 68, 2);
    Put32(image, OPTIONAL_HEADER + 92, 16);
    uint32_t address = SECTION_ALIGNMENT, initialized = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        Section& s = sections[i];
        if (s.resources) {
            s.data = build(address);
            Put32(image, OPTIONAL_HEADER + 96 + 2 * 8, address);
            Put32(image, OPTIONAL_HEADER + 96 + 2 * 8 + 4, (uint32_t)s.data.size());
        }
        size_t header = SECTION_TABLE + 40 * i;
        for (size_t c = 0; c < s.name.size() && c < 8; ++c)
            image[header + c] = (unsigned char)s.name[c];
        uint32_t raw = AlignUp((uint32_t)s.data.size(), FILE_ALIGNMENT);
        Put32(image, header + 8, (uint32_t)s.data.size());
        Put32(image, header + 12, address);
        Put32(image, header + 16, raw);
        Put32(image, header + 20, (uint32_t)image.size());
        Put32(image, header + 36, 0x40000040);
        initialized += raw;
        image.insert(image.end(), s.data.begin(), s.data.end());
        image.resize(image.size() + raw - s.data.size(), 0);
        address += AlignUp((uint32_t)s.data.size(), SECTION_ALIGNMENT);
    }
    Put32(image, OPTIONAL_HEADER + 8, initialized);
    Put32(image, OPTIONAL_HEADER + 56, address);
    return image;
}

inline Resource Make(const ResourceKey& type, const ResourceKey& name, uint16_t language, const Bytes& data)
{
    return Resource{type, name, language, 0, data.data(), (uint32_t)data.size()};
}

// What a stub holds: code, then resources: a dialog and a manifest.
inline Bytes MakeStub()
{
    static const Bytes dialog(40, 'd'), manifest{'<', '?', 'x', 'm', 'l', '?', '>'};
    return MakeImage({{".text", Bytes(300, 0xC3), false}, {".rsrc", Bytes(), true}}, [](uint32_t address) {
        return BuildResourceSection({Make(ResourceKey::Id(5), ResourceKey::Id(102), 0x409, dialog),
                                     Make(ResourceKey::Id(24), ResourceKey::Id(1), 0x409, manifest)},
                                    address);
    });
}

}
