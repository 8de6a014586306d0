// write-file <path> <text>    creates or replaces the file with the text
// delete-file <path>
// hold-file <path>            keeps the file open without sharing until
//                             release-file or the end of the scenario
// hold-file-shared <path>     the same, open for reading as a scanner or a
//                             backup program has it: sharing read, write
//                             and delete with others
// release-file <path>
// release-all                 lets go of every file held
// file-info <path>            records its presence, size and CRC-32
// volume <root>               records the file system of the volume (C:\)
//                             and whether it keeps access lists
// tree <folder>               records every file below the folder: its path
//                             inside it, size and CRC-32
// processes                   records the names of the running programs
// service-delete <name>       removes a service's registration
#include "Driver.h"

#include "Transcript.h"

#include <tlhelp32.h>

#include <algorithm>

namespace {

std::map<std::string, HANDLE> heldFiles;

// The CRC-32 of zlib and of Python's zlib.crc32.
unsigned long Crc32(unsigned long crc, const unsigned char* bytes, DWORD length)
{
    crc = ~crc;
    for (DWORD i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320UL & (0UL - (crc & 1)));
    }
    return ~crc & 0xFFFFFFFFUL;
}

// Adds whether the file exists and, if so, its size and CRC-32.
Record& Describe(Record& record, const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    record.Flag("exists", file != INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) {
        unsigned long crc = 0;
        long long size = 0;
        unsigned char buffer[4096];
        DWORD got;
        while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) {
            crc = Crc32(crc, buffer, got);
            size += got;
        }
        CloseHandle(file);
        record.Number("size", size).Number("crc32", (long long)crc);
    }
    return record;
}

// The files and folders below folder, each as a record with its path
// inside the top folder (folders ending in a backslash).
void AddTree(const std::string& folder, const std::string& relative, std::vector<std::string>& entries)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        Record record(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "folder" : "file");
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries.push_back(record.Text("path", relative + name + "\\").Json());
            AddTree(folder + "\\" + name, relative + name + "\\", entries);
            continue;
        }
        record.Text("path", relative + name);
        entries.push_back(Describe(record, folder + "\\" + name).Json());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool Fail(const char* what, const std::string& subject)
{
    Write(Record("error").Text(what, subject).Number("code", GetLastError()));
    return false;
}

}

bool WriteFileCommand(Driver&, const Words& line)
{
    const std::string text = line.words.size() > 2 ? line.rest[1] : std::string();
    HANDLE file = CreateFileA(line.words[1].c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot-write", line.words[1]);
    DWORD written = 0;
    BOOL wrote = WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL);
    CloseHandle(file);
    return wrote && written == text.size() ? true : Fail("cannot-write", line.words[1]);
}

bool DeleteFileCommand(Driver&, const Words& line)
{
    return DeleteFileA(line.words[1].c_str()) ? true : Fail("cannot-delete", line.words[1]);
}

bool HoldPath(const std::string& path, DWORD sharing)
{
    // A folder too, as another program that lists it keeps it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, sharing, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Fail("cannot-hold", path);
    heldFiles[path] = file;
    return true;
}

bool HoldFile(Driver&, const Words& line) { return HoldPath(line.words[1], 0); }

bool HoldFileShared(Driver&, const Words& line)
{
    return HoldPath(line.words[1], FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

bool ReleaseFile(Driver&, const Words& line)
{
    auto held = heldFiles.find(line.words[1]);
    if (held == heldFiles.end())
        return Fail("not-held", line.words[1]);
    CloseHandle(held->second);
    heldFiles.erase(held);
    return true;
}

bool ReleaseAll(Driver&, const Words&)
{
    for (const auto& held : heldFiles)
        CloseHandle(held.second);
    heldFiles.clear();
    return true;
}

bool FileInfo(Driver&, const Words& line)
{
    Record record("file");
    record.Text("path", line.words[1]);
    Write(Describe(record, line.words[1]));
    return true;
}

bool Volume(Driver&, const Words& line)
{
    char name[MAX_PATH + 1] = "";
    DWORD flags = 0;
    if (!GetVolumeInformationA(line.words[1].c_str(), NULL, 0, NULL, NULL, &flags, name, sizeof name))
        return Fail("volume", line.words[1]);
    Write(Record("volume").Text("root", line.words[1]).Text("file_system", name).Flag(
        "access_lists", (flags & FILE_PERSISTENT_ACLS) != 0));
    return true;
}

bool Tree(Driver&, const Words& line)
{
    std::vector<std::string> entries;
    AddTree(line.words[1], "", entries);
    std::sort(entries.begin(), entries.end());
    std::string json = "[";
    for (const std::string& entry : entries)
        json += (json.size() > 1 ? "," : "") + entry;
    Write(Record("tree").Text("folder", line.words[1]).Raw("files", json + "]"));
    return true;
}

bool Processes(Driver&, const Words&)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return Fail("processes", "no snapshot");
    std::vector<std::string> names;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        std::string name = entry.szExeFile;
        size_t slash = name.find_last_of("\\/");
        names.push_back(slash == std::string::npos ? name : name.substr(slash + 1));
    }
    CloseHandle(snapshot);
    std::sort(names.begin(), names.end());
    std::string json = "[";
    for (const std::string& name : names)
        json += (json.size() > 1 ? "," : "") + JsonString(name);
    Write(Record("processes").Raw("names", json + "]"));
    return true;
}

bool ServiceDelete(Driver&, const Words& line)
{
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenServiceA(manager, line.words[1].c_str(), DELETE) : NULL;
    BOOL deleted = service && DeleteService(service);
    DWORD error = GetLastError();
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
    SetLastError(error);
    return deleted ? true : Fail("cannot-delete-service", line.words[1]);
}
