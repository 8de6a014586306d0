#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : CCommandLineInfo {
    std::vector<std::string> seen;
    void ParseParam(const char* text, bool isFlag, bool isLast) override
    {
        seen.push_back(std::string(isFlag ? "flag:" : "") + text + (isLast ? " (last)" : ""));
    }
};

}

TEST(DispatchCommandLine, SplitsAsTheCRuntimeSplitsArgv)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;   // after the program's own path
    } cases[] = {
        {"Installer.exe", {}},
        {"\"C:\\Program Files\\Installer.exe\"", {}},
        {"\"C:\\Program Files\\Installer.exe\" /s", {"flag:s (last)"}},
        {"C:\\e2e\\installer\\Installer.exe   -x\t/s  ", {"flag:x", "flag:s (last)"}},
        {"Installer.exe \"C:\\Program Files\\Mail Warden\"", {"C:\\Program Files\\Mail Warden (last)"}},
        {"Installer.exe a\"b c\"d", {"ab cd (last)"}},
        {"Installer.exe a\\\\b \\\\\"c d\"", {"a\\\\b", "\\c d (last)"}},
        {"Installer.exe \\\"x\\\\\\\"y", {"\"x\\\"y (last)"}},
        {"Installer.exe \"a \"\"b\"\" c\"", {"a \"b\" c (last)"}},
        {"Installer.exe \"\"", {" (last)"}},
        {"Installer.exe \"unclosed text", {"unclosed text (last)"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        EXPECT_TRUE(DispatchCommandLine(recorder, c.line));
        EXPECT_EQ(c.arguments, recorder.seen) << "command line: " << c.line;
    }
}
