#include "Command.h"
#include "Options.h"
#include "DeliveredFile.h"
#include "ProgressLine.h"
#include "Verbosity.h"

#include "ArchiveWalk.h"
#include "BrandingBlock.h"
#include "BrandingFileCheck.h"
#include "IconResource.h"
#include "InstallerImage.h"
#include "Signing.h"
#include "TemporaryFolder.h"
#include "VersionResource.h"
#include "WholeFile.h"

#include "PayloadArchiveWriter.h"
#include "ProductVersion.h"
#include "SetupArguments.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>

namespace fs = std::filesystem;

namespace {

// How one archive of the installer is given.
struct PartSource {
    enum { UNSET, FOLDER, ARCHIVE, LEFT_OUT } kind = UNSET;
    std::string path;
};

struct BuildOptions {
    std::string output;
    std::string stub;
    std::string branding;
    PartSource setup, product;
    SigningKey key;
    std::string version;
    uint16_t versionNumber[4] = {0, 0, 0, 0};
    std::string icon;
    unsigned healthSeconds = 0;
    bool healthSecondsGiven = false;   // else the installer's default
    // The version resource's strings.
    std::string productName, company, description, copyright;
    std::unique_ptr<std::string> setupArguments;
};

// The version resource's strings that the options give, in a fixed order
// (the same bytes whatever the order of the command line).
std::vector<std::pair<std::string, std::string>> VersionStrings(const BuildOptions& options)
{
    std::vector<std::pair<std::string, std::string>> strings;
    for (const auto& string : {std::make_pair("CompanyName", &options.company),
                               std::make_pair("FileDescription", &options.description),
                               std::make_pair("ProductName", &options.productName),
                               std::make_pair("LegalCopyright", &options.copyright)})
        if (!string.second->empty())
            strings.emplace_back(string.first, *string.second);
    return strings;
}

// The longest settle time a build may ask of a new server: an hour.
const unsigned maxHealthSeconds = 3600;

void SetPart(PartSource& part, const char* name, decltype(PartSource::kind) kind, const std::string& path)
{
    if (part.kind != PartSource::UNSET)
        throw UsageError(std::string("the ") + name + " archive is named twice");
    part.kind = kind;
    part.path = path;
}

BuildOptions ParseOptions(const std::vector<std::string>& arguments)
{
    BuildOptions options;
    OptionTable table;
    auto part = [&](PartSource& part, const char* name, decltype(PartSource::kind) kind) {
        return [&part, name, kind](const std::string& path) { SetPart(part, name, kind, path); };
    };
    table.Value("-o", "OUT.exe", "the installer to write", options.output);
    table.Custom("--setup", "DIR", "pack this folder (holding Setup.exe) as the setup archive",
                 part(options.setup, "setup", PartSource::FOLDER));
    table.Custom("--setup-archive", "FILE", "carry this ready archive as the setup archive",
                 part(options.setup, "setup", PartSource::ARCHIVE));
    table.Custom("--no-setup", nullptr, "carry no setup archive", part(options.setup, "setup", PartSource::LEFT_OUT));
    table.Custom("--product", "DIR", "pack this folder as the product archive",
                 part(options.product, "product", PartSource::FOLDER));
    table.Custom("--product-archive", "FILE", "carry this ready archive as the product archive",
                 part(options.product, "product", PartSource::ARCHIVE));
    table.Custom("--no-product", nullptr, "carry no product archive",
                 part(options.product, "product", PartSource::LEFT_OUT));
    table.Value("--branding", "FILE", "carry this branding file in the branding block", options.branding);
    table.Value("--stub", "STUB.exe", "build onto this stub instead of the one delivered with instkit", options.stub);
    table.Custom("--version", "N.N.N.N", "give the installer a version resource of this version", [&](const std::string& text) {
        ProductVersion parsed;
        if (!ParseProductVersion(text.c_str(), parsed))
            throw UsageError("The version '" + text + "' is not one to four numbers of 0 to 65535 joined by dots, "
                             "as 3.2.1.0 (--version).");
        std::copy(parsed.part, parsed.part + 4, options.versionNumber);
        options.version = text;
    });
    table.Text("--product-name", "TEXT", "the version resource's ProductName (UTF-8)", options.productName);
    table.Text("--company", "TEXT", "the version resource's CompanyName (UTF-8)", options.company);
    table.Text("--description", "TEXT", "the version resource's FileDescription (UTF-8)", options.description);
    table.Text("--copyright", "TEXT", "the version resource's LegalCopyright (UTF-8)", options.copyright);
    table.Seconds("--health-seconds", "how long the new server must keep running before an upgrade counts "
                  "(default 10, 0 for no wait)", 0, maxHealthSeconds, options.healthSeconds, options.healthSecondsGiven);
    table.Custom("--setup-silent-args", "TEXT", "the setup program's arguments on an unattended run (/s)",
                 [&](const std::string& text) { options.setupArguments = std::make_unique<std::string>(text); });
    table.Value("--icon", "FILE.ico", "give the installer the icons of this icon file", options.icon);
    AddSigningOptions(table, options.key);
    table.Parse(arguments);
    if (options.output.empty())
        throw UsageError("-o OUT.exe is needed");
    if (options.setup.kind == PartSource::UNSET)
        throw UsageError("the setup archive is needed: --setup DIR, --setup-archive FILE or --no-setup");
    if (options.product.kind == PartSource::UNSET)
        throw UsageError("the product archive is needed: --product DIR, --product-archive FILE or --no-product");
    if (options.stub.empty())
        options.stub = DeliveredFile("Installer.exe");
    if (options.setupArguments && options.setup.kind == PartSource::LEFT_OUT)
        throw UsageError("--setup-silent-args needs a setup archive: they are the setup program's arguments");
    if (options.setupArguments &&
        !AreSetupArguments((const unsigned char*)options.setupArguments->data(), options.setupArguments->size()))
        throw UsageError("--setup-silent-args '" + *options.setupArguments + "' is not one line of printable "
                         "ASCII of 1 to " + std::to_string(SETUP_ARGUMENTS_MAX) + " characters");
    if (!VersionStrings(options).empty() && options.version.empty())
        throw UsageError("--product-name, --company, --description and --copyright need --version");
    CheckSigningKey(options.key, true);
    return options;
}

// --health-seconds as the installer reads it: 4 bytes, little-endian.
std::unique_ptr<Bytes> HealthSettle(unsigned seconds)
{
    auto bytes = std::make_unique<Bytes>(4);
    for (int i = 0; i < 4; ++i)
        (*bytes)[i] = (unsigned char)(seconds >> (8 * i));
    return bytes;
}

// The folder's files in name order (bytewise, the same on every machine).
// An archive holds no folders, so a folder inside is refused.
std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw std::runtime_error("The folder '" + folder + "' does not exist.");
    std::vector<std::string> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            throw std::runtime_error("'" + it->path().string() +
                                     "' is not a plain file; an archive holds the files of one folder only.");
        files.push_back(it->path().string());
    }
    if (error)
        throw std::runtime_error("Couldn't read the folder '" + folder + "': " + error.message());
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return fs::path(a).filename().string() < fs::path(b).filename().string();
    });
    return files;
}

