// The test of a found temporary folder's security descriptor, on any bytes.
#include "TempDirAccess.h"

#include <stdint.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // S-1-5-21-1000, the user of the seeds.
    static const unsigned char user[] = {1, 2, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 0xE8, 3, 0, 0};
    // A copy of exactly size bytes, so that a read past them is caught.
    std::vector<unsigned char> descriptor(data, data + size);
    IsTempDirProtected(descriptor.data(), descriptor.size(), user, sizeof user);
    return 0;
}
