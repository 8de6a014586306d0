#include "VersionResource.h"


namespace {

const uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
const uint32_t FIXED_STRUCTURE_VERSION = 0x00010000;
const uint32_t FIXED_SIZE = 52;            // VS_FIXEDFILEINFO
const uint32_t FILE_FLAGS_MASK = 0x3F;
const uint32_t FILE_OS_WINDOWS32 = 0x4;    // VOS__WINDOWS32: the 9x and the NT family alike
const uint32_t FILE_TYPE_APP = 0x1;        // VFT_APP
const uint16_t TEXT_VALUE = 1;
const uint16_t BINARY_VALUE = 0;
const char STRING_TABLE_KEY[] = "040904B0";    // US English, Unicode
const uint32_t TRANSLATION = 0x04B00409;       // the same: language, then code page

std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        uint32_t code = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        code = extra ? c & (0x3F >> extra) : c;
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = code << 6 | ((unsigned char)text[i + k] & 0x3F);
        i += 1 + extra;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += (char16_t)(0xD800 + (code >> 10));
            out += (char16_t)(0xDC00 + (code & 0x3FF));
        } else {
            out += (char16_t)code;
        }
    }
    return out;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size())
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            out += (char)code;
        } else if (code < 0x800) {
            out += (char)(0xC0 | code >> 6);
            out += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += (char)(0xE0 | code >> 12);
            out += (char)(0x80 | (code >> 6 & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        } else {
            out += (char)(0xF0 | code >> 18);
            out += (char)(0x80 | (code >> 12 & 0x3F));
            out += (char)(0x80 | (code >> 6 & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void Put16(Bytes& out, uint16_t value)
{
    out.push_back((unsigned char)value);
    out.push_back((unsigned char)(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    Put16(out, (uint16_t)value);
    Put16(out, (uint16_t)(value >> 16));
}

void PadTo4(Bytes& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

void PutText(Bytes& out, const std::u16string& text)
{
    for (char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
}

// One block of the version tree: wLength, wValueLength, wType, the key,
// padding, the value, padding, the children. valueLength counts words for
// a text value and bytes for a binary one.
Bytes Block(const std::string& key, uint16_t type, const Bytes& value, uint16_t valueLength, const Bytes& children)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, valueLength);
    Put16(out, type);
    PutText(out, Utf16(key));
    PadTo4(out);
    out.insert(out.end(), value.begin(), value.end());
    // As the resource compiler writes it: a block's length stops at its
    // last byte; the padding before the next block belongs to neither.
    if (!children.empty()) {
        PadTo4(out);
        out.insert(out.end(), children.begin(), children.end());
    }
    out[0] = (unsigned char)out.size();
    out[1] = (unsigned char)(out.size() >> 8);
    return out;
}

uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (uint32_t)Get16(p + 2) << 16; }

// A block read back: its key, where its value and its children lie.
struct BlockView {
    std::u16string key;
    const unsigned char* value;
    size_t valueSize;   // in bytes
    const unsigned char* children;
    size_t childrenSize;
};

size_t Align4(size_t offset) { return (offset + 3) & ~(size_t)3; }

// The block at data (size bytes left); false when it does not fit.
bool ReadBlock(const unsigned char* data, size_t size, BlockView& block, size_t& length)
{
    if (size < 6)
        return false;
    length = Get16(data);
    uint16_t valueLength = Get16(data + 2);
    uint16_t type = Get16(data + 4);
    if (length < 6 || length > size)
        return false;
    size_t at = 6;
    block.key.clear();
    for (;; at += 2) {
        if (at + 2 > length)
            return false;
        char16_t c = (char16_t)Get16(data + at);
        if (c == 0)
            break;
        block.key += c;
    }
    at = Align4(at + 2);
    size_t valueSize = type == TEXT_VALUE ? 2u * valueLength : valueLength;
    if (at > length || length - at < valueSize)
        return false;
    block.value = data + at;
    block.valueSize = valueSize;
    at = Align4(at + valueSize);
    block.children = data + (at < length ? at : length);
    block.childrenSize = at < length ? length - at : 0;
    return true;
}

template <typename Visit>
bool ForEachChild(const unsigned char* data, size_t size, Visit visit)
{
    size_t at = 0;
    while (at + 6 <= size) {
        BlockView child;
        size_t length;
        if (!ReadBlock(data + at, size - at, child, length))
            return false;
        visit(child);
        at = Align4(at + length);
    }
    return true;
}

}

Bytes BuildVersionResource(const VersionFields& fields)
{
    Bytes fixed;
    uint32_t high = (uint32_t)fields.version[0] << 16 | fields.version[1];
    uint32_t low = (uint32_t)fields.version[2] << 16 | fields.version[3];
    for (uint32_t value : {FIXED_SIGNATURE, FIXED_STRUCTURE_VERSION, high, low, high, low, FILE_FLAGS_MASK, 0u,
                           FILE_OS_WINDOWS32, FILE_TYPE_APP, 0u, 0u, 0u})
        Put32(fixed, value);

    Bytes strings;
    for (const auto& entry : fields.strings) {
        Bytes value;
        std::u16string text = Utf16(entry.second);
        PutText(value, text);
        PadTo4(strings);
        Bytes string = Block(entry.first, TEXT_VALUE, value, (uint16_t)(text.size() + 1), Bytes());
        strings.insert(strings.end(), string.begin(), string.end());
    }
    Bytes table = Block(STRING_TABLE_KEY, TEXT_VALUE, Bytes(), 0, strings);
    Bytes stringInfo = Block("StringFileInfo", TEXT_VALUE, Bytes(), 0, table);
    Bytes translation;
    Put32(translation, TRANSLATION);
    Bytes var = Block("Translation", BINARY_VALUE, translation, 4, Bytes());
    Bytes varInfo = Block("VarFileInfo", TEXT_VALUE, Bytes(), 0, var);
    Bytes children = stringInfo;
    PadTo4(children);
    children.insert(children.end(), varInfo.begin(), varInfo.end());
    return Block("VS_VERSION_INFO", BINARY_VALUE, fixed, FIXED_SIZE, children);
}

bool ReadVersionResource(const unsigned char* data, size_t size, VersionFields& fields)
{
    BlockView root;
    size_t length;
    if (!ReadBlock(data, size, root, length) || root.key != u"VS_VERSION_INFO" || root.valueSize < FIXED_SIZE ||
        Get32(root.value) != FIXED_SIGNATURE)
        return false;
    uint32_t high = Get32(root.value + 8), low = Get32(root.value + 12);
    fields.version[0] = (uint16_t)(high >> 16);
    fields.version[1] = (uint16_t)high;
    fields.version[2] = (uint16_t)(low >> 16);
    fields.version[3] = (uint16_t)low;
    fields.strings.clear();
    bool tableRead = false;
    // A block that does not fit its parent, at any depth, refuses the
    // whole resource rather than leaving out what follows it.
    bool fits = true;
    fits &= ForEachChild(root.children, root.childrenSize, [&](const BlockView& info) {
        if (info.key != u"StringFileInfo")
            return;
        fits &= ForEachChild(info.children, info.childrenSize, [&](const BlockView& table) {
            if (tableRead)
                return;
            tableRead = true;
            fits &= ForEachChild(table.children, table.childrenSize, [&](const BlockView& string) {
                std::u16string value;
                for (size_t i = 0; i + 1 < string.valueSize; i += 2) {
                    char16_t c = (char16_t)Get16(string.value + i);
                    if (c == 0)
                        break;
                    value += c;
                }
                fields.strings.emplace_back(Utf8(string.key), Utf8(value));
            });
        });
    });
    return fits;
}
