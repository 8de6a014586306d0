#include "Command.h"
#include "DeliveredFile.h"
#include "TemporaryFolder.h"
#include "ToolRun.h"

#include "InstallerImage.h"
#include "Options.h"
#include "Signing.h"
#include "VersionResource.h"
#include "WholeFile.h"

#include <openssl/sha.h>

#include <cctype>
#include <cstdio>
#include <fstream>

namespace {

const char MSI_TOOL[] = "wixl";
const char ACTION_DLL[] = "RunInstaller.dll";
// The namespace of the GUIDs derived from names here (a name-based UUID,
// version 5, of RFC 4122).
const unsigned char guidNamespace[16] = {0x5c, 0x1f, 0x0e, 0x4b, 0x8a, 0x27, 0x4d, 0x61,
                                         0x9b, 0x52, 0x3e, 0x7a, 0x10, 0xc4, 0x66, 0x2d};

struct MsiOptions {
    std::string output;
    std::string installer;
    std::string upgradeCode;
    std::string action;
    SigningKey key;
};

MsiOptions ParseOptions(const std::vector<std::string>& arguments)
{
    MsiOptions options;
    OptionTable table;
    table.Value("-o", "OUT.msi", "the MSI to write", options.output);
    table.Value("--upgrade-code", "GUID", "the MSI's upgrade code (by default derived from the product name)",
                options.upgradeCode);
    table.Value("--action", "RunInstaller.dll", "the custom action to carry instead of the one delivered with instkit",
                options.action);
    AddSigningOptions(table, options.key);
    table.Operand("INSTALLER.exe", options.installer);
    table.Parse(arguments);
    if (options.output.empty())
        throw UsageError("-o OUT.msi is needed");
    if (options.action.empty())
        options.action = DeliveredFile(ACTION_DLL);
    CheckSigningKey(options.key, true);
    return options;
}

std::string FormatGuid(const unsigned char bytes[16])
{
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The same name gives the same GUID on every machine, and so the same
// upgrade code for every build of a product.
std::string NameGuid(const std::string& name)
{
    std::string hashed((const char*)guidNamespace, sizeof guidNamespace);
    hashed += name;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1((const unsigned char*)hashed.data(), hashed.size(), digest);
    digest[6] = (unsigned char)((digest[6] & 0x0F) | 0x50);
    digest[8] = (unsigned char)((digest[8] & 0x3F) | 0x80);
    return FormatGuid(digest);
}

// "{...}" or bare, any case, as a GUID in upper case without braces; empty
// when text is not one.
std::string NormalGuid(std::string text)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return "";
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit((unsigned char)text[i]))
            return "";
        text[i] = (char)std::toupper((unsigned char)text[i]);
    }
    return text;
}

