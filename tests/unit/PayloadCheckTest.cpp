#include "PayloadCheck.h"

#include <gtest/gtest.h>

#include <string>

TEST(PayloadCheck, Crc32MatchesKnownValues)
{
    struct {
        const char* input;
        unsigned long crc;
    } cases[] = {
        {"", 0x00000000ul},
        {"a", 0xE8B7BE43ul},
        {"123456789", 0xCBF43926ul},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339ul},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(c.crc, Crc32(0, text.data(), text.size())) << "\"" << text << "\"";
    }
    std::string zeros(4096, '\0');
    EXPECT_EQ(0xC71C0011ul, Crc32(0, zeros.data(), zeros.size()));
}

TEST(PayloadCheck, Crc32ChainsAcrossPieces)
{
    std::string text = "The quick brown fox jumps over the lazy dog";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        unsigned long crc = Crc32(0, text.data(), cut);
        crc = Crc32(crc, text.data() + cut, text.size() - cut);
        EXPECT_EQ(0x414FA339ul, crc) << "cut at " << cut;
    }
}

TEST(PayloadCheck, ValuesRoundTripLittleEndian)
{
    PayloadCheckValues values = {0x04030201ul, 0xF8F7F6F5ul};
    unsigned char check[PAYLOAD_CHECK_SIZE];
    FormatPayloadCheck(values, check);
    EXPECT_EQ(std::string("\x01\x02\x03\x04\xF5\xF6\xF7\xF8", 8), std::string((char*)check, 8));

    PayloadCheckValues read = {0, 0};
    ASSERT_TRUE(ParsePayloadCheck(check, sizeof check, read));
    EXPECT_EQ(values.setupArchive, read.setupArchive);
    EXPECT_EQ(values.productArchive, read.productArchive);
}

TEST(PayloadCheck, OnlyEightBytesParse)
{
    unsigned char check[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (size_t size : {0u, 4u, 7u, 9u, 12u}) {
        PayloadCheckValues values = {7, 9};
        EXPECT_FALSE(ParsePayloadCheck(check, size, values)) << size << " bytes";
        EXPECT_EQ(7ul, values.setupArchive) << size << " bytes";
        EXPECT_EQ(9ul, values.productArchive) << size << " bytes";
    }
}
