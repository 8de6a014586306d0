#include "PayloadCheck.h"

namespace {

// Built on first use: a constant table would add 1 KB to the download.
unsigned long crcTable[256];
bool crcTableBuilt;

void BuildCrcTable()
{
    for (unsigned long n = 0; n < 256; ++n) {
        unsigned long c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320ul ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
    crcTableBuilt = true;
}

void PutLittleEndian(unsigned long value, unsigned char* to)
{
    for (int i = 0; i < 4; ++i)
        to[i] = (unsigned char)(value >> (8 * i));
}

unsigned long GetLittleEndian(const unsigned char* from)
{
    return (unsigned long)from[0] | (unsigned long)from[1] << 8 | (unsigned long)from[2] << 16 |
           (unsigned long)from[3] << 24;
}

}

unsigned long Crc32(unsigned long crc, const void* data, size_t size)
{
    if (!crcTableBuilt)
        BuildCrcTable();
    const unsigned char* bytes = (const unsigned char*)data;
    crc = ~crc & 0xFFFFFFFFul;
    for (size_t i = 0; i < size; ++i)
        crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc & 0xFFFFFFFFul;
}

void FormatPayloadCheck(const PayloadCheckValues& values, unsigned char* check)
{
    PutLittleEndian(values.setupArchive, check);
    PutLittleEndian(values.productArchive, check + 4);
}

bool ParsePayloadCheck(const unsigned char* check, size_t size, PayloadCheckValues& values)
{
    if (size != PAYLOAD_CHECK_SIZE)
        return false;
    values.setupArchive = GetLittleEndian(check);
    values.productArchive = GetLittleEndian(check + 4);
    return true;
}
