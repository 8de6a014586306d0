#include "SetupArguments.h"

bool AreSetupArguments(const unsigned char* data, size_t size)
{
    if (size == 0 || size > SETUP_ARGUMENTS_MAX)
        return false;
    for (size_t i = 0; i < size; ++i)
        if (data[i] < 0x20 || data[i] > 0x7E)
            return false;
    return true;
}
