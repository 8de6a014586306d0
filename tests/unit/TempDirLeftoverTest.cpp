#include "TempDir.h"
#include "WellKnownSids.h"

#include <gtest/gtest.h>

#include <string>

TEST(TempDirLeftover, FallbackNameIsTheFolderADotAndSixteenHexDigitsOfTheRandomBytes)
{
    const unsigned char random[8] = {0x00, 0x9f, 0xa0, 0x01, 0xff, 0x10, 0x7e, 0xc3};
    EXPECT_STREQ("C:\\mw_tmp.009fa001ff107ec3", FallbackTempDirName("C:\\mw_tmp", random).GetString());
}

// Only the names runs give are looked at: moved aside (.1 to .100) and
// fallbacks (.hex), in any case, and nothing else that begins alike.
TEST(TempDirLeftover, LeftoverNames)
{
    struct Case {
        const char* name;
        bool leftover;
    } cases[] = {
        {"mw_tmp.1", true},      {"mw_tmp.100", true},   {"MW_TMP.009fa001ff107ec3", true},
        {"mw_tmp.ABCdef", true}, {"mw_tmp", false},      {"mw_tmp.", false},
        {"mw_tmp.1.old", false}, {"mw_tmp.x1", false},   {"mw_tmp1", false},
        {"mw_tm.1", false},      {"mw_tmpx.1", false},   {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.leftover, IsLeftoverTempDirName(c.name, "mw_tmp")) << c.name;
}

// An earlier run's folder is owned by Administrators and holds the marker:
// a user cannot give a folder that owner, and a marker alone is anyone's.
TEST(TempDirLeftover, OnlyAFolderOwnedByAdministratorsWithTheMarkerIsAnEarlierRuns)
{
    const unsigned char user[28] = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xe9, 3, 0, 0};
    // Administrators' first bytes with a further sub-authority: another SID.
    const unsigned char longer[20] = {1, 3, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0, 1, 0, 0, 0};
    struct Case {
        const char* what;
        const void* owner;
        size_t length;
        bool marker;
        bool own;
    } cases[] = {
        {"Administrators, marker", administratorsSid, sizeof administratorsSid, true, true},
        {"Administrators, no marker", administratorsSid, sizeof administratorsSid, false, false},
        {"SYSTEM, marker", systemSid, sizeof systemSid, true, false},
        {"a user, marker", user, sizeof user, true, false},
        {"a longer SID alike, marker", longer, sizeof longer, true, false},
        {"Administrators cut short, marker", administratorsSid, sizeof administratorsSid - 1, true, false},
        {"no owner, marker", nullptr, 0, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.own, IsOwnLeftover(c.owner, c.length, c.marker)) << c.what;
}
