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
// one (brandingFile not null), into the transaction's stage, and flushes
// and fingerprints each file for the swap: false, with the stage gone and
// the failure's message shown, when it cannot.
bool StageProductArchive(UpgradeTransaction& transaction, const char* archive, const char* brandingFile,
                         const char* serverName)
{
    if (!transaction.Begin())
        return false;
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
        return false;
    }
    return transaction.Prepare();
}


}

int InstallerApp::EndUnchanged(const CString& installFolder)
{
    if (stopped == SERVER_NONE)
        return ROUTE_STOP;
    bool started = StartStoppedServer();
    LogLine(started ? "nothing changed: the server of %s was started again"
                    : "nothing changed: the server of %s could not be started again",
            installFolder.GetString());
    return ROUTE_STOP;
}

int InstallerApp::EndNotMade(const CString& installFolder)
{
    LogLine("nothing changed: the server of %s was not stopped", installFolder.GetString());
    ShowMessage(IDS_UPGRADE_NOT_MADE, installFolder.GetString());
    return ROUTE_STOP;
}

// A stage that a killed run left is mended only with the product stopped:
// a new server started since (at boot, say) would hold its own file. The
// stage records that stop first, when it records none, so that a kill in
// the mend leaves the server to the next run. Once mended, the server runs
// again at once: the route stages with it running, as every upgrade does,
// rather than keeping it down through a prompt and an unpacking.
bool InstallerApp::RecoverUpgrade(const CString& installFolder)
{
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    if (transaction.HasStage())
        StopProduct(&transaction);
    UpgradeTransaction::Outcome outcome = transaction.Recover();
    if (stopped == SERVER_NONE)
        stopped = ServerKindNamed(transaction.StoppedByEarlierRun());
    // Killed while its new server proved itself: the message files go back
    // with the old files.
    if (outcome == UpgradeTransaction::UNDONE && !transaction.MessagesRenamedByEarlierRun().IsEmpty()) {
        int restored = RestoreMessageFiles(transaction.MessagesRenamedByEarlierRun());
        LogLine("%d message files of %s renamed back", restored, transaction.MessagesRenamedByEarlierRun().GetString());
    }
    if (outcome != UpgradeTransaction::UNDO_INCOMPLETE && outcome != UpgradeTransaction::REFUSED) {
        if (stopped != SERVER_NONE) {
            ServerKind kind = stopped;
            bool started = StartStoppedServer() && ServerComesUp(kind);
            LogLine(started ? "the server of %s was started again after the mend"
                            : "the server of %s could not be started again after the mend",
                    installFolder.GetString());
        }
        return true;
    }
    if (!transaction.WasPutBack(serverName)) {
        stopped = SERVER_NONE;
        LogLine("the server of %s was not started again: its program is not the old one", installFolder.GetString());
    } else if (stopped != SERVER_NONE) {
        bool started = StartStoppedServer();
        LogLine(started ? "the server of %s was started again" : "the server of %s could not be started again",
                installFolder.GetString());
    }
    return false;
}

