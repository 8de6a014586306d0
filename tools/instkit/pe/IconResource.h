// The program's icon: the images of an .ico file as icon resources (type
// 3, numbered from 1) and the icon group (type 14) that lists them, which
// Explorer shows for the file.
#pragma once

#include "ResourceDirectory.h"

const uint16_t ICON_RESOURCE_TYPE = 3;         // RT_ICON
const uint16_t ICON_GROUP_RESOURCE_TYPE = 14;  // RT_GROUP_ICON

struct IconImage {
    unsigned width, height;    // in pixels (256 where the file says 0)
    unsigned colours;          // of a palette, 0 when none or 256 and more
    unsigned planes;
    unsigned bitsPerPixel;     // the image's own where the file says 0
    Bytes data;                // the image as the .ico file holds it
};

// The images of an .ico file; throws std::runtime_error naming path when
// it is not one or an image lies outside it.
std::vector<IconImage> ReadIconFile(const Bytes& file, const std::string& path);

// The group resource listing the images as icons 1, 2, ...
Bytes BuildIconGroup(const std::vector<IconImage>& images);

// "3 images: 16x16 8-bit, 32x32 32-bit, ..." of a group resource; empty
// when it does not read.
std::string IconGroupSummary(const unsigned char* data, size_t size);
