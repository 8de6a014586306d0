#include "InstallerCommandLine.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the arguments to line as the installer's start-up does; returns
// them as one text for the failure messages.
std::string Parse(const std::vector<const char*>& args, InstallerCommandLine& line)
{
    std::vector<char*> argv{const_cast<char*>("Installer.exe")};
    std::string label;
    for (const char* a : args) {
        argv.push_back(const_cast<char*>(a));
        label += std::string(a) + " ";
    }
    DispatchArguments(line, (int)argv.size(), argv.data());
    return label;
}

}

TEST(InstallerCommandLine, OnlyTheFirstCharacterOfAFlagCounts)
{
    struct Case {
        std::vector<const char*> args;
        bool silent;
        bool keepTemp;
        bool force;
    } cases[] = {
        {{}, false, false, false},
        {{"-s"}, true, false, false},
        {{"/s"}, true, false, false},
        {{"-silent"}, true, false, false},
        {{"-sx"}, true, false, false},
        {{"-xs"}, false, true, false},
        {{"-S"}, false, false, false},
        {{"s"}, false, false, false},
        {{"-"}, false, false, false},
        {{"/"}, false, false, false},
        {{"-s", "-x"}, true, true, false},
        {{"/x", "setup", "/s"}, true, true, false},
        {{"-X"}, false, false, false},
        {{"/f"}, false, false, true},
        {{"-force", "/s"}, true, false, true},
        {{"-sf"}, true, false, false},
        {{"-F"}, false, false, false},
        {{"f"}, false, false, false},
        {{"/l", "/f"}, false, false, true},
    };
    for (const Case& c : cases) {
        InstallerCommandLine line;
        std::string label = Parse(c.args, line);
        EXPECT_EQ(c.silent, line.silent) << "arguments: " << label;
        EXPECT_EQ(c.keepTemp, line.keepTemp) << "arguments: " << label;
        EXPECT_EQ(c.force, line.force) << "arguments: " << label;
    }
}

TEST(InstallerCommandLine, TheArgumentAfterTheLogSwitchNamesTheLog)
{
    struct Case {
        std::vector<const char*> args;
        const char* logPath;
        bool silent;
    } cases[] = {
        {{"/l", "C:\\deploy\\run.log"}, "C:\\deploy\\run.log", false},
        {{"-s", "-l", "run.log"}, "run.log", true},
        {{"-l", "run.log", "/s"}, "run.log", true},
        {{"-log", "run.log"}, "run.log", false},
        {{"-l", "first.log", "second.log"}, "first.log", false},
        {{"-L", "run.log"}, "", false},
        {{"run.log", "-l"}, "", false},
        {{"-l", "/s", "run.log"}, "", true},
        {{"-l"}, "", false},
        {{"-l", ""}, "", false},
    };
    for (const Case& c : cases) {
        InstallerCommandLine line;
        std::string label = Parse(c.args, line);
        EXPECT_STREQ(c.logPath, line.logPath) << "arguments: " << label;
        EXPECT_EQ(c.silent, line.silent) << "arguments: " << label;
    }
}

TEST(InstallerCommandLine, IsLastMarksOnlyTheLastArgument)
{
    struct Recorder : CCommandLineInfo {
        std::vector<std::string> seen;
        void ParseParam(const char* text, bool isFlag, bool isLast) override
        {
            seen.push_back(std::string(isFlag ? "flag:" : "arg:") + text + (isLast ? ":last" : ""));
        }
    } recorder;
    char* argv[] = {const_cast<char*>("Installer.exe"), const_cast<char*>("-s"),
                    const_cast<char*>("name"), const_cast<char*>("/")};
    DispatchArguments(recorder, 4, argv);
    EXPECT_EQ((std::vector<std::string>{"flag:s", "arg:name", "flag::last"}), recorder.seen);
}

TEST(TempDir, IsMwTmpAtTheRootOfTheWindowsDrive)
{
    struct Case {
        const char* windowsDirectory;
        const char* expected;
    } cases[] = {
        {"C:\\WINDOWS", "C:\\mw_tmp"},
        {"D:\\WINNT", "D:\\mw_tmp"},
        {"e:\\very\\deep\\windows", "e:\\mw_tmp"},
        {"C:\\", "C:\\mw_tmp"},
        {"", "C:\\mw_tmp"},                           // could not be read
        {"WINDOWS", "C:\\mw_tmp"},                    // no backslash
        {"\\\\server\\share\\windows", "C:\\mw_tmp"}, // not on a drive
        {"C:WINDOWS\\x", "C:\\mw_tmp"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, TempDirFor(c.windowsDirectory)) << "Windows directory '" << c.windowsDirectory << "'";
}
