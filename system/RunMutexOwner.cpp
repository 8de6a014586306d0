#include "RunMutexOwner.h"

#include "WellKnownSids.h"

bool IsRunMutexOwner(const void* owner, size_t length)
{
    return IsWellKnownSid(owner, length, administratorsSid, sizeof administratorsSid) ||
           IsWellKnownSid(owner, length, systemSid, sizeof systemSid);
}
