#include "PayloadCheck.h"
#include "UpgradeJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const JournalEntry entries[] = {{"MailWarden.exe", 123456, 0xDEADBEEF, true, 654321, 0xFEEDF00D},
                                {"MwAdmin.exe", 0, 0, false, 0, 0},
                                {std::string(255, 'n').c_str(), 0xFFFFFFFF, 1, true, 0xFFFFFFFE, 2}};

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
            EXPECT_EQ(entries[read].oldSize, entry.oldSize) << entry.name.GetString();
            EXPECT_EQ(entries[read].oldCrc, entry.oldCrc) << entry.name.GetString();
        }
        EXPECT_EQ(count, read);
    }
    EXPECT_EQ(std::string("MWJ3\x03" "a.b\x01\0\0\0\x02\0\0\0\x01\x03\0\0\0\x04\0\0\0\0", 26),
              Encoded(std::vector<JournalEntry>{{"a.b", 1, 2, true, 3, 4}}.data(), 1).substr(0, 26));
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
    for (const char* magic : {"MWJ2", "MWJ4", "MWJ9"}) {
        std::string later = magic + whole.substr(4);
        EXPECT_EQ(JOURNAL_UNKNOWN_FORMAT, StateOf(later)) << magic;
    }
}

// Well formed by its CRC-32 and yet not a journal of ours: written on
// purpose, never by a crash; it is not undone, nor read as whole.
TEST(UpgradeJournal, ARightCrcOverWrongEntriesIsNoJournalOfThisVersion)
{
    const std::string entry = std::string("\x01" "a") + std::string(8, '\0') + "\x01" + std::string(8, '\0');
    struct Case {
        const char* description;
        std::string entries;    // after the magic, up to the CRC-32
    } const cases[] = {
        {"a name longer than what follows", std::string("\x05" "ab") + '\0'},
        {"a flag that is neither 0 nor 1", entry.substr(0, 10) + "\x07" + entry.substr(11) + '\0'},
        {"a zero-length name", std::string(1, '\0') + std::string(8, '\0') + "\x01" + std::string(8, '\0') + '\0'},
        {"a terminator that is not zero", entry + "\x01"},
        {"no terminator", entry},
    };
    for (const Case& c : cases) {
        std::string bytes = "MWJ3" + c.entries;
        unsigned long crc = Crc32(0, bytes.data(), bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes += (char)((crc >> (8 * i)) & 0xFF);
        EXPECT_EQ(JOURNAL_UNKNOWN_FORMAT, StateOf(bytes)) << c.description;
    }
    EXPECT_EQ(JOURNAL_WHOLE, StateOf(Encoded(entries, 1))) << "the same journal, well formed";
}

TEST(UpgradeJournal, RefusesNamesItCannotHold)
{
    CString journal("kept");
    EXPECT_FALSE(AppendJournalEntry(journal, {std::string(256, 'n').c_str(), 0, 0, false, 0, 0}));
    EXPECT_FALSE(AppendJournalEntry(journal, {"", 0, 0, false, 0, 0})) << "an empty name";
    EXPECT_STREQ("kept", journal.GetString());
}
