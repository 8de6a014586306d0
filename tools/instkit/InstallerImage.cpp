#include "InstallerImage.h"

#include "PayloadCheck.h"
#include "Resource.h"
#include "ResourceSection.h"
#include "WholeFile.h"

namespace {

std::runtime_error FaultOf(const std::string& path, const PeFault& fault)
{
    return std::runtime_error("'" + path + "' " + fault.what() + ".");
}

unsigned long CrcOf(const Resource* resource)
{
    return resource ? Crc32(0, resource->data, resource->size) : Crc32(0, "", 0);
}

}

ResourceKey DataFileType() { return ResourceKey::Name("DATAFILE"); }

const Resource* InstallerImage::Part(int id) const
{
    return FindResourceEntry(resources, DataFileType(), ResourceKey::Id((uint16_t)id));
}

InstallerImage ReadInstallerImage(const std::string& path) { return ParseInstallerImage(ReadWholeFile(path), path); }

InstallerImage ParseInstallerImage(Bytes bytes, const std::string& path)
{
    InstallerImage installer;
    installer.bytes = std::move(bytes);
    try {
        installer.layout = ReadPeLayout(installer.bytes);
        installer.resources = ReadResources(installer.bytes, installer.layout);
    } catch (const PeFault& fault) {
        throw FaultOf(path, fault);
    }
    return installer;
}

void CheckPayloadValues(const InstallerImage& installer, const std::string& path)
{
    const Resource* check = installer.Part(PAYLOAD_CHECK_RESOURCE);
    if (!check)
        return;
    PayloadCheckValues values;
    if (!ParsePayloadCheck(check->data, check->size, values))
        throw std::runtime_error("'" + path + "' is damaged: its check values (DataFile 132) have " +
                                 std::to_string(check->size) + " bytes instead of 8.");
    if (values.setupArchive != CrcOf(installer.Part(SETUP_ARCHIVE_RESOURCE)))
        throw std::runtime_error("'" + path + "' is damaged: its setup archive (DataFile 130) does not match "
                                 "its check value.");
    if (values.productArchive != CrcOf(installer.Part(PRODUCT_ARCHIVE_RESOURCE)))
        throw std::runtime_error("'" + path + "' is damaged: its product archive (DataFile 131) does not match "
                                 "its check value.");
}

Bytes BuildInstallerImage(const Bytes& stub, const std::string& stubPath, const InstallerParts& parts)
{
    try {
        PeLayout layout = ReadPeLayout(stub);
        auto replaced = [&](const Resource& resource) {
            if (resource.type == DataFileType())
                return true;
            for (const Resource& own : parts.identity)
                if (resource.type == own.type)
                    return true;
            return false;
        };
        std::vector<Resource> kept;
        for (const Resource& resource : ReadResources(stub, layout))
            if (!replaced(resource))
                kept.push_back(resource);
        uint16_t language = kept.empty() ? 0 : kept.front().language;

        unsigned char check[PAYLOAD_CHECK_SIZE];
        std::vector<Resource> resources = kept;
        auto add = [&](int id, const unsigned char* data, size_t size) {
            if (size > 0x7FFFFFFFu)
                throw PeFault("would carry a resource of more than 2 GB");
            resources.push_back(Resource{DataFileType(), ResourceKey::Id((uint16_t)id), language, 0, data,
                                         (uint32_t)size});
        };
        if (parts.brandingBlock)
            add(BRANDING_RESOURCE, parts.brandingBlock->data(), parts.brandingBlock->size());
        if (parts.setupArchive)
            add(SETUP_ARCHIVE_RESOURCE, parts.setupArchive->data(), parts.setupArchive->size());
        if (parts.productArchive)
            add(PRODUCT_ARCHIVE_RESOURCE, parts.productArchive->data(), parts.productArchive->size());
        // Written for every build: without it one changed bit of the
        // archive a build carries would pass unnoticed.
        auto crcOf = [](const Bytes* archive) { return archive ? Crc32(0, archive->data(), archive->size()) : Crc32(0, "", 0); };
        PayloadCheckValues values;
        values.setupArchive = crcOf(parts.setupArchive);
        values.productArchive = crcOf(parts.productArchive);
        FormatPayloadCheck(values, check);
        add(PAYLOAD_CHECK_RESOURCE, check, sizeof check);
        for (Resource resource : parts.identity) {
            resource.language = language;
            resources.push_back(resource);
        }
        return ReplaceResources(stub, resources);
    } catch (const PeFault& fault) {
        throw std::runtime_error("The stub '" + stubPath + "' " + fault.what() + ".");
    }
}
