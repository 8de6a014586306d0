// The payload check values: data resource 132 of the installer, 8 bytes.
//
//   offset 0   4 bytes   CRC-32 of the exact bytes of resource 130, little-endian
//   offset 4   4 bytes   CRC-32 of the exact bytes of resource 131, little-endian
//
// The CRC-32 is zlib's: the reflected polynomial 0xEDB88320, the register
// started at all ones and inverted at the end. A value is chained like
// zlib's crc32: start with 0 and pass each piece's result on to the next.
#pragma once

#include <stddef.h>

enum { PAYLOAD_CHECK_SIZE = 8 };

struct PayloadCheckValues {
    unsigned long setupArchive;     // CRC-32 of resource 130
    unsigned long productArchive;   // CRC-32 of resource 131
};

unsigned long Crc32(unsigned long crc, const void* data, size_t size);

// Writes values into check (PAYLOAD_CHECK_SIZE bytes).
void FormatPayloadCheck(const PayloadCheckValues& values, unsigned char* check);

// Reads the values of a resource of size bytes; false (values untouched)
// unless size is exactly PAYLOAD_CHECK_SIZE.
bool ParsePayloadCheck(const unsigned char* check, size_t size, PayloadCheckValues& values);
