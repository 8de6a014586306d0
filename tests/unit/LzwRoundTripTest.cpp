#include "PayloadArchiveReader.h"
#include "PayloadArchiveWriter.h"
#include "PayloadTestFiles.h"

#include "LzwEncoder.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

struct Shape {
    const char* name;
    Bytes bytes;
    unsigned clears = 1;   // the writer clears at least this often
};

std::vector<Shape> Shapes()
{
    std::mt19937 random(7);
    auto noise = [&](size_t n, int values) {
        Bytes bytes(n);
        for (auto& b : bytes)
            b = (unsigned char)(random() % values);
        return bytes;
    };
    Bytes words;
    const char* vocabulary[] = {"mail ", "server ", "proxy ", "<td>", "</td>\r\n", "the ", "queue ", "relay "};
    while (words.size() < 300000) {
        const char* w = vocabulary[random() % 8];
        words.insert(words.end(), w, w + strlen(w));
    }
    Bytes ramps;
    for (int i = 0; i < 200000; ++i)
        ramps.push_back((unsigned char)(i % 256 + i / 4096));
    Bytes mixed = noise(100000, 256);
    mixed.insert(mixed.end(), words.begin(), words.begin() + 100000);
    mixed.resize(mixed.size() + 100000, 0);
    // Runs of zeros broken by single bytes: every run ends a string, so the
    // dictionary fills and clears over and over.
    Bytes zeros;
    while (zeros.size() < 3000000) {
        zeros.resize(zeros.size() + random() % 24, 0);
        zeros.push_back((unsigned char)(1 + random() % 255));
    }
    Bytes periods;
    for (int i = 0; i < 120000; ++i)
        periods.push_back((unsigned char)"ab"[i % 2] + (unsigned char)(i / 40000));
    return {
        {"empty", {}},
        {"one byte", {0x4D}},
        {"every byte value", [] { Bytes b(256); for (int i = 0; i < 256; ++i) b[i] = (unsigned char)i; return b; }()},
        {"zeros across many clears", zeros, 20},
        // A dictionary does no better than literals here: the writer clears
        // far more often than every 7,932 codes.
        {"noise", noise(150000, 256), 100},
        {"four symbols", noise(200000, 4)},
        {"words", words},
        {"ramps", ramps},
        {"noise, words and zeros", mixed},
        {"short periods", periods},
        {"one chunk less one", noise(64511, 3)},
        {"one chunk", noise(64512, 3)},
        {"two chunks", noise(2 * 64512, 3)},
    };
}

}

TEST(LzwRoundTrip, PackedFilesExtractByteForByte)
{
    ScratchFolder source, out;
    std::vector<Shape> shapes = Shapes();
    std::vector<std::string> files;
    for (size_t i = 0; i < shapes.size(); ++i) {
        files.push_back(source.File("file" + std::to_string(i)));
        WriteFile(files.back(), shapes[i].bytes);
    }
    WritePayloadArchive(source.File("archive"), files);

    PayloadArchiveReader reader;
    ASSERT_EQ(1, reader.ExtractArchive(source.File("archive").c_str(), out.Folder().c_str(), nullptr));
    for (size_t i = 0; i < shapes.size(); ++i)
        EXPECT_TRUE(shapes[i].bytes == ReadFile(out.File("file" + std::to_string(i)))) << shapes[i].name;
}

// A reader of the format written from its rules alone, strict where the
// installer's decoder is lenient: every code must stand in the dictionary
// when it is read, and a code equal to the next free one only as the
// previous string and its own first byte. Whatever passes decodes with any
// reader of the format.
struct FormatReader {
    const Bytes& stream;
    size_t bit = 0;
    unsigned clears = 0, maxCode = 0, duplicates = 0;
    // The last clear code after the first: the width it was read at, where
    // it starts, and the bytes decoded before it.
    unsigned lastClearWidth = 0;
    size_t lastClearBit = 0, bytesBeforeLastClear = 0;

    unsigned Read(unsigned width)
    {
        unsigned code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit)
            code = code << 1 | (bit / 8 < stream.size() ? stream[bit / 8] >> (7 - bit % 8) & 1 : 0);
        return code;
    }

    // The decoded bytes; a failed assertion ends the reading.
    void Decode(Bytes& out)
    {
        std::vector<Bytes> strings(LZW_MAX_CODES);
        std::set<Bytes> defined;
        unsigned width = 9, next = LZW_FIRST_CODE, previous = LZW_NO_CODE;
        ASSERT_EQ(unsigned(LZW_CLEAR_CODE), Read(9)) << "the stream does not start with a clear code";
        ++clears;
        for (;;) {
            ASSERT_LE(bit, stream.size() * 8) << "the stream ends before its end code";
            unsigned code = Read(width);
            if (code == LZW_CLEAR_CODE) {
                lastClearWidth = width, lastClearBit = bit - width, bytesBeforeLastClear = out.size();
                ++clears, width = 9, next = LZW_FIRST_CODE, previous = LZW_NO_CODE;
                defined.clear();
                continue;
            }
            if (code == LZW_END_CODE)
                break;
            Bytes string;
            if (code < 256) {
                string = Bytes(1, (unsigned char)code);
            } else {
                ASSERT_NE(LZW_NO_CODE, (unsigned)previous) << "a string code right after a clear, at bit " << bit;
                ASSERT_LE(code, next) << "a code not yet defined, at bit " << bit;
                string = code < next ? strings[code] : strings[previous];
                if (code == next)
                    string.push_back(strings[previous][0]);
            }
            if (previous != LZW_NO_CODE) {
                ASSERT_LT(next, unsigned(LZW_CLEAR_AT)) << "no clear code where the writer must clear";
                strings[next] = strings[previous];
                strings[next].push_back(string[0]);
                duplicates += !defined.insert(strings[next]).second;
                if (++next == 1u << width)
                    ++width;
            }
            if (code < 256)
                strings[code] = string;
            maxCode = std::max(maxCode, code);
            out.insert(out.end(), string.begin(), string.end());
            previous = code;
        }
    }
};

