#include "PayloadTestFiles.h"
#include "InstkitRun.h"

#include "BrandingBlock.h"
#include "EntryName.h"
#include "LzwEncoder.h"
#include "PayloadCheck.h"
#include "PeTestImage.h"
#include "ResourceSection.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

struct InstkitRun {
    int status;
    std::string output;   // standard output and standard error together
};

InstkitRun Instkit(const std::string& arguments)
{
    std::string command = "'" + InstkitPath() + "' " + arguments + " 2>&1";
    InstkitRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Bytes Stream(const std::string& text) { return LzwEncode((const unsigned char*)text.data(), text.size()); }

// One run of instkit: its arguments, the exit status it must give, and a
// part of what it must print.
struct InstkitCase {
    std::string arguments;
    int status;
    std::string shown;
};

void ExpectAnswers(const std::vector<InstkitCase>& cases)
{
    for (const InstkitCase& c : cases) {
        InstkitRun run = Instkit(c.arguments);
        EXPECT_EQ(c.status, run.status) << "instkit " << c.arguments << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.shown)) << "instkit " << c.arguments << "\n" << run.output;
    }
}

}

TEST(Instkit, ExitStatusAndMessagesNameTheFile)
{
    ScratchFolder scratch;
    WriteFile(scratch.File("damaged"), Bytes{3, 'a', 'b', 'c', 0x12});
    WriteFile(scratch.File("big.lib"), Bytes(BRANDING_MAX_FILE + 1, 'K'));
    ExpectAnswers({
        {"", 2, "Usage: instkit"},
        {"--help", 0, "extract (ARCHIVE | INSTALLER.exe) FOLDER [OPTION]..."},
        {"pack --help", 0, "Usage: instkit pack [OPTION]... ARCHIVE FILE..."},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"pack " + scratch.File("x"), 2, "Usage: instkit pack"},
        {"extract " + scratch.File("x"), 2, "Usage: instkit extract"},
        {"extract a b --server-name", 2, "--server-name needs a value: --server-name NAME"},
        {"block", 2, "Usage: instkit block"},
        {"pack " + scratch.File("x") + " " + scratch.File("absent"), 1, scratch.File("absent")},
        {"list " + scratch.File("absent"), 1, "Couldn't find the file '" + scratch.File("absent") + "'"},
        {"list " + scratch.File("damaged"), 1, "The archive '" + scratch.File("damaged") + "' is damaged"},
        {"extract " + scratch.File("damaged") + " " + scratch.File("out"), 1, scratch.File("damaged")},
        {"block " + scratch.File("block") + " " + scratch.File("big.lib"), 1, scratch.File("big.lib")},
        {"payload-check " + scratch.File("check") + " -", 2, "Usage: instkit payload-check"},
        {"payload-check " + scratch.File("check") + " - " + scratch.File("absent"), 1, scratch.File("absent")},
    });
    EXPECT_FALSE(std::filesystem::exists(scratch.File("x"))) << "a failed pack leaves no archive";
}

TEST(Instkit, PackListExtract)
{
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch.File("in"));
    WriteFile(scratch.File("in/MailWarden.exe"), BytesOf("MZ server"));
    WriteFile(scratch.File("in/index.html"), Bytes(100000, '<'));
    WriteFile(scratch.File("in/empty"), Bytes());
    std::string files = scratch.File("in/MailWarden.exe") + " " + scratch.File("in/index.html") + " " + scratch.File("in/empty");

    EXPECT_EQ(0, Instkit("pack " + scratch.File("a.z") + " " + files).status);
    InstkitRun list = Instkit("list " + scratch.File("a.z"));
    EXPECT_EQ(0, list.status);
    EXPECT_EQ("MailWarden.exe\t9\nindex.html\t100000\nempty\t0\n", list.output);

    EXPECT_EQ(0, Instkit("extract " + scratch.File("a.z") + " " + scratch.File("plain")).status);
    EXPECT_EQ(BytesOf("MZ server"), ReadFile(scratch.File("plain/MailWarden.exe")));
    EXPECT_EQ(Bytes(100000, '<'), ReadFile(scratch.File("plain/index.html")));
    EXPECT_TRUE(std::filesystem::exists(scratch.File("plain/empty")));

    EXPECT_EQ(0, Instkit("extract " + scratch.File("a.z") + " " + scratch.File("renamed/") + " --server-name Relay").status);
    EXPECT_EQ(BytesOf("MZ server"), ReadFile(scratch.File("renamed/Relay.exe")));
    EXPECT_FALSE(std::filesystem::exists(scratch.File("renamed/MailWarden.exe")));
}

