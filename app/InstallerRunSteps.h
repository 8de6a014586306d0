// The upgrade's steps that need the installer itself, on Windows: the
// carried branding file and product archive (its data resources), the
// prompt, the registry's values, the message files.
#pragma once

#include "String.h"
#include "TempDir.h"
#include "UpgradeRun.h"

class InstallerRunSteps : public UpgradeRunSteps {
public:
    // The carried files go into tempDir, which tempFolder holds (both the
    // application's: the folder is made once the mend is done).
    InstallerRunSteps(TempFolder& tempFolder, const CString& tempDir);

    CString InstalledServerName(const char* installFolder) override;
    bool ReadProfile(const char* installFolder, CString& serverName) override;
    int AskToUpgrade(bool& cancelled) override;
    bool WriteProductArchive() override;
    bool UnpackProduct(const char* folder, const char* serverName) override;
    void RemoveCarriedFiles(bool withFolder) override;
    bool ReadCacheFolder(CString& folder) override;
    int RenameMessageFiles(const char* folder, bool back) override;
    void RecordInstalled() override;
    unsigned HealthSettleSeconds() override;

private:
    InstallerRunSteps(const InstallerRunSteps&);
    InstallerRunSteps& operator=(const InstallerRunSteps&);

    CString BrandingFile() const;   // the carried branding file in the temporary folder
    CString Archive() const;        // the product archive there

    TempFolder& tempFolder;
    const CString& tempDir;
    bool brandingCarried;    // the branding block carried a file, written to brandingFile
    CString productName;     // the profile's
};
