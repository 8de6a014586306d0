#include "Command.h"
#include "Options.h"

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
    std::string out, setup, product;
    OptionTable options;
    options.Operand("OUT", out);
    options.Operand("SETUP_ARCHIVE|-", setup);
    options.Operand("PRODUCT_ARCHIVE|-", product);
    options.Parse(arguments);
    PayloadCheckValues values;
    values.setupArchive = ArchiveCrc(setup);
    values.productArchive = ArchiveCrc(product);
    std::vector<unsigned char> check(PAYLOAD_CHECK_SIZE);
    FormatPayloadCheck(values, check.data());
    WriteWholeFile(out, check);
    return EXIT_DONE;
}

}

extern const Command payloadCheckCommand = {
    "payload-check", "OUT SETUP_ARCHIVE|- PRODUCT_ARCHIVE|-",
    "Writes the 8-byte check values (data resource 132): the CRC-32 of each archive; - for one not carried.",
    WritePayloadCheck};
