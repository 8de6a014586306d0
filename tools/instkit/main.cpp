// instkit: builds installers onto the stub; lists, extracts and verifies
// installers and payload archives; packs archives, makes branding blocks,
// writes and shows branding files and brands built installers, with the
// very readers the installer uses.
#include "Command.h"

#include "MessageNames.h"
#include "Options.h"

#include "Message.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

const Command* const commands[] = {
    &buildCommand,
    &verifyCommand,
    &signCommand,
    &msiCommand,
    &packCommand,
    &listCommand,
    &extractCommand,
    &blockCommand,
    &brandingCommand,
    &brandCommand,
    &payloadCheckCommand,
};

const char EXIT_STATUS_HELP[] =
    "Exit status:\n"
    "  0  done (for verify: the installer is sound)\n"
    "  1  failed: a file is missing, damaged or not sound, or could not be written; the message names it\n"
    "  2  wrong arguments (an unknown option, a missing operand, a refused value): nothing was done\n";

void PrintUsage(FILE* out)
{
    std::fprintf(out, "Usage: instkit COMMAND [OPTION]... OPERAND...\n"
                      "       instkit COMMAND --help\n"
                      "       instkit --version\n\nCommands:\n");
    for (const Command* command : commands)
        std::fprintf(out, "  %s %s\n      %s\n", command->name, command->arguments, command->summary);
    std::fprintf(out, "\nOptions of every command:\n%s\n%s", COMMON_OPTIONS_HELP, EXIT_STATUS_HELP);
}

void PrintCommandHelp(const Command& command, const std::string& options)
{
    std::printf("Usage: instkit %s %s\n\n%s\n\nOptions:\n%s%s\n%s", command.name, command.arguments,
                command.summary, options.c_str(), COMMON_OPTIONS_HELP, EXIT_STATUS_HELP);
}

// The reader shows its messages here, as the installer would in a box.
void PrintMessage(const char* text) { std::fprintf(stderr, "instkit: %s\n", WithShownNames(text).c_str()); }

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(stdout);
        return EXIT_DONE;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("instkit %s\n", INSTKIT_VERSION);
        return EXIT_DONE;
    }
    for (const Command* command : commands) {
        if (std::strcmp(argv[1], command->name) != 0)
            continue;
        std::vector<std::string> arguments(argv + 2, argv + argc);
        SetMessageHook(PrintMessage);
        try {
            return command->run(arguments);
        } catch (const HelpRequested& help) {
            PrintCommandHelp(*command, help.what());
            return EXIT_DONE;
        } catch (const UsageError& error) {
            std::fprintf(stderr, "instkit %s: %s\nUsage: instkit %s %s\nMore: instkit %s --help\n", command->name,
                         error.what(), command->name, command->arguments, command->name);
            return EXIT_USAGE;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "instkit %s: %s\n", command->name, error.what());
            return EXIT_FAILED;
        }
    }
    std::fprintf(stderr, "instkit: unknown command '%s'\n", argv[1]);
    PrintUsage(stderr);
    return EXIT_USAGE;
}
