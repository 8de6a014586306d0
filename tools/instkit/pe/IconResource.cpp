#include "IconResource.h"

#include <algorithm>
#include <stdexcept>

namespace {

const size_t DIRECTORY_HEADER = 6;   // reserved, type (1 for icons), count
const size_t FILE_ENTRY = 16;        // of an .ico file: ..., size, file offset
const size_t GROUP_ENTRY = 14;       // of a group resource: ..., size, icon id
const uint16_t ICON_TYPE = 1;

uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (uint32_t)Get16(p + 2) << 16; }

void Put16(Bytes& out, uint16_t value)
{
    out.push_back((unsigned char)value);
    out.push_back((unsigned char)(value >> 8));
}

unsigned Dimension(unsigned char stored) { return stored ? stored : 256; }

// The bits per pixel that the image itself says, for an .ico whose list
// says 0 (many tools write that): a PNG's bit depth times its channels, or
// the bitmap header's bit count; 0 when neither reads.
unsigned ImageBitsPerPixel(const Bytes& image)
{
    static const unsigned char PNG_START[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const size_t PNG_DEPTH = 24, PNG_COLOUR_TYPE = 25;
    if (image.size() > PNG_COLOUR_TYPE && std::equal(PNG_START, PNG_START + sizeof PNG_START, image.begin())) {
        // Colour types 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
        static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
        unsigned type = image[PNG_COLOUR_TYPE];
        return type < 7 ? image[PNG_DEPTH] * channels[type] : 0;
    }
    const size_t BITMAP_HEADER = 40, BIT_COUNT = 14;   // BITMAPINFOHEADER.biBitCount
    if (image.size() >= BITMAP_HEADER && Get32(&image[0]) >= BITMAP_HEADER)
        return Get16(&image[BIT_COUNT]);
    return 0;
}

}

std::vector<IconImage> ReadIconFile(const Bytes& file, const std::string& path)
{
    auto fault = [&](const std::string& why) { return std::runtime_error("The icon file '" + path + "' " + why + "."); };
    if (file.size() < DIRECTORY_HEADER || Get16(&file[0]) != 0 || Get16(&file[2]) != ICON_TYPE)
        throw fault("is not an icon file (.ico)");
    size_t count = Get16(&file[4]);
    if (count == 0)
        throw fault("holds no image");
    if ((file.size() - DIRECTORY_HEADER) / FILE_ENTRY < count)
        throw fault("is cut short inside its list of images");
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = &file[DIRECTORY_HEADER + i * FILE_ENTRY];
        uint32_t size = Get32(entry + 8), offset = Get32(entry + 12);
        if (size == 0 || offset > file.size() || file.size() - offset < size)
            throw fault("has image " + std::to_string(i + 1) + " outside the file");
        IconImage image;
        image.width = Dimension(entry[0]);
        image.height = Dimension(entry[1]);
        image.colours = entry[2];
        image.planes = Get16(entry + 4);
        image.bitsPerPixel = Get16(entry + 6);
        image.data.assign(file.begin() + offset, file.begin() + offset + size);
        if (image.bitsPerPixel == 0)
            image.bitsPerPixel = ImageBitsPerPixel(image.data);
        images.push_back(std::move(image));
    }
    return images;
}

Bytes BuildIconGroup(const std::vector<IconImage>& images)
{
    Bytes group;
    Put16(group, 0);
    Put16(group, ICON_TYPE);
    Put16(group, (uint16_t)images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        group.push_back((unsigned char)(image.width & 0xFF));
        group.push_back((unsigned char)(image.height & 0xFF));
        group.push_back((unsigned char)image.colours);
        group.push_back(0);
        Put16(group, (uint16_t)image.planes);
        Put16(group, (uint16_t)image.bitsPerPixel);
        uint32_t size = (uint32_t)image.data.size();
        Put16(group, (uint16_t)size);
        Put16(group, (uint16_t)(size >> 16));
        Put16(group, (uint16_t)(i + 1));
    }
    return group;
}

std::string IconGroupSummary(const unsigned char* data, size_t size)
{
    if (size < DIRECTORY_HEADER || Get16(data + 2) != ICON_TYPE)
        return "";
    size_t count = Get16(data + 4);
    if ((size - DIRECTORY_HEADER) / GROUP_ENTRY < count)
        return "";
    std::string summary = std::to_string(count) + (count == 1 ? " image" : " images");
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + DIRECTORY_HEADER + i * GROUP_ENTRY;
        summary += (i ? ", " : ": ") + std::to_string(Dimension(entry[0])) + "x" + std::to_string(Dimension(entry[1])) +
                   " " + std::to_string(Get16(entry + 6)) + "-bit";
    }
    return summary;
}
