#include "InstallerApp.h"

#include "Log.h"
#include "Message.h"
#include "Registry.h"
#include "Texts.h"

#include <windows.h>

namespace {

// The product version of the version resource that instkit build writes
// (name 1); false for a build without --version.
bool ReadOwnVersion(ProductVersion& version)
{
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    const unsigned char* data = loaded ? (const unsigned char*)LockResource(loaded) : NULL;
    return data && ReadVersionResourceVersion(data, SizeofResource(NULL, resource), version);
}

}

bool InstallerApp::RefusesOlderVersion(bool registered)
{
    ProductVersion own;
    if (ReadOwnVersion(own))
        FormatProductVersion(own, ownVersion);
    CString installedText;
    if (registered && ReadMachineString(PRODUCT_KEY, "Version", installedText))
        installedVersion = installedText;
    versionChecked = true;
    // A build without a version, or an installation that recorded none,
    // upgrades as it always did; where neither has one the log is as it was.
    if (ownVersion[0] || !installedVersion.IsEmpty())
        LogLine("version: this installer's %s, the installation's %s", ownVersion[0] ? ownVersion : "none",
                !registered                 ? "none (not installed)"
                : installedVersion.IsEmpty() ? "not recorded"
                                             : installedVersion.GetString());
    ProductVersion installed;
    if (!ownVersion[0] || installedVersion.IsEmpty())
        return false;
    if (!ParseProductVersion(installedVersion, installed)) {
        LogLine("the installation's version '%s' is not one: not compared", installedVersion.GetString());
        return false;
    }
    if (CompareProductVersions(installed, own) <= 0)
        return false;
    if (force) {
        LogLine("/f: version %s is installed over the newer %s", ownVersion, installedVersion.GetString());
        return false;
    }
    ShowMessage(IDS_NEWER_INSTALLED, installedVersion.GetString(), ownVersion);
    return true;
}

void InstallerApp::RecordVersion()
{
    if (!ownVersion[0])
        return;
    // A setup program that ran to its end but registered nothing (the user
    // left it) made no installation to record a version of.
    CString program;
    if (!ReadMachineString(PRODUCT_KEY, "Program", program)) {
        LogLine("version %s not recorded: no installation is registered", ownVersion);
        return;
    }
    if (!WriteMachineString(PRODUCT_KEY, "Version", ownVersion, false)) {
        LogLine("version %s could not be recorded under HKLM\\%s", ownVersion, PRODUCT_KEY);
        return;
    }
    bool listed = WriteMachineString(UNINSTALL_KEY, "DisplayVersion", ownVersion, false);
    LogLine(listed ? "version %s recorded, also in Add/Remove Programs"
                   : "version %s recorded (the product has no entry in Add/Remove Programs)", ownVersion);
}
