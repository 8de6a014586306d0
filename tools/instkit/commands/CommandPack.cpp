#include "Command.h"
#include "Options.h"
#include "ProgressLine.h"
#include "Verbosity.h"

#include "PayloadArchiveWriter.h"

namespace {

int Pack(const std::vector<std::string>& arguments)
{
    std::string archive;
    std::vector<std::string> files;
    OptionTable options;
    options.Operand("ARCHIVE", archive);
    options.Operands("FILE...", files, 1);
    options.Parse(arguments);
    ProgressLine progress;
    WritePayloadArchive(archive, files,
                        [&](const std::string& file, uint64_t done, uint64_t total) {
                            int percent = total ? (int)(done * 100 / total) : 100;
                            progress.Show("packing " + std::to_string(percent) + "%  " + file);
                        });
    Note("packed " + std::to_string(files.size()) + " files into '" + archive + "'");
    return EXIT_DONE;
}

}

extern const Command packCommand = {
    "pack", "[OPTION]... ARCHIVE FILE...",
    "Packs the files into a new archive, in the order given, each entry named by the file's base name.",
    Pack};
