#include "ProductVersion.h"

#include "Format.h"

namespace {

unsigned long ReadLittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | (unsigned long)bytes[1] << 8 | (unsigned long)bytes[2] << 16 | (unsigned long)bytes[3] << 24;
}

}

bool ParseProductVersion(const char* text, ProductVersion& version)
{
    ProductVersion parsed = {{0, 0, 0, 0}};
    int part = 0;
    const char* at = text;
    for (;;) {
        if (*at < '0' || *at > '9' || part == 4)
            return false;
        unsigned long number = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
            number = number * 10 + (unsigned long)(*at - '0');
            if (number > 65535)
                return false;
        }
        parsed.part[part++] = (unsigned short)number;
        if (*at == 0)
            break;
        if (*at++ != '.')
            return false;
    }
    version = parsed;
    return true;
}

namespace {

int FormatInto(char* text, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = FormatText(text, size, format, args);
    va_end(args);
    return length;
}

}

void FormatProductVersion(const ProductVersion& version, char (&text)[PRODUCT_VERSION_TEXT_SIZE])
{
    FormatInto(text, PRODUCT_VERSION_TEXT_SIZE, "%u.%u.%u.%u", (unsigned)version.part[0], (unsigned)version.part[1],
               (unsigned)version.part[2], (unsigned)version.part[3]);
}

int CompareProductVersions(const ProductVersion& a, const ProductVersion& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.part[i] != b.part[i])
            return a.part[i] < b.part[i] ? -1 : 1;
    return 0;
}

// VS_VERSIONINFO: a 6-byte header (whose second word is the fixed part's
// length), the key "VS_VERSION_INFO" in UTF-16 with its zero (32 bytes),
// padding to a 4-byte boundary, then VS_FIXEDFILEINFO: the signature
// 0xFEEF04BD, the structure's version, the file version and the product
// version (most significant double word first).
bool ReadVersionResourceVersion(const unsigned char* data, size_t size, ProductVersion& version)
{
    const size_t fixedAt = 40, fixedSize = 52, productAt = fixedAt + 16;
    if (size < fixedAt + fixedSize || (size_t)(data[2] | data[3] << 8) < fixedSize ||
        ReadLittleEndian32(data + fixedAt) != 0xFEEF04BDul)
        return false;
    unsigned long high = ReadLittleEndian32(data + productAt), low = ReadLittleEndian32(data + productAt + 4);
    version.part[0] = (unsigned short)(high >> 16);
    version.part[1] = (unsigned short)(high & 0xFFFF);
    version.part[2] = (unsigned short)(low >> 16);
    version.part[3] = (unsigned short)(low & 0xFFFF);
    return true;
}
