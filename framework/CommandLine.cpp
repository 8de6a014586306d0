#include "CommandLine.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the argument at p and moves p past it; writes its characters to out
// unless out is null. The argument's length, or -1 when no argument is left.
int ReadArgument(const char*& p, char* out, bool isProgram)
{
    while (IsBlank(*p))
        ++p;
    if (!*p)
        return -1;
    int length = 0;
    bool quoted = false;
    if (isProgram) {
        // The program's path takes no escapes: Windows paths hold no quotes.
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p, ++length)
                if (out)
                    out[length] = *p;
            if (*p)
                ++p;
        } else {
            for (; *p && !IsBlank(*p); ++p, ++length)
                if (out)
                    out[length] = *p;
        }
        return length;
    }
    while (*p && (quoted || !IsBlank(*p))) {
        int backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        int literal = *p == '"' ? backslashes / 2 : backslashes;
        for (int i = 0; i < literal; ++i, ++length)
            if (out)
                out[length] = '\\';
        if (*p != '"')
            continue;
        if (backslashes % 2 == 1 || (quoted && p[1] == '"')) {
            if (quoted && backslashes % 2 == 0)
                ++p;   // the first of a doubled quote
            if (out)
                out[length] = '"';
            ++length;
        } else {
            quoted = !quoted;
        }
        ++p;
    }
    return length;
}

}

void DispatchArguments(CCommandLineInfo& info, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool isFlag = argument[0] == '-' || argument[0] == '/';
        info.ParseParam(isFlag ? argument + 1 : argument, isFlag, i == argc - 1);
    }
}

bool DispatchCommandLine(CCommandLineInfo& info, const char* commandLine)
{
    // Counted first, then split into one buffer that holds every argument.
    int argc = 0, total = 0;
    const char* p = commandLine;
    for (int length; (length = ReadArgument(p, 0, argc == 0)) >= 0; ++argc)
        total += length + 1;
    char* text = new char[total > 0 ? total : 1];
    char** argv = new char*[argc > 0 ? argc : 1];
    bool ok = text && argv;
    if (ok) {
        p = commandLine;
        char* next = text;
        for (int i = 0; i < argc; ++i) {
            int length = ReadArgument(p, next, i == 0);
            next[length] = 0;
            argv[i] = next;
            next += length + 1;
        }
        DispatchArguments(info, argc, argv);
    }
    delete[] argv;
    delete[] text;
    return ok;
}