bool HoldsSetupProgram(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        std::string name = fs::path(file).filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
        if (name == "setup.exe")
            return true;
    }
    return false;
}

// The path of the part's archive: the ready one, or the folder packed
// into scratch; null when the part is left out.
std::unique_ptr<std::string> ArchiveOf(const PartSource& part, const char* name, const TemporaryFolder& scratch)
{
    if (part.kind == PartSource::LEFT_OUT)
        return nullptr;
    if (part.kind == PartSource::ARCHIVE) {
        // A ready archive is held to the rule that a folder's files are.
        // One that is damaged is carried as given (the tests of a damaged
        // download need such builds), but not without a word.
        if (!CheckArchiveEntries(part.path, "the " + std::string(name) + " archive '" + part.path + "'",
                                 [](const std::string&, unsigned long long) {}))
            Warn("the " + std::string(name) + " archive '" + part.path + "' is carried as it is; only the names before "
                 "its damage were checked.");
        return std::make_unique<std::string>(part.path);
    }
    std::vector<std::string> files = FolderFiles(part.path);
    if (files.empty())
        throw std::runtime_error("The " + std::string(name) + " folder '" + part.path + "' holds no files.");
    if (std::strcmp(name, "setup") == 0 && !HoldsSetupProgram(files))
        throw std::runtime_error("The setup folder '" + part.path + "' holds no Setup.exe, the program that the "
                                 "installer runs.");
    std::string archive = scratch.File(std::string(name) + ".archive");
    ProgressLine progress;
    WritePayloadArchive(archive, files, [&](const std::string& file, uint64_t done, uint64_t total) {
        int percent = total ? (int)(done * 100 / total) : 100;
        progress.Show("packing " + std::to_string(percent) + "%  " + file);
    });
    Note("packed the " + std::string(name) + " folder '" + part.path + "' (" + std::to_string(files.size()) + " files)");
    return std::make_unique<std::string>(archive);
}

