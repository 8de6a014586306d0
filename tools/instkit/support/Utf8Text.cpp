#include "Utf8Text.h"

size_t FirstNonUtf8Byte(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = (unsigned char)text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The continuation bytes and the range of the first of them, which
        // excludes overlong forms, surrogates and codes past U+10FFFF.
        size_t extra;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else
            return i;
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size())
                return i;
            unsigned char c = (unsigned char)text[i + k];
            if (k == 1 ? c < low || c > high : c < 0x80 || c > 0xBF)
                return i;
        }
        i += 1 + extra;
    }
    return std::string::npos;
}
