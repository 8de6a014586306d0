#include "Command.h"
#include "Options.h"
#include "Verbosity.h"

#include "ArchiveWalk.h"
#include "BrandingBlock.h"
#include "InstallerIdentity.h"
#include "InstallerPayloadFiles.h"
#include "PeSignature.h"

#include "Resource.h"


namespace {

void Require(bool holds, const std::string& fault)
{
    if (!holds)
        throw std::runtime_error(fault);
}

// The checks in the order a fault is named: the program, its signature,
// the resources and their sizes, the check values, the branding file,
// every archive entry.
int Verify(const std::vector<std::string>& arguments)
{
    std::string path;
    std::string trustedRoots;
    OptionTable options;
    options.Value("--ca", "ROOTS.pem", "check each signer's chain to one of these trusted roots", trustedRoots);
    options.Operand("INSTALLER.exe", path);
    options.Parse(arguments);
    const std::string file = "'" + path + "'";
    std::string signature;
    {
        InstallerImage image = ReadInstallerImage(path);
        Require(image.layout.machine == PeLayout::MACHINE_I386 && image.layout.subsystem == PeLayout::SUBSYSTEM_GUI,
                file + " is not a 32-bit Windows GUI program.");
        // A signature, a version or an icon that does not read is a fault.
        IdentityLines(image, path);
        PeSignature read;
        try {
            read = ReadPeSignature(image.bytes, image.layout, trustedRoots);
        } catch (const PeFault& fault) {
            throw std::runtime_error(file + " " + fault.what() + ".");
        }
        signature = SignatureSummary(read);
        if (read.present && !read.Sound())
            throw std::runtime_error(file + " is signed by " + read.Signer() + ", but " + read.FirstFault() + ".");
        const Resource* block = image.Part(BRANDING_RESOURCE);
        Require(block, file + " has no branding block (DataFile 129).");
        Require(block->size == BRANDING_BLOCK_SIZE, file + " has a branding block (DataFile 129) of " +
                                                        std::to_string(block->size) + " bytes instead of 8,192.");
        // Every build carries check values, also one without an archive,
        // which they count as empty.
        Require(image.Part(PAYLOAD_CHECK_RESOURCE), file + " has no check values (DataFile 132).");
        for (const PayloadPart& part : payloadArchiveParts) {
            const Resource* archive = image.Part(part.id);
            // The smallest archive is its end: one zero byte.
            Require(!archive || archive->size >= 1, file + " has an empty " + part.name + " (DataFile " +
                                                        std::to_string(part.id) + ").");
        }
    }
    InstallerPayloadFiles payload(path);
    std::string branding = payload.BrandingSummary();
    size_t entries[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const std::string* archive = payload.Archive(payloadArchiveParts[i]);
        std::string which = std::string("the ") + payloadArchiveParts[i].name + " (DataFile " +
                            std::to_string(payloadArchiveParts[i].id) + ") of " + file;
        if (archive && !CheckArchiveEntries(*archive, which, [&](const std::string&, unsigned long long) { ++entries[i]; }))
            return EXIT_FAILED;
    }
    auto count = [&](int i) { return std::to_string(entries[i]) + " " + payloadArchiveParts[i].folder; };
    bool setup = payload.Archive(payloadArchiveParts[0]), product = payload.Archive(payloadArchiveParts[1]);
    std::string counts = setup && product ? count(0) + " and " + count(1) + " entries"
                         : setup          ? count(0) + " entries, no product archive"
                         : product        ? "no setup archive, " + count(1) + " entries"
                                          : "no setup and no product archive";
    Say(file + " is sound: " + signature + "; " + branding + "; " + counts + ", check values match.");
    return EXIT_DONE;
}

}

extern const Command verifyCommand = {
    "verify", "[OPTION]... INSTALLER.exe",
    "Checks a built installer: a 32-bit Windows GUI program whose Authenticode signatures, when it has them, "
    "hold (each signer's signature over what it signed, the file's digest, the timestamp, the certificate's "
    "dates; with --ca, the chain to one of those trusted roots, else the signer's trust is said to be "
    "unchecked), with "
    "the branding block, its archives (a build may leave one out) and check values that match them, a "
    "branding file that reads, and every entry of its archives decoding under a name the installer can "
    "write. Exit status 0 when all holds, 1 with the first fault named.",
    Verify};
