#include "LzwBitWriter.h"

#include <string.h>

void LzwBitWriter::PutCodes(const uint32_t* codes, size_t count)
{
    // At most two bytes a code, and eight written past the last one.
    if (buffer.size() - size < 2 * count + 8)
        buffer.resize(size + 2 * count + 8 + buffer.size());
    uint64_t word = pending;
    unsigned bits = pendingBits;
    unsigned char* to = buffer.data() + size;
    for (size_t i = 0; i < count; ++i) {
        unsigned width = codes[i] >> 16;
        word = word << width | (codes[i] & 0xFFFF);
        bits += width;
        // Without a branch on how many bytes are complete: the bits go out
        // as eight bytes, and the next code overwrites those not complete.
        uint64_t aligned = word << (64 - bits);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        aligned = __builtin_bswap64(aligned);
#endif
        memcpy(to, &aligned, 8);
        to += bits / 8;
        bits %= 8;
    }
    size = to - buffer.data();
    pending = word;
    pendingBits = bits;
}

void LzwBitWriter::Pad()
{
    Put(0, 8 - pendingBits);
}

std::vector<unsigned char> LzwBitWriter::Bytes() const
{
    return std::vector<unsigned char>(buffer.begin(), buffer.begin() + size);
}
