#include "ResourceSection.h"

namespace {

uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The resource section, refused unless growing or shrinking it moves
// nothing but the bytes after all sections (an overlay, which follows it
// to its new end): no section after it in memory or in the file, and no
// signature, which would not hold for the changed image.
const PeSection& LastResourceSection(const Bytes& image, const PeLayout& layout, uint32_t rva)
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
    for (const PeSection& section : layout.sections) {
        if (&section == found)
            continue;
        uint64_t extent = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
        if (section.virtualAddress > found->virtualAddress ||
            (section.rawSize && (uint64_t)section.rawOffset + section.rawSize > found->rawOffset))
            throw PeFault("has a section after its resource section");
        if (section.virtualAddress + extent > found->virtualAddress)
            throw PeFault("has a section that overlaps its resource section");
    }
    if ((uint64_t)found->rawOffset + found->rawSize > image.size())
        throw PeFault("is cut short inside its resource section");
    if (DataDirectory(image, layout, PeLayout::CERTIFICATE_DIRECTORY).size)
        throw PeFault("is signed: a signature would not hold for a changed program");
    return *found;
}

}

Bytes ReplaceResources(const Bytes& image, const std::vector<Resource>& resources)
{
    PeLayout layout = ReadPeLayout(image);
    PeRange directory = DataDirectory(image, layout, PeLayout::RESOURCE_DIRECTORY);
    const PeSection& section = LastResourceSection(image, layout, directory.rva);

    Bytes content = BuildResourceSection(resources, section.virtualAddress);
    uint32_t size = (uint32_t)content.size();
    uint32_t rawSize = Align(size, layout.fileAlignment);
    if ((uint64_t)section.rawOffset + rawSize > 0x7FFFFFFFu)
        throw PeFault("would grow past 2 GB");

    Bytes out(image.begin(), image.begin() + section.rawOffset);
    out.insert(out.end(), content.begin(), content.end());
    out.resize((size_t)section.rawOffset + rawSize, 0);
    out.insert(out.end(), image.begin() + section.rawOffset + section.rawSize, image.end());

    WriteU32(out, section.headerOffset + 8, size);       // VirtualSize
    WriteU32(out, section.headerOffset + 16, rawSize);   // SizeOfRawData
    size_t initializedData = layout.optionalHeader + 8;
    WriteU32(out, initializedData, ReadU32(out, initializedData) - section.rawSize + rawSize);
    WriteU32(out, layout.optionalHeader + 56, Align(section.virtualAddress + size, layout.sectionAlignment));
    WriteU32(out, layout.directoryOffset + PeLayout::RESOURCE_DIRECTORY * 8 + 4, size);
    WriteU32(out, layout.checksumOffset, PeChecksum(out, layout.checksumOffset));
    return out;
}
