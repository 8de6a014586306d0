#include "Command.h"

#include "ArchiveWalk.h"
#include "BrandingBlock.h"
#include "InstallerPayloadFiles.h"

#include "Resource.h"

#include <cstdio>

namespace {

void Require(bool holds, const std::string& fault)
{
    if (!holds)
        throw std::runtime_error(fault);
}

// The checks in the order a fault is named: the program, the resources and
// their sizes, the check values, the branding file, every archive entry.
int Verify(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        throw UsageError("one installer is needed");
    const std::string& path = arguments[0];
    const std::string file = "'" + path + "'";
    {
        InstallerImage image = ReadInstallerImage(path);
        Require(image.layout.machine == PeLayout::MACHINE_I386 && image.layout.subsystem == PeLayout::SUBSYSTEM_GUI,
                file + " is not a 32-bit Windows GUI program.");
        const Resource* block = image.Part(BRANDING_RESOURCE);
        Require(block, file + " has no branding block (DataFile 129).");
        Require(block->size == BRANDING_BLOCK_SIZE, file + " has a branding block (DataFile 129) of " +
                                                        std::to_string(block->size) + " bytes instead of 8,192.");
        for (const PayloadPart& part : payloadArchiveParts) {
            const Resource* archive = image.Part(part.id);
            std::string which = std::string(part.name) + " (DataFile " + std::to_string(part.id) + ")";
            Require(archive, file + " has no " + which + ".");
            // The smallest archive is its end: one zero byte.
            Require(archive->size >= 1, file + " has an empty " + which + ".");
        }
    }
    InstallerPayloadFiles payload(path);
    std::string branding = payload.BrandingSummary();
    size_t entries[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (!WalkArchive(*payload.Archive(payloadArchiveParts[i]),
                         [&](const std::string&, unsigned long long) { ++entries[i]; }))
            return EXIT_FAILED;
    std::printf("%s is sound: %s; %zu setup and %zu product entries%s.\n", file.c_str(),
                branding.c_str(), entries[0], entries[1],
                payload.Image().Part(PAYLOAD_CHECK_RESOURCE) ? ", check values match" : ", no check values");
    return EXIT_DONE;
}

}

extern const Command verifyCommand = {
    "verify", "INSTALLER.exe",
    "Checks a built installer: a 32-bit Windows GUI program with the branding block and both archives, "
    "check values that match them (when it has them), a branding file that reads, and every entry of both "
    "archives decoding. Exit status 0 when all holds, 1 with the first fault named.",
    Verify};
