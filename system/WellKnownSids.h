// The well-known SIDs that the installer gives as owners and checks owners
// against, as the bytes Windows lays them out in, so that the checks are
// tested on the host too.
#pragma once

#include <stddef.h>

extern const unsigned char administratorsSid[16];   // S-1-5-32-544, the local Administrators group
extern const unsigned char systemSid[12];           // S-1-5-18, SYSTEM

// Whether sid, read from a security descriptor with length bytes at hand
// (null when there is none), is the well-known SID given.
bool IsWellKnownSid(const void* sid, size_t length, const unsigned char* wellKnown, size_t wellKnownLength);