TEST(Instkit, BlockIsUnfilledOrCarriesTheBrandingFile)
{
    ScratchFolder scratch;
    unsigned char expected[BRANDING_BLOCK_SIZE];
    FillUnbrandedBlock(expected);
    EXPECT_EQ(0, Instkit("block " + scratch.File("unfilled")).status);
    EXPECT_EQ(Bytes(expected, expected + sizeof expected), ReadFile(scratch.File("unfilled")));

    Bytes branding = BytesOf("K branding bytes");
    WriteFile(scratch.File("mw3ras.lib"), branding);
    FillBrandedBlock(expected, branding.data(), branding.size());
    EXPECT_EQ(0, Instkit("block " + scratch.File("filled") + " " + scratch.File("mw3ras.lib")).status);
    EXPECT_EQ(Bytes(expected, expected + sizeof expected), ReadFile(scratch.File("filled")));
}

TEST(Instkit, PayloadCheckHoldsTheCrcOfEachArchiveLittleEndian)
{
    ScratchFolder scratch;
    WriteFile(scratch.File("setup"), BytesOf("123456789"));       // CRC-32 0xCBF43926
    WriteFile(scratch.File("product"), BytesOf("The quick brown fox jumps over the lazy dog"));   // 0x414FA339
    EXPECT_EQ(0, Instkit("payload-check " + scratch.File("both") + " " + scratch.File("setup") + " " +
                         scratch.File("product")).status);
    EXPECT_EQ((Bytes{0x26, 0x39, 0xF4, 0xCB, 0x39, 0xA3, 0x4F, 0x41}), ReadFile(scratch.File("both")));
    EXPECT_EQ(0, Instkit("payload-check " + scratch.File("no-setup") + " - " + scratch.File("product")).status);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0x39, 0xA3, 0x4F, 0x41}), ReadFile(scratch.File("no-setup")));
}

namespace {

// The offset in the file of the data of DataFile resource id.
size_t ResourceOffset(const Bytes& image, int id, uint32_t* size)
{
    for (const Resource& r : ReadResources(image, ReadPeLayout(image)))
        if (r.type == ResourceKey::Name("DATAFILE") && r.name == ResourceKey::Id((uint16_t)id)) {
            *size = r.size;
            return (size_t)(r.data - image.data());
        }
    return 0;
}

}

TEST(InstkitBuild, BuildsOntoTheStubAndOpensWhatItBuilt)
{
    BuildInputs in;
    const std::string& dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit(in.Build(dir + "a.exe")).status) << Instkit(in.Build(dir + "a.exe")).output;
    ASSERT_EQ(0, Instkit(in.Build(dir + "again.exe")).status);
    EXPECT_EQ(ReadFile(dir + "a.exe"), ReadFile(dir + "again.exe")) << "the same inputs give the same bytes";

    InstkitRun list = Instkit("list " + dir + "a.exe");
    EXPECT_EQ(0, list.status);
    EXPECT_EQ("branding: unbranded\nsignature: unsigned\n"
              "setup/Setup.exe\t8\nsetup/setup.ini\t7\n"
              "product/MailWarden.exe\t9\nproduct/empty\t0\nproduct/index.html\t100000\n",
              list.output);
    InstkitRun verify = Instkit("verify " + dir + "a.exe");
    EXPECT_EQ(0, verify.status) << verify.output;
    EXPECT_NE(std::string::npos, verify.output.find("is sound: unsigned; unbranded; 2 setup and 3 product entries, check values match"))
        << verify.output;
    EXPECT_EQ(0, Instkit("extract " + dir + "a.exe " + dir + "out").status);
    EXPECT_EQ(BytesOf("MZ setup"), ReadFile(dir + "out/setup/Setup.exe"));
    EXPECT_EQ(Bytes(100000, '<'), ReadFile(dir + "out/product/index.html"));
    EXPECT_FALSE(std::filesystem::exists(dir + "out/mw3ras.lib")) << "an unbranded installer carries no branding file";

    ASSERT_EQ(0, Instkit(in.Build(dir + "branded.exe", " --branding " + in.branding)).status);
    list = Instkit("list " + dir + "branded.exe");
    EXPECT_EQ("branding: Relay One (server relay.exe)\n", list.output.substr(0, list.output.find('\n') + 1));
    EXPECT_EQ(0, Instkit("extract " + dir + "branded.exe " + dir + "branded").status);
    EXPECT_EQ(ReadFile(in.branding), ReadFile(dir + "branded/mw3ras.lib"));

    // Branding in place fills the block alone: the bytes of a branded
    // build, and back.
    std::filesystem::copy_file(dir + "a.exe", dir + "in-place.exe");
    EXPECT_EQ(0, Instkit("brand " + dir + "in-place.exe " + in.branding).status);
    EXPECT_EQ(ReadFile(dir + "branded.exe"), ReadFile(dir + "in-place.exe"));
    EXPECT_EQ(0, Instkit("brand --clear " + dir + "in-place.exe").status);
    EXPECT_EQ(ReadFile(dir + "a.exe"), ReadFile(dir + "in-place.exe"));
}

