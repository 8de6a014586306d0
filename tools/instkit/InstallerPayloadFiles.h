// An installer opened for the commands that look inside it: its archives
// are written to a temporary folder, so that the installer's own reader
// opens them as it opens data.Z in the installer's temporary folder.
#pragma once

#include "InstallerImage.h"
#include "TemporaryFolder.h"

#include <string>

struct PayloadPart {
    int id;               // DataFile resource
    const char* folder;   // where instkit extract writes its entries
    const char* name;     // in messages
};
// The setup archive, then the product archive.
extern const PayloadPart payloadArchiveParts[2];

// True when the file starts as an executable does ("MZ"): the commands open
// it as an installer, anything else as a bare archive. (An archive starts
// so only when its first entry's name is 77 bytes long and starts with Z.)
bool IsInstallerFile(const std::string& path);

class InstallerPayloadFiles {
public:
    // Reads the installer and checks its check values (DataFile 132); throws
    // std::runtime_error naming the file and the fault.
    explicit InstallerPayloadFiles(const std::string& installerPath);
    ~InstallerPayloadFiles();
    InstallerPayloadFiles(const InstallerPayloadFiles&) = delete;
    InstallerPayloadFiles& operator=(const InstallerPayloadFiles&) = delete;

    const InstallerImage& Image() const { return image; }
    // The temporary copy of the part's archive, or null when the installer
    // lacks the resource.
    const std::string* Archive(const PayloadPart& part) const;
    // The branding file that the branding block carries, or null when the
    // block is unfilled or missing.
    const Bytes* BrandingFile() const { return hasBranding ? &brandingFile : nullptr; }
    // "unbranded", "none (no DataFile 129)" or "PRODUCT NAME (server SERVER.exe)";
    // throws std::runtime_error when the branding file is damaged.
    std::string BrandingSummary() const;

private:
    std::string path;
    InstallerImage image;
    TemporaryFolder folder;
    std::string archives[2];
    bool hasArchive[2] = {false, false};
    Bytes brandingFile;
    bool hasBranding = false;
};
