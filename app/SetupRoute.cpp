#include "InstallerApp.h"

#include "PayloadArchiveReader.h"
#include "File.h"
#include "JoinPath.h"
#include "Launch.h"
#include "Log.h"
#include "Message.h"
#include "PayloadFile.h"
#include "Resource.h"
#include "Texts.h"

#include <windows.h>

// The fresh setup: the setup archive is unpacked into the temporary folder,
// the carried branding file and the unopened product archive are put
// beside the setup program, which is run and waited for; then the
// temporary files go, unless they are to be kept.
int InstallerApp::RunSetup()
{
    // 1.
    CString setupProgram = JoinPath(tempDir, "setup.exe");
    CString brandingFile = JoinPath(tempDir, "mw3ras.lib");
    CString archive = JoinPath(tempDir, "data.Z");

    // 2. The block yields a file only when it carries one; a branding file
    // an earlier run left (with -x) is not this installer's.
    CFile::Remove(brandingFile);
    bool prepared = WritePayloadFile(BRANDING_RESOURCE, brandingFile) != PAYLOAD_FILE_FAILED;

    // 3.
    if (prepared)
        prepared = WritePayloadFile(SETUP_ARCHIVE_RESOURCE, archive) == PAYLOAD_FILE_WRITTEN;

    // 4. The setup archive holds no server executable, so nothing is renamed.
    if (prepared) {
        PayloadArchiveReader reader;
        prepared = reader.ExtractArchive(archive, tempDir, "") != 0;
        CFile::Remove(archive);
    }

    // 5. The product archive stays unopened, for the setup program.
    if (prepared)
        prepared = WritePayloadFile(PRODUCT_ARCHIVE_RESOURCE, archive) == PAYLOAD_FILE_WRITTEN;

    // 6. An unattended run gives the setup program the arguments the build
    // recorded for it, so that it asks nothing; without them it may, and
    // the log says so.
    CString arguments;
    if (prepared && silent) {
        PayloadTextResult carried = ReadSetupArguments(arguments);
        if (carried == PAYLOAD_TEXT_INVALID) {
            ShowMessage(IDS_SETUP_ARGUMENTS_BAD);
            prepared = false;
        } else if (carried == PAYLOAD_TEXT_NOT_CARRIED) {
            LogLine("no setup arguments for unattended runs were built in: the setup program may ask questions");
        } else {
            LogLine("setup arguments for unattended runs: %s", arguments.GetString());
        }
    }
    if (prepared) {
        setupCompleted = LaunchProgram(setupProgram, arguments.IsEmpty() ? NULL : arguments.GetString(), true) != 0;
        LogLine(setupCompleted ? "setup program %s ran to its end" : "setup program %s could not be started",
                setupProgram.GetString());
    }

    // 7. Files that are not there are simply skipped; the folder goes only
    // when the setup program left nothing of its own in it.
    if (!keepTemp) {
        tempFolder.RemoveFile(brandingFile);
        tempFolder.RemoveFile(setupProgram);
        tempFolder.RemoveFile(archive);
        tempFolder.Remove();
    }

    // 8.
    return prepared;
}
