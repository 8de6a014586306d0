// instkit's command line as the conventions of the system's tools have it:
// --help everywhere, -- ending the options, an unknown or repeated option
// named, usage errors exit 2 and failures 1, -q and -v, text options in
// UTF-8, extract that replaces nothing unasked.
#include "InstkitRun.h"

namespace {

const char* const COMMAND_NAMES[] = {"build", "verify", "sign", "pack", "list", "extract", "block",
                                     "branding", "brand", "payload-check"};

std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += argument + " ";
    return text;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}

TEST(InstkitCommandLine, HelpOnEveryCommandAnywhereBeforeTheEndOfOptions)
{
    ScratchFolder scratch;
    std::vector<std::vector<std::string>> asks = {{"--help"}, {"-h"}, {"branding", "show", "--help"},
                                                  {"branding", "write", "f.lib", "PN=x", "--help"},
                                                  {"extract", "a", "b", "-h"}, {"build", "-o", "x.exe", "--help"}};
    for (const char* name : COMMAND_NAMES)
        asks.push_back({name, "--help"});
    for (const auto& arguments : asks) {
        InstkitResult run = RunInstkit(arguments, scratch.Folder());
        std::string usage = arguments.size() > 1 ? "Usage: instkit " + arguments[0] + " " : "Usage: instkit COMMAND";
        EXPECT_EQ(0, run.status) << Joined(arguments) << run.err;
        EXPECT_TRUE(Holds(run.out, usage)) << Joined(arguments) << run.out;
        EXPECT_TRUE(Holds(run.out, "Exit status:\n  0  done") && Holds(run.out, "  2  wrong arguments"))
            << Joined(arguments) << run.out;
        EXPECT_EQ("", run.err) << Joined(arguments);
    }
    EXPECT_EQ(std::vector<std::string>(), scratch.Names()) << "help opens and writes no file";
    InstkitResult version = RunInstkit({"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ("instkit " PROJECT_VERSION_TEXT "\n", version.out);
}

TEST(InstkitCommandLine, WrongArgumentsAreNamedAndExitTwoFailuresExitOne)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    std::filesystem::create_directory(dir + "icons.ico");
    const std::string latin1 = "Soci\xE9t\xE9";   // "Société" in Latin-1
    auto build = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = in.BuildArguments(dir + "x.exe");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string shown;   // on standard error
    } cases[] = {
        {{"list", "--frob", dir + "a"}, 2, "instkit list: unknown option '--frob'"},
        {{"list", "--frob=1", dir + "a"}, 2, "unknown option '--frob'"},
        {{"list"}, 2, "ARCHIVE|INSTALLER.exe is missing"},
        {{"list", dir + "a", dir + "b"}, 2, "'" + dir + "b' is one operand too many"},
        {build({"-o", dir + "y.exe"}), 2, "-o is given twice"},
        {build({"--version", "1.0", "--version=1.1"}), 2, "--version is given twice"},
        {build({"--version", "1.65536"}), 2, "The version '1.65536' is not one to four numbers of 0 to 65535"},
        {build({"--version", "1.0", "--company", latin1}), 2,
         "--company takes UTF-8 text; byte 5 of its value is 0xE9"},
        {build({"--version", "1.0", "--copyright=\xC2\xA9 \xC0\xAF"}), 2,
         "--copyright takes UTF-8 text; byte 4 of its value is 0xC0"},
        {build({"--icon", dir + "icons.ico"}), 1, "'" + dir + "icons.ico' is a folder, not a file."},
        {{"extract", dir + "a", dir + "out", "--server-name"}, 2, "--server-name needs a value: --server-name NAME"},
        {{"extract", dir + "a", dir + "out", "--overwrite=yes"}, 2, "--overwrite takes no value"},
        {{"sign", dir + "a.exe", "--key", "k", "--cert", "c", "--password", "secret"}, 2,
         "a password is never taken from the command line"},
        {{"branding", "show", dir + "absent.lib"}, 1, "Couldn't open the file '" + dir + "absent.lib'"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        InstkitResult run = RunInstkit(c.arguments);
        EXPECT_EQ(c.status, run.status) << Joined(c.arguments) << run.err;
        EXPECT_TRUE(Holds(run.err, c.shown)) << Joined(c.arguments) << "\n" << run.err;
        if (c.status == 2)
            EXPECT_TRUE(Holds(run.err, "Usage: instkit ")) << Joined(c.arguments) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "x.exe")) << "a refused build writes nothing";
}

