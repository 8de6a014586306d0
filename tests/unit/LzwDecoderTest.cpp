#include "PayloadArchiveReader.h"
#include "PayloadTestFiles.h"

#include "LzwDecoder.h"
#include "LzwEncoder.h"
#include "Message.h"

namespace {

struct Decoded {
    Bytes bytes;
    std::vector<unsigned long> results;   // of each DecodeChunk call
    PayloadArchiveReader::Fault fault;
};

// Decodes one code stream, on its own in a file, in chunks of capacity.
Decoded Decode(const Bytes& stream, unsigned long capacity)
{
    ScratchFolder scratch;
    WriteFile(scratch.File("stream"), stream);
    PayloadArchiveReader reader;
    Decoded decoded;
    EXPECT_TRUE(reader.OpenArchive(scratch.File("stream").c_str()));
    reader.BeginEntry();
    Bytes chunk(capacity);
    unsigned long n;
    do {
        n = reader.DecodeChunk(chunk.data(), capacity);
        decoded.results.push_back(n);
        decoded.bytes.insert(decoded.bytes.end(), chunk.begin(), chunk.begin() + n);
    } while (n == capacity && decoded.results.size() < 100000);
    decoded.fault = reader.GetFault();
    return decoded;
}

unsigned char Literal(unsigned j) { return (unsigned char)(j * 37 + 11); }

// After a clear code, n literals, each but the first adding an entry.
void PutLiterals(CodeStream& stream, Bytes& expected, unsigned n)
{
    for (unsigned j = 1; j <= n; ++j) {
        stream.Code(Literal(j), WidthOfCode(j));
        expected.push_back(Literal(j));
    }
}

// Codes after one clear code, each written at the width the reader expects,
// and the bytes they stand for, from a plain dictionary of whole strings.
struct Script {
    CodeStream stream;
    Bytes expected;
    std::vector<Bytes> strings;   // of codes 258 and up
    Bytes prev;
    unsigned codes = 0;

    Script() { stream.Code(LZW_CLEAR_CODE, 9); }
    unsigned Next() const { return LZW_FIRST_CODE + (unsigned)strings.size(); }
    Script& Code(unsigned code)
    {
        stream.Code(code, WidthOfCode(++codes));
        Bytes string = code < 256 ? Bytes{(unsigned char)code} : code == Next() ? prev : strings[code - LZW_FIRST_CODE];
        if (code == Next())
            string.push_back(prev[0]);
        if (!prev.empty()) {
            strings.push_back(prev);
            strings.back().push_back(string[0]);
        }
        expected.insert(expected.end(), string.begin(), string.end());
        prev = string;
        return *this;
    }
    // Literals, then "a" and the codes of "aa", "aaa" and so on, so that the
    // longest string ends exactly at byte end of the entry; returns its code.
    unsigned RunEndingAt(size_t end)
    {
        size_t left = end - expected.size(), m = 0;
        while ((m + 2) * (m + 3) / 2 <= left)
            ++m;
        for (size_t r = left - (m + 1) * (m + 2) / 2; r > 0; --r)
            Code('b');
        Code('a');
        for (size_t i = 0; i < m; ++i)
            Code(Next());
        return Next() - 1;
    }
    Bytes End() { return stream.End(WidthOfCode(codes + 1)); }
};

}

TEST(LzwDecoder, StringsEndingExactlyAtTheWindowsOrAChunksEnd)
{
    // The first window fill ends DECODE_LIMIT - LITERALS bytes into the
    // entry. After it the window moves: the run's first strings have left
    // it and are rebuilt from their chains, its last ones are copied from
    // the history.
    const size_t window = LzwDecoder::DECODE_LIMIT - LzwDecoder::LITERALS;
    const size_t chunk = PayloadArchiveReader::CHUNK_CAPACITY;
    for (size_t end : {window - 1, window, window + 1, chunk - 1, chunk, chunk + 1, 2 * chunk}) {
        Script script;
        unsigned longest = script.RunEndingAt(end);
        ASSERT_EQ(end, script.expected.size());
        script.Code(LZW_FIRST_CODE).Code(longest).Code(script.Next()).Code(LZW_FIRST_CODE + 1).Code('c');
        Bytes stream = script.End();
        for (unsigned long capacity : {(unsigned long)chunk, 1000ul}) {
            Decoded decoded = Decode(stream, capacity);
            EXPECT_EQ(PayloadArchiveReader::FAULT_NONE, decoded.fault) << "end " << end << ", chunks of " << capacity;
            EXPECT_TRUE(script.expected == decoded.bytes) << "end " << end << ", chunks of " << capacity;
        }
    }
}

