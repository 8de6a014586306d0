// The icon file read into the icon group: each image's bits per pixel as the
// file lists them, or the image's own where the list says 0.
#include "IconResource.h"
#include "PeTestImage.h"

#include <gtest/gtest.h>

namespace {

// An .ico file of the images, each listed as 16x16 with the bits given.
Bytes IconFile(const std::vector<std::pair<uint16_t, Bytes>>& images)
{
    Bytes file(6 + 16 * images.size());
    pe_test::Put16(file, 2, 1);
    pe_test::Put16(file, 4, (uint32_t)images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        size_t entry = 6 + 16 * i;
        file[entry] = file[entry + 1] = 16;
        pe_test::Put16(file, entry + 4, 1);
        pe_test::Put16(file, entry + 6, images[i].first);
        pe_test::Put32(file, entry + 8, (uint32_t)images[i].second.size());
        pe_test::Put32(file, entry + 12, (uint32_t)file.size());
        file.insert(file.end(), images[i].second.begin(), images[i].second.end());
    }
    return file;
}

Bytes Bitmap(uint16_t bits)
{
    Bytes header(40 + 64);
    pe_test::Put32(header, 0, 40);
    pe_test::Put16(header, 14, bits);
    return header;
}

Bytes Png(unsigned char depth, unsigned char colourType)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                 0, 0, 0, 16, 0, 0, 0, 16, depth, colourType, 0, 0, 0, 0, 0, 0, 0};
    return png;
}

}

TEST(IconResource, AnImageListedWithZeroBitsTakesItsOwn)
{
    struct Case {
        const char* description;
        uint16_t listed;
        Bytes image;
        unsigned expected;
    } cases[] = {
        {"bitmap of 8 bits listed as 0", 0, Bitmap(8), 8},
        {"bitmap of 32 bits listed as 0", 0, Bitmap(32), 32},
        {"RGBA PNG listed as 0", 0, Png(8, 6), 32},
        {"RGB PNG listed as 0", 0, Png(8, 2), 24},
        {"palette PNG listed as 0", 0, Png(4, 3), 4},
        {"a listed count stands", 4, Bitmap(8), 4},
        {"neither a bitmap nor a PNG", 0, Bytes(12, 'x'), 0},
        {"a PNG of an unknown colour type", 0, Png(8, 5), 0},
    };
    for (const Case& c : cases) {
        std::vector<IconImage> images = ReadIconFile(IconFile({{c.listed, c.image}}), "a.ico");
        ASSERT_EQ(1u, images.size()) << c.description;
        EXPECT_EQ(c.expected, images[0].bitsPerPixel) << c.description;
        Bytes group = BuildIconGroup(images);
        EXPECT_EQ("1 image: 16x16 " + std::to_string(c.expected) + "-bit", IconGroupSummary(group.data(), group.size()))
            << c.description;
    }
}
