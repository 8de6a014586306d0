#include "Format.h"

namespace {

// The output: characters past the buffer's room are counted, not written.
struct Output {
    char* buffer;
    int room;    // characters that may be written before the zero
    int count;   // characters of the whole text so far

    void Put(char c)
    {
        if (count < room)
            buffer[count] = c;
        ++count;
    }
    void Repeat(char c, int times)
    {
        for (int i = 0; i < times; ++i)
            Put(c);
    }
};

struct Field {
    bool left;         // '-': pad on the right
    bool zero;         // '0': pad numbers with zeros
    int width;
    int precision;     // -1: none given
    char length;       // 'h', 'l', 'z' or 0
    char conversion;
};

int ReadNumber(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9' && n < 100000)
        n = n * 10 + (*p++ - '0');
    return n;
}

// The field: text of length characters, padded to the width; zeros go
// between a sign and the digits.
void PutField(Output& out, const Field& field, const char* sign, const char* text, int length, int zeros)
{
    int signLength = sign ? 1 : 0;
    int padding = field.width - signLength - zeros - length;
    if (padding < 0)
        padding = 0;
    // '0' pads numbers only, and gives way to '-' and to a precision.
    bool padWithZeros = field.zero && !field.left && field.precision < 0 && field.conversion != 's' &&
                        field.conversion != 'c';
    if (!field.left && !padWithZeros)
        out.Repeat(' ', padding);
    if (sign)
        out.Put(*sign);
    if (padWithZeros)
        out.Repeat('0', padding);
    out.Repeat('0', zeros);
    for (int i = 0; i < length; ++i)
        out.Put(text[i]);
    if (field.left)
        out.Repeat(' ', padding);
}

void PutNumber(Output& out, const Field& field, unsigned long value, bool negative, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[3 * sizeof value];
    int length = 0;
    char* end = text + sizeof text;
    while (value) {
        *--end = digits[value % base];
        value /= base;
        ++length;
    }
    // An explicit precision of zero prints nothing for zero.
    if (length == 0 && field.precision != 0) {
        *--end = '0';
        length = 1;
    }
    int zeros = field.precision > length ? field.precision - length : 0;
    static const char minus = '-';
    PutField(out, field, negative ? &minus : 0, end, length, zeros);
}

void PutConversion(Output& out, const Field& field, va_list& args)
{
    switch (field.conversion) {
    case 'c': {
        char c = (char)va_arg(args, int);
        PutField(out, field, 0, &c, 1, 0);
        return;
    }
    case 's': {
        const char* text = va_arg(args, const char*);
        if (!text)
            text = "(null)";
        int length = 0;
        while (text[length] && (field.precision < 0 || length < field.precision))
            ++length;
        PutField(out, field, 0, text, length, 0);
        return;
    }
    case 'd':
    case 'i': {
        // size_t is as wide as long on both targets (ILP32 and LP64).
        long value = field.length == 'l' || field.length == 'z' ? va_arg(args, long)
                   : field.length == 'h' ? (short)va_arg(args, int)
                                        : va_arg(args, int);
        unsigned long magnitude = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
        PutNumber(out, field, magnitude, value < 0, 10, false);
        return;
    }
    case 'p':
        PutNumber(out, field, (unsigned long)va_arg(args, void*), false, 16, false);
        return;
    default: {   // u, x, X
        unsigned long value = field.length == 'l' || field.length == 'z' ? va_arg(args, unsigned long)
                            : field.length == 'h' ? (unsigned short)va_arg(args, unsigned)
                                                 : va_arg(args, unsigned);
        PutNumber(out, field, value, false, field.conversion == 'u' ? 10 : 16, field.conversion == 'X');
        return;
    }
    }
}

bool IsConversion(char c)
{
    return c == 's' || c == 'c' || c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'p';
}

}

int FormatText(char* buffer, int size, const char* format, va_list arguments)
{
    Output out = {buffer, size > 0 ? size - 1 : 0, 0};
    va_list args;
    va_copy(args, arguments);
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out.Put(*p++);
            continue;
        }
        Field field = {false, false, 0, -1, 0, 0};
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else
                break;
        }
        if (*p == '*') {
            ++p;
            field.width = va_arg(args, int);
            if (field.width < 0) {
                field.left = true;
                field.width = field.width < -100000 ? 100000 : -field.width;
            }
        } else {
            field.width = ReadNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                field.precision = va_arg(args, int);
                if (field.precision < 0)
                    field.precision = -1;
            } else {
                field.precision = ReadNumber(p);
            }
        }
        if (*p == 'h' || *p == 'l' || *p == 'z')
            field.length = *p++;
        if (!IsConversion(*p)) {
            // Not ours to interpret: the text stands as it was written.
            while (start < p)
                out.Put(*start++);
            continue;
        }
        field.conversion = *p++;
        PutConversion(out, field, args);
    }
    va_end(args);
    if (size > 0)
        buffer[out.count < out.room ? out.count : out.room] = 0;
    return out.count;
}
