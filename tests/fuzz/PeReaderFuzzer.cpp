// The PE image reader fed arbitrary files, as instkit list, extract and
// verify meet them: a fault or the resources, never a read out of bounds;
// the same for the signature (certificate table and PKCS#7), a version
// resource and an icon group. Whatever resources it reads, the section
// writer writes them back, once any signature is taken off, so that they
// read the same again.
#include "IconResource.h"
#include "PeSignature.h"
#include "ResourceSection.h"
#include "VersionResource.h"

#include <cstring>

namespace {

bool Same(const Resource& a, const Resource& b)
{
    return a.type == b.type && a.name == b.name && a.language == b.language && a.codePage == b.codePage &&
           a.size == b.size && std::memcmp(a.data, b.data, a.size) == 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes image(data, data + size);
    std::vector<Resource> resources;
    try {
        PeLayout layout = ReadPeLayout(image);
        try {
            ReadPeSignature(image, layout);
        } catch (const PeFault&) {
            // A damaged signature is reported; the resources still read.
        }
        resources = ReadResources(image, layout);
    } catch (const PeFault&) {
        return 0;
    }
    for (const Resource& resource : resources) {
        VersionFields fields;
        if (!resource.type.named && resource.type.id == VERSION_RESOURCE_TYPE)
            ReadVersionResource(resource.data, resource.size, fields);
        if (!resource.type.named && resource.type.id == ICON_GROUP_RESOURCE_TYPE)
            IconGroupSummary(resource.data, resource.size);
    }
    Bytes rewritten;
    try {
        rewritten = ReplaceResources(WithoutSignature(image), resources);
    } catch (const PeFault&) {
        return 0;   // an image the writer refuses: not last, signed, too large
    }
    std::vector<Resource> again = ReadResources(rewritten, ReadPeLayout(rewritten));
    if (again.size() != resources.size())
        __builtin_trap();
    // The writer orders what the reader took in the file's order.
    for (const Resource& resource : resources) {
        bool found = false;
        for (const Resource& other : again)
            found = found || Same(resource, other);
        if (!found)
            __builtin_trap();
    }
    return 0;
}
