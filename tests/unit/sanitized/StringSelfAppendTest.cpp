// A string given a part of its own bytes while it grows: the buffer the
// part points into moves when the string grows, so a copy taken after the
// growth reads freed memory. A plain build often reads the right bytes by
// chance; this suite is built with AddressSanitizer, which stops at the
// first such read.
#include "String.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringSanitized, AppendingAPartOfItselfWhileItGrows)
{
    struct Case {
        const char* description;
        const char* start;
        // Appends to s a part of s itself.
        void (*append)(CString& s);
        const char* expected;
    } cases[] = {
        {"the middle, by pointer and count", "abcdef", [](CString& s) { s.Append(s.GetString() + 2, 3); }, "abcdefcde"},
        {"the whole string", "abcdef", [](CString& s) { s += s; }, "abcdefabcdef"},
        {"its tail as text", "abcdef", [](CString& s) { s += s.GetString() + 4; }, "abcdefef"},
        {"nothing, from its very end", "abcdef", [](CString& s) { s.Append(s.GetString() + 6, 0); }, "abcdef"},
        {"its tail assigned to it", "abcdef", [](CString& s) { s = s.GetString() + 3; }, "def"},
    };
    for (const Case& c : cases) {
        CString s(c.start);
        c.append(s);
        EXPECT_STREQ(c.expected, s.GetString()) << c.description;
        EXPECT_EQ((int)std::string(c.expected).size(), s.GetLength()) << c.description;
    }

    // Doubling many times over moves the buffer again and again.
    CString grown("0123456789");
    std::string expected = "0123456789";
    for (int i = 0; i < 16; ++i) {
        grown.Append(grown.GetString() + i, grown.GetLength() - i);
        expected += expected.substr((size_t)i);
    }
    EXPECT_EQ(expected, std::string(grown.GetString(), (size_t)grown.GetLength()));
}
