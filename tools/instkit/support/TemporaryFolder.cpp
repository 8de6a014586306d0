#include "TemporaryFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "instkit.XXXXXX").string();
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("Couldn't create a temporary folder in '" + fs::temp_directory_path().string() +
                                 "': " + std::strerror(errno));
    path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}
