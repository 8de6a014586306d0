#include "LzwDictionary.h"

#include "LzwFormat.h"

#include <algorithm>

LzwDictionary::LzwDictionary(unsigned slotBits, unsigned shortStringBits)
    : slotBits(slotBits), slotMask((1u << slotBits) - 1), shortStringBits(shortStringBits), slots(1u << slotBits),
      keyOf(LZW_MAX_CODES), filled(LZW_MAX_CODES)
{
    for (std::vector<uint64_t>& bits : shortStrings)
        bits.resize(((size_t)1 << shortStringBits) / 64);
}

void LzwDictionary::Empty(unsigned codesDefined)
{
    // Slot by slot: most entries are small files, whose few codes would not
    // pay for wiping the whole table.
    for (unsigned code = LZW_FIRST_CODE; code < codesDefined; ++code)
        slots[filled[code]] = 0;
    for (std::vector<uint64_t>& bits : shortStrings)
        std::fill(bits.begin(), bits.end(), 0);
}