// Plain LZW that always takes the longest string, as the packer did.
size_t GreedySize(const Bytes& data)
{
    std::map<std::pair<unsigned, unsigned char>, unsigned> children;
    unsigned next = LZW_FIRST_CODE, width = 9, reader = LZW_FIRST_CODE;
    size_t bits = 9;
    bool first = true;
    for (size_t i = 0; i < data.size();) {
        unsigned code = data[i++];
        for (auto found = children.end(); i < data.size() && (found = children.find({code, data[i]})) != children.end(); ++i)
            code = found->second;
        bits += width;
        if (!first && ++reader == 1u << width)
            ++width;
        first = false;
        if (i < data.size())
            children[{code, data[i]}] = next++;
        if (reader == LZW_CLEAR_AT) {
            bits += width;
            children.clear();
            next = reader = LZW_FIRST_CODE, width = 9, first = true;
        }
    }
    return (bits + width) / 8 + 1;
}

TEST(LzwRoundTrip, EveryCodeStandsInTheDictionaryWhenItIsRead)
{
    for (const Shape& shape : Shapes()) {
        Bytes stream = LzwEncode(shape.bytes.data(), shape.bytes.size());
        FormatReader reader{stream};
        Bytes decoded;
        reader.Decode(decoded);
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << shape.name;
        EXPECT_TRUE(decoded == shape.bytes) << shape.name;
        EXPECT_LE(reader.maxCode, 8189u) << shape.name;
        EXPECT_GE(reader.clears, shape.clears) << shape.name;
        // The padding: one to eight zero bits up to the stream's last byte.
        EXPECT_EQ(stream.size(), reader.bit / 8 + 1) << shape.name;
    }
}

TEST(LzwRoundTrip, BytesThatDoNotCompressTakeLessThanTenBitsEach)
{
    // Growing its dictionary to the forced clear, the writer would code
    // noise at 11 to 13 bits a code, barely more than a byte each.
    for (int values : {256, 200}) {
        Bytes noise(200000);
        std::mt19937 random(values);
        for (auto& b : noise)
            b = (unsigned char)(random() % values);
        size_t size = LzwEncode(noise.data(), noise.size()).size();
        EXPECT_LT(size * 8, noise.size() * 10) << values << " values: " << size << " bytes";
    }
}

TEST(LzwRoundTrip, NoClearInTheLastBlockWhereItCannotPayBack)
{
    // Noise has the dictionary code little but literals, and the writer
    // clears its dictionary once codes are 10 bits wide. A clear in the
    // entry's last block of 32 bytes pays back only there: it and the codes
    // after it, the end code's included, must take fewer bits than the
    // literals and the end code at the width before it.
    std::mt19937 random(11);
    Bytes noise(3000);
    for (auto& b : noise)
        b = (unsigned char)random();
    unsigned lateClears = 0;
    for (size_t size = 2000; size < 3000; size += 7) {
        Bytes stream = LzwEncode(noise.data(), size);
        FormatReader reader{stream};
        Bytes decoded;
        reader.Decode(decoded);
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << size;
        ASSERT_TRUE(decoded == Bytes(noise.begin(), noise.begin() + size)) << size;
        size_t after = size - reader.bytesBeforeLastClear;
        if (reader.clears < 2 || after >= 32)
            continue;
        ++lateClears;
        EXPECT_LT(reader.bit - reader.lastClearBit, (after + 1) * reader.lastClearWidth)
            << size << " bytes: a clear " << after << " bytes before the end, read at " << reader.lastClearWidth << " bits";
    }
    EXPECT_GT(lateClears, 0u) << "no entry cleared in its last block: the cases test nothing";
}

TEST(LzwRoundTrip, ShorterPhrasesMakeSmallerStreamsThanTheLongestMatch)
{
    // A shorter phrase defines a string that is already there: the reader
    // sees it as a duplicate, and the stream must come out smaller for it.
    for (const Shape& shape : Shapes()) {
        if (shape.bytes.size() < 100000)
            continue;
        Bytes stream = LzwEncode(shape.bytes.data(), shape.bytes.size());
        FormatReader reader{stream};
        Bytes decoded;
        reader.Decode(decoded);
        size_t greedy = GreedySize(shape.bytes);
        EXPECT_LE(stream.size(), greedy) << shape.name;
        if (reader.duplicates > 0)
            EXPECT_LT(stream.size(), greedy) << shape.name << ": " << reader.duplicates << " shorter phrases";
    }
    Bytes words = Shapes()[6].bytes;
    ASSERT_STREQ("words", Shapes()[6].name);
    EXPECT_LT(LzwEncode(words.data(), words.size()).size() * 100, GreedySize(words) * 99)
        << "the look-ahead gains less than 1% on words";
}
