#include "Verbosity.h"

#include <cstdio>

namespace {

Verbosity current = Verbosity::NORMAL;

}

void SetVerbosity(Verbosity verbosity) { current = verbosity; }

Verbosity CurrentVerbosity() { return current; }

void Say(const std::string& line)
{
    if (current != Verbosity::QUIET)
        std::printf("%s\n", line.c_str());
}

void Note(const std::string& line)
{
    if (current == Verbosity::VERBOSE)
        std::fprintf(stderr, "instkit: %s\n", line.c_str());
}

void Warn(const std::string& line)
{
    if (current != Verbosity::QUIET)
        std::fprintf(stderr, "instkit: %s\n", line.c_str());
}
