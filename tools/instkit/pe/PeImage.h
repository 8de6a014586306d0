// The headers of a 32-bit Windows executable (PE32) as the loader reads
// them: where the sections lie and where the resource directory starts.
// Every offset is checked against the file before it is used, so any bytes
// at all may be given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// What is wrong with an image, in words that follow the file's name:
// "'Setup.exe' is cut short inside its section table."
struct PeFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PeSection {
    char name[9];                // zero-ended
    uint32_t virtualSize;
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
    size_t headerOffset;         // of its entry in the section table
};

struct PeLayout {
    uint16_t machine;
    uint16_t subsystem;
    uint32_t sectionAlignment;
    uint32_t fileAlignment;
    size_t optionalHeader;       // file offset of the optional header
    size_t checksumOffset;       // of the header checksum field
    size_t directoryOffset;      // of the data directory
    uint32_t directoryCount;     // entries of the data directory
    std::vector<PeSection> sections;

    enum { MACHINE_I386 = 0x14C, SUBSYSTEM_GUI = 2 };
    enum { RESOURCE_DIRECTORY = 2, CERTIFICATE_DIRECTORY = 4, BASE_RELOCATION_DIRECTORY = 5 };
};

uint16_t ReadU16(const Bytes& image, size_t offset);   // throws PeFault past the end
uint32_t ReadU32(const Bytes& image, size_t offset);
void WriteU16(Bytes& image, size_t offset, uint16_t value);
void WriteU32(Bytes& image, size_t offset, uint32_t value);

// True when the bytes start as an executable does ("MZ").
bool LooksLikeExecutable(const Bytes& image);

// The layout of a PE32 image; throws PeFault when it is not one or is cut
// short.
PeLayout ReadPeLayout(const Bytes& image);

// Data directory entry index as {RVA, size}; {0, 0} when the directory
// lacks it.
struct PeRange {
    uint32_t rva;
    uint32_t size;
};
PeRange DataDirectory(const Bytes& image, const PeLayout& layout, uint32_t index);

// The file offset of the size bytes at rva, which one section's file data
// must hold whole; throws PeFault naming what (e.g. "the resource directory").
size_t FileOffsetOf(const PeLayout& layout, const Bytes& image, uint32_t rva, uint32_t size, const char* what);

// The end of the headers: of the data directory and the section table,
// which no section's data nor a signature may overlap.
size_t HeadersEnd(const PeLayout& layout);

// The certificate table, where an Authenticode signature lies: data
// directory 4 gives its file offset (not an address) and size. {0, 0} when
// the image is unsigned. Throws PeFault when the table is not whole inside
// the file, starts inside a section's data, or does not end the file:
// such an image cannot be signed again or have its signature taken off
// without moving bytes that the signature covers.
struct PeCertificateTable {
    size_t offset;
    size_t size;
};
PeCertificateTable CertificateTable(const Bytes& image, const PeLayout& layout);

// The image without its certificate table: the table cut off the end, its
// data directory entry zeroed and the header checksum reckoned anew; the
// image itself when it is unsigned. Throws PeFault as CertificateTable.
Bytes WithoutSignature(const Bytes& image);

// The header checksum of the image, as the system's image loader checks it
// for drivers: 16-bit sums with carry, the checksum field counted as zero,
// plus the file's length.
uint32_t PeChecksum(const Bytes& image, size_t checksumOffset);

// The same sum over a file given piece by piece, for an image that is
// written without being held in memory (its checksum field zero).
class PeChecksumSum {
public:
    void Add(const unsigned char* bytes, size_t count);
    // A last odd byte is a word of its own, its carry folded too.
    uint32_t Finish() const { return (uint32_t)((sum & 0xFFFF) + (sum >> 16) + length); }

private:
    uint64_t sum = 0;
    uint64_t length = 0;
};
