#include "Log.h"
#include "Message.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}

TEST(Log, AppendsStampedLinesToWhatWasThereAfterAnEmptyLine)
{
    std::string path = testing::TempDir() + "log-test.txt";
    { std::ofstream(path, std::ios::binary) << "earlier run\r\n"; }

    ASSERT_EQ(LOG_OPENED, OpenLog(path.c_str()));
    EXPECT_TRUE(IsLogOpen());
    EXPECT_TRUE(LogLine("route: %s, exit status %d", "upgrade", 2));
    EXPECT_TRUE(LogLine("done"));
    CloseLog();

    std::string text = ReadWhole(path);
    std::regex expected("earlier run\r\n"
                        "\r\n"
                        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d route: upgrade, exit status 2\r\n"
                        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d done\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << "got:\n" << text;
    unlink(path.c_str());
}

TEST(Log, WithoutALogNothingIsWrittenAndNothingFails)
{
    CloseLog();
    EXPECT_FALSE(IsLogOpen());
    EXPECT_FALSE(LogLine("nobody reads this"));
    EXPECT_EQ(LOG_NOT_OPENED, OpenLog("/nonexistent-folder/run.log"));
    EXPECT_FALSE(IsLogOpen());
    EXPECT_FALSE(LogLine("still nobody"));
}

TEST(Log, MessagesGoToTheLogAsOneLineAndToTheBoxUnlessLogOnly)
{
    std::string path = testing::TempDir() + "log-messages.txt";
    unlink(path.c_str());
    ClearMessages();
    ASSERT_EQ(LOG_OPENED, OpenLog(path.c_str()));

    ShowMessage(IDS_WRITE_FAILED, "C:\\mw_tmp\\data.Z", "Disk full.");
    EXPECT_EQ(1, MessageCount()) << "with a log alone, the box is still shown";
    SetMessagesToLogOnly(true);
    ShowMessageText("Second\r\nmessage");
    EXPECT_EQ(1, MessageCount()) << "log only: no box";
    SetMessagesToLogOnly(false);
    CloseLog();
    ShowMessageText("Without a log");
    EXPECT_EQ(2, MessageCount());

    std::string text = ReadWhole(path);
    std::regex expected("[-0-9]{10} [:0-9]{8} message: "
                        "Couldn't write the file 'C:\\\\mw_tmp\\\\data\\.Z' Disk full\\.\r\n"
                        "[-0-9]{10} [:0-9]{8} message: Second  message\r\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << "got:\n" << text;
    unlink(path.c_str());
}
