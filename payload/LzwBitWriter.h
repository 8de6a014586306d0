// Packs codes into bytes, most significant bit first, as the reader cuts
// them (host only).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

class LzwBitWriter {
public:
    LzwBitWriter() : buffer(FLUSH_AT) {}

    void Put(unsigned code, unsigned width)
    {
        uint32_t one = width << 16 | code;
        PutCodes(&one, 1);
    }
    // Each of codes[0..count) is width << 16 | code. The packer's codes go
    // out in batches: one at a time, the word and the counts went through
    // memory at every code and cost it a tenth of its time.
    void PutCodes(const uint32_t* codes, size_t count);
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

    // Every complete byte not yet dropped.
    std::vector<unsigned char> Bytes() const;

private:
    enum { FLUSH_AT = 1 << 16 };
    std::vector<unsigned char> buffer;
    size_t size = 0;
    uint64_t pending = 0;      // the low pendingBits bits are not yet in buffer
    unsigned pendingBits = 0;  // below 8 between calls
};