TEST(LzwDecoder, LongestStringsAtTheWindowsEndStayInsideTheDecodersMemory)
{
    // Strings of 7,001 bytes, far longer than one 16-byte move, again and
    // again, so that every window fill ends with several of them past its
    // limit: the copies may use the slack but never pass the memory's end.
    Script script;
    unsigned longest = script.RunEndingAt(7001 * 7002 / 2);
    while (script.Next() < LZW_MAX_CODES - 1)
        script.Code(longest);
    ScratchFolder scratch;
    WriteFile(scratch.File("stream"), script.End());

    enum { GUARD = 64 * 1024, FILL = 0xA5 };
    std::vector<unsigned char> memory(LzwDecoder::MEMORY_SIZE + GUARD, FILL);
    CFile file;
    ASSERT_EQ(0u, file.OpenExisting(scratch.File("stream").c_str()));
    LzwDecoder decoder;
    decoder.Attach(memory.data(), &file);
    decoder.BeginEntry();
    Bytes decoded;
    const unsigned char* bytes;
    while (unsigned long n = decoder.Decode(PayloadArchiveReader::CHUNK_CAPACITY, &bytes))
        decoded.insert(decoded.end(), bytes, bytes + n);
    EXPECT_EQ(LzwDecoder::FAULT_NONE, decoder.GetFault());
    EXPECT_TRUE(script.expected == decoded) << decoded.size() << " bytes decoded of " << script.expected.size();
    size_t written = 0;
    for (size_t i = LzwDecoder::MEMORY_SIZE; i < memory.size(); ++i)
        written += memory[i] != FILL;
    EXPECT_EQ(0u, written) << "bytes written past the decoder's memory";
}

TEST(LzwDecoder, WidthGrowsWhenNextCodeReachesEachPowerOfTwo)
{
    // Literals until the entry just below the limit has been added; the code
    // after that is read one bit wider, and is the code just defined.
    for (unsigned limit : {512u, 1024u, 2048u, 4096u}) {
        unsigned literals = limit - LZW_FIRST_CODE + 1;
        unsigned wider = WidthOfCode(literals + 1);
        ASSERT_EQ(WidthOfCode(literals) + 1, wider);

        CodeStream stream;
        Bytes expected;
        stream.Code(LZW_CLEAR_CODE, 9);
        PutLiterals(stream, expected, literals);
        stream.Code(limit, wider);   // the last literal twice
        expected.push_back(Literal(literals));
        expected.push_back(Literal(literals));
        stream.Code('z', wider);
        expected.push_back('z');

        Decoded decoded = Decode(stream.End(wider), PayloadArchiveReader::CHUNK_CAPACITY);
        EXPECT_EQ(PayloadArchiveReader::FAULT_NONE, decoded.fault) << "limit " << limit;
        EXPECT_EQ(expected, decoded.bytes) << "limit " << limit;
    }
}

TEST(LzwDecoder, ClearCodeMidStreamRestartsAtNineBitsWithoutRealigning)
{
    CodeStream stream;
    Bytes expected;
    stream.Code(LZW_CLEAR_CODE, 9);
    PutLiterals(stream, expected, 300);   // up to 10-bit codes
    stream.Code(LZW_CLEAR_CODE, 10);
    // 'x' is a literal that adds nothing; 258 is then the code just defined
    // ("xx"), not the 258 of before the clear; 'y' adds 259.
    stream.Code('x', 9).Code(258, 9).Code('y', 9).Code(259, 9);
    for (char c : std::string("xxxyxxy"))
        expected.push_back((unsigned char)c);

    Decoded decoded = Decode(stream.End(9), PayloadArchiveReader::CHUNK_CAPACITY);
    EXPECT_EQ(PayloadArchiveReader::FAULT_NONE, decoded.fault);
    EXPECT_EQ(expected, decoded.bytes);
}

