#include "UpgradeJournal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encoded(const char* names)
{
    CString journal;
    EXPECT_TRUE(EncodeJournal(names, journal)) << names;
    return std::string(journal.GetString(), journal.GetLength());
}

bool Decodes(const std::string& journal, std::string* names = nullptr)
{
    CString list("untouched/");
    bool ok = DecodeJournal(CString(journal.data(), (int)journal.size()), list);
    if (names)
        *names = list.GetString();
    if (!ok)
        EXPECT_STREQ("untouched/", list.GetString()) << "names changed by a refused journal";
    return ok;
}

}

TEST(UpgradeJournal, RoundTripsTheNamesInOrder)
{
    for (const char* names : {"", "MailWarden.exe/", "b.txt/a.txt/MwAdmin.exe/index.html/"}) {
        std::string decoded;
        EXPECT_TRUE(Decodes(Encoded(names), &decoded)) << names;
        EXPECT_EQ(names, decoded);
    }
    EXPECT_EQ(std::string("MWJ1\x03" "a.b\0", 9), Encoded("a.b/").substr(0, 9));
}

// A crash cuts the journal anywhere or tears a byte of it: never whole.
TEST(UpgradeJournal, RefusesEveryCutAndEveryChangedByte)
{
    std::string whole = Encoded("MailWarden.exe/MwAdmin.exe/index.html/");
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(Decodes(whole.substr(0, length))) << "cut to " << length << " bytes";
    for (size_t i = 0; i < whole.size(); ++i) {
        std::string torn = whole;
        torn[i] ^= 0x20;
        EXPECT_FALSE(Decodes(torn)) << "byte " << i << " changed";
    }
    EXPECT_FALSE(Decodes(whole + '\0')) << "a byte too many";
}

TEST(UpgradeJournal, RefusesNamesItCannotHold)
{
    CString journal("kept");
    EXPECT_FALSE(EncodeJournal(CString(std::string(256, 'n').append("/").c_str()), journal));
    EXPECT_FALSE(EncodeJournal("a.txt//", journal)) << "an empty name";
    EXPECT_STREQ("kept", journal.GetString());
    EXPECT_TRUE(EncodeJournal(CString(std::string(255, 'n').append("/").c_str()), journal));
}