std::string XmlText(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string StringOf(const VersionFields& fields, const char* key, const std::string& otherwise)
{
    for (const auto& string : fields.strings)
        if (string.first == key && !string.second.empty())
            return string.second;
    return otherwise;
}

// What the MSI takes from the installer: its version (the MSI's
// ProductVersion), product name and maker.
VersionFields InstallerVersion(const InstallerImage& installer, const std::string& path)
{
    for (const Resource& resource : installer.resources)
        if (!resource.type.named && resource.type.id == VERSION_RESOURCE_TYPE) {
            VersionFields fields;
            if (!ReadVersionResource(resource.data, resource.size, fields))
                throw std::runtime_error("'" + path + "' has a version resource that does not read.");
            // Windows Installer's product version: a major and a minor
            // version of at most 255.
            if (fields.version[0] > 255 || fields.version[1] > 255)
                throw std::runtime_error("'" + path + "' has the version " + std::to_string(fields.version[0]) + "." +
                                         std::to_string(fields.version[1]) + ", whose major or minor number is "
                                         "above 255, Windows Installer's largest.");
            return fields;
        }
    throw std::runtime_error("'" + path + "' has no version: build it with instkit build --version N.N.N.N, which "
                             "becomes the MSI's product version.");
}

// The package: the installer as a file of its own folder, run once the
// files are in place by the deferred custom action (as the system, not the
// user: Group Policy installs at start-up), which is given the installer's
// path, the MSI's log and the temporary folder by an immediate action
// before it. The folder is under Program Files, which only administrators
// can write: under the common application data folder a user could make
// it first and swap the installer before the system runs it. A major upgrade replaces the registration of an older MSI of
// the same upgrade code; the MSI's own entry in Add/Remove Programs is
// hidden, the product's own stays the one.
std::string PackageSource(const std::string& product, const std::string& maker, const std::string& version,
                          const std::string& upgradeCode, const std::string& packageCode)
{
    std::string productCode = NameGuid(upgradeCode + " " + version);
    std::string componentGuid = NameGuid(upgradeCode + " Installer.exe");
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
           "  <Product Id=\"" + productCode + "\" Name=\"" + XmlText(product) + " deployment\" Language=\"1033\"\n"
           "           Version=\"" + version + "\" Manufacturer=\"" + XmlText(maker) + "\" UpgradeCode=\"" +
           upgradeCode + "\">\n"
           "    <Package Id=\"" + packageCode + "\" InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"\n"
           "             Description=\"Runs the " + XmlText(product) + " installer unattended\" />\n"
           "    <Media Id=\"1\" Cabinet=\"installer.cab\" EmbedCab=\"yes\" />\n"
           "    <Property Id=\"ARPSYSTEMCOMPONENT\" Value=\"1\" />\n"
           "    <MajorUpgrade DowngradeErrorMessage=\"A newer version of " + XmlText(product) +
           " is already deployed.\" />\n"
           "    <Binary Id=\"RunInstallerDll\" SourceFile=\"RunInstaller.dll\" />\n"
           "    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">\n"
           "      <Directory Id=\"ProgramFilesFolder\">\n"
           "        <Directory Id=\"DEPLOYFOLDER\" Name=\"" + XmlText(product) + " deployment\">\n"
           "          <Component Id=\"Installer\" Guid=\"" + componentGuid + "\">\n"
           "            <File Id=\"InstallerExe\" Name=\"Installer.exe\" Source=\"Installer.exe\" KeyPath=\"yes\" />\n"
           "          </Component>\n"
           "        </Directory>\n"
           "      </Directory>\n"
           "    </Directory>\n"
           "    <Feature Id=\"Deployment\" Level=\"1\">\n"
           "      <ComponentRef Id=\"Installer\" />\n"
           "    </Feature>\n"
           "    <CustomAction Id=\"RunInstallerData\" Property=\"RunInstaller\"\n"
           "                  Value=\"[#InstallerExe]|[MsiLogFileLocation]|[TempFolder]\" />\n"
           "    <CustomAction Id=\"RunInstaller\" BinaryKey=\"RunInstallerDll\" DllEntry=\"RunInstaller\"\n"
           "                  Execute=\"deferred\" Impersonate=\"no\" Return=\"check\" />\n"
           "    <InstallExecuteSequence>\n"
           "      <Custom Action=\"RunInstallerData\" Sequence=\"3990\">NOT REMOVE</Custom>\n"
           "      <Custom Action=\"RunInstaller\" After=\"InstallFiles\">NOT REMOVE</Custom>\n"
           "    </InstallExecuteSequence>\n"
           "  </Product>\n"
           "</Wix>\n";
}

void CopyFile(const std::string& from, const std::string& to)
{
    WriteWholeFile(to, ReadWholeFile(from));
}

int Msi(const std::vector<std::string>& arguments)
{
    MsiOptions options = ParseOptions(arguments);
    InstallerImage installer = ReadInstallerImage(options.installer);
    CheckPayloadValues(installer, options.installer);
    VersionFields fields = InstallerVersion(installer, options.installer);
    std::string version = std::to_string(fields.version[0]) + "." + std::to_string(fields.version[1]) + "." +
                          std::to_string(fields.version[2]) + "." + std::to_string(fields.version[3]);
    std::string product = StringOf(fields, "ProductName", "MailWarden");
    std::string maker = StringOf(fields, "CompanyName", product);
    std::string upgradeCode = options.upgradeCode.empty() ? NameGuid(product) : NormalGuid(options.upgradeCode);
    if (upgradeCode.empty())
        throw UsageError("--upgrade-code '" + options.upgradeCode + "' is not a GUID such as "
                         "{6B4F3C2A-1D2E-4F50-9A8B-0C1D2E3F4A5B}");
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(installer.bytes.data(), installer.bytes.size(), digest);
    std::string packageCode = NameGuid(std::string((const char*)digest, sizeof digest));

    TemporaryFolder scratch;
    WriteWholeFile(scratch.File("Installer.exe"), installer.bytes);
    CopyFile(options.action, scratch.File(ACTION_DLL));
    std::string source = PackageSource(product, maker, version, upgradeCode, packageCode);
    WriteWholeFile(scratch.File("package.wxs"), Bytes(source.begin(), source.end()));
    std::string log = scratch.File("wixl.log");
    int status;
    RunTool({MSI_TOOL, "-a", "x86", "-o", scratch.File("package.msi"), scratch.File("package.wxs")}, log,
            std::string(MSI_TOOL) + ", the MSI builder (Debian package " + MSI_TOOL + ")", status);
    if (status != 0)
        throw std::runtime_error("Couldn't make '" + options.output + "': " + MSI_TOOL + " failed (exit status " +
                                 std::to_string(status) + "):\n" + ToolOutputTail(log));
    WriteSigned(options.output, ReadWholeFile(scratch.File("package.msi")), options.key);
    std::printf("'%s': %s %s, upgrade code {%s}, carrying '%s'%s.\n", options.output.c_str(), product.c_str(),
                version.c_str(), upgradeCode.c_str(), options.installer.c_str(),
                options.key.Given() ? ", signed" : "");
    return EXIT_DONE;
}

}

extern const Command msiCommand = {
    "msi",
    "-o OUT.msi [OPTION]... INSTALLER.exe",
    "Wraps a built installer that has a version into an MSI for Group Policy and other tools that deploy only "
    "MSI packages (with wixl): the installer, run once its file is in place by a deferred custom action as "
    "the system, unattended, with its log beside the MSI's; its statuses 0 and 3 succeed, any other fails the "
    "MSI, and the MSI's log says the installer's status and why. The MSI's version is the installer's; its "
    "upgrade code, by default derived from the product name, makes a newer MSI replace an older one's "
    "registration; it adds no entry of its own to Add/Remove Programs. Signed when given a key.",
    Msi};
