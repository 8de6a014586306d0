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
    auto put = [&](char c) {
        if (out)
            out[length] = c;
        ++length;
    };
    if (isProgram) {
        // The program's path takes no escapes: Windows paths hold no quotes.
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p)
                put(*p);
            if (*p)
                ++p;
        } else {
            for (; *p && !IsBlank(*p); ++p)
                put(*p);
        }
        return length;
    }
    bool quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
        if (*p == '\\') {
            int backslashes = 0;
            for (; *p == '\\'; ++p)
                ++backslashes;
            bool beforeQuote = *p == '"';
            for (int i = 0; i < (beforeQuote ? backslashes / 2 : backslashes); ++i)
                put('\\');
            if (beforeQuote && backslashes % 2 == 1) {
                put('"');
                ++p;
            }
            continue;
        }
        if (*p == '"') {
            if (quoted && p[1] == '"') {
                put('"');
                p += 2;
            } else {
                quoted = !quoted;
                ++p;
            }
            continue;
        }
        put(*p++);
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
