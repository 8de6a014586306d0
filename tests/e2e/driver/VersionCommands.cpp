// file-version <path>         records the file's version resource as
//                             Windows' version library reads it: the fixed
//                             file version and the strings of its first
//                             translation
#include "Driver.h"

#include "Transcript.h"

#include <cstdio>
#include <vector>

namespace {

const char* const STRING_NAMES[] = {"CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                                    "ProductName", "ProductVersion"};

}

bool FileVersion(Driver&, const Words& line)
{
    const std::string& path = line.words[1];
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> data(size ? size : 1);
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, data.data())) {
        Write(Record("error").Text("no-version", path).Number("code", GetLastError()));
        return false;
    }
    Record record("version");
    record.Text("path", path);
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\", (void**)&fixed, &length) && fixed && length >= sizeof *fixed) {
        char text[64];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        record.Text("fixed", text);
    }
    WORD* translation = NULL;
    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", (void**)&translation, &length) && length >= 4) {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        for (const char* name : STRING_NAMES) {
            char* value = NULL;
            if (VerQueryValueA(data.data(), (std::string(prefix) + name).c_str(), (void**)&value, &length) && value)
                record.Text(name, value);
        }
    }
    Write(record);
    return true;
}
