// Writes the LZW code stream of one archive entry (host only: the packer).
//
// The streams follow LzwFormat.h exactly: a clear code first, a clear code
// when the reader's next free code reaches LZW_CLEAR_AT, the end code and
// the padding. Any code that stands in the reader's dictionary when it is
// read decodes with the standard rule, so the parse is free: where a phrase
// one byte shorter than the longest lets the next phrase reach clearly
// further, the encoder takes the shorter one.
#pragma once

#include "LzwFormat.h"

#include <stdint.h>
#include <functional>
#include <vector>

class LzwBitWriter;

class LzwEncoder {
public:
    // Fills buffer with up to size bytes of the entry; 0 at its end.
    using Source = std::function<size_t(unsigned char* buffer, size_t size)>;
    // Receives the stream's bytes as they are complete.
    using Sink = std::function<void(const unsigned char* bytes, size_t size)>;

    LzwEncoder();
    void Encode(const Source& source, const Sink& sink);

private:
    enum {
        // The dictionary as a hash, open addressing: each slot holds the key
        // (prefix << 8 | byte) above the code, so that a probe is one load;
        // 0 is a free slot (no code below 258 is stored). At most a quarter
        // full, a probe rarely goes past its first slot. A string's slot is
        // found by a hash of its bytes, not of its prefix's code: the next
        // step's load then waits for no earlier load, and a walk's loads
        // overlap.
        HASH_BITS = 15,
        HASH_SLOTS = 1 << HASH_BITS,
        NO_SLOT = HASH_SLOTS,
        SHORT_STRING_BITS_LOG = 16
    };

    // The longest dictionary string at a position.
    struct Match {
        unsigned length;   // 0: not walked yet
        unsigned code;
        uint32_t hash;     // StringHash of the match's bytes
        // The free slot where the string one byte longer would go: while it
        // stays free no longer string is defined. NO_SLOT when the match
        // ran to the end of the bytes at hand.
        unsigned freeSlot;
    };

    void EmptyTable(unsigned codesDefined);
    // Bits for the dictionary's strings of three and of four bytes, by a
    // hash of their bytes: a clear bit says that no such string is there.
    static unsigned ShortStringBit(const unsigned char* bytes, unsigned length)
    {
        uint32_t key = (uint32_t)bytes[0] << 16 | bytes[1] << 8 | bytes[2];
        if (length == 4)
            key = key << 8 ^ bytes[3] ^ 0x5BD1E995u;
        return (unsigned)(key * 2654435761u) >> (32 - SHORT_STRING_BITS_LOG);
    }
    bool MayHave(const unsigned char* bytes, unsigned length) const
    {
        unsigned bit = ShortStringBit(bytes, length);
        return shortStrings[length - 3][bit / 64] >> bit % 64 & 1;
    }
    void Mark(const unsigned char* bytes, unsigned length)
    {
        unsigned bit = ShortStringBit(bytes, length);
        shortStrings[length - 3][bit / 64] |= (uint64_t)1 << bit % 64;
    }
    // The hash of a string one byte longer than the one hash stands for.
    static uint32_t StringHash(uint32_t hash, unsigned char byte) { return (hash + byte) * 2654435761u + 0x7F4A7C15u; }
    static Match Literal(unsigned char byte) { return Match{1, byte, StringHash(0, byte), NO_SLOT}; }
    // Bounded: the bytes at hand may end before a string does; without it,
    // the phrase loop checks nothing at each step, as no string is longer
    // than the look-ahead it keeps in hand.
    template <bool Bounded>
    static bool Step(const uint64_t* slots, Match& match, const unsigned char* data, size_t available);
    template <bool Bounded>
    static void Walk(const uint64_t* slots, Match& match, const unsigned char* data, size_t available);
    template <bool Bounded>
    static void WalkPair(const uint64_t* slots, Match& a, const unsigned char* aData, size_t aAvailable, Match& b,
                         const unsigned char* bData, size_t bAvailable);
    // Codes the phrases of data[0..available) that start before stopAt,
    // until the batch is full; returns where the next phrase starts. At
    // each phrase it walks the longest match after it and, for a phrase one
    // byte shorter, the match after that, and takes the shorter phrase when
    // it reaches clearly further. The state lives in locals while it runs,
    // so that no store to a table can be taken for a change of it.
    template <bool Bounded>
    size_t Parse(const unsigned char* data, size_t available, size_t stopAt);

    std::vector<uint64_t> table;
    std::vector<uint32_t> keyOf;       // (prefix << 8 | byte) of each defined code
    // The slot of each code defined since the table was last empty. A code
    // that defined a string already there has no slot and keeps an older
    // one: emptying it then is harmless, as the whole table is emptied.
    std::vector<uint16_t> filled;
    std::vector<uint64_t> shortStrings[2];   // MayHave's bits for three and four bytes
    std::vector<unsigned char> window;
    std::vector<uint32_t> codes;       // width << 16 | code, not yet packed
    size_t codeCount = 0;
    Match current = {0, 0, 0, NO_SLOT};   // the longest match where Parse goes on; length 0: not walked
    unsigned nextCode = 0;             // the next code this writer assigns
    unsigned readerNext = 0;           // the reader's next free code
    unsigned readerWidth = 0;          // the width the reader reads the next code at
    bool afterClear = false;           // the next code adds no entry at the reader
};

// The code stream of data[0..size), whole.
std::vector<unsigned char> LzwEncode(const unsigned char* data, size_t size);