// The in-place upgrade of the installation in installFolder. Returns
// ROUTE_DONE once the product archive is unpacked, ROUTE_SETUP to hand over
// to the fresh setup, ROUTE_STOP when the run is to end.
int InstallerApp::RunUpgrade(const CString& installFolder)
{
    CString tempBrandingFile = JoinPath(tempDir, brandingFileName);
    CString installedBrandingFile = JoinPath(installFolder, brandingFileName);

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
    // stage and the swap (steps 7 and 10), so that an undone upgrade keeps
    // the old.

    // 4.
    LocateInstallation(installFolder, profile.GetEX());
    if (branding == PAYLOAD_FILE_FAILED) {
        carriedBranding.RemoveWithFolder();
        return EndUnchanged(installFolder);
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
            return EndUnchanged(installFolder);
        }
        LogLine("prompt: Upgrade chosen");
    }

    // 6. What a stop would stop: the service where the restart table starts
    // one, else the program.
    DetectServerAutostart();

    // 7. Unpack into a stage and check it, with the old server still
    // running: a failure here costs the stage alone, and the server was
    // never down.
    CString archive = JoinPath(tempDir, "data.z");
    UpgradeTransaction transaction(InstallerFileSystem(), installFolder);
    bool staged = WritePayloadFile(PRODUCT_ARCHIVE_RESOURCE, archive) == PAYLOAD_FILE_WRITTEN &&
                  StageProductArchive(transaction, archive,
                                      branding == PAYLOAD_FILE_WRITTEN ? tempBrandingFile.GetString() : NULL,
                                      profile.GetEX());
    tempFolder.RemoveFile(archive);
    carriedBranding.RemoveWithFolder();
    if (!staged)
        return EndNotMade(installFolder);

    // 8. Only now is the product stopped, the stage recording first what
    // the stop stops.
    if (!StopProduct(&transaction)) {
        transaction.Discard();
        return EndNotMade(installFolder);
    }

    // 9. In-use probe: one try in an interactive run, up to 20 unattended.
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

    // Busy files stop an interactive run; an unattended one goes on and
    // lets the swap report the first file it cannot move.
    if (!silent && !busyList.IsEmpty()) {
        ShowMessage(IDS_FILES_IN_USE, busyList.GetString());
        transaction.Discard();
        return EndUnchanged(installFolder);
    }

    // 10. The swap, renames only, all or nothing; the old files wait in the
    // stage, with the journal, until the commit point.
    UpgradeTransaction::Outcome outcome = transaction.Swap();

    // Message files, while the server is down; the stage says so, so that
    // an undo after a kill renames them back.
    CString cacheFolder;
    bool renamed = outcome == UpgradeTransaction::SWAPPED && ReadMachineString(PRODUCT_KEY, "Cache", cacheFolder);
    if (renamed) {
        transaction.RecordMessagesRenamed(cacheFolder);
        MigrateMessageFiles(false, cacheFolder);
    }

    // 11. The new server must prove that it runs before the commit point:
    // up, and still up after the settle time. One that fails is stopped,
    // and the upgrade undone. With the wait off, the upgrade commits
    // whatever the start's outcome, which the exit status reports.
    bool started = true;
    if (outcome == UpgradeTransaction::SWAPPED) {
        ServerKind kind = RegisteredServerKind();
        unsigned settle = HealthSettleSeconds();
        stopped = SERVER_NONE;
        started = StartServer(kind);
        if (settle == 0 || (started && NewServerStaysUp(kind, settle, installFolder))) {
            outcome = transaction.Confirm();
            // The administration program only once nothing is to be undone:
            // it would hold its own file.
            if (outcome == UpgradeTransaction::COMMITTED)
                LaunchAdminProgram();
        } else {
            ShowMessage(IDS_NEW_SERVER_FAILED, serverProgram.GetString(), settle);
            StopProduct();
            stopped = SERVER_NONE;
            if (renamed)
                RestoreMessageFiles(cacheFolder);
            outcome = transaction.Abandon();
        }
    }

    // After a failure the old installation stands, and its server comes
    // back as the restart would have started the new one; after an undo
    // that could not finish, so does the server whose own file is back.
    if (outcome != UpgradeTransaction::COMMITTED && !transaction.WasPutBack(profile.GetEX())) {
        LogLine("the server of %s was not started again: its program is not the old one", installFolder.GetString());
    } else if (outcome != UpgradeTransaction::COMMITTED) {
        stopped = SERVER_NONE;
        bool restarted = RestartServer(RegisteredServerKind());
        LogLine(restarted ? "the server of %s was started again" : "the server of %s could not be started again",
                installFolder.GetString());
        if (outcome == UpgradeTransaction::UNDONE)
            ShowMessage(restarted ? IDS_UPGRADE_UNDONE : IDS_UPGRADE_UNDONE_NOT_STARTED, installFolder.GetString());
    }
    if (outcome != UpgradeTransaction::COMMITTED)
        return ROUTE_STOP;

    // 12. Record; an upgrade whose server did not start is reported, and
    // the exit status says so.
    WriteMachineDword(PRODUCT_KEY, "Installed", 1);
    if (!started) {
        serverNotRunning = true;
        LogLine("upgraded, but the server of %s could not be started", installFolder.GetString());
        ShowMessage(IDS_SERVER_NOT_RUNNING, installFolder.GetString(), serverProgram.GetString());
    }

    // 13.
    return ROUTE_DONE;
}
