#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder opens as a file on Linux and reads as nothing or fails with no
// name; it is refused here, by its path.
std::ifstream OpenForReading(const std::string& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        throw std::runtime_error("'" + path + "' is a folder, not a file.");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Couldn't open the file '" + path + "': " + std::strerror(errno));
    return in;
}

}

void ReadFileInChunks(const std::string& path, const ByteWriter& write, uint64_t size)
{
    std::ifstream in = OpenForReading(path);
    std::vector<unsigned char> chunk(1 << 20);
    for (uint64_t left = size; left > 0;) {
        size_t part = left < chunk.size() ? (size_t)left : chunk.size();
        in.read((char*)chunk.data(), (std::streamsize)part);
        size_t got = (size_t)in.gcount();
        if (in.bad())
            throw std::runtime_error("Couldn't read the file '" + path + "': " + std::strerror(errno));
        if (got < part && size != UINT64_MAX)
            throw std::runtime_error("The file '" + path + "' is shorter than " + std::to_string(size) +
                                     " bytes: it changed while instkit read it.");
        write(chunk.data(), got);
        if (got < part)
            return;
        left -= got;
    }
}

std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::ifstream in = OpenForReading(path);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("Couldn't read the file '" + path + "': " + std::strerror(errno));
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (stream)
        stream.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    if (!stream || !stream.flush()) {
        int error = errno;
        stream.close();
        std::remove(path.c_str());
        throw std::runtime_error("Couldn't write the file '" + path + "': " + std::strerror(error));
    }
}

void ReplaceWholeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    ReplaceWholeFile(path, [&](const ByteWriter& write) { write(bytes.data(), bytes.size()); });
}

namespace {

// The file that replacing path replaces: the one a symbolic link names, not
// the link. A file with several names is refused: renaming over one name
// would leave the others with the old bytes (a signed file's other name
// unsigned).
std::string ReplacedFile(const std::string& path)
{
    std::error_code error;
    std::string target = path;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        target = fs::weakly_canonical(path, error).string();
        if (error)
            throw std::runtime_error("Couldn't follow the symbolic link '" + path + "': " + error.message());
    }
    uintmax_t names = fs::hard_link_count(target, error);
    if (!error && names > 1)
        throw std::runtime_error("'" + path + "' has " + std::to_string(names) +
                                 " names (hard links): replacing it under one would leave the others as they "
                                 "were. Copy it to a file of its own first.");
    return target;
}

}

void ReplaceWholeFile(const std::string& given, const FileContent& content)
{
    const std::string path = ReplacedFile(given);
    const std::string temporary = path + ".instkit-new";
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // A new file is a program: the files written so are installers.
    fs::perms permissions = status.permissions();
    if (status.type() == fs::file_type::not_found) {
        error.clear();
        permissions = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    }
    int fd = -1;
    if (!error) {
        // A new file of its own: whatever stands at the temporary name (a
        // leftover, a link planted there) is removed, not written through.
        fs::remove(temporary, error);
        fd = error ? -1 : open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (!error && fd < 0)
            error = std::error_code(errno, std::generic_category());
    }
    try {
        if (!error)
            content([&](const unsigned char* bytes, size_t count) {
                size_t done = 0;
                while (!error && done < count) {
                    ssize_t n = write(fd, bytes + done, count - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        error = std::error_code(n < 0 ? errno : EIO, std::generic_category());
                    else
                        done += (size_t)n;
                }
            });
    } catch (...) {
        close(fd);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    if (fd >= 0 && close(fd) != 0 && !error)
        error = std::error_code(errno, std::generic_category());
    if (!error)
        fs::permissions(temporary, permissions, error);
    if (!error)
        fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw std::runtime_error("Couldn't write the file '" + path + "': " + error.message());
    }
}