TEST(InstkitBuild, SetupArgumentsAreCarriedListedAndChecked)
{
    BuildInputs in;
    const std::string& dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit(in.Build(dir + "silent.exe", " --setup-silent-args '/S /D=C:\\Mail Warden'")).status);
    Bytes image = ReadFile(dir + "silent.exe");
    uint32_t size = 0;
    size_t offset = ResourceOffset(image, 133, &size);
    ASSERT_NE(0u, offset) << "DataFile 133 written";
    EXPECT_EQ("/S /D=C:\\Mail Warden", std::string((const char*)&image[offset], size));
    InstkitRun list = Instkit("list " + dir + "silent.exe");
    EXPECT_NE(std::string::npos, list.output.find("\nsetup arguments on /s: /S /D=C:\\Mail Warden\n")) << list.output;
    EXPECT_EQ(0, Instkit("verify " + dir + "silent.exe").status);

    // A byte no build writes: verify and list name the resource.
    image[offset + 1] = '\n';
    WriteFile(dir + "broken.exe", image);
    std::string fault = "'" + dir + "broken.exe' has setup arguments (DataFile 133) that are not one line";
    ExpectAnswers({
        {"verify " + dir + "broken.exe", 1, fault},
        {"list " + dir + "broken.exe", 1, fault},
        {in.Build(dir + "x.exe", " --setup-silent-args ''"), 2, "--setup-silent-args '' is not one line"},
        {in.Build(dir + "x.exe", " --setup-silent-args \"$(printf '/S\\n/Q')\""), 2, "is not one line of printable ASCII of 1 to 900"},
        {in.Build(dir + "x.exe", " --setup-silent-args " + std::string(901, 'S')), 2, "of 1 to 900 characters"},
        {"build -o " + dir + "x.exe --stub " + in.stub + " --no-setup --product " + in.product +
             " --setup-silent-args /S", 2, "--setup-silent-args needs a setup archive"},
    });
    EXPECT_FALSE(std::filesystem::exists(dir + "x.exe"));
}

