#include "Command.h"
#include "Options.h"

#include "BrandingBlock.h"
#include "WholeFile.h"

namespace {

int Block(const std::vector<std::string>& arguments)
{
    std::string out, branding;
    OptionTable options;
    options.Operand("OUT", out);
    options.OptionalOperand("BRANDING_FILE", branding);
    options.Parse(arguments);
    unsigned char block[BRANDING_BLOCK_SIZE];
    if (branding.empty()) {
        FillUnbrandedBlock(block);
    } else {
        std::vector<unsigned char> file = ReadWholeFile(branding);
        if (!FillBrandedBlock(block, file.data(), file.size()))
            throw std::runtime_error("The branding file '" + branding + "' has " +
                                     std::to_string(file.size()) + " bytes; a block holds at most " +
                                     std::to_string(BRANDING_MAX_FILE) + ".");
    }
    WriteWholeFile(out, std::vector<unsigned char>(block, block + sizeof block));
    return EXIT_DONE;
}

}

extern const Command blockCommand = {
    "block", "OUT [BRANDING_FILE]",
    "Writes the 8,192-byte branding block (data resource 129): unfilled, or carrying the branding file.",
    Block};
