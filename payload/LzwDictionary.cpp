#include "LzwDictionary.h"

#include "LzwFormat.h"

LzwDictionary::LzwDictionary() : slots(NO_SLOT + 1), keyOf(LZW_MAX_CODES), filled(LZW_MAX_CODES)
{
    slots[NO_SLOT] = 1;
}

void LzwDictionary::Empty(unsigned codesDefined)
{
    // Code by code: most entries are small files, and where bytes do not
    // compress the dictionary is emptied every few hundred codes; neither
    // would pay for wiping the whole table.
    for (unsigned code = LZW_FIRST_CODE; code < codesDefined; ++code)
        slots[filled[code]] = 0;
}
