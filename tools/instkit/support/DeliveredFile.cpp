#include "DeliveredFile.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string DeliveredFile(const std::string& name)
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return name;
    fs::path beside = self.parent_path() / name;
    fs::path installed = self.parent_path().parent_path() / "lib" / "instkit" / name;
    return (fs::exists(beside, error) || !fs::exists(installed, error) ? beside : installed).string();
}
