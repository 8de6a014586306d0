#include "ProductVersion.h"
#include "VersionResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const ProductVersion& version)
{
    char text[PRODUCT_VERSION_TEXT_SIZE];
    FormatProductVersion(version, text);
    return text;
}

}

TEST(ProductVersion, ParsesOneToFourNumbersAndNothingElse)
{
    struct Case {
        const char* text;
        const char* parsed;   // null: refused
    } cases[] = {
        {"3.2.1.0", "3.2.1.0"},        {"3", "3.0.0.0"},           {"3.2", "3.2.0.0"},
        {"65535.65535.65535.65535", "65535.65535.65535.65535"},    {"03.002.1.0", "3.2.1.0"},
        {"", nullptr},                 {".", nullptr},             {"3.", nullptr},
        {".3", nullptr},               {"3..1", nullptr},          {"3.2.1.0.0", nullptr},
        {"65536", nullptr},            {"3.2.1.99999999999", nullptr}, {" 3.2", nullptr},
        {"3.2 ", nullptr},             {"-3", nullptr},            {"+3", nullptr},
        {"3,2", nullptr},              {"v3", nullptr},            {"3.2.1.0\n", nullptr},
    };
    for (const Case& c : cases) {
        ProductVersion version = {{7, 7, 7, 7}};
        bool parsed = ParseProductVersion(c.text, version);
        EXPECT_EQ(c.parsed != nullptr, parsed) << "'" << c.text << "'";
        EXPECT_EQ(c.parsed ? c.parsed : "7.7.7.7", Text(version)) << "'" << c.text << "'";
    }
}

TEST(ProductVersion, ComparesMostSignificantFirstAsNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"3.2.1.0", "3.2.1.0", 0}, {"3.2.1.0", "3.2.1", 0},   {"3.2.1.0", "3.2.1.1", -1},
        {"3.10", "3.9", 1},        {"4", "3.65535.65535.65535", 1}, {"3.2.0.9", "3.2.1.0", -1},
        {"0", "0.0.0.1", -1},
    };
    for (const Case& c : cases) {
        ProductVersion a, b;
        ASSERT_TRUE(ParseProductVersion(c.a, a) && ParseProductVersion(c.b, b));
        int order = CompareProductVersions(a, b);
        EXPECT_EQ(c.order, (order > 0) - (order < 0)) << c.a << " against " << c.b;
        EXPECT_EQ(-c.order, (CompareProductVersions(b, a) > 0) - (CompareProductVersions(b, a) < 0)) << c.b << " against " << c.a;
    }
}

// The installer reads its version from the resource that instkit build
// writes, and from nothing that only looks like one.
TEST(ProductVersion, ReadsTheVersionResourceThatInstkitWrites)
{
    VersionFields fields;
    fields.version[0] = 3, fields.version[1] = 2, fields.version[2] = 1, fields.version[3] = 40000;
    fields.strings.emplace_back("ProductName", "MailWarden");
    Bytes resource = BuildVersionResource(fields);
    ProductVersion version = {{0, 0, 0, 0}};
    ASSERT_TRUE(ReadVersionResourceVersion(resource.data(), resource.size(), version));
    EXPECT_EQ("3.2.1.40000", Text(version));

    ProductVersion untouched = {{7, 7, 7, 7}};
    EXPECT_FALSE(ReadVersionResourceVersion(resource.data(), 91, untouched)) << "cut inside the fixed part";
    Bytes wrongSignature = resource;
    wrongSignature[40] ^= 1;
    EXPECT_FALSE(ReadVersionResourceVersion(wrongSignature.data(), wrongSignature.size(), untouched));
    Bytes noFixedPart = resource;
    noFixedPart[2] = 0, noFixedPart[3] = 0;
    EXPECT_FALSE(ReadVersionResourceVersion(noFixedPart.data(), noFixedPart.size(), untouched));
    EXPECT_EQ("7.7.7.7", Text(untouched));
}
