#include "Command.h"
#include "Options.h"

#include "BrandingBlock.h"
#include "BrandingFileCheck.h"
#include "InstallerImage.h"
#include "Signing.h"
#include "WholeFile.h"

#include "Resource.h"

#include <cstring>

namespace {

// The offset of the installer's branding block: DataFile 129 as the
// installer finds it through the resource directory, of a sound installer
// (its check values match), 8,192 bytes long and either unfilled or filled
// as FillBrandedBlock fills it; whatever else it is, it is not ours to
// overwrite.
size_t FindBrandingBlock(const InstallerImage& installer, const std::string& path)
{
    CheckPayloadValues(installer, path);
    const Resource* resource = installer.Part(BRANDING_RESOURCE);
    if (!resource)
        throw std::runtime_error("'" + path + "' has no branding block (DataFile 129).");
    if (resource->size != BRANDING_BLOCK_SIZE)
        throw std::runtime_error("'" + path + "' has a branding block (DataFile 129) of " +
                                 std::to_string(resource->size) + " bytes instead of 8,192.");
    const unsigned char* block = resource->data;
    unsigned char expected[BRANDING_BLOCK_SIZE];
    const unsigned char* file;
    size_t length;
    if (FindBrandingFile(block, BRANDING_BLOCK_SIZE, &file, &length))
        FillBrandedBlock(expected, file, length);
    else
        FillUnbrandedBlock(expected);
    if (std::memcmp(block, expected, BRANDING_BLOCK_SIZE) != 0)
        throw std::runtime_error("The branding block (DataFile 129) of '" + path +
                                 "' is neither unfilled nor filled by instkit.");
    return (size_t)(block - installer.bytes.data());
}

int Brand(const std::vector<std::string>& arguments)
{
    SigningKey key;
    bool clear = false;
    std::string installerPath, brandingPath;
    OptionTable options;
    options.Operand("INSTALLER.exe", installerPath);
    options.OptionalOperand("BRANDING_FILE", brandingPath);
    options.Flag("--clear", "restore the unfilled block instead of filling it (no BRANDING_FILE)", clear);
    AddSigningOptions(options, key);
    options.Parse(arguments);
    if (clear != brandingPath.empty())
        throw UsageError(clear ? "--clear takes no branding file" : "BRANDING_FILE is missing (or --clear)");
    CheckSigningKey(key, true);

    std::vector<unsigned char> branding;
    if (!clear)
        branding = ReadBlockBrandingFile(brandingPath);

    PreviousSignature previous;
    InstallerImage installer = ParseInstallerImage(
        UnsignedForRewrite(ReadWholeFile(installerPath), "'" + installerPath + "'", key, true, &previous), installerPath);
    unsigned char* block = installer.bytes.data() + FindBrandingBlock(installer, installerPath);
    if (clear)
        FillUnbrandedBlock(block);
    else
        FillBrandedBlock(block, branding.data(), branding.size());
    // The header checksum follows the changed block, so that the installer
    // is byte for byte what instkit build makes of the same branding file.
    WriteU32(installer.bytes, installer.layout.checksumOffset,
             PeChecksum(installer.bytes, installer.layout.checksumOffset));
    WriteSigned(installerPath, installer.bytes, key, previous);
    return EXIT_DONE;
}

}

extern const Command brandCommand = {
    "brand", "(INSTALLER.exe BRANDING_FILE | --clear INSTALLER.exe) [OPTION]...",
    "Fills the branding block (DataFile 129) of a built installer with the branding file, in place; --clear "
    "restores the unfilled block. A signed installer is refused unless the signing options of instkit sign "
    "are given: then it is signed again, keeping a nested SHA-256 signature, and a timestamp when --timestamp "
    "asks for it again (refused without).",
    Brand};
