#include "InstallerIdentity.h"

#include "IconResource.h"
#include "PeSignature.h"
#include "SetupArguments.h"
#include "VersionResource.h"

namespace {

// The first resource of the type, whatever its name.
const Resource* FirstOfType(const InstallerImage& installer, uint16_t type)
{
    for (const Resource& resource : installer.resources)
        if (!resource.type.named && resource.type.id == type)
            return &resource;
    return nullptr;
}

}

std::vector<std::string> IdentityLines(const InstallerImage& installer, const std::string& path)
{
    std::vector<std::string> lines;
    try {
        lines.push_back("signature: " + SignatureSummary(ReadPeSignature(installer.bytes, installer.layout)));
    } catch (const PeFault& fault) {
        throw std::runtime_error("'" + path + "' " + fault.what() + ".");
    }
    if (const Resource* version = FirstOfType(installer, VERSION_RESOURCE_TYPE)) {
        VersionFields fields;
        if (!ReadVersionResource(version->data, version->size, fields))
            throw std::runtime_error("'" + path + "' has a version resource that does not read.");
        lines.push_back("version: " + std::to_string(fields.version[0]) + "." + std::to_string(fields.version[1]) +
                        "." + std::to_string(fields.version[2]) + "." + std::to_string(fields.version[3]));
        for (const auto& string : fields.strings)
            lines.push_back(string.first + ": " + string.second);
    }
    if (const Resource* group = FirstOfType(installer, ICON_GROUP_RESOURCE_TYPE)) {
        std::string summary = IconGroupSummary(group->data, group->size);
        if (summary.empty())
            throw std::runtime_error("'" + path + "' has an icon group that does not read.");
        lines.push_back("icon: " + summary);
    }
    if (const Resource* arguments = installer.Part(SETUP_ARGUMENTS_RESOURCE)) {
        if (!AreSetupArguments(arguments->data, arguments->size))
            throw std::runtime_error("'" + path + "' has setup arguments (DataFile 133) that are not one line of "
                                     "printable ASCII of 1 to " + std::to_string(SETUP_ARGUMENTS_MAX) +
                                     " characters.");
        lines.push_back("setup arguments on /s: " + std::string((const char*)arguments->data, arguments->size));
    }
    return lines;
}
