// A folder of its own in the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <string>

class TemporaryFolder {
public:
    // Throws std::runtime_error when the folder cannot be created.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The path of name inside the folder.
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};
