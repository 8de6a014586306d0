#include "Command.h"
#include "Options.h"

#include "InstallerPayloadFiles.h"
#include "WholeFile.h"

#include "PayloadArchiveReader.h"

#include <filesystem>
#include <system_error>

namespace {

std::string CreatedFolder(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(path, error))
        throw std::runtime_error("The folder '" + path + "' is a symbolic link; instkit does not write through one.");
    std::filesystem::create_directories(path, error);
    if (error)
        throw std::runtime_error("Couldn't create the folder '" + path + "': " + error.message());
    // The reader joins with a backslash unless the folder ends in a
    // separator; on POSIX only '/' separates.
    return path.back() == '/' ? path : path + '/';
}

bool ExtractArchive(const std::string& archive, const std::string& folder, const char* serverName)
{
    PayloadArchiveReader reader;
    return reader.ExtractArchive(archive.c_str(), CreatedFolder(folder).c_str(), serverName) != 0;
}

// DIR/setup/, DIR/product/ and, when branded, DIR/mw3ras.lib: what the
// installer writes into its temporary folder, the archives unpacked.
int ExtractInstaller(const std::string& path, const std::string& folder, const char* serverName)
{
    InstallerPayloadFiles payload(path);
    std::string into = CreatedFolder(folder);
    for (const PayloadPart& part : payloadArchiveParts)
        if (const std::string* archive = payload.Archive(part))
            if (!ExtractArchive(*archive, into + part.folder, &part == &payloadArchiveParts[1] ? serverName : nullptr))
                return EXIT_FAILED;
    if (const Bytes* branding = payload.BrandingFile())
        ReplaceWholeFile(into + "mw3ras.lib", *branding);
    return EXIT_DONE;
}

int Extract(const std::vector<std::string>& arguments)
{
    std::string source, folder, serverName;
    bool overwrite = false;
    OptionTable options;
    options.Operand("ARCHIVE|INSTALLER.exe", source);
    options.Operand("FOLDER", folder);
    options.Value("--server-name", "NAME", "write the entry MailWarden.exe as NAME, as an upgrade does", serverName);
    options.Flag("--overwrite", "replace files that already exist in FOLDER", overwrite);
    options.Parse(arguments);
    const char* server = serverName.empty() ? nullptr : serverName.c_str();
    if (IsInstallerFile(source))
        return ExtractInstaller(source, folder, server);
    return ExtractArchive(source, folder, server) ? EXIT_DONE : EXIT_FAILED;
}

}

extern const Command extractCommand = {
    "extract", "(ARCHIVE | INSTALLER.exe) FOLDER [OPTION]...",
    "Extracts every entry into the folder with the installer's reader. With --server-name the entry "
    "MailWarden.exe is written as NAME (\".exe\" added when missing), as an upgrade does; without it no "
    "entry is renamed. An installer's archives go to FOLDER/setup/ and FOLDER/product/, its branding file, "
    "when it carries one, to FOLDER/mw3ras.lib.",
    Extract};
