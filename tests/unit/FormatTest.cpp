#include "Format.h"
#include "String.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text and the length FormatText reports, through a buffer of room
// characters.
struct Formatted {
    std::string text;
    int length;
};

Formatted Format(int room, const char* format, ...)
{
    std::string buffer(room > 0 ? room : 1, '#');
    va_list args;
    va_start(args, format);
    int length = FormatText(room > 0 ? &buffer[0] : nullptr, room, format, args);
    va_end(args);
    return Formatted{room > 0 ? std::string(buffer.c_str()) : std::string(), length};
}

std::string Text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    return text.GetString();
}

}

TEST(FormatText, CoversTheConversionsTheCodeUses)
{
    struct Case {
        std::string got, expected;
    } cases[] = {
        {Text("Couldn't find the file '%s'", "C:\\mw_tmp\\data.Z"), "Couldn't find the file 'C:\\mw_tmp\\data.Z'"},
        {Text("%s %s|%s", "a", "", (const char*)nullptr), "a |(null)"},
        {Text("%.*s.wmm", 8, "00000001.msg"), "00000001.wmm"},
        {Text("%.3s|%5s|%-5s|", "abcdef", "ab", "ab"), "abc|   ab|ab   |"},
        {Text("%d %i %d %d", 0, -7, 2147483647, (int)-2147483647 - 1), "0 -7 2147483647 -2147483648"},
        {Text("%u %lu %zu", 4294967295u, 12345678ul, (size_t)99), "4294967295 12345678 99"},
        {Text("%ld %hd %hu", -5l, (int)(short)-3, 65535), "-5 -3 65535"},
        {Text("%x %X %08x %p", 0xBEEFu, 0xBEEFu, 0x1Fu, (void*)0x10), "beef BEEF 0000001f 10"},
        {Text("%04u-%02u-%02u %5d|%-4d|%05d", 2026u, 3u, 9u, -42, 7, -42), "2026-03-09   -42|7   |-0042"},
        {Text("%.0d|%.3d|%*d|%-*d|", 0, 5, 4, 1, 3, 2), "|005|   1|2  |"},
        {Text("%c%c 100%%", 'o', 'k'), "ok 100%"},
        {Text("%f %q %", 1.5, 1), "%f %q %"},
        {Text(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got);
}

TEST(FormatText, MeasuresAndCutsLikeVsnprintf)
{
    EXPECT_EQ(11, Format(0, "%s world", "hello").length) << "measured without a buffer";
    Formatted cut = Format(6, "%s world", "hello");
    EXPECT_EQ("hello", cut.text) << "size - 1 characters and the zero";
    EXPECT_EQ(11, cut.length);
    Formatted fits = Format(12, "%s world", "hello");
    EXPECT_EQ("hello world", fits.text);
    EXPECT_EQ(11, fits.length);
    Formatted one = Format(1, "%d", 12345);
    EXPECT_EQ("", one.text);
    EXPECT_EQ(5, one.length);

    // No fixed limit, as the system's 1,024-character formatting has.
    std::string path(5000, 'p');
    EXPECT_EQ("'" + path + "'", Text("'%s'", path.c_str()));
}
