// The instkit of this build, run as a release engineer runs it: a real
// process, its exit status and what it printed.
#pragma once

#include "PayloadTestFiles.h"
#include "PeTestImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

struct InstkitResult {
    int status;
    std::string out;
    std::string err;
};

// instkit stands at the top of the build folder, above this test program.
inline std::string InstkitPath()
{
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    for (; folder != folder.root_path(); folder = folder.parent_path())
        if (std::filesystem::exists(folder / "instkit"))
            return (folder / "instkit").string();
    return "instkit-not-built";
}

inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs instkit with the arguments in the folder (the test's own when
// empty); standard output and error are kept apart.
inline InstkitResult RunInstkit(const std::vector<std::string>& arguments, const std::string& folder = "")
{
    char outputs[] = "/tmp/instkit-run-XXXXXX";
    if (!mkdtemp(outputs))
        return InstkitResult{-1, "", "no temporary folder"};
    std::string out = std::string(outputs) + "/out", err = std::string(outputs) + "/err";
    std::string command = folder.empty() ? "" : "cd " + ShellQuoted(folder) + " && ";
    command += ShellQuoted(InstkitPath());
    for (const std::string& argument : arguments)
        command += " " + ShellQuoted(argument);
    command += " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err) + " </dev/null";
    int status = std::system(command.c_str());
    auto text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    InstkitResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
    std::filesystem::remove_all(outputs);
    return result;
}

// A stub, a setup folder and a product folder, and the installer built of
// them: the inputs of instkit build as a release engineer has them.
struct BuildInputs {
    ScratchFolder scratch;
    std::string stub = scratch.File("stub.exe");
    std::string setup = scratch.File("setup");
    std::string product = scratch.File("product");
    std::string branding = scratch.File("relay.lib");

    BuildInputs()
    {
        WriteFile(stub, pe_test::MakeStub());
        std::filesystem::create_directory(setup);
        WriteFile(setup + "/Setup.exe", BytesOf("MZ setup"));
        WriteFile(setup + "/setup.ini", BytesOf("[setup]"));
        std::filesystem::create_directory(product);
        WriteFile(product + "/MailWarden.exe", BytesOf("MZ server"));
        WriteFile(product + "/index.html", Bytes(100000, '<'));
        WriteFile(product + "/empty", Bytes());
        RunInstkit({"branding", "write", branding, "PN=Relay One", "EX=relay.exe"});
    }
    // As one line for a shell.
    std::string Build(const std::string& output, const std::string& more = "") const
    {
        return "build -o " + output + " --stub " + stub + " --setup " + setup + " --product " + product + more;
    }
    std::vector<std::string> BuildArguments(const std::string& output) const
    {
        return {"build", "-o", output, "--stub", stub, "--setup", setup, "--product", product};
    }
};
