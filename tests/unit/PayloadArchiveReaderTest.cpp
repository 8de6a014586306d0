#include "EntryName.h"
#include "PayloadArchiveReader.h"
#include "PayloadTestFiles.h"

#include "LzwEncoder.h"
#include "Message.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

Bytes Stream(const std::string& text) { return LzwEncode((const unsigned char*)text.data(), text.size()); }

struct Extraction {
    int result;
    std::string message;   // the last one shown, "" when none
};

Extraction Extract(const std::string& archive, const std::string& folder, const char* serverName = nullptr)
{
    ClearMessages();
    PayloadArchiveReader reader;
    int result = reader.ExtractArchive(archive.c_str(), folder.c_str(), serverName);
    return {result, LastMessage()};
}

}

TEST(PayloadArchiveReader, ArchiveWithOnlyItsZeroByteWritesNothing)
{
    ScratchFolder scratch, out;
    WriteFile(scratch.File("a"), Bytes{0});
    Extraction extraction = Extract(scratch.File("a"), out.Folder());
    EXPECT_EQ(1, extraction.result);
    EXPECT_EQ("", extraction.message);
    EXPECT_TRUE(out.Names().empty());
}

TEST(PayloadArchiveReader, EntriesInARowFollowOneAnother)
{
    // The first stream ends on a byte boundary: its whole zero padding byte
    // belongs to it, and the next byte is the second entry's length.
    CodeStream boundary;
    boundary.Code(LZW_CLEAR_CODE, 9);
    for (char c : std::string("ending"))
        boundary.Code((unsigned char)c, 9);
    Bytes first = boundary.End(9);
    ASSERT_EQ(0, first.back());
    ScratchFolder scratch, out;
    WriteFile(scratch.File("a"),
              ArchiveBytes().Entry("one.txt", first).Entry("two.txt", Stream("second entry")).Entry("empty", Stream("")).End());

    Extraction extraction = Extract(scratch.File("a"), out.Folder());
    EXPECT_EQ(1, extraction.result) << extraction.message;
    EXPECT_EQ(BytesOf("ending"), ReadFile(out.File("one.txt")));
    EXPECT_EQ(BytesOf("second entry"), ReadFile(out.File("two.txt")));
    EXPECT_EQ(Bytes(), ReadFile(out.File("empty")));
    EXPECT_EQ((std::vector<std::string>{"empty", "one.txt", "two.txt"}), out.Names());
}

TEST(PayloadArchiveReader, EntryEndingOnAByteBoundaryAtTheEndOfAnInputBlock)
{
    // At the end of the archive's first 64,512-byte block the bit buffer is
    // filled byte by byte, and an end code on a byte boundary can leave it
    // empty: its padding byte must still be skipped. The entry's end moves
    // across the block's end with the length of its name. Its codes are all
    // 9 bits wide (a clear code every 250 literals), 8 * 7,166 of them with
    // the end code, so that the end code ends on a byte boundary.
    CodeStream stream;
    Bytes expected;
    for (unsigned code = 0; code + 1 < 8 * 7166; ++code) {
        if (code % 251 == 0) {
            stream.Code(LZW_CLEAR_CODE, 9);
        } else {
            stream.Code('a' + code % 26, 9);
            expected.push_back((unsigned char)('a' + code % 26));
        }
    }
    Bytes boundary = stream.End(9);
    ASSERT_EQ(9 * 7166 + 1u, boundary.size());
    for (size_t nameLength = 1; nameLength <= 40; ++nameLength) {
        std::string name(nameLength, 'n');
        ScratchFolder scratch, out;
        WriteFile(scratch.File("a"), ArchiveBytes().Entry(name, boundary).Entry("next", Stream("x")).End());

        Extraction extraction = Extract(scratch.File("a"), out.Folder());
        EXPECT_EQ(1, extraction.result) << "name of " << nameLength << ": " << extraction.message;
        std::vector<std::string> names{name, "next"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, out.Names()) << "name of " << nameLength;
        EXPECT_TRUE(expected == ReadFile(out.File(name))) << "name of " << nameLength;
    }
}

