#include "Command.h"
#include "Options.h"

#include "Verbosity.h"

#include "ArchiveWalk.h"
#include "InstallerPayloadFiles.h"
#include "WholeFile.h"

#include "EntryName.h"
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

// The server's name applies to the product archive only.
const char* ServerNameOf(const PayloadPart& part, const char* serverName)
{
    return &part == &payloadArchiveParts[1] ? serverName : nullptr;
}

// Throws unless --overwrite is given when the file exists (or a link, or
// a folder, stands under its name).
void RefuseToReplace(const std::string& file, bool overwrite)
{
    std::error_code error;
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        throw std::runtime_error("'" + file + "' already exists; instkit extract replaces files only when given "
                                 "--overwrite.");
}

// Refuses before the first write when an entry would replace a file of
// the folder. False when the archive is damaged: the reader has said why.
bool CheckNothingReplaced(const std::string& archive, const std::string& folder, const char* serverName,
                          bool overwrite)
{
    std::error_code error;
    if (overwrite || !std::filesystem::is_directory(folder, error) || std::filesystem::is_empty(folder, error))
        return true;
    std::string into = folder.back() == '/' ? folder : folder + '/';
    std::string existing;
    bool read = WalkArchive(archive, [&](const std::string& entry, unsigned long long) {
        CString name(entry.c_str());
        if (existing.empty() && OutputFileName(name, serverName) &&
            std::filesystem::exists(std::filesystem::symlink_status(into + name.GetString(), error)))
            existing = into + name.GetString();
    });
    if (read && !existing.empty())
        RefuseToReplace(existing, false);
    return read;
}

bool ExtractArchive(const std::string& archive, const std::string& folder, const char* serverName, bool overwrite)
{
    if (!CheckNothingReplaced(archive, folder, serverName, overwrite))
        return false;
    PayloadArchiveReader reader;
    bool done = reader.ExtractArchive(archive.c_str(), CreatedFolder(folder).c_str(), serverName) != 0;
    if (done)
        Note("extracted '" + archive + "' into '" + folder + "'");
    return done;
}

// DIR/setup/, DIR/product/ and, when branded, DIR/mw3ras.lib: what the
// installer writes into its temporary folder, the archives unpacked.
int ExtractInstaller(const std::string& path, const std::string& folder, const char* serverName, bool overwrite)
{
    InstallerPayloadFiles payload(path);
    std::string into = CreatedFolder(folder);
    const Bytes* branding = payload.BrandingFile();
    if (branding)
        RefuseToReplace(into + "mw3ras.lib", overwrite);
    // Every part is checked before the first is written.
    for (const PayloadPart& part : payloadArchiveParts)
        if (const std::string* archive = payload.Archive(part))
            if (!CheckNothingReplaced(*archive, into + part.folder, ServerNameOf(part, serverName), overwrite))
                return EXIT_FAILED;
    for (const PayloadPart& part : payloadArchiveParts)
        if (const std::string* archive = payload.Archive(part))
            if (!ExtractArchive(*archive, into + part.folder, ServerNameOf(part, serverName), true))
                return EXIT_FAILED;
    if (branding)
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
        return ExtractInstaller(source, folder, server, overwrite);
    return ExtractArchive(source, folder, server, overwrite) ? EXIT_DONE : EXIT_FAILED;
}

}

extern const Command extractCommand = {
    "extract", "(ARCHIVE | INSTALLER.exe) FOLDER [OPTION]...",
    "Extracts every entry into the folder with the installer's reader. With --server-name the entry "
    "MailWarden.exe is written as NAME (\".exe\" added when missing), as an upgrade does; without it no "
    "entry is renamed. An installer's archives go to FOLDER/setup/ and FOLDER/product/, its branding file, "
    "when it carries one, to FOLDER/mw3ras.lib. A file that already exists is replaced only with --overwrite.",
    Extract};
