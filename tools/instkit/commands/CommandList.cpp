#include "Command.h"
#include "Options.h"

#include "ArchiveWalk.h"
#include "InstallerIdentity.h"
#include "InstallerPayloadFiles.h"

#include <cstdio>

namespace {

void PrintEntry(const std::string& prefix, const std::string& name, unsigned long long size)
{
    std::printf("%s%s\t%llu\n", prefix.c_str(), name.c_str(), size);
}

int List(const std::vector<std::string>& arguments)
{
    std::string path;
    OptionTable options;
    options.Operand("ARCHIVE|INSTALLER.exe", path);
    options.Parse(arguments);
    if (!IsInstallerFile(path))
        return WalkArchive(path, [](const std::string& name, unsigned long long size) { PrintEntry("", name, size); })
                   ? EXIT_DONE
                   : EXIT_FAILED;

    InstallerPayloadFiles payload(path);
    std::printf("branding: %s\n", payload.BrandingSummary().c_str());
    for (const std::string& line : IdentityLines(payload.Image(), path))
        std::printf("%s\n", line.c_str());
    for (const PayloadPart& part : payloadArchiveParts) {
        const std::string* archive = payload.Archive(part);
        if (!archive) {
            std::printf("%s: none (no DataFile %d)\n", part.folder, part.id);
            continue;
        }
        if (!WalkArchive(*archive, [&](const std::string& name, unsigned long long size) {
                PrintEntry(std::string(part.folder) + "/", name, size);
            }))
            return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}

extern const Command listCommand = {
    "list", "(ARCHIVE | INSTALLER.exe) [OPTION]...",
    "Lists the archive's entries, one line each: the name, a tab and the size in bytes. For an installer: its "
    "branding, its signatures (unsigned, or each signer with its digest and timestamp and whether the "
    "signature holds, as verify checks it), its version "
    "and icon, then the entries of its setup and product archives as setup/NAME and product/NAME.",
    List};
