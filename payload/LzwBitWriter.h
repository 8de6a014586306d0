// Packs codes into bytes, most significant bit first, as the reader cuts
// them (host only).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

class LzwBitWriter {
public:
    LzwBitWriter() : buffer(FLUSH_AT + SLACK) {}

    // Codes go into a 64-bit word and leave it 32 bits at a time: a byte at
    // a time cost the packer a tenth of its time.
    void Put(unsigned code, unsigned width)
    {
        pending = pending << width | code;
        pendingBits += width;
        if (pendingBits >= 32) {
            pendingBits -= 32;
            if (buffer.size() - size < SLACK)
                buffer.resize(buffer.size() * 2);
            uint32_t word = (uint32_t)(pending >> pendingBits);
            unsigned char* to = &buffer[size];
            to[0] = (unsigned char)(word >> 24);
            to[1] = (unsigned char)(word >> 16);
            to[2] = (unsigned char)(word >> 8);
            to[3] = (unsigned char)word;
            size += 4;
        }
    }
    // The padding after an end code: zero bits up to the next byte boundary,
    // a whole zero byte when the stream already ends on one. Every bit put
    // so far is then in Data().
    void Pad();

    // Data()[0..Size()) are bytes ready to leave; once Full(), a caller
    // that streams takes them and calls Drop(). The buffer grows for one
    // that does not.
    bool Full() const { return size >= FLUSH_AT; }
    const unsigned char* Data() const { return buffer.data(); }
    size_t Size() const { return size; }
    void Drop() { size = 0; }

    // Every complete byte not yet dropped, those still in the word included.
    std::vector<unsigned char> Bytes() const;

private:
    enum { FLUSH_AT = 1 << 16, SLACK = 8 };
    std::vector<unsigned char> buffer;
    size_t size = 0;
    uint64_t pending = 0;      // the low pendingBits bits are not yet in buffer
    unsigned pendingBits = 0;  // below 32 between calls
};
