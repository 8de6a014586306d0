#include "Launch.h"

#include "App.h"
#include "SystemTestMessageBoxes.h"
#include "SystemTestScratch.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

// The message box of LaunchProgram among the boxes shown, should anything
// else show one.
std::vector<ShownBox> OwnBoxes(MessageBoxWatcher& watcher)
{
    std::vector<ShownBox> own;
    for (const ShownBox& box : watcher.Boxes())
        if (box.title == AppName())
            own.push_back(box);
    return own;
}

TEST(LaunchProgram, AFileThatCannotBeStartedShowsOneMessageAndFails)
{
    ScratchFolder folder;
    const std::string missing = folder.Path() + "\\missing.exe";
    const struct {
        const char* description;
        const char* parameters;
        std::string expected;
    } cases[] = {
        {"no parameters", NULL, "Error launching command: " + missing + " "},
        {"empty parameters", "", "Error launching command: " + missing + " "},
        {"parameters", "-s /x", "Error launching command: " + missing + " -s /x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        MessageBoxWatcher watcher;
        EXPECT_EQ(0, LaunchProgram(missing.c_str(), c.parameters, false));
        std::vector<ShownBox> own = OwnBoxes(watcher);
        ASSERT_EQ(1u, own.size()) << "boxes titled " << AppName();
        EXPECT_EQ(c.expected, own[0].text);
    }
}

// Started in the installer's working folder (a Downloads folder), a
// program would look there for its DLLs: it starts in its own folder.
TEST(LaunchProgram, EmptyFileStartsTheProgramNamedByTheParametersInItsOwnFolderAndWaitsForIt)
{
    const std::string helper = TestProgramFolder() + "\\exit3.exe";
    const std::string log = TestProgramFolder() + "\\exit3.args";
    DeleteFileA(log.c_str());
    ScratchFolder elsewhere;
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.Path().c_str()));
    MessageBoxWatcher watcher;

    // The helper ends with exit code 3, which still counts as started.
    int started = LaunchProgram("", helper.c_str(), true);
    SetCurrentDirectoryA(previous);

    EXPECT_NE(0, started);
    EXPECT_TRUE(watcher.Boxes().empty()) << "a box appeared: " << watcher.Boxes()[0].text;
    std::ifstream arguments(log);
    std::string count, folder;
    EXPECT_TRUE(std::getline(arguments, count) && std::getline(arguments, folder))
        << "the helper did not run to its end";
    EXPECT_EQ("0", count) << "arguments the helper was given";
    EXPECT_EQ(0, lstrcmpiA(TestProgramFolder().c_str(), folder.c_str()))
        << "working folder " << folder << ", expected " << TestProgramFolder();
    arguments.close();
    DeleteFileA(log.c_str());
}

}
