#include "InstallerImage.h"

#include "PayloadCheck.h"
#include "Resource.h"
#include "ResourceSection.h"
#include "SetupArguments.h"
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

// The archive file's CRC-32 and size, read in chunks; an archive not
// given counts as empty.
unsigned long CrcOfFile(const std::string* path, uint32_t* size)
{
    unsigned long crc = Crc32(0, "", 0);
    *size = 0;
    if (!path)
        return crc;
    uint64_t total = 0;
    ReadFileInChunks(*path, [&](const unsigned char* bytes, size_t count) {
        crc = Crc32(crc, bytes, count);
        total += count;
    });
    if (total > 0x7FFFFFFFu)
        throw std::runtime_error("The archive '" + *path + "' has more than 2 GB, more than an installer can carry.");
    *size = (uint32_t)total;
    return crc;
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

FileContent BuildInstallerImage(const Bytes& stub, const std::string& stubPath, const InstallerParts& parts)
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
        std::vector<Resource> resources;
        for (const Resource& resource : ReadResources(stub, layout))
            if (!replaced(resource))
                resources.push_back(resource);
        uint16_t language = resources.empty() ? 0 : resources.front().language;
        auto add = [&](int id, const unsigned char* data, uint32_t size, const std::string* file) {
            resources.push_back(Resource{DataFileType(), ResourceKey::Id((uint16_t)id), language, 0, data, size,
                                         file ? file->c_str() : nullptr});
        };

        // Written for every build: without it one changed bit of the
        // archive a build carries would pass unnoticed.
        PayloadCheckValues values;
        uint32_t setupSize, productSize;
        values.setupArchive = CrcOfFile(parts.setupArchive, &setupSize);
        values.productArchive = CrcOfFile(parts.productArchive, &productSize);
        unsigned char check[PAYLOAD_CHECK_SIZE];
        FormatPayloadCheck(values, check);

        if (parts.brandingBlock)
            add(BRANDING_RESOURCE, parts.brandingBlock->data(), (uint32_t)parts.brandingBlock->size(), nullptr);
        if (parts.setupArchive)
            add(SETUP_ARCHIVE_RESOURCE, nullptr, setupSize, parts.setupArchive);
        if (parts.productArchive)
            add(PRODUCT_ARCHIVE_RESOURCE, nullptr, productSize, parts.productArchive);
        add(PAYLOAD_CHECK_RESOURCE, check, sizeof check, nullptr);
        if (parts.healthSettle)
            add(HEALTH_SETTLE_RESOURCE, parts.healthSettle->data(), (uint32_t)parts.healthSettle->size(), nullptr);
        if (parts.setupArguments)
            add(SETUP_ARGUMENTS_RESOURCE, (const unsigned char*)parts.setupArguments->data(),
                (uint32_t)parts.setupArguments->size(), nullptr);
        for (Resource resource : parts.identity) {
            resource.language = language;
            resources.push_back(resource);
        }
        // The data in memory is copied into the content now; the archives
        // are read by path as it is written.
        return ReplaceResourcesStreamed(stub, resources);
    } catch (const PeFault& fault) {
        throw std::runtime_error("The stub '" + stubPath + "' " + fault.what() + ".");
    }
}
