// Whole files, read into memory or written from memory or piece by piece,
// for the commands that read or rewrite one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Content given piece by piece: it calls the writer with each piece in
// order, so that a large file is written without being held in memory.
using ByteWriter = std::function<void(const unsigned char* bytes, size_t count)>;
using FileContent = std::function<void(const ByteWriter& write)>;

// Calls write with the file's bytes in chunks of 1 MB: all of them, or
// exactly the first size. Throws std::runtime_error naming the file when
// it cannot be read, or is shorter than size.
void ReadFileInChunks(const std::string& path, const ByteWriter& write, uint64_t size = UINT64_MAX);

// The file's bytes; throws std::runtime_error naming the file.
std::vector<unsigned char> ReadWholeFile(const std::string& path);

// Writes bytes to a new file at path, replacing any file of that name; a
// file that could not be completed is removed. Throws std::runtime_error
// naming the file.
void WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Replaces the file with bytes through a temporary file beside it that is
// renamed over it, so a failure leaves the file as it was. The file keeps
// its permissions; a new one may be read and run by everyone. Through a
// symbolic link the file it names is replaced; a file with several names
// (hard links) is refused. Throws std::runtime_error naming the file.
void ReplaceWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void ReplaceWholeFile(const std::string& path, const FileContent& content);
