#include "UpgradeJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const JournalEntry entries[] = {{"MailWarden.exe", 123456, 0xDEADBEEF, true},
                                {"MwAdmin.exe", 0, 0, false},
                                {std::string(255, 'n').c_str(), 0xFFFFFFFF, 1, true}};

std::string Encoded(const JournalEntry* first, size_t count)
{
    CString journal;
    StartJournal(journal);
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(AppendJournalEntry(journal, first[i])) << first[i].name.GetString();
    EXPECT_TRUE(FinishJournal(journal));
    return std::string(journal.GetString(), journal.GetLength());
}

JournalState StateOf(const std::string& journal)
{
    return CheckJournal(CString(journal.data(), (int)journal.size()));
}

}

TEST(UpgradeJournal, RoundTripsEveryEntryInOrder)
{
    for (size_t count = 0; count <= std::size(entries); ++count) {
        std::string bytes = Encoded(entries, count);
        CString journal(bytes.data(), (int)bytes.size());
        ASSERT_EQ(JOURNAL_WHOLE, CheckJournal(journal)) << count << " entries";
        JournalEntry entry;
        size_t read = 0;
        for (int position = 0; NextJournalEntry(journal, &position, entry); ++read) {
            ASSERT_LT(read, count);
            EXPECT_STREQ(entries[read].name, entry.name);
            EXPECT_EQ(entries[read].size, entry.size) << entry.name.GetString();
            EXPECT_EQ(entries[read].crc, entry.crc) << entry.name.GetString();
            EXPECT_EQ(entries[read].oldExisted, entry.oldExisted) << entry.name.GetString();
        }
        EXPECT_EQ(count, read);
    }
    EXPECT_EQ(std::string("MWJ2\x03" "a.b\x01\0\0\0\x02\0\0\0\x01\0", 18),
              Encoded(std::vector<JournalEntry>{{"a.b", 1, 2, true}}.data(), 1).substr(0, 18));
}

// A crash cuts the journal anywhere or tears a byte of it: torn, never
// whole. A journal of another version is neither: it must be left alone.
TEST(UpgradeJournal, TellsTornFromWholeFromAnotherVersions)
{
    std::string whole = Encoded(entries, 2);
    for (size_t length = 0; length < whole.size(); ++length) {
        JournalState state = StateOf(whole.substr(0, length));
        EXPECT_NE(JOURNAL_WHOLE, state) << "cut to " << length << " bytes";
        if (length > 4)
            EXPECT_EQ(JOURNAL_TORN, state) << "cut to " << length << " bytes";
    }
    for (size_t i = 4; i < whole.size(); ++i) {
        std::string torn = whole;
        torn[i] ^= 0x20;
        EXPECT_EQ(JOURNAL_TORN, StateOf(torn)) << "byte " << i << " changed";
    }
    EXPECT_EQ(JOURNAL_TORN, StateOf(whole + '\0')) << "a byte too many";
    EXPECT_EQ(JOURNAL_TORN, StateOf(std::string(whole.size(), '\0'))) << "zeros";
    for (const char* magic : {"MWJ3", "MWJ1", "MWJ9"}) {
        std::string later = magic + whole.substr(4);
        EXPECT_EQ(JOURNAL_UNKNOWN_FORMAT, StateOf(later)) << magic;
    }
}

// Well formed by its CRC-32 and yet not a journal of ours: written on
// purpose, never by a crash; it is not undone.
TEST(UpgradeJournal, ARightCrcOverWrongEntriesIsNoJournalOfThisVersion)
{
    CString journal;
    StartJournal(journal);
    journal.Append("\x05" "ab", 3);   // a name longer than what follows
    ASSERT_TRUE(FinishJournal(journal));
    EXPECT_EQ(JOURNAL_UNKNOWN_FORMAT, CheckJournal(journal));

    StartJournal(journal);
    JournalEntry entry = {"a", 1, 1, true};
    ASSERT_TRUE(AppendJournalEntry(journal, entry));
    journal = CString(journal.GetString(), journal.GetLength() - 1);
    journal.Append("\x07", 1);   // a flag that is neither 0 nor 1
    ASSERT_TRUE(FinishJournal(journal));
    EXPECT_EQ(JOURNAL_UNKNOWN_FORMAT, CheckJournal(journal));
}

TEST(UpgradeJournal, RefusesNamesItCannotHold)
{
    CString journal("kept");
    EXPECT_FALSE(AppendJournalEntry(journal, {std::string(256, 'n').c_str(), 0, 0, false}));
    EXPECT_FALSE(AppendJournalEntry(journal, {"", 0, 0, false})) << "an empty name";
    EXPECT_STREQ("kept", journal.GetString());
}
