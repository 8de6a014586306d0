#include "ArchiveWalk.h"

#include "EntryNameRule.h"
#include "PayloadArchiveReader.h"

#include <vector>

bool WalkArchive(const std::string& path, const std::function<void(const std::string&, unsigned long long)>& onEntry)
{
    PayloadArchiveReader reader;
    if (!reader.OpenArchive(path.c_str()))
        return false;
    std::vector<unsigned char> chunk(PayloadArchiveReader::CHUNK_CAPACITY);
    CString name;
    int found;
    while ((found = reader.ReadEntryName(name)) > 0) {
        reader.BeginEntry();
        unsigned long long size = 0;
        unsigned long length;
        do {
            length = reader.DecodeChunk(chunk.data(), (unsigned long)chunk.size());
            size += length;
        } while (length == chunk.size() && reader.GetFault() == PayloadArchiveReader::FAULT_NONE);
        if (reader.GetFault() != PayloadArchiveReader::FAULT_NONE) {
            reader.ReportFault();
            return false;
        }
        onEntry(std::string(name.GetString(), (size_t)name.GetLength()), size);
    }
    return found == 0;
}

bool CheckArchiveEntries(const std::string& path, const std::string& archive,
                         const std::function<void(const std::string&, unsigned long long)>& onEntry)
{
    EntryNameSet names;
    return WalkArchive(path, [&](const std::string& name, unsigned long long size) {
        names.Add(name, "The entry '" + ShownEntryName(name) + "' of " + archive);
        onEntry(name, size);
    });
}
