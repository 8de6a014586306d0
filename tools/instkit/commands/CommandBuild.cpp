#include "Command.h"
#include "DeliveredFile.h"
#include "ProgressLine.h"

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
    std::string icon;
    std::unique_ptr<std::string> setupArguments;
    // --product-name and the others: the version resource's strings.
    std::vector<std::pair<std::string, std::string>> versionStrings;
};

// The options that give a string of the version resource, with its key.
const std::pair<const char*, const char*> versionStringOptions[] = {
    {"--company", "CompanyName"},     {"--description", "FileDescription"},
    {"--product-name", "ProductName"}, {"--copyright", "LegalCopyright"},
};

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
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--no-setup" || option == "--no-product") {
            SetPart(option == "--no-setup" ? options.setup : options.product, option.c_str() + 5,
                    PartSource::LEFT_OUT, "");
            continue;
        }
        if (TakeSigningOption(arguments, i, options.key))
            continue;
        if (i + 1 == arguments.size())
            throw UsageError(option[0] == '-' ? option + " needs a value" : "'" + option + "' is not an option");
        const std::string& value = arguments[++i];
        bool versionString = false;
        for (const auto& known : versionStringOptions)
            if (option == known.first) {
                options.versionStrings.emplace_back(known.second, value);
                versionString = true;
            }
        if (versionString)
            continue;
        if (option == "-o")
            options.output = value;
        else if (option == "--stub")
            options.stub = value;
        else if (option == "--branding")
            options.branding = value;
        else if (option == "--version")
            options.version = value;
        else if (option == "--icon")
            options.icon = value;
        else if (option == "--setup-silent-args")
            options.setupArguments = std::make_unique<std::string>(value);
        else if (option == "--setup")
            SetPart(options.setup, "setup", PartSource::FOLDER, value);
        else if (option == "--setup-archive")
            SetPart(options.setup, "setup", PartSource::ARCHIVE, value);
        else if (option == "--product")
            SetPart(options.product, "product", PartSource::FOLDER, value);
        else if (option == "--product-archive")
            SetPart(options.product, "product", PartSource::ARCHIVE, value);
        else
            throw UsageError("'" + option + "' is not an option");
    }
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
    if (!options.versionStrings.empty() && options.version.empty())
        throw UsageError("--product-name, --company, --description and --copyright need --version");
    CheckSigningKey(options.key, true);
    return options;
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
            std::fprintf(stderr, "instkit build: the %s archive '%s' is carried as it is; only the names before "
                                 "its damage were checked.\n", name, part.path.c_str());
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
        ProductVersion version;
        if (!ParseProductVersion(options.version.c_str(), version))
            throw std::runtime_error("The version '" + options.version +
                                     "' is not one to four numbers of 0 to 65535 joined by dots, as 3.2.1.0.");
        std::copy(version.part, version.part + 4, fields.version);
        fields.strings = options.versionStrings;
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
    std::error_code error;
    if (fs::equivalent(options.stub, options.output, error))
        throw std::runtime_error("The output '" + options.output + "' is the stub itself; name another file.");

    // A signed stub loses its signature; the installer gets its own.
    Bytes stub = UnsignedForRewrite(ReadWholeFile(options.stub), "The stub '" + options.stub + "'", options.key);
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
    InstallerParts parts = {&block, setup.get(), product.get(), options.setupArguments.get(), identity};
    WriteSigned(options.output, BuildInstallerImage(stub, options.stub, parts), options.key);
    return EXIT_DONE;
}

}

extern const Command buildCommand = {
    "build",
    "-o OUT.exe (--setup DIR | --setup-archive FILE | --no-setup) (--product DIR | --product-archive FILE | "
    "--no-product) [--branding FILE] [--stub STUB.exe] [--version N.N.N.N [--product-name TEXT] [--company TEXT] "
    "[--description TEXT] [--copyright TEXT]] [--icon FILE.ico] [--setup-silent-args TEXT] [" SIGNING_OPTIONS_USAGE "]",
    "Builds an installer from the stub (by default the Installer.exe beside instkit): the files of the setup "
    "folder (one of them Setup.exe) and of the product folder packed in name order, or ready archives, and "
    "the branding block, unfilled or carrying the branding file; a version resource and an icon when asked; "
    "the arguments the installer gives the setup program on an unattended run (/s) when asked; signed when "
    "given a key. The same inputs give the same bytes (the signature aside).",
    Build};
