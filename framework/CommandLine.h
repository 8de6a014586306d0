// The command-line object that CWinApp::ParseCommandLine feeds.
#pragma once

class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() {}
    // Called once per argument. isFlag: the argument began with '-' or '/',
    // and text is what follows that one character.
    virtual void ParseParam(const char* text, bool isFlag, bool isLast) = 0;
};

// Visits arguments 1 to argc - 1 (argument 0 is the program's own path).
void DispatchArguments(CCommandLineInfo& info, int argc, char** argv);

// Feeds the arguments of a whole command line to info, split as the C
// runtime splits one into argv: blanks separate; double quotes group and
// are dropped; 2n backslashes before a quote give n and the quote groups,
// 2n + 1 give n and a literal quote; a doubled quote inside quotes is a
// literal quote; argument 0, the program, ends at its closing quote or
// first blank. False when memory runs out (nothing is dispatched then).
bool DispatchCommandLine(CCommandLineInfo& info, const char* commandLine);