TEST(LzwDecoder, EmptyEntryAndWholeChunks)
{
    struct Case {
        size_t size;
        std::vector<unsigned long> results;
    } cases[] = {
        {0, {0}},
        {1, {1}},
        {64511, {64511}},
        {64512, {64512, 0}},
        {2 * 64512, {64512, 64512, 0}},
        {2 * 64512 + 1, {64512, 64512, 1}},
    };
    for (const Case& c : cases) {
        Bytes data(c.size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (unsigned char)(i * i / 7 + i / 300);
        Decoded decoded = Decode(LzwEncode(data.data(), data.size()), PayloadArchiveReader::CHUNK_CAPACITY);
        EXPECT_EQ(c.results, decoded.results) << "size " << c.size;
        EXPECT_TRUE(data == decoded.bytes) << "size " << c.size;
    }
}

TEST(LzwDecoder, ChunkThatFillsMidStringGoesOnWithTheRest)
{
    // Long repeated strings, so most chunk ends fall inside one.
    Bytes data;
    for (int i = 0; i < 40000; ++i)
        data.push_back((unsigned char)("abcabcabd"[i % 9] + (i / 5000)));
    Bytes stream = LzwEncode(data.data(), data.size());
    for (unsigned long capacity : {1ul, 2ul, 3ul, 7ul, 100ul, 4096ul}) {
        Decoded decoded = Decode(stream, capacity);
        EXPECT_TRUE(data == decoded.bytes) << "capacity " << capacity;
        EXPECT_EQ(PayloadArchiveReader::FAULT_NONE, decoded.fault) << "capacity " << capacity;
    }
}

TEST(LzwDecoder, StreamsThatBreakTheFormatAreDamaged)
{
    const unsigned literalsToFill = LZW_MAX_CODES - LZW_FIRST_CODE + 1;   // adds 258 to 8191
    auto fullDictionary = [&](CodeStream& stream) {
        Bytes ignored;
        stream.Code(LZW_CLEAR_CODE, 9);
        PutLiterals(stream, ignored, literalsToFill);
    };
    // A stream with bits set in its last byte.
    auto lastByteOr = [](Bytes bytes, unsigned char set) {
        bytes.back() |= set;
        return bytes;
    };
    struct Case {
        const char* description;
        Bytes stream;
        bool damaged;
        Bytes decoded;   // when not damaged
    } cases[] = {
        // An entry starts with a new dictionary, with or without a clear.
        {"no clear code first", CodeStream().Code('a', 9).Code(258, 9).Code('b', 9).Code(259, 9).End(9), false,
         BytesOf("aaabaab")},
        {"end code without clear code", CodeStream().End(9), false, {}},
        {"dictionary code first, without clear code", CodeStream().Code(258, 9).End(9), true},
        {"dictionary code with no previous code",
         CodeStream().Code(LZW_CLEAR_CODE, 9).Code(258, 9).End(9), true},
        {"dictionary code after a clear code mid-stream",
         CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code('b', 9).Code(LZW_CLEAR_CODE, 9).Code(258, 9).End(9),
         true},
        {"code above the next free code",
         CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code(259, 9).End(9), true},
        {"code far above the next free code",
         CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code(511, 9).End(9), true},
        {"truncated stream",
         CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code('b', 9).Code(258, 9).Cut(), true},
        {"padding byte missing", [] {
             Bytes bytes = CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code('b', 9).Code('c', 9)
                               .Code('d', 9).Code('e', 9).Code('f', 9).End(9);
             bytes.pop_back();   // the whole zero byte after a code ending on a byte boundary
             return bytes;
         }(), true},
        // Padding of 5 bits after 27, and a whole byte after 72: the
        // format's padding is zero bits, anything else is a misread stream.
        {"padding bits in the end code's byte, zero", CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).End(9), false,
         BytesOf("a")},
        {"padding bits in the end code's byte, the last one set",
         lastByteOr(CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).End(9), 0x01), true},
        {"padding byte of its own, not zero",
         lastByteOr(CodeStream().Code(LZW_CLEAR_CODE, 9).Code('a', 9).Code('b', 9).Code('c', 9).Code('d', 9)
                        .Code('e', 9).Code('f', 9).End(9),
                    0x80),
         true},
        {"empty file", Bytes(), true},
        {"new entry when the dictionary is full", [&] {
             CodeStream stream;
             fullDictionary(stream);
             return stream.Code('a', 14).End(14);
         }(), true},
        {"clear code when the dictionary is full", [&] {
             CodeStream stream;
             fullDictionary(stream);
             return stream.Code(LZW_CLEAR_CODE, 14).Code('a', 9).End(9);
         }(), false, {}},
    };
    for (const Case& c : cases) {
        Decoded decoded = Decode(c.stream, PayloadArchiveReader::CHUNK_CAPACITY);
        EXPECT_EQ(c.damaged ? PayloadArchiveReader::FAULT_DAMAGED : PayloadArchiveReader::FAULT_NONE,
                  decoded.fault)
            << c.description;
        EXPECT_LT(decoded.results.back(), PayloadArchiveReader::CHUNK_CAPACITY) << c.description;
        if (!c.damaged && !c.decoded.empty())
            EXPECT_EQ(c.decoded, decoded.bytes) << c.description;
    }
}
