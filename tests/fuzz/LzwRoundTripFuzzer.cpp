// Packs arbitrary bytes with the packer's encoder and decodes them with the
// reader's decoder, in chunks of a size the input chooses: what comes out
// must be what went in. The input also chooses how often its bytes repeat
// (its second byte from 248 on: 2 to 256 times, so that the encoder's window
// moves and its look-ahead runs far from the end of the bytes) and how many
// bytes each read of the source gives.
#include "LzwEncoder.h"
#include "PayloadArchiveReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    unsigned long capacity = 1 + data[0] % 64;
    size_t repeats = data[1] >= 248 ? (size_t)1 << (data[1] - 247) : 1;
    size_t piece = 1 + (size_t)data[2] * 4099;
    std::vector<unsigned char> input;
    for (size_t i = 0; i < repeats; ++i)
        input.insert(input.end(), data + 3, data + size);

    // One encoder for every input, as the packer keeps one for all the
    // files of an archive: nothing of one entry may leak into the next.
    static LzwEncoder encoder;
    std::vector<unsigned char> stream;
    size_t given = 0;
    encoder.Encode(
        [&](unsigned char* buffer, size_t room) {
            size_t n = std::min({room, piece, input.size() - given});
            if (n)
                memcpy(buffer, input.data() + given, n);
            given += n;
            return n;
        },
        [&](const unsigned char* bytes, size_t n) { stream.insert(stream.end(), bytes, bytes + n); });

    static const std::string path = [] {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/lzw-fuzz-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            abort();
        close(fd);
        return pattern;
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(stream.data(), 1, stream.size(), file) != stream.size() || std::fclose(file) != 0)
        abort();

    PayloadArchiveReader reader;
    if (!reader.OpenArchive(path.c_str()))
        abort();
    reader.BeginEntry();
    std::vector<unsigned char> decoded, chunk(capacity);
    unsigned long n;
    do {
        n = reader.DecodeChunk(chunk.data(), capacity);
        decoded.insert(decoded.end(), chunk.begin(), chunk.begin() + n);
    } while (n == capacity && decoded.size() <= input.size());
    reader.CloseArchive();
    std::remove(path.c_str());
    if (reader.GetFault() != PayloadArchiveReader::FAULT_NONE || decoded != input)
        abort();
    return 0;
}
