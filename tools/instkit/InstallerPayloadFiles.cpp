#include "InstallerPayloadFiles.h"

#include "BrandingBlock.h"
#include "BrandingFileCheck.h"
#include "MessageNames.h"
#include "Resource.h"

#include <cerrno>
#include <cstring>
#include <fstream>

const PayloadPart payloadArchiveParts[2] = {
    {SETUP_ARCHIVE_RESOURCE, "setup", "setup archive"},
    {PRODUCT_ARCHIVE_RESOURCE, "product", "product archive"},
};

bool IsInstallerFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char start[2] = {0, 0};
    in.read(start, 2);
    return in && start[0] == 'M' && start[1] == 'Z';
}

InstallerPayloadFiles::InstallerPayloadFiles(const std::string& installerPath)
    : path(installerPath), image(ReadInstallerImage(installerPath))
{
    CheckPayloadValues(image, path);
    if (const Resource* block = image.Part(BRANDING_RESOURCE)) {
        const unsigned char* file;
        size_t length;
        if (FindBrandingFile(block->data, block->size, &file, &length)) {
            brandingFile.assign(file, file + length);
            hasBranding = true;
        }
    }

    for (int i = 0; i < 2; ++i) {
        const Resource* archive = image.Part(payloadArchiveParts[i].id);
        if (!archive)
            continue;
        archives[i] = folder.File(std::string(payloadArchiveParts[i].folder) + ".archive");
        std::ofstream out(archives[i], std::ios::binary);
        out.write((const char*)archive->data, archive->size);
        out.close();
        if (!out)
            throw std::runtime_error("Couldn't write the file '" + archives[i] + "': " + std::strerror(errno));
        hasArchive[i] = true;
        ShowInMessagesAs(archives[i], path + ": " + payloadArchiveParts[i].name + " (DataFile " +
                                          std::to_string(payloadArchiveParts[i].id) + ")");
    }
}

InstallerPayloadFiles::~InstallerPayloadFiles()
{
    for (const std::string& archive : archives)
        if (!archive.empty())
            ForgetMessageName(archive);
}

const std::string* InstallerPayloadFiles::Archive(const PayloadPart& part) const
{
    for (int i = 0; i < 2; ++i)
        if (payloadArchiveParts[i].id == part.id && hasArchive[i])
            return &archives[i];
    return nullptr;
}

std::string InstallerPayloadFiles::BrandingSummary() const
{
    if (!image.Part(BRANDING_RESOURCE))
        return "none (no DataFile " + std::to_string(BRANDING_RESOURCE) + ")";
    if (!hasBranding)
        return "unbranded";
    BrandingProfile profile;
    profile.SetDefaults();
    ReadBrandingFileInto(profile, path + " (DataFile 129)", brandingFile);
    return std::string(profile.GetPN().GetString()) + " (server " + profile.GetEX().GetString() + ")";
}