TEST(InstkitBuild, RefusesInputsThatWouldNotMakeAnInstaller)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    std::filesystem::create_directories(dir + "no-setup");
    WriteFile(dir + "no-setup/install.exe", BytesOf("MZ"));
    std::filesystem::create_directories(dir + "nested/inner");
    WriteFile(dir + "nested/MailWarden.exe", BytesOf("MZ"));
    WriteFile(dir + "text.exe", BytesOf("not a program"));
    WriteFile(dir + "bare.exe", pe_test::MakeImage({{".text", Bytes(8, 1), false}}, [](uint32_t) { return Bytes(); }));
    WriteFile(dir + "bad.lib", BytesOf("not a branding file"));
    ExpectAnswers({
        {"build --setup " + in.setup + " --product " + in.product, 2, "-o OUT.exe is needed"},
        {"build -o " + dir + "x.exe --product " + in.product, 2, "the setup archive is needed"},
        {"build -o " + dir + "x.exe --setup " + in.setup + " --no-setup --no-product", 2, "the setup archive is named twice"},
        {"build -o " + dir + "x.exe --stub " + in.stub + " --setup " + dir + "no-setup --no-product", 1,
         "The setup folder '" + dir + "no-setup' holds no Setup.exe"},
        {"build -o " + dir + "x.exe --stub " + in.stub + " --no-setup --product " + dir + "nested", 1,
         "'" + dir + "nested/inner' is not a plain file"},
        {"build -o " + dir + "x.exe --stub " + dir + "text.exe --no-setup --no-product", 1,
         "The stub '" + dir + "text.exe' is not a Windows program"},
        {"build -o " + dir + "x.exe --stub " + dir + "bare.exe --no-setup --no-product", 1,
         "The stub '" + dir + "bare.exe' has no resource section."},
        {"build -o " + dir + "x.exe --stub " + dir + "absent.exe --no-setup --no-product", 1,
         "Couldn't open the file '" + dir + "absent.exe'"},
        {"build -o " + in.stub + " --stub " + in.stub + " --no-setup --no-product", 1, "is the stub itself"},
        {in.Build(dir + "x.exe", " --branding " + dir + "bad.lib"), 1, "'" + dir + "bad.lib' is not a branding file"},
        {in.Build(dir + "x.exe", " --health-seconds 3601"), 2,
         "--health-seconds takes a number of seconds from 0 to 3600, not '3601'"},
        {in.Build(dir + "x.exe", " --health-seconds -1"), 2, "not '-1'"},
        {in.Build(dir + "x.exe", " --health-seconds 1x"), 2, "not '1x'"},
    });
    EXPECT_FALSE(std::filesystem::exists(dir + "x.exe")) << "a failed build leaves no installer";
    EXPECT_EQ(pe_test::MakeStub(), ReadFile(in.stub)) << "the stub is never written";
}

TEST(InstkitInstallers, DamagedOrForeignFilesGetAClearAnswer)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit(in.Build(dir + "good.exe")).status);
    Bytes good = ReadFile(dir + "good.exe");
    uint32_t size = 0;
    size_t product = ResourceOffset(good, 131, &size);
    ASSERT_NE(0u, product);

    WriteFile(dir + "cut.exe", Bytes(good.begin(), good.begin() + good.size() / 2));
    Bytes changed = good;
    changed[product + size / 2] ^= 0x20;
    WriteFile(dir + "changed.exe", changed);
    // Check values one byte short, the rest of the installer as built.
    std::vector<Resource> resources = ReadResources(good, ReadPeLayout(good));
    for (Resource& r : resources)
        if (r.name == ResourceKey::Id(132))
            r.size = 7;
    Bytes shortCheck = ReplaceResources(good, resources);
    WriteFile(dir + "short-check.exe", shortCheck);
    Bytes dos(128, 0);   // a DOS program: no PE header
    dos[0] = 'M';
    dos[1] = 'Z';
    WriteFile(dir + "dos.exe", dos);
    WriteFile(dir + "bare.exe", pe_test::MakeImage({{".text", Bytes(8, 1), false}}, [](uint32_t) { return Bytes(); }));
    WriteFile(dir + "readme.txt", BytesOf("hello"));

    ExpectAnswers({
        {"verify " + dir + "cut.exe", 1, "'" + dir + "cut.exe' is cut short"},
        {"list " + dir + "cut.exe", 1, "'" + dir + "cut.exe' is cut short"},
        {"extract " + dir + "cut.exe " + dir + "o1", 1, "'" + dir + "cut.exe' is cut short"},
        {"verify " + dir + "changed.exe", 1,
         "'" + dir + "changed.exe' is damaged: its product archive (DataFile 131) does not match its check value."},
        {"list " + dir + "changed.exe", 1, "product archive (DataFile 131) does not match its check value"},
        {"extract " + dir + "changed.exe " + dir + "o2", 1, "product archive (DataFile 131) does not match"},
        {"verify " + dir + "short-check.exe", 1, "its check values (DataFile 132) have 7 bytes instead of 8."},
        {"verify " + dir + "dos.exe", 1, "'" + dir + "dos.exe' is not a Windows program: it has no PE header."},
        {"verify " + dir + "readme.txt", 1, "'" + dir + "readme.txt' is not a Windows program: it does not start with \"MZ\"."},
        {"list " + dir + "readme.txt", 1, "The archive '" + dir + "readme.txt' is damaged"},
        {"verify " + dir + "bare.exe", 1, "'" + dir + "bare.exe' has no branding block (DataFile 129)."},
        {"list " + dir + "bare.exe", 0,
         "branding: none (no DataFile 129)\nsignature: unsigned\nsetup: none (no DataFile 130)\nproduct: none (no DataFile 131)\n"},
    });
    EXPECT_FALSE(std::filesystem::exists(dir + "o2/product")) << "a damaged product archive is not unpacked";
}

