// Writes the LZW code stream of one archive entry (host only: the packer).
//
// The streams follow LzwFormat.h exactly: a clear code first, a clear code
// when the reader's next free code reaches LZW_CLEAR_AT, the end code and
// the padding. Any code that stands in the reader's dictionary when it is
// read decodes with the standard rule, so the parse is free: where a
// shorter phrase lets the next one reach clearly further than the longest
// phrase does, the encoder takes the shorter one.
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
        // full, probes rarely go past the first slot.
        HASH_BITS = 15,
        HASH_SLOTS = 1 << HASH_BITS,
        NO_SLOT = HASH_SLOTS
    };

    // The longest dictionary string at a position.
    struct Match {
        unsigned length;
        unsigned code;
        // The free slot where the string one byte longer would go: while it
        // stays free no longer string is defined. NO_SLOT when unknown.
        unsigned freeSlot;
    };

    // A match being extended byte by byte over data[0..available).
    struct Walker {
        Match* match;
        const unsigned char* data;
        size_t available;
    };

    static unsigned Slot(uint64_t key) { return (unsigned)(key * 2654435761u) >> (32 - HASH_BITS); }
    // Extends each match as far as the dictionary goes. The walks go on in
    // step, so that the lookups of one wait for memory alongside those of
    // the others.
    void Walk(Walker* walkers, unsigned count) const;
    // The remembered match at the entry's byte `position`, made for walking
    // when it is not known: the look-ahead of one phrase reads the matches
    // of the next.
    Match& MatchAt(uint64_t position, const unsigned char* data, bool& known);
    // The phrase at data: its length and code, and the slot of the string
    // it defines (NO_SLOT when that string is already there).
    Match Choose(uint64_t position, const unsigned char* data, size_t available);
    void Define(unsigned code, unsigned char byte, unsigned slot);
    void Clear(LzwBitWriter& out);
    void Emit(LzwBitWriter& out, unsigned code);

    std::vector<uint64_t> table;
    std::vector<uint32_t> keyOf;       // (prefix << 8 | byte) of each defined code
    std::vector<Match> memo;           // matches by position, a ring
    std::vector<uint64_t> memoTag;     // the position and dictionary each holds
    uint64_t dictionaryId = 0;         // changes with every clear
    std::vector<unsigned char> window;
    unsigned nextCode = 0;             // the next code this writer assigns
    unsigned readerNext = 0;           // the reader's next free code
    unsigned readerWidth = 0;          // the width the reader reads the next code at
    bool afterClear = false;           // the next code adds no entry at the reader
};

// The code stream of data[0..size), whole.
std::vector<unsigned char> LzwEncode(const unsigned char* data, size_t size);