TEST(PayloadArchiveReader, NamesUpToTheLongestThatFitsAreReadWhole)
{
    // A length byte of 128 or more is a length, not a negative number.
    ScratchFolder scratch, out;
    ArchiveBytes archive;
    std::vector<std::string> names;
    for (size_t length : {1, 127, 128, 200, (int)MAX_ENTRY_NAME}) {
        names.push_back(std::string(length, (char)('a' + names.size())));
        archive.Entry(names.back(), Stream("entry " + std::to_string(length)));
    }
    WriteFile(scratch.File("a"), archive.End());

    Extraction extraction = Extract(scratch.File("a"), out.Folder());
    EXPECT_EQ(1, extraction.result) << extraction.message;
    EXPECT_EQ(names, out.Names());
    for (const std::string& name : names)
        EXPECT_EQ(BytesOf("entry " + std::to_string(name.size())), ReadFile(out.File(name))) << name.size();
}

TEST(PayloadArchiveReader, ServerExecutableTakesTheGivenName)
{
    struct Case {
        const char* entry;
        const char* serverName;
        const char* written;
    } cases[] = {
        {"MailWarden.exe", "Relay.exe", "Relay.exe"},
        {"mailwarden.EXE", "Relay.EXE", "Relay.EXE"},
        {"MAILWARDEN.EXE", "Relay", "Relay.exe"},
        {"MailWarden.exe", "Relay.ex", "Relay.ex.exe"},
        {"MailWarden.exe", "exe", "exe.exe"},
        {"MailWarden.exe", "", ".exe"},
        {"MailWarden.exe", nullptr, "MailWarden.exe"},
        {"MailWarden.exe.bak", "Relay.exe", "MailWarden.exe.bak"},
        {"OldMailWarden.exe", "Relay.exe", "OldMailWarden.exe"},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch, out;
        WriteFile(scratch.File("a"), ArchiveBytes().Entry(c.entry, Stream("server")).End());
        Extraction extraction = Extract(scratch.File("a"), out.Folder(), c.serverName);
        EXPECT_EQ(1, extraction.result) << c.entry << " as " << (c.serverName ? c.serverName : "(none)");
        EXPECT_EQ(std::vector<std::string>{c.written}, out.Names()) << c.entry;
    }
}

TEST(PayloadArchiveReader, FolderWithOrWithoutTrailingBackslashGivesTheSamePaths)
{
    // On the host a backslash is a plain character of a file name, so the
    // joined path "<scratch>/dest\name" is one file in the scratch folder.
    for (const char* folder : {"dest", "dest\\"}) {
        ScratchFolder scratch;
        WriteFile(scratch.File("a"), ArchiveBytes().Entry("name", Stream("x")).End());
        Extraction extraction = Extract(scratch.File("a"), scratch.File(folder));
        EXPECT_EQ(1, extraction.result) << folder;
        EXPECT_EQ(BytesOf("x"), ReadFile(scratch.File("dest\\name"))) << folder;
    }
}

TEST(PayloadArchiveReader, MissingArchiveShowsString3)
{
    ScratchFolder scratch;
    Extraction extraction = Extract(scratch.File("missing.z"), scratch.Folder());
    EXPECT_EQ(0, extraction.result);
    EXPECT_EQ("Couldn't find the file '" + scratch.File("missing.z") + "'", extraction.message);
}