TEST(InstkitBuild, RefusesEntryNamesTheInstallerCannotWriteWithTheNameAndTheReason)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    struct Case {
        std::vector<std::string> files;   // of the product folder
        std::string refused;              // the name shown
        std::string reason;
    } cases[] = {
        {{"a:b.html"}, "a:b.html", "':' names a drive or a file's stream"},
        {{"what?.txt"}, "what?.txt", "Windows refuses ? * | < > \" in file names"},
        {{"a|b"}, "a|b", "Windows refuses ? * | < > \""},
        {{"tab\there"}, "tab\\x09here", "it holds a control character"},
        {{"caf\xC3\xA9.html"}, "caf\xC3\xA9.html", "it holds bytes outside ASCII (UTF-8 text)"},
        {{std::string(MAX_ENTRY_NAME + 1, 'n')}, std::string(MAX_ENTRY_NAME + 1, 'n'),
         "it has 250 bytes; at most 249 fit after C:\\mw_tmp\\"},
        {{"con.txt"}, "con.txt", "Windows opens a device, not a file"},
        {{"index.html."}, "index.html.", "Windows drops a dot or a space"},
        {{"README.txt", "readme.TXT"}, "readme.TXT", "it differs from the entry 'README.txt' only in case"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string folder = dir + "product" + std::to_string(++n);
        std::filesystem::create_directories(folder);
        for (const std::string& file : c.files)
            WriteFile(folder + "/" + file, BytesOf("x"));
        InstkitRun run = Instkit("build -o " + dir + "x.exe --stub " + in.stub + " --no-setup --product '" + folder + "'");
        EXPECT_EQ(1, run.status) << c.refused << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("The name of the file '" + folder + "/" + c.refused +
                                                     "' cannot be an entry's name: " + c.reason))
            << run.output;

        // The same name in a ready archive, and in an installer made by
        // hand around one, which verify refuses as extract would.
        ArchiveBytes archive;
        for (const std::string& file : c.files)
            archive.Entry(file, Stream("x"));
        WriteFile(folder + ".archive", archive.End());
        run = Instkit("build -o " + dir + "x.exe --stub " + in.stub + " --no-setup --product-archive " + folder + ".archive");
        EXPECT_EQ(1, run.status) << c.refused << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find("The entry '" + c.refused + "' of the product archive '" + folder +
                                                     ".archive' cannot be an entry's name: " + c.reason))
            << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "x.exe"));
}

TEST(InstkitInstallers, VerifyHoldsEntryNamesToTheInstallersRule)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit(in.Build(dir + "good.exe")).status);
    Bytes good = ReadFile(dir + "good.exe");
    // The product archive swapped for one of names that a build refuses,
    // its check value made to match.
    struct Case {
        Bytes archive;
        std::string shown;
    } cases[] = {
        {ArchiveBytes().Entry("..\\evil.exe", Stream("x")).End(), "The entry '..\\evil.exe' of the product archive (DataFile 131) of '" + dir + "bad.exe' cannot be an entry's name: it is a path"},
        {ArchiveBytes().Entry("file.txt:hidden", Stream("x")).End(), "':' names a drive or a file's stream"},
        {ArchiveBytes().Entry("NUL", Stream("x")).End(), "Windows opens a device"},
        {ArchiveBytes().Entry("Setup.exe", Stream("x")).Entry("SETUP.EXE", Stream("y")).End(), "only in case"},
    };
    for (const Case& c : cases) {
        std::vector<Resource> resources = ReadResources(good, ReadPeLayout(good));
        unsigned char check[PAYLOAD_CHECK_SIZE];
        for (Resource& r : resources) {
            if (r.name == ResourceKey::Id(131)) {
                r.data = c.archive.data();
                r.size = (uint32_t)c.archive.size();
            }
        }
        const Resource* setup = nullptr;
        for (const Resource& r : resources)
            if (r.name == ResourceKey::Id(130))
                setup = &r;
        ASSERT_TRUE(setup);
        PayloadCheckValues values = {Crc32(0, setup->data, setup->size), Crc32(0, c.archive.data(), c.archive.size())};
        FormatPayloadCheck(values, check);
        for (Resource& r : resources)
            if (r.name == ResourceKey::Id(132))
                r.data = check;
        WriteFile(dir + "bad.exe", ReplaceResources(good, resources));
        ExpectAnswers({{"verify " + dir + "bad.exe", 1, c.shown}});
    }
}

