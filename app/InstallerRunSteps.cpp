#include "InstallerRunSteps.h"

#include "BrandingProfile.h"
#include "File.h"
#include "JoinPath.h"
#include "Log.h"
#include "Message.h"
#include "MessageFiles.h"
#include "PayloadArchiveReader.h"
#include "PayloadFile.h"
#include "Registry.h"
#include "Resource.h"
#include "Texts.h"
#include "UpgradePromptDialog.h"

#include <windows.h>

namespace {

const char* const brandingFileName = "mw3ras.lib";
const unsigned defaultSettleSeconds = 10;

}

InstallerRunSteps::InstallerRunSteps(TempFolder& tempFolder, const CString& tempDir)
    : tempFolder(tempFolder), tempDir(tempDir), brandingCarried(false)
{
}

CString InstallerRunSteps::BrandingFile() const { return JoinPath(tempDir, brandingFileName); }

CString InstallerRunSteps::Archive() const { return JoinPath(tempDir, "data.z"); }

CString InstallerRunSteps::InstalledServerName(const char* installFolder)
{
    BrandingProfile profile;
    if (!profile.LoadBrandingFile(JoinPath(installFolder, brandingFileName)))
        profile.SetDefaults();
    return profile.GetEX();
}

// The carried branding file replaces the installed one through the stage
// and the swap, so that an undone upgrade keeps the old.
bool InstallerRunSteps::ReadProfile(const char* installFolder, CString& serverName)
{
    // The block yields a file only when it carries one; a branding file an
    // earlier run left (with -x) is not this installer's.
    CString brandingFile = BrandingFile();
    CFile::Remove(brandingFile);
    PayloadFileResult branding = WritePayloadFile(BRANDING_RESOURCE, brandingFile);
    brandingCarried = branding == PAYLOAD_FILE_WRITTEN;
    BrandingProfile profile;
    if (!profile.LoadBrandingFile(brandingFile) && !profile.LoadBrandingFile(JoinPath(installFolder, brandingFileName)))
        profile.SetDefaults();
    serverName = profile.GetEX();
    productName = profile.GetPN();
    return branding != PAYLOAD_FILE_FAILED;
}

int InstallerRunSteps::AskToUpgrade(bool& cancelled)
{
    CString registeredProduct("MailWarden");
    ReadMachineString(PRODUCT_KEY, "Product", registeredProduct);
    if (registeredProduct != productName) {
        LogLine("product check: '%s' registered, '%s' carried: no upgrade", registeredProduct.GetString(),
                productName.GetString());
        return ROUTE_SETUP;
    }
    UpgradePromptDialog prompt(productName);
    int choice = (int)prompt.DoModal();
    if (choice == ROUTE_DONE) {
        LogLine("prompt: Upgrade chosen");
        return ROUTE_DONE;
    }
    cancelled = prompt.WasCancelled();
    LogLine(cancelled ? "prompt: cancelled" : "prompt: Setup chosen");
    return choice == ROUTE_SETUP ? ROUTE_SETUP : ROUTE_STOP;
}

bool InstallerRunSteps::WriteProductArchive()
{
    return WritePayloadFile(PRODUCT_ARCHIVE_RESOURCE, Archive()) == PAYLOAD_FILE_WRITTEN;
}

bool InstallerRunSteps::UnpackProduct(const char* folder, const char* serverName)
{
    bool staged;
    {
        PayloadArchiveReader reader;
        staged = reader.ExtractArchive(Archive(), folder, serverName) != 0;
    }
    if (staged && brandingCarried) {
        CString target = JoinPath(folder, brandingFileName);
        staged = CopyFileA(BrandingFile(), target, FALSE) != 0;
        if (!staged)
            ShowMessage(IDS_WRITE_FAILED, target.GetString(), SystemErrorText(GetLastError()).GetString());
    }
    return staged;
}

// The file and then the folder go: a run that ends here leaves no folder
// for the next one to move aside.
void InstallerRunSteps::RemoveCarriedFiles(bool withFolder)
{
    tempFolder.RemoveFile(Archive());
    tempFolder.RemoveFile(BrandingFile());
    if (withFolder)
        tempFolder.Remove();
}

bool InstallerRunSteps::ReadCacheFolder(CString& folder) { return ReadMachineString(PRODUCT_KEY, "Cache", folder); }

int InstallerRunSteps::RenameMessageFiles(const char* folder, bool back)
{
    return back ? RestoreMessageFiles(folder) : MigrateMessageFiles(false, folder);
}

void InstallerRunSteps::RecordInstalled() { WriteMachineDword(PRODUCT_KEY, "Installed", 1); }

// As the build recorded them (DataFile 134); 10 s without it.
unsigned InstallerRunSteps::HealthSettleSeconds()
{
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(HEALTH_SETTLE_RESOURCE), "DataFile");
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    const unsigned char* data = loaded ? (const unsigned char*)LockResource(loaded) : NULL;
    if (!data || SizeofResource(NULL, resource) != 4)
        return defaultSettleSeconds;
    return data[0] | (data[1] << 8) | (data[2] << 16) | ((unsigned)data[3] << 24);
}