TEST(PayloadArchiveReader, OutputThatCannotBeCreatedShowsString4AndStops)
{
    // The files are written behind the decoding: the entries after the one
    // that fails may be decoded already, but no file is made for them, and
    // the message is the first failure's, even where a later entry is
    // damaged or badly named.
    struct Case {
        const char* description;
        Bytes third;
    } cases[] = {
        {"third entry whole", ArchiveBytes().Entry("third", Stream("3")).bytes},
        {"third entry damaged", ArchiveBytes().Entry("third", CodeStream().Code(300, 9).End(9)).bytes},
        {"third entry badly named", ArchiveBytes().Entry("..", Stream("3")).bytes},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch, out;
        Bytes archive = ArchiveBytes().Entry("first", Stream("1")).Entry("busy", Stream(std::string(200000, '2'))).bytes;
        archive.insert(archive.end(), c.third.begin(), c.third.end());
        archive.push_back(0);
        WriteFile(scratch.File("a"), archive);
        std::filesystem::create_directory(out.File("busy"));

        Extraction extraction = Extract(scratch.File("a"), out.Folder());
        EXPECT_EQ(0, extraction.result) << c.description;
        EXPECT_EQ("Couldn't create the file '" + out.File("busy") +
                      "'\nMake sure that the file is not in use, and/or that the disk is not write protected.",
                  extraction.message)
            << c.description;
        EXPECT_EQ((std::vector<std::string>{"busy", "first"}), out.Names()) << c.description;
    }
}

TEST(PayloadArchiveReader, EntryNameThatLeavesTheFolderIsRefused)
{
    struct Case {
        std::string entry;
        const char* serverName;
        std::string shown;
    } cases[] = {
        {"..", nullptr, ".."},
        {".", nullptr, "."},
        {"..\\evil.exe", nullptr, "..\\evil.exe"},
        {"sub/evil.exe", nullptr, "sub/evil.exe"},
        {"C:evil.exe", nullptr, "C:evil.exe"},
        {std::string("evil\0.exe", 9), nullptr, "evil"},
        {"MailWarden.exe", "..\\Relay", "..\\Relay.exe"},
        // Names Windows keeps for devices, or changes by dropping an end.
        {"CON", nullptr, "CON"},
        {"nul.txt", nullptr, "nul.txt"},
        {"Aux.tar.gz", nullptr, "Aux.tar.gz"},
        {"prn .log", nullptr, "prn .log"},
        {"com1", nullptr, "com1"},
        {"LPT9.dat", nullptr, "LPT9.dat"},
        {"index.html.", nullptr, "index.html."},
        {"index.html ", nullptr, "index.html "},
        {"MailWarden.exe", "con", "con.exe"},
        // Names Windows refuses, or reads as other characters in the
        // machine's code page, or that do not fit in C:\mw_tmp\.
        {"what?.txt", nullptr, "what?.txt"},
        {"*.dll", nullptr, "*.dll"},
        {"a|b", nullptr, "a|b"},
        {"<a>", nullptr, "<a>"},
        {"say\"hi\"", nullptr, "say\"hi\""},
        {"tab\there", nullptr, "tab\there"},
        {"caf\xC3\xA9.html", nullptr, "caf\xC3\xA9.html"},
        {std::string(MAX_ENTRY_NAME + 1, 'n'), nullptr, std::string(MAX_ENTRY_NAME + 1, 'n')},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch, out;
        WriteFile(scratch.File("a"), ArchiveBytes().Entry("before", Stream("1")).Entry(c.entry, Stream("2")).End());
        Extraction extraction = Extract(scratch.File("a"), out.Folder(), c.serverName);
        EXPECT_EQ(0, extraction.result) << c.shown;
        EXPECT_EQ("The archive '" + scratch.File("a") + "' holds the entry '" + c.shown +
                      "', which is not a plain file name.",
                  extraction.message);
        EXPECT_EQ(std::vector<std::string>{"before"}, out.Names()) << c.shown;
    }
}

TEST(PayloadArchiveReader, NamesThatOnlyResembleDevicesAreFiles)
{
    const char* names[] = {"COM0", "LPT10", "console", "nul_", "aux1.txt", "xcon", "com", ".profile", "a.b c"};
    for (const char* name : names)
        EXPECT_TRUE(IsPlainFileName(name)) << name;
}

