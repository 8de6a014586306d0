#include "PeImage.h"

namespace {

const size_t DOS_PE_OFFSET = 0x3C;
const size_t FILE_HEADER_SIZE = 20;
const uint16_t PE32_MAGIC = 0x10B;
const size_t SECTION_HEADER_SIZE = 40;
// The PE32 optional header up to its data directory.
const size_t OPTIONAL_FIXED_SIZE = 96;

}

uint16_t ReadU16(const Bytes& image, size_t offset)
{
    if (offset > image.size() || image.size() - offset < 2)
        throw PeFault("is cut short");
    return (uint16_t)(image[offset] | image[offset + 1] << 8);
}

uint32_t ReadU32(const Bytes& image, size_t offset)
{
    if (offset > image.size() || image.size() - offset < 4)
        throw PeFault("is cut short");
    return (uint32_t)image[offset] | (uint32_t)image[offset + 1] << 8 | (uint32_t)image[offset + 2] << 16 |
           (uint32_t)image[offset + 3] << 24;
}

void WriteU16(Bytes& image, size_t offset, uint16_t value)
{
    image.at(offset) = (unsigned char)value;
    image.at(offset + 1) = (unsigned char)(value >> 8);
}

void WriteU32(Bytes& image, size_t offset, uint32_t value)
{
    WriteU16(image, offset, (uint16_t)value);
    WriteU16(image, offset + 2, (uint16_t)(value >> 16));
}

bool LooksLikeExecutable(const Bytes& image) { return image.size() >= 2 && image[0] == 'M' && image[1] == 'Z'; }

PeLayout ReadPeLayout(const Bytes& image)
{
    if (!LooksLikeExecutable(image))
        throw PeFault("is not a Windows program: it does not start with \"MZ\"");
    uint32_t pe = ReadU32(image, DOS_PE_OFFSET);
    if (ReadU32(image, pe) != 0x00004550)   // "PE\0\0"
        throw PeFault("is not a Windows program: it has no PE header");
    PeLayout layout;
    size_t fileHeader = (size_t)pe + 4;
    layout.machine = ReadU16(image, fileHeader);
    uint16_t sectionCount = ReadU16(image, fileHeader + 2);
    uint16_t optionalSize = ReadU16(image, fileHeader + 16);
    layout.optionalHeader = fileHeader + FILE_HEADER_SIZE;
    if (ReadU16(image, layout.optionalHeader) != PE32_MAGIC)
        throw PeFault("is not a 32-bit Windows program (PE32)");
    if (optionalSize < OPTIONAL_FIXED_SIZE)
        throw PeFault("has an optional header too small for a PE32 program");
    layout.sectionAlignment = ReadU32(image, layout.optionalHeader + 32);
    layout.fileAlignment = ReadU32(image, layout.optionalHeader + 36);
    layout.checksumOffset = layout.optionalHeader + 64;
    layout.subsystem = ReadU16(image, layout.optionalHeader + 68);
    layout.directoryOffset = layout.optionalHeader + OPTIONAL_FIXED_SIZE;
    uint32_t directoryCount = ReadU32(image, layout.optionalHeader + 92);
    uint32_t directoryRoom = (uint32_t)(optionalSize - OPTIONAL_FIXED_SIZE) / 8;
    layout.directoryCount = directoryCount < directoryRoom ? directoryCount : directoryRoom;
    if (layout.fileAlignment == 0 || (layout.fileAlignment & (layout.fileAlignment - 1)) ||
        layout.sectionAlignment == 0 || (layout.sectionAlignment & (layout.sectionAlignment - 1)))
        throw PeFault("has a section or file alignment that is not a power of two");

    size_t table = layout.optionalHeader + optionalSize;
    if (table > image.size() || (image.size() - table) / SECTION_HEADER_SIZE < sectionCount)
        throw PeFault("is cut short inside its section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        size_t at = table + i * SECTION_HEADER_SIZE;
        PeSection section = {};
        for (int c = 0; c < 8; ++c)
            section.name[c] = (char)image[at + c];
        section.virtualSize = ReadU32(image, at + 8);
        section.virtualAddress = ReadU32(image, at + 12);
        section.rawSize = ReadU32(image, at + 16);
        section.rawOffset = ReadU32(image, at + 20);
        section.headerOffset = at;
        layout.sections.push_back(section);
    }
    return layout;
}