TEST(InstkitCommandLine, DoubleDashEndsTheOptions)
{
    ScratchFolder scratch;
    WriteFile(scratch.File("notes.txt"), BytesOf("notes"));
    InstkitResult packed = RunInstkit({"pack", "--", "-v.z", "notes.txt"}, scratch.Folder());
    ASSERT_EQ(0, packed.status) << packed.err;
    EXPECT_EQ("", packed.err) << "-v after -- is a file name, not --verbose";
    InstkitResult listed = RunInstkit({"list", "--", "-v.z"}, scratch.Folder());
    EXPECT_EQ(0, listed.status) << listed.err;
    EXPECT_EQ("notes.txt\t5\n", listed.out);
    InstkitResult option = RunInstkit({"list", "-x.z"}, scratch.Folder());
    EXPECT_EQ(2, option.status);
    EXPECT_TRUE(Holds(option.err, "unknown option '-x.z'")) << option.err;
}

TEST(InstkitCommandLine, QuietSaysNothingButFaultsVerboseNotesEachStep)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    std::vector<std::string> arguments = in.BuildArguments(dir + "a.exe");
    arguments.push_back("-v");
    InstkitResult built = RunInstkit(arguments);
    ASSERT_EQ(0, built.status) << built.err;
    EXPECT_TRUE(Holds(built.err, "instkit: packed the setup folder '" + in.setup + "' (2 files)")) << built.err;
    EXPECT_TRUE(Holds(built.err, "instkit: wrote '" + dir + "a.exe'")) << built.err;

    InstkitResult sound = RunInstkit({"verify", dir + "a.exe"});
    EXPECT_EQ(0, sound.status);
    EXPECT_TRUE(Holds(sound.out, "is sound")) << sound.out;
    InstkitResult quiet = RunInstkit({"verify", "-q", dir + "a.exe"});
    EXPECT_EQ(0, quiet.status);
    EXPECT_EQ("", quiet.out + quiet.err);
    WriteFile(dir + "b.exe", Bytes(ReadFile(dir + "a.exe").size(), 0));
    InstkitResult fault = RunInstkit({"verify", "--quiet", dir + "b.exe"});
    EXPECT_EQ(1, fault.status);
    EXPECT_TRUE(Holds(fault.err, dir + "b.exe")) << "a fault is said even with -q: " << fault.err;
}

TEST(InstkitCommandLine, TextOptionsInUtf8ReadBackAsGiven)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    std::vector<std::string> arguments = in.BuildArguments(dir + "a.exe");
    for (const char* more : {"--version", "3.2.1.0", "--company", "Soci\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xA8",
                             "--product-name=MailWarden \xE2\x80\x93 Relay"})
        arguments.push_back(more);
    ASSERT_EQ(0, RunInstkit(arguments).status);
    InstkitResult list = RunInstkit({"list", dir + "a.exe"});
    EXPECT_TRUE(Holds(list.out, "CompanyName: Soci\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xA8\n")) << list.out;
    EXPECT_TRUE(Holds(list.out, "ProductName: MailWarden \xE2\x80\x93 Relay\n")) << list.out;
}