// The version resource and the icons that the options ask for; their
// data lives in storage.
std::vector<Resource> IdentityResources(const BuildOptions& options, std::list<Bytes>& storage)
{
    std::vector<Resource> resources;
    auto add = [&](uint16_t type, uint16_t name, Bytes data) {
        storage.push_back(std::move(data));
        resources.push_back(Resource{ResourceKey::Id(type), ResourceKey::Id(name), 0, 0, storage.back().data(),
                                     (uint32_t)storage.back().size()});
    };
    if (!options.version.empty()) {
        VersionFields fields;
        std::copy(options.versionNumber, options.versionNumber + 4, fields.version);
        fields.strings = VersionStrings(options);
        fields.strings.emplace_back("FileVersion", options.version);
        fields.strings.emplace_back("ProductVersion", options.version);
        add(VERSION_RESOURCE_TYPE, 1, BuildVersionResource(fields));
    }
    if (!options.icon.empty()) {
        std::vector<IconImage> images = ReadIconFile(ReadWholeFile(options.icon), options.icon);
        add(ICON_GROUP_RESOURCE_TYPE, 1, BuildIconGroup(images));
        for (size_t i = 0; i < images.size(); ++i)
            add(ICON_RESOURCE_TYPE, (uint16_t)(i + 1), std::move(images[i].data));
    }
    return resources;
}

int Build(const std::vector<std::string>& arguments)
{
    BuildOptions options = ParseOptions(arguments);
    std::unique_ptr<Bytes> healthSettle = options.healthSecondsGiven ? HealthSettle(options.healthSeconds) : nullptr;
    std::error_code error;
    if (fs::equivalent(options.stub, options.output, error))
        throw std::runtime_error("The output '" + options.output + "' is the stub itself; name another file.");

    // A signed stub loses its signature; the installer gets its own.
    PreviousSignature previous;
    Bytes stub =
        UnsignedForRewrite(ReadWholeFile(options.stub), "The stub '" + options.stub + "'", options.key, true, &previous);
    std::list<Bytes> identityData;
    std::vector<Resource> identity = IdentityResources(options, identityData);
    Bytes block(BRANDING_BLOCK_SIZE);
    if (options.branding.empty()) {
        FillUnbrandedBlock(block.data());
    } else {
        Bytes branding = ReadBlockBrandingFile(options.branding);
        FillBrandedBlock(block.data(), branding.data(), branding.size());
    }
    TemporaryFolder scratch;
    std::unique_ptr<std::string> setup = ArchiveOf(options.setup, "setup", scratch);
    std::unique_ptr<std::string> product = ArchiveOf(options.product, "product", scratch);
    InstallerParts parts = {&block, setup.get(), product.get(), options.setupArguments.get(), identity, healthSettle.get()};
    // Large archives take a while to copy in: the megabytes written so far.
    ProgressLine progress;
    FileContent image = BuildInstallerImage(stub, options.stub, parts);
    WriteSigned(options.output, [&](const ByteWriter& write) {
        uint64_t written = 0;
        image([&](const unsigned char* bytes, size_t count) {
            write(bytes, count);
            written += count;
            progress.Show("writing '" + options.output + "': " + std::to_string(written >> 20) + " MB");
        });
    }, options.key, previous);
    Note("wrote '" + options.output + "'" + (options.key.Given() ? ", signed" : ""));
    return EXIT_DONE;
}

}

extern const Command buildCommand = {
    "build",
    "-o OUT.exe (--setup DIR | --setup-archive FILE | --no-setup) (--product DIR | --product-archive FILE | "
    "--no-product) [OPTION]...",
    "Builds an installer from the stub (by default the Installer.exe beside instkit): the files of the setup "
    "folder (one of them Setup.exe) and of the product folder packed in name order, or ready archives, and "
    "the branding block, unfilled or carrying the branding file; a version resource and an icon when asked; "
    "signed when given a key; the arguments the installer gives the setup program on an unattended run (/s) "
    "when asked. --health-seconds SECONDS: how long the new server must keep running after an upgrade "
    "before it commits (0 turns the wait off; without it, 10). The same inputs give the same bytes (the signature "
    "aside).",
    Build};