TEST(InstkitInstallers, BuildsWithoutAnArchiveCarryCheckValuesThatVerifyReads)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit("build -o " + dir + "p.exe --stub " + in.stub + " --no-setup --product " + in.product).status);
    ASSERT_EQ(0, Instkit("build -o " + dir + "s.exe --stub " + in.stub + " --setup " + in.setup + " --no-product").status);
    Bytes changed = ReadFile(dir + "p.exe");
    uint32_t size = 0;
    size_t product = ResourceOffset(changed, 131, &size);
    ASSERT_NE(0u, product);
    changed[product + size / 2] ^= 0x01;
    WriteFile(dir + "changed.exe", changed);
    ExpectAnswers({
        {"verify " + dir + "p.exe", 0, "is sound: unsigned; unbranded; no setup archive, 3 product entries, check values match."},
        {"verify " + dir + "s.exe", 0, "is sound: unsigned; unbranded; 2 setup entries, no product archive, check values match."},
        {"verify " + dir + "changed.exe", 1,
         "'" + dir + "changed.exe' is damaged: its product archive (DataFile 131) does not match its check value."},
    });
}

TEST(Instkit, ExtractNeverWritesThroughALink)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    ASSERT_EQ(0, Instkit(in.Build(dir + "a.exe")).status);
    WriteFile(dir + "victim", BytesOf("kept"));
    std::filesystem::create_directories(dir + "out/setup");
    std::filesystem::create_symlink(dir + "victim", dir + "out/setup/Setup.exe");
    std::filesystem::create_directories(dir + "elsewhere");
    std::filesystem::create_symlink(dir + "elsewhere", dir + "out2");
    std::filesystem::create_directories(dir + "out3");
    std::filesystem::create_symlink(dir + "elsewhere", dir + "out3/product");
    ExpectAnswers({
        {"extract " + dir + "a.exe " + dir + "out", 1, "'" + dir + "out/setup/Setup.exe' already exists"},
        {"extract --overwrite " + dir + "a.exe " + dir + "out", 1, "Couldn't create the file '" + dir + "out/setup/Setup.exe'"},
        {"extract " + dir + "a.exe " + dir + "out2", 1, "The folder '" + dir + "out2' is a symbolic link"},
        {"extract " + dir + "a.exe " + dir + "out3", 1, "The folder '" + dir + "out3/product' is a symbolic link"},
    });
    EXPECT_EQ(BytesOf("kept"), ReadFile(dir + "victim"));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "elsewhere"));
}

// The settle time that a new server must keep running after an upgrade
// travels in DataFile 134, as the installer reads it; without the option
// the installer carries none and keeps its default.
TEST(InstkitBuild, RecordsTheNewServersSettleTime)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    for (const char* seconds : {"0", "2", "3600", ""}) {
        std::string output = dir + "settle" + seconds + ".exe";
        std::string option = *seconds ? std::string(" --health-seconds ") + seconds : "";
        ASSERT_EQ(0, Instkit(in.Build(output, option)).status) << seconds;
        Bytes image = ReadFile(output);
        uint32_t size = 0;
        size_t at = ResourceOffset(image, 134, &size);
        if (!*seconds) {
            EXPECT_EQ(0u, at) << "no resource without the option";
            continue;
        }
        ASSERT_EQ(4u, size) << seconds;
        unsigned long value = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | ((unsigned long)image[at + 3] << 24);
        EXPECT_EQ(std::stoul(seconds), value) << seconds;
    }
}
