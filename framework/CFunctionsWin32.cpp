// The C library functions that the installer's code and the code the
// compiler generates call (structure copies become memcpy and memset), for
// an executable that links no C runtime. Built without the compiler's
// built-ins, which would turn these loops back into calls to themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t count)
{
    unsigned char* d = (unsigned char*)to;
    const unsigned char* s = (const unsigned char*)from;
    while (count--)
        *d++ = *s++;
    return to;
}

void* memmove(void* to, const void* from, size_t count)
{
    unsigned char* d = (unsigned char*)to;
    const unsigned char* s = (const unsigned char*)from;
    if (d <= s || d >= s + count)
        return memcpy(to, from, count);
    while (count--)
        d[count] = s[count];
    return to;
}

void* memset(void* to, int value, size_t count)
{
    unsigned char* d = (unsigned char*)to;
    while (count--)
        *d++ = (unsigned char)value;
    return to;
}

int memcmp(const void* a, const void* b, size_t count)
{
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (; count--; ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

void* memchr(const void* bytes, int value, size_t count)
{
    const unsigned char* p = (const unsigned char*)bytes;
    for (; count--; ++p)
        if (*p == (unsigned char)value)
            return (void*)p;
    return 0;
}

size_t strlen(const char* text)
{
    const char* p = text;
    while (*p)
        ++p;
    return (size_t)(p - text);
}

int strncmp(const char* a, const char* b, size_t count)
{
    for (; count--; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            break;
    }
    return 0;
}

int strcmp(const char* a, const char* b) { return strncmp(a, b, (size_t)-1); }

char* strchr(const char* text, int c)
{
    for (;; ++text) {
        if (*text == (char)c)
            return (char*)text;
        if (!*text)
            return 0;
    }
}

char* strstr(const char* text, const char* sub)
{
    size_t n = strlen(sub);
    for (; *text; ++text)
        if (strncmp(text, sub, n) == 0)
            return (char*)text;
    return n == 0 ? (char*)text : 0;
}

char* strncpy(char* to, const char* from, size_t count)
{
    size_t i = 0;
    for (; i < count && from[i]; ++i)
        to[i] = from[i];
    for (; i < count; ++i)
        to[i] = 0;
    return to;
}

}