PeRange DataDirectory(const Bytes& image, const PeLayout& layout, uint32_t index)
{
    if (index >= layout.directoryCount)
        return PeRange{0, 0};
    size_t at = layout.directoryOffset + (size_t)index * 8;
    return PeRange{ReadU32(image, at), ReadU32(image, at + 4)};
}

size_t FileOffsetOf(const PeLayout& layout, const Bytes& image, uint32_t rva, uint32_t size, const char* what)
{
    for (const PeSection& section : layout.sections) {
        // The loader maps only the file data of a section; past it is zeros.
        uint32_t mapped = section.rawSize < section.virtualSize || section.virtualSize == 0 ? section.rawSize
                                                                                            : section.virtualSize;
        // Empty data may stand at the very end.
        if (rva < section.virtualAddress || rva - section.virtualAddress > mapped ||
            (size > 0 && rva - section.virtualAddress == mapped))
            continue;
        uint32_t into = rva - section.virtualAddress;
        if (size > mapped - into)
            throw PeFault(std::string("has ") + what + " reaching past the end of its section");
        size_t offset = (size_t)section.rawOffset + into;
        if (offset > image.size() || image.size() - offset < size)
            throw PeFault(std::string("is cut short inside ") + what);
        return offset;
    }
    throw PeFault(std::string("has ") + what + " outside its sections");
}

void PeChecksumSum::Add(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i, ++length) {
        sum += (length & 1) ? (uint32_t)bytes[i] << 8 : bytes[i];
        // The carry folds back in at every word, as the loader adds.
        if (length & 1)
            sum = (sum & 0xFFFF) + (sum >> 16);
    }
}

uint32_t PeChecksum(const Bytes& image, size_t checksumOffset)
{
    static const unsigned char zero[4] = {0, 0, 0, 0};
    PeChecksumSum sum;
    size_t field = checksumOffset < image.size() ? checksumOffset : image.size();
    size_t after = image.size() - field < 4 ? image.size() : field + 4;
    sum.Add(image.data(), field);
    sum.Add(zero, after - field);
    sum.Add(image.data() + after, image.size() - after);
    return sum.Finish();
}

size_t HeadersEnd(const PeLayout& layout)
{
    size_t end = layout.directoryOffset + (size_t)layout.directoryCount * 8;
    if (!layout.sections.empty() && layout.sections.back().headerOffset + SECTION_HEADER_SIZE > end)
        end = layout.sections.back().headerOffset + SECTION_HEADER_SIZE;
    return end;
}

PeCertificateTable CertificateTable(const Bytes& image, const PeLayout& layout)
{
    PeRange entry = DataDirectory(image, layout, PeLayout::CERTIFICATE_DIRECTORY);
    if (entry.size == 0)
        return PeCertificateTable{0, 0};
    if (entry.rva > image.size() || image.size() - entry.rva < entry.size)
        throw PeFault("has a signature (certificate table) reaching past the end of the file");
    if ((size_t)entry.rva + entry.size != image.size())
        throw PeFault("has bytes after its signature (certificate table)");
    if (entry.rva < HeadersEnd(layout))
        throw PeFault("has a signature (certificate table) inside its headers");
    for (const PeSection& section : layout.sections)
        if (section.rawSize && (uint64_t)section.rawOffset + section.rawSize > entry.rva)
            throw PeFault("has a signature (certificate table) inside the data of its sections");
    return PeCertificateTable{entry.rva, entry.size};
}

Bytes WithoutSignature(const Bytes& image)
{
    PeLayout layout = ReadPeLayout(image);
    PeCertificateTable table = CertificateTable(image, layout);
    if (table.size == 0)
        return image;
    Bytes out(image.begin(), image.begin() + table.offset);
    size_t entry = layout.directoryOffset + PeLayout::CERTIFICATE_DIRECTORY * 8;
    WriteU32(out, entry, 0);
    WriteU32(out, entry + 4, 0);
    WriteU32(out, layout.checksumOffset, PeChecksum(out, layout.checksumOffset));
    return out;
}
