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
const char* const brandingFileName = "mw3ras.lib";
const int unattendedProbeTries = 20;

// The carried branding file, which the run removes on every way out while
// the temporary folder is there.
class TemporaryFile {
public:
    TemporaryFile(TempFolder& folder, const char* path) : folder(folder), path(path) {}
    ~TemporaryFile() { folder.RemoveFile(path); }
    // The file and then the folder go: a run that ends here leaves no
    // folder for the next one to move aside.
    void RemoveWithFolder()
    {
        folder.RemoveFile(path);
        folder.Remove();
    }

private:
    TemporaryFile(const TemporaryFile&);
    TemporaryFile& operator=(const TemporaryFile&);
    TempFolder& folder;
    const char* path;
};

// Unpacks the product archive, and the carried branding file when there is
// one (brandingFile not null), into the transaction's stage and swaps them
// in: COMMITTED, UNDONE (the installation as it was) or UNDO_INCOMPLETE,
// then with *serverBack false when the server's own file could not be put
// back. Each failure shows its own message.
UpgradeTransaction::Outcome InstallProductArchive(const char* archive, const char* brandingFile,
                                                  const char* installFolder, const char* serverName,
                                                  bool* serverBack)
{
    *serverBack = true;
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    if (!transaction.Begin())
        return UpgradeTransaction::UNDONE;
    bool staged;
    {
        PayloadArchiveReader reader;
        staged = reader.ExtractArchive(archive, transaction.NewFilesFolder(), serverName) != 0;
    }
    if (staged && brandingFile) {
        CString target = JoinPath(transaction.NewFilesFolder(), brandingFileName);
        staged = CopyFileA(brandingFile, target, FALSE) != 0;
        if (!staged)
            ShowMessage(IDS_WRITE_FAILED, target.GetString(), SystemErrorText(GetLastError()).GetString());
    }
    if (!staged) {
        transaction.Discard();
        return UpgradeTransaction::UNDONE;
    }
    UpgradeTransaction::Outcome outcome = transaction.Commit();
    *serverBack = transaction.WasPutBack(serverName);
    return outcome;
}

}

// The restart table: as the NT service where one is registered, else by
// launching the server's executable; the administration program only in
// an interactive run with a registration. Each start's outcome is checked.
bool InstallerApp::RestartServer(const CString& serverProgram, const CString& adminProgram)
{
    bool started = autostartRegistered && isNT ? StartServerService()
                                               : LaunchProgram(serverProgram, NULL, false) != 0;
    if (autostartRegistered && !silent && !LaunchProgram(adminProgram, NULL, false))
        LogLine("the administration program %s could not be started", adminProgram.GetString());
    return started;
}

int InstallerApp::EndUnchanged(const CString& installFolder, const CString& serverProgram,
                               const CString& adminProgram)
{
    if (!serverStopped)
        return ROUTE_STOP;
    DetectServerAutostart();
    bool started = RestartServer(serverProgram, adminProgram);
    LogLine(started ? "nothing changed: the server of %s was started again"
                    : "nothing changed: the server of %s could not be started again",
            installFolder.GetString());
    return ROUTE_STOP;
}

bool InstallerApp::RecoverUpgrade(const CString& installFolder)
{
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    UpgradeTransaction::Outcome outcome = transaction.Recover();
    return outcome != UpgradeTransaction::UNDO_INCOMPLETE && outcome != UpgradeTransaction::REFUSED;
}

// The in-place upgrade of the installation in installFolder. Returns
// ROUTE_DONE once the product archive is unpacked, ROUTE_SETUP to hand over
// to the fresh setup, ROUTE_STOP when the run is to end.
int InstallerApp::RunUpgrade(const CString& installFolder)
{
    CString tempBrandingFile = JoinPath(tempDir, brandingFileName);
    CString installedBrandingFile = JoinPath(installFolder, brandingFileName);
    CString adminProgram = JoinPath(installFolder, adminProgramName);

    // 1. The block yields a file only when it carries one; a branding file
    // an earlier run left (with -x) is not this installer's.
    CFile::Remove(tempBrandingFile);
    PayloadFileResult branding = WritePayloadFile(BRANDING_RESOURCE, tempBrandingFile);
    TemporaryFile carriedBranding(tempFolder, tempBrandingFile);

    // 2. Profile: the carried branding file, else the installed one, else
    // the defaults.
    BrandingProfile profile;
    if (!profile.LoadBrandingFile(tempBrandingFile) && !profile.LoadBrandingFile(installedBrandingFile))
        profile.SetDefaults();

    // 3. The carried branding file replaces the installed one through the
    // stage and the swap (step 9), so that an undone upgrade keeps the old.

    // 4.
    CString serverProgram = JoinPath(installFolder, profile.GetEX());
    if (branding == PAYLOAD_FILE_FAILED) {
        carriedBranding.RemoveWithFolder();
        return EndUnchanged(installFolder, serverProgram, adminProgram);
    }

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
            if (choice == ROUTE_SETUP)
                return ROUTE_SETUP;
            carriedBranding.RemoveWithFolder();
            return EndUnchanged(installFolder, serverProgram, adminProgram);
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
        carriedBranding.RemoveWithFolder();
        return EndUnchanged(installFolder, serverProgram, adminProgram);
    }

    // 8.
    DetectServerAutostart();

    // 9. Unpack into a stage and swap it in, all or nothing. After a
    // failure the old installation stands, also when the archive could not
    // even be written out, and its server comes back as the restart would
    // have started the new one; after an undo that could not finish, so
    // does the server whose own file is back.
    CString archive = JoinPath(tempDir, "data.z");
    UpgradeTransaction::Outcome outcome = UpgradeTransaction::UNDONE;
    bool serverBack = true;
    if (WritePayloadFile(PRODUCT_ARCHIVE_RESOURCE, archive) == PAYLOAD_FILE_WRITTEN)
        outcome = InstallProductArchive(archive, branding == PAYLOAD_FILE_WRITTEN ? tempBrandingFile.GetString() : NULL,
                                        installFolder, profile.GetEX(), &serverBack);
    tempFolder.RemoveFile(archive);
    carriedBranding.RemoveWithFolder();
    if (outcome != UpgradeTransaction::COMMITTED && !serverBack) {
        LogLine("the server of %s was not started again: its program is not the old one", installFolder.GetString());
    } else if (outcome != UpgradeTransaction::COMMITTED) {
        bool started = RestartServer(serverProgram, adminProgram);
        LogLine(started ? "the server of %s was started again" : "the server of %s could not be started again",
                installFolder.GetString());
        if (outcome == UpgradeTransaction::UNDONE)
            ShowMessage(started ? IDS_UPGRADE_UNDONE : IDS_UPGRADE_UNDONE_NOT_STARTED, installFolder.GetString());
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
    if (!RestartServer(serverProgram, adminProgram))
        LogLine("the server of %s could not be started", installFolder.GetString());

    // 13.
    return ROUTE_DONE;
}
