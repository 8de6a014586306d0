#include "ResourceSection.h"

#include <memory>

namespace {

// Zeros are written from a buffer of this many bytes: the padding up to a
// file alignment at the section's end.
const uint32_t DATA_PADDING = 4096;

uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The resource section, and the base relocations' section when that one
// follows it (a stub linked with relocations, so that Windows may load it
// anywhere: the linker puts them last). Refused unless growing or shrinking
// the resource section moves nothing but the relocations, which refer to
// no address of their own and move whole, and the bytes after all sections
// (an overlay, which follows to the new end): no other section after it in
// memory or in the file, and no signature, which would not hold for the
// changed image.
struct MovedSections {
    const PeSection* resources;
    const PeSection* relocations;   // null when none follows the resources
};

MovedSections LastResourceSection(const Bytes& image, const PeLayout& layout, uint32_t rva)
{
    if (rva == 0)
        throw PeFault("has no resource section");
    const PeSection* found = nullptr;
    for (const PeSection& section : layout.sections)
        if (section.virtualAddress == rva)
            found = &section;
    if (!found)
        throw PeFault("has a resource directory that does not start a section");
    if (found->rawOffset < HeadersEnd(layout))
        throw PeFault("has its resource section inside its headers");
    PeRange relocations = DataDirectory(image, layout, PeLayout::BASE_RELOCATION_DIRECTORY);
    const PeSection* after = nullptr;
    for (const PeSection& section : layout.sections) {
        if (&section == found)
            continue;
        uint64_t extent = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
        bool later = section.virtualAddress > found->virtualAddress ||
                     (section.rawSize && (uint64_t)section.rawOffset + section.rawSize > found->rawOffset);
        if (later && !after && relocations.size && section.virtualAddress == relocations.rva &&
            section.virtualAddress > found->virtualAddress && section.rawOffset >= found->rawOffset + found->rawSize) {
            after = &section;
            continue;
        }
        if (later)
            throw PeFault("has a section after its resource section");
        if (section.virtualAddress + extent > found->virtualAddress)
            throw PeFault("has a section that overlaps its resource section");
    }
    if (after) {
        // Nothing else may lie between or beyond: the relocations are last.
        for (const PeSection& section : layout.sections)
            if (&section != after && (section.virtualAddress > after->virtualAddress ||
                                      (uint64_t)section.rawOffset + section.rawSize > after->rawOffset))
                throw PeFault("has a section after its base relocations");
        if (after->rawOffset != found->rawOffset + found->rawSize ||
            (uint64_t)relocations.rva + relocations.size > (uint64_t)after->virtualAddress + after->virtualSize)
            throw PeFault("has base relocations that do not follow its resource section as a linker lays them out");
        if ((uint64_t)after->rawOffset + after->rawSize > image.size())
            throw PeFault("is cut short inside its base relocations");
    }
    if ((uint64_t)found->rawOffset + found->rawSize > image.size())
        throw PeFault("is cut short inside its resource section");
    if (DataDirectory(image, layout, PeLayout::CERTIFICATE_DIRECTORY).size)
        throw PeFault("is signed: a signature would not hold for a changed program");
    return MovedSections{found, after};
}

}

FileContent ReplaceResourcesStreamed(const Bytes& image, const std::vector<Resource>& resources)
{
    PeLayout layout = ReadPeLayout(image);
    PeRange directory = DataDirectory(image, layout, PeLayout::RESOURCE_DIRECTORY);
    MovedSections moved = LastResourceSection(image, layout, directory.rva);
    const PeSection& section = *moved.resources;

    auto content = std::make_shared<ResourceSectionLayout>(LayOutResourceSection(resources, section.virtualAddress));
    uint32_t size = content->size;
    uint32_t rawSize = Align(size, layout.fileAlignment);
    if ((uint64_t)section.rawOffset + rawSize > 0x7FFFFFFFu)
        throw PeFault("would grow past 2 GB");

    // The headers and everything before the section, with the fields that
    // follow its size; the base relocations, moved to follow it; the
    // overlay after all.
    auto headers = std::make_shared<Bytes>(image.begin(), image.begin() + section.rawOffset);
    size_t sectionsEnd = section.rawOffset + section.rawSize;
    auto relocations = std::make_shared<Bytes>();
    uint32_t imageEnd = section.virtualAddress + size;
    if (moved.relocations) {
        const PeSection& relocation = *moved.relocations;
        relocations->assign(image.begin() + relocation.rawOffset,
                            image.begin() + relocation.rawOffset + relocation.rawSize);
        sectionsEnd = relocation.rawOffset + relocation.rawSize;
        uint32_t address = Align(section.virtualAddress + size, layout.sectionAlignment);
        PeRange entry = DataDirectory(image, layout, PeLayout::BASE_RELOCATION_DIRECTORY);
        WriteU32(*headers, relocation.headerOffset + 12, address);                // VirtualAddress
        WriteU32(*headers, relocation.headerOffset + 20, section.rawOffset + rawSize);   // PointerToRawData
        WriteU32(*headers, layout.directoryOffset + PeLayout::BASE_RELOCATION_DIRECTORY * 8,
                 address + (entry.rva - relocation.virtualAddress));
        uint32_t extent = relocation.virtualSize > relocation.rawSize ? relocation.virtualSize : relocation.rawSize;
        imageEnd = address + extent;
    }
    auto overlay = std::make_shared<Bytes>(image.begin() + sectionsEnd, image.end());
    WriteU32(*headers, section.headerOffset + 8, size);       // VirtualSize
    WriteU32(*headers, section.headerOffset + 16, rawSize);   // SizeOfRawData
    size_t initializedData = layout.optionalHeader + 8;
    WriteU32(*headers, initializedData, ReadU32(*headers, initializedData) - section.rawSize + rawSize);
    WriteU32(*headers, layout.optionalHeader + 56, Align(imageEnd, layout.sectionAlignment));
    WriteU32(*headers, layout.directoryOffset + PeLayout::RESOURCE_DIRECTORY * 8 + 4, size);
    WriteU32(*headers, layout.checksumOffset, 0);

    FileContent pieces = [=](const ByteWriter& write) {
        static const unsigned char zeros[DATA_PADDING] = {};
        write(headers->data(), headers->size());
        // The section's bytes with each file's data put in at its offset.
        const unsigned char* bytes = content->bytes.data();
        uint32_t at = 0;   // in the section
        for (const ResourceSectionLayout::FileData& data : content->files) {
            write(bytes, data.offset - at);
            bytes += data.offset - at;
            ReadFileInChunks(data.file, write, data.size);
            at = data.offset + data.size;
        }
        write(bytes, content->bytes.data() + content->bytes.size() - bytes);
        at = content->size;
        for (uint32_t left = rawSize - at; left > 0;) {
            uint32_t part = left < DATA_PADDING ? left : DATA_PADDING;
            write(zeros, part);
            left -= part;
        }
        write(relocations->data(), relocations->size());
        write(overlay->data(), overlay->size());
    };
    PeChecksumSum checksum;
    pieces([&](const unsigned char* bytes, size_t count) { checksum.Add(bytes, count); });
    WriteU32(*headers, layout.checksumOffset, checksum.Finish());
    return pieces;
}

Bytes ReplaceResources(const Bytes& image, const std::vector<Resource>& resources)
{
    Bytes out;
    ReplaceResourcesStreamed(image, resources)(
        [&](const unsigned char* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); });
    return out;
}
