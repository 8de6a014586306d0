// The packer's dictionary (host only): the strings defined since it was last
// emptied, and the walk that finds the longest of them at a position.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <vector>

class LzwDictionary {
public:
    enum : unsigned {
        // At least four slots a code, so that the table is at most a quarter
        // full.
        SLOT_BITS = 15,
        // A slot past the table's end, never free: a match that ran to the
        // end of the bytes at hand must be walked again.
        NO_SLOT = 1u << SLOT_BITS,
        TAKEN = 1u << 21   // above a key's 13 + 8 bits
    };

    // The longest string of the dictionary at a position.
    struct Match {
        unsigned length;   // 0: not walked yet
        unsigned code;
        uint32_t hash;     // StringHash of the match's bytes
        // The free slot where the string one byte longer would go: while it
        // stays free no longer string is defined. NO_SLOT when the match
        // ran to the end of the bytes at hand or was not walked.
        unsigned freeSlot;
    };

    LzwDictionary();

    // Forgets every string; codesDefined: the next code it would have given.
    void Empty(unsigned codesDefined);

    // The string of match and the byte after it, as code, in the free slot
    // its walk stopped at.
    void Define(const Match& match, uint32_t key, unsigned code)
    {
        slots[match.freeSlot] = (uint64_t)(key | TAKEN) << 16 | code;
        filled[code] = (uint16_t)match.freeSlot;
    }
    // (prefix << 8 | byte) of a code, kept for every code defined.
    uint32_t KeyOf(unsigned code) const { return keyOf[code]; }
    void SetKey(unsigned code, uint32_t key) { keyOf[code] = key; }
    bool Taken(unsigned slot) const { return slots[slot] != 0; }

    static Match Literal(unsigned char byte) { return Match{1, byte, StringHash(SEED, byte), NO_SLOT}; }

    // Bounded: the bytes at hand may end before a string does; without it,
    // a step checks nothing, for callers that keep more bytes in hand than
    // any string is long.
    template <bool Bounded>
    void Walk(Match& match, const unsigned char* data, size_t available) const
    {
        while (Step<Bounded>(match, data, available)) {
        }
    }
    // Walks match, which starts at data[0] and holds that byte alone, and
    // tells whether the string from data[-1] to the byte that ended the
    // walk may be in the dictionary: false means it is not, or that the
    // walk ran to the end of the bytes at hand, where a match one byte
    // earlier cannot reach further. That string is the least such a match
    // must hold to reach further.
    template <bool Bounded>
    bool WalkAndTestEarlier(Match& match, const unsigned char* data, size_t available) const
    {
        uint32_t earlier = StringHash(Literal(data[-1]).hash, data[0]);
        while (Step<Bounded>(match, data, available))
            earlier = StringHash(earlier, data[match.length - 1]);
        return match.freeSlot != NO_SLOT && MayHold(StringHash(earlier, data[match.length]), data[match.length]);
    }

private:
    enum : uint32_t { SEED = 0x7F4A7C15u };
    // A string's slot comes from a hash of its bytes, not of its prefix's
    // code: a step's load then waits for no earlier load, and the loads of
    // a walk overlap.
    static uint32_t StringHash(uint32_t hash, unsigned char byte) { return (hash + byte) * 2654435761u; }

    template <bool Bounded>
    bool Step(Match& match, const unsigned char* data, size_t available) const
    {
        if (Bounded && match.length >= available) {
            match.freeSlot = NO_SLOT;
            return false;
        }
        unsigned char byte = data[match.length];
        uint64_t key = (uint64_t)(match.code << 8 | byte | TAKEN);
        uint32_t hash = StringHash(match.hash, byte);
        unsigned slot = hash >> (32 - SLOT_BITS);
        for (;;) {
            uint64_t entry = slots[slot];
            if (entry >> 16 == key) {
                match.code = (unsigned)entry & 0xFFFF;
                match.hash = hash;
                ++match.length;
                return true;
            }
            if (entry == 0) {
                match.freeSlot = slot;
                return false;
            }
            slot = (slot + 1) & ((1u << SLOT_BITS) - 1);
        }
    }

    // Whether a string of this hash ending in this byte may be there. A
    // string stands in the first free slot its hash's probe met when it
    // was defined, and slots are only emptied all together: the probe's
    // run of taken slots holds it, if anything does.
    bool MayHold(uint32_t hash, unsigned char last) const
    {
        for (unsigned slot = hash >> (32 - SLOT_BITS);; slot = (slot + 1) & ((1u << SLOT_BITS) - 1)) {
            uint64_t entry = slots[slot];
            if (entry == 0)
                return false;
            if ((unsigned char)(entry >> 16) == last)
                return true;
        }
    }

    // Open addressing: each slot holds the key (prefix << 8 | byte | TAKEN)
    // above the code, so that a probe is one load and a hit one compare;
    // 0 is a free slot. At most a quarter full, a probe rarely goes
    // past its first slot.
    std::vector<uint64_t> slots;
    std::vector<uint32_t> keyOf;
    // The slot of each code defined since the table was last empty. A code
    // that defined a string already there has no slot and keeps an older
    // one: emptying it then is harmless, as the whole table is emptied.
    std::vector<uint16_t> filled;
};
