#pragma once

#include "CommandLine.h"
#include "String.h"

// The installer's switches: s (unattended upgrade), x (keep the temporary
// files of a fresh setup), l (a run log, in the file the next argument
// names) and f (install over a newer version). Only the first character after the '-' or '/' counts, and its
// case matters; anything else is ignored. A switch right after l, or l as
// the last argument, leaves the run without a log.
class InstallerCommandLine : public CCommandLineInfo {
public:
    InstallerCommandLine() : silent(false), keepTemp(false), force(false), expectingLogPath(false) {}
    void ParseParam(const char* text, bool isFlag, bool isLast) override;

    bool silent;
    bool keepTemp;
    bool force;
    CString logPath;   // empty without a log

private:
    bool expectingLogPath;   // the previous argument was l
};
