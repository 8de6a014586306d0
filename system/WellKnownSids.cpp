#include "WellKnownSids.h"

#include <string.h>

const unsigned char administratorsSid[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
const unsigned char systemSid[12] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};

// The second byte, the number of sub-authorities, is compared too, so that
// a longer SID that begins alike is not taken for it.
bool IsWellKnownSid(const void* sid, size_t length, const unsigned char* wellKnown, size_t wellKnownLength)
{
    return sid && length >= wellKnownLength && memcmp(sid, wellKnown, wellKnownLength) == 0;
}
