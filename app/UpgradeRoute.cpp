#include "InstallerApp.h"

#include "BrandingProfile.h"
#include "File.h"
#include "InstallerFileSystem.h"
#include "JoinPath.h"
#include "Launch.h"
#include "Log.h"
#include "Message.h"
#include "MessageFiles.h"
#include "PayloadArchiveReader.h"
#include "PayloadFile.h"
#include "Registry.h"
#include "Resource.h"
#include "ServerService.h"
#include "Texts.h"
#include "UpgradePromptDialog.h"
#include "UpgradeTransaction.h"

#include <windows.h>

namespace {

const char* const adminProgramName = "MwAdmin.exe";
const int unattendedProbeTries = 20;

// The server is started as the autostart registration says: as the NT
// service where one is registered, else by launching its executable; the
// administration program only in an interactive run with a registration.
void RestartServer(bool autostartRegistered, bool isNT, bool silent, const CString& serverProgram,
                   const CString& adminProgram)
{
    if (autostartRegistered && isNT)
        StartServerService();
    else
        LaunchProgram(serverProgram, NULL, false);
    if (autostartRegistered && !silent)
        LaunchProgram(adminProgram, NULL, false);
}

// Unpacks the product archive into the transaction's stage and swaps it in:
// COMMITTED, UNDONE (the installation as it was) or UNDO_INCOMPLETE. Each
// failure shows its own message.
UpgradeTransaction::Outcome InstallProductArchive(const char* archive, const char* installFolder,
                                                  const char* serverName)
{
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    if (!transaction.Begin())
        return UpgradeTransaction::UNDONE;
    bool extracted;
    {
        PayloadArchiveReader reader;
        extracted = reader.ExtractArchive(archive, transaction.NewFilesFolder(), serverName) != 0;
    }
    if (!extracted) {
        transaction.Discard();
        return UpgradeTransaction::UNDONE;
    }
    return transaction.Commit();
}

}

bool InstallerApp::RecoverUpgrade(const CString& installFolder)
{
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    return transaction.Recover() != UpgradeTransaction::UNDO_INCOMPLETE;
}

// The in-place upgrade of the installation in installFolder. Returns
// ROUTE_DONE once the product archive is unpacked, ROUTE_SETUP to hand over
// to the fresh setup, ROUTE_STOP when the run is to end.
int InstallerApp::RunUpgrade(const CString& installFolder)
{
    CString tempBrandingFile = JoinPath(tempDir, "mw3ras.lib");
    CString installedBrandingFile = JoinPath(installFolder, "mw3ras.lib");

    // 1. The block yields a file only when it carries one; a branding file
    // an earlier run left (with -x) is not this installer's.
    CFile::Remove(tempBrandingFile);
    if (WritePayloadFile(BRANDING_RESOURCE, tempBrandingFile) == PAYLOAD_FILE_FAILED)
        return ROUTE_STOP;

    // 2. Profile: the carried branding file, else the installed one, else
    // the defaults.
    BrandingProfile profile;
    if (!profile.LoadBrandingFile(tempBrandingFile) && !profile.LoadBrandingFile(installedBrandingFile))
        profile.SetDefaults();

    // 3. The carried branding file replaces the installed one; without one
    // the copy fails and the installed file stays.
    CopyFileA(tempBrandingFile, installedBrandingFile, FALSE);
    CFile::Remove(tempBrandingFile);

    // 4.
    CString serverProgram = JoinPath(installFolder, profile.GetEX());
    CString adminProgram = JoinPath(installFolder, adminProgramName);

    // 5. Product check and prompt; an unattended run always upgrades.
    if (!silent) {
        CString registeredProduct("MailWarden");
        ReadMachineString(PRODUCT_KEY, "Product", registeredProduct);
        if (registeredProduct != profile.GetPN()) {
            LogLine("product check: '%s' registered, '%s' carried: no upgrade", registeredProduct.GetString(),
                    profile.GetPN().GetString());
            return ROUTE_SETUP;
        }
        UpgradePromptDialog prompt(profile.GetPN());
        int choice = (int)prompt.DoModal();
        if (choice != ROUTE_DONE) {
            promptCancelled = prompt.WasCancelled();
            LogLine(promptCancelled ? "prompt: cancelled" : "prompt: Setup chosen");
            return choice == ROUTE_SETUP ? ROUTE_SETUP : ROUTE_STOP;
        }
        LogLine("prompt: Upgrade chosen");
    }

    // 6. In-use probe: one try in an interactive run, up to 20 unattended.
    CString busyList;
    int tries = 0;
    do {
        Sleep(500);
        ++tries;
        busyList.Empty();
        if (IsFileLocked(serverProgram))
            busyList += serverProgram + " ";
        if (IsFileLocked(adminProgram))
            busyList += adminProgram + " ";
    } while (silent && !busyList.IsEmpty() && tries < unattendedProbeTries);
    LogLine("in-use check, probe %d: %s", tries, busyList.IsEmpty() ? "nothing in use" : busyList.GetString());

    // 7. Busy files stop an interactive run; an unattended one goes on and
    // lets the extraction report the first file it cannot create.
    if (!silent && !busyList.IsEmpty()) {
        ShowMessage(IDS_FILES_IN_USE, busyList.GetString());
        RemoveDirectoryA(tempDir);
        return ROUTE_STOP;
    }

    // 8.
    DetectServerAutostart();

    // 9. Unpack into a stage and swap it in, all or nothing. After a
    // failure the old installation stands, also when the archive could not
    // even be written out, and its server comes back as the restart would
    // have started the new one.
    CString archive = JoinPath(tempDir, "data.z");
    UpgradeTransaction::Outcome outcome = UpgradeTransaction::UNDONE;
    if (WritePayloadFile(PRODUCT_ARCHIVE_RESOURCE, archive) == PAYLOAD_FILE_WRITTEN)
        outcome = InstallProductArchive(archive, installFolder, profile.GetEX());
    CFile::Remove(archive);
    RemoveDirectoryA(tempDir);
    if (outcome == UpgradeTransaction::UNDONE) {
        RestartServer(autostartRegistered != 0, isNT != 0, silent, serverProgram, adminProgram);
        LogLine("the server of %s was started again", installFolder.GetString());
        ShowMessage(IDS_UPGRADE_UNDONE, installFolder.GetString());
    }
    if (outcome != UpgradeTransaction::COMMITTED)
        return ROUTE_STOP;

    // 10. Record.
    WriteMachineDword(PRODUCT_KEY, "Installed", 1);

    // 11. Message files.
    CString cacheFolder;
    if (ReadMachineString(PRODUCT_KEY, "Cache", cacheFolder))
        MigrateMessageFiles(false, cacheFolder);

    // 12. Restart.
    RestartServer(autostartRegistered != 0, isNT != 0, silent, serverProgram, adminProgram);

    // 13.
    return ROUTE_DONE;
}
