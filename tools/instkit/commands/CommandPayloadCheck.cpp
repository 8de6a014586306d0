#include "Command.h"

#include "PayloadCheck.h"
#include "WholeFile.h"

namespace {

// "-" stands for an archive the installer does not carry: its value is
// that of no bytes, and the installer checks only what it carries.
unsigned long ArchiveCrc(const std::string& path)
{
    if (path == "-")
        return Crc32(0, nullptr, 0);
    std::vector<unsigned char> archive = ReadWholeFile(path);
    return Crc32(0, archive.data(), archive.size());
}

int WritePayloadCheck(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 3)
        throw UsageError("an output file, the setup archive and the product archive are needed");
    PayloadCheckValues values;
    values.setupArchive = ArchiveCrc(arguments[1]);
    values.productArchive = ArchiveCrc(arguments[2]);
    std::vector<unsigned char> check(PAYLOAD_CHECK_SIZE);
    FormatPayloadCheck(values, check.data());
    WriteWholeFile(arguments[0], check);
    return EXIT_DONE;
}

}

extern const Command payloadCheckCommand = {
    "payload-check", "OUT SETUP_ARCHIVE|- PRODUCT_ARCHIVE|-",
    "Writes the 8-byte check values (data resource 132): the CRC-32 of each archive; - for one not carried.",
    WritePayloadCheck};