TEST(PayloadArchiveReader, DamagedArchiveIsNamedAndItsPartialFileRemoved)
{
    Bytes whole = ArchiveBytes().Entry("kept", Stream("first")).Entry("cut", Stream(std::string(5000, 'q') + "tail")).End();
    struct Case {
        const char* description;
        Bytes archive;
        std::vector<std::string> left;
    } cases[] = {
        // Both entries are whole: their files stay.
        {"ends before its final zero byte", Bytes(whole.begin(), whole.end() - 1), {"cut", "kept"}},
        {"ends inside a code stream", Bytes(whole.begin(), whole.end() - 4), {"kept"}},
        {"ends inside a name", [] {
             Bytes bytes = ArchiveBytes().Entry("kept", Stream("first")).bytes;
             bytes.insert(bytes.end(), {9, 'a', 'b'});
             return bytes;
         }(), {"kept"}},
        {"breaks the code stream", ArchiveBytes().Entry("kept", Stream("first")).Entry("cut", CodeStream().Code(300, 9).End(9)).End(), {"kept"}},
        // Each entry starts with a new dictionary: 259 ("ba") of the first
        // is not defined in the second, which has no clear code of its own.
        {"a later entry uses an earlier one's dictionary", ArchiveBytes().Entry("kept", Stream("abababab")).Entry("cut", CodeStream().Code('a', 9).Code(259, 9).End(9)).End(), {"kept"}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch, out;
        WriteFile(scratch.File("a"), c.archive);
        Extraction extraction = Extract(scratch.File("a"), out.Folder());
        EXPECT_EQ(0, extraction.result) << c.description;
        EXPECT_EQ("The archive '" + scratch.File("a") + "' is damaged and cannot be unpacked.", extraction.message)
            << c.description;
        EXPECT_EQ(c.left, out.Names()) << c.description;
    }
}

TEST(PayloadArchiveReader, ReadAndWriteFailuresNameTheFileAndTheReason)
{
    ScratchFolder scratch, out;
    // Reading a folder fails after it was opened.
    Extraction unreadable = Extract(scratch.Folder(), out.Folder());
    EXPECT_EQ(0, unreadable.result);
    EXPECT_EQ("Couldn't read the file '" + scratch.Folder() + "'\nIs a directory", unreadable.message);

    // A write that fails: the process may write no more than 16 bytes to
    // a file; the partial file is removed.
    WriteFile(scratch.File("a"), ArchiveBytes().Entry("full", Stream(std::string(100, 'x'))).End());
    struct rlimit old, small;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    small = old;
    small.rlim_cur = 16;
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    Extraction full = Extract(scratch.File("a"), out.Folder());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(0, full.result);
    EXPECT_EQ("Couldn't write the file '" + out.File("full") + "'\nFile too large", full.message);
    EXPECT_TRUE(out.Names().empty());
}

TEST(PayloadArchiveReader, NeverWritesThroughALinkInTheFolder)
{
    // A link planted where an entry's file goes, pointing out of the folder.
    ScratchFolder scratch, out, elsewhere;
    WriteFile(elsewhere.File("victim"), BytesOf("kept"));
    WriteFile(scratch.File("a"), ArchiveBytes().Entry("Setup.exe", Stream("payload")).End());
    ASSERT_EQ(0, symlink(elsewhere.File("victim").c_str(), out.File("Setup.exe").c_str()));
    Extraction extraction = Extract(scratch.File("a"), out.Folder());
    EXPECT_EQ(0, extraction.result);
    EXPECT_EQ(0u, extraction.message.find("Couldn't create the file '" + out.File("Setup.exe") + "'"))
        << extraction.message;
    EXPECT_EQ(BytesOf("kept"), ReadFile(elsewhere.File("victim")));
}
