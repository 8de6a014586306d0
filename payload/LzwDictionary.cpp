#include "LzwDictionary.h"

#include "LzwFormat.h"

#include <algorithm>

LzwDictionary::LzwDictionary() : slots(1u << SLOT_BITS), keyOf(LZW_MAX_CODES), filled(LZW_MAX_CODES),
      markedWords(LZW_MAX_CODES)
{
    for (std::vector<uint64_t>& bits : shortStrings)
        bits.resize((1u << SHORT_STRING_BITS) / 64);
}

void LzwDictionary::Empty(unsigned codesDefined)
{
    // Code by code: most entries are small files, and where bytes do not
    // compress the dictionary is emptied every few hundred codes; neither
    // would pay for wiping whole tables.
    for (unsigned code = LZW_FIRST_CODE; code < codesDefined; ++code) {
        slots[filled[code]] = 0;
        shortStrings[0][markedWords[code] & 0xFFFF] = 0;
        shortStrings[1][markedWords[code] >> 16] = 0;
    }
}
