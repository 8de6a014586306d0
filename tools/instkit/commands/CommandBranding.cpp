#include "Command.h"
#include "Options.h"

#include "BrandingFileCheck.h"
#include "BrandingFormat.h"
#include "BrandingProfile.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Stores one KEY=VALUE pair; the text of what is wrong with it, or empty
// text when it was stored. A branding file holds no empty value, and its
// entries are zero-free text, so neither is accepted.
std::string StorePair(BrandingProfile& profile, const std::string& pair)
{
    size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return "'" + pair + "' is not KEY=VALUE";
    std::string key = pair.substr(0, equals), value = pair.substr(equals + 1);
    if (key.size() != 2)
        return "the key '" + key + "' is not exactly two characters";
    if (pair.find('\0') != std::string::npos)
        return "the pair of the key '" + key + "' holds a zero byte";
    if (value.empty())
        return "the value of " + key + " is empty";
    profile.SetValue(key.c_str(), value.c_str());
    return std::string();
}

// One pair a line; CR LF line ends and blank lines are fine.
void StorePairsOfFile(BrandingProfile& profile, const std::string& path)
{
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string pair = text.substr(start, end - start);
        start = end + 1;
        if (!pair.empty() && pair.back() == '\r')
            pair.pop_back();
        if (pair.empty())
            continue;
        std::string fault = StorePair(profile, pair);
        if (!fault.empty())
            throw std::runtime_error("'" + path + "', line " + std::to_string(line) + ": " + fault + ".");
    }
}

// Declares write's operands and options: the pairs and the files of pairs
// go into the profile in the order given, so that a later entry of a key
// wins; count counts them.
void DeclareWrite(OptionTable& options, std::string& path, BrandingProfile& profile, size_t& count)
{
    options.Operand("FILE", path);
    options.Operands("KEY=VALUE...", [&](const std::string& pair) {
        std::string fault = StorePair(profile, pair);
        if (!fault.empty())
            throw UsageError(fault);
        ++count;
    }, 0);
    options.Custom("--from", "PAIRS.txt", "take KEY=VALUE lines from this file (may be given more than once)",
                   [&](const std::string& file) {
                       StorePairsOfFile(profile, file);
                       ++count;
                   }, true);
}

int Write(const std::vector<std::string>& arguments)
{
    std::string path;
    BrandingProfile profile;
    size_t count = 0;
    OptionTable options;
    DeclareWrite(options, path, profile, count);
    options.Parse(arguments);
    if (count == 0)
        throw UsageError("write needs at least one KEY=VALUE or --from PAIRS.txt");
    if (profile.GetSavedSize() > BRANDING_WRITER_BUFFER)
        throw std::runtime_error("The branding file '" + path + "' would have " +
                                 std::to_string(profile.GetSavedSize()) + " bytes; a branding file has at most " +
                                 std::to_string(BRANDING_WRITER_BUFFER) + ".");
    errno = 0;
    if (!profile.SaveBrandingFile(path.c_str()))
        throw std::runtime_error("Couldn't write the branding file '" + path + "': " +
                                 (errno ? std::strerror(errno) : "out of memory"));
    return EXIT_DONE;
}

void DeclareShow(OptionTable& options, std::string& path) { options.Operand("FILE", path); }

int Show(const std::vector<std::string>& arguments)
{
    std::string path;
    OptionTable options;
    DeclareShow(options, path);
    options.Parse(arguments);
    BrandingProfile profile;   // empty: only the file's own entries show
    ReadBrandingFileInto(profile, path, ReadWholeFile(path));
    for (int i = 0; i < profile.GetCount(); ++i) {
        const CString& key = profile.KeyAt(i);
        const CString& value = profile.ValueAt(i);
        std::fwrite(key.GetString(), 1, (size_t)key.GetLength(), stdout);
        std::fputc('=', stdout);
        std::fwrite(value.GetString(), 1, (size_t)value.GetLength(), stdout);
        std::fputc('\n', stdout);
    }
    return EXIT_DONE;
}

// The options of both: "branding --help".
std::string BothHelps()
{
    std::string path;
    BrandingProfile profile;
    size_t count;
    OptionTable write, show;
    DeclareWrite(write, path, profile, count);
    DeclareShow(show, path);
    return write.Help() + show.Help();
}

int Branding(const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    if (!arguments.empty() && arguments[0] == "write")
        return Write(rest);
    if (!arguments.empty() && arguments[0] == "show")
        return Show(rest);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h"))
        throw HelpRequested(BothHelps());
    throw UsageError("write or show is needed");
}

}

extern const Command brandingCommand = {
    "branding", "(write FILE (KEY=VALUE | --from PAIRS.txt)... | show FILE) [OPTION]...",
    "Writes a branding file of the given entries (keys of two characters; PAIRS.txt holds one KEY=VALUE a "
    "line), or shows a branding file's entries as KEY=VALUE lines, as the installer reads them: the last of "
    "a key's entries, none with an empty value.",
    Branding};
