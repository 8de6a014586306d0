#include "LzwBitWriter.h"

void LzwBitWriter::Pad()
{
    unsigned padding = 8 - pendingBits % 8;
    Put(0, padding);
    while (pendingBits) {
        pendingBits -= 8;
        buffer[size++] = (unsigned char)(pending >> pendingBits);
    }
}

std::vector<unsigned char> LzwBitWriter::Bytes() const
{
    std::vector<unsigned char> bytes(buffer.begin(), buffer.begin() + size);
    for (unsigned bits = pendingBits; bits >= 8; bits -= 8)
        bytes.push_back((unsigned char)(pending >> (bits - 8)));
    return bytes;
}
