// How much instkit says beyond its answer: -q says nothing but faults (no
// progress, no confirmation line), -v also notes each step on standard
// error. The answer of list and branding show is printed either way.
#pragma once

#include <string>

enum class Verbosity { QUIET, NORMAL, VERBOSE };

void SetVerbosity(Verbosity verbosity);
Verbosity CurrentVerbosity();

// A confirmation on standard output ("'x.exe' is sound: ..."), left out by -q.
void Say(const std::string& line);
// A step on standard error ("instkit: packing 'setup' (3 files)"), only with -v.
void Note(const std::string& line);
// A warning on standard error that does not fail the command; left out by -q.
void Warn(const std::string& line);