TEST(InstkitCommandLine, ExtractReplacesNothingUnlessAsked)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    ASSERT_EQ(0, RunInstkit(in.BuildArguments(dir + "a.exe")).status);
    ASSERT_EQ(0, RunInstkit({"extract", dir + "a.exe", dir + "out"}).status);
    WriteFile(dir + "out/product/index.html", BytesOf("mine"));
    std::filesystem::remove(dir + "out/setup/setup.ini");

    InstkitResult again = RunInstkit({"extract", dir + "a.exe", dir + "out"});
    EXPECT_EQ(1, again.status);
    EXPECT_TRUE(Holds(again.err, "'" + dir + "out/setup/Setup.exe' already exists")) << again.err;
    EXPECT_TRUE(Holds(again.err, "--overwrite")) << again.err;
    EXPECT_EQ(BytesOf("mine"), ReadFile(dir + "out/product/index.html"));
    EXPECT_FALSE(std::filesystem::exists(dir + "out/setup/setup.ini")) << "refused before the first write";

    std::filesystem::create_directory(dir + "bare");
    WriteFile(dir + "bare/Relay.exe", BytesOf("mine"));
    ASSERT_EQ(0, RunInstkit({"pack", dir + "server.z", in.product + "/MailWarden.exe"}).status);
    InstkitResult renamed = RunInstkit({"extract", dir + "server.z", dir + "bare", "--server-name", "Relay"});
    EXPECT_EQ(1, renamed.status) << "the server's entry under its new name";
    EXPECT_TRUE(Holds(renamed.err, "'" + dir + "bare/Relay.exe' already exists")) << renamed.err;

    InstkitResult asked = RunInstkit({"extract", "--overwrite", dir + "a.exe", dir + "out"});
    EXPECT_EQ(0, asked.status) << asked.err;
    EXPECT_EQ(Bytes(100000, '<'), ReadFile(dir + "out/product/index.html"));
    EXPECT_EQ(BytesOf("[setup]"), ReadFile(dir + "out/setup/setup.ini"));
}

TEST(InstkitCommandLine, SignerNamesShowAsTheCertificateSaysThem)
{
    BuildInputs in;
    const std::string dir = in.scratch.File("");
    std::string subject = "/CN=Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale/O=A, B/OU=back\\\\slash";
    std::string request = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -utf8 -subj " + ShellQuoted(subject) +
                          " -keyout " + ShellQuoted(dir + "key.pem") + " -out " + ShellQuoted(dir + "cert.pem") +
                          " 2>/dev/null";
    ASSERT_EQ(0, std::system(request.c_str()));
    ASSERT_EQ(0, RunInstkit(in.BuildArguments(dir + "a.exe")).status);
    InstkitResult sign = RunInstkit({"sign", dir + "a.exe", "--key", dir + "key.pem", "--cert", dir + "cert.pem"});
    ASSERT_EQ(0, sign.status) << sign.err;
    const std::string shown = "signed by CN=Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale, O=A, B, OU=back\\slash (SHA256)";
    EXPECT_TRUE(Holds(sign.out, shown)) << sign.out;
    InstkitResult list = RunInstkit({"list", dir + "a.exe"});
    EXPECT_TRUE(Holds(list.out, "signature: " + shown)) << list.out;
}

// The progress line is for a person at a terminal: `script` gives instkit
// one; a pipe or a file gets none, and neither does -q.
TEST(InstkitCommandLine, ProgressOnlyOnATerminal)
{
    ScratchFolder scratch;
    WriteFile(scratch.File("notes.txt"), Bytes(300000, 'n'));
    auto atTerminal = [&](const std::string& options) {
        std::string command = InstkitPath() + " pack " + options + " " + scratch.File("a.z") + " " +
                              scratch.File("notes.txt");
        std::string shell = "script -qec " + ShellQuoted(command) + " /dev/null </dev/null";
        std::string shown;
        if (FILE* pipe = popen(shell.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                shown.append(buffer, n);
            EXPECT_EQ(0, pclose(pipe));
        }
        return shown;
    };
    EXPECT_TRUE(Holds(atTerminal(""), "packing ")) << atTerminal("");
    EXPECT_EQ("", atTerminal("-q"));
    InstkitResult piped = RunInstkit({"pack", scratch.File("b.z"), scratch.File("notes.txt")});
    EXPECT_EQ(0, piped.status);
    EXPECT_EQ("", piped.err + piped.out);
}
