// The installer's memory comes from the process heap: it links no C
// runtime, whose malloc it would otherwise use. Like msvcrt's, these
// return null when memory runs out.
#include <windows.h>

extern "C" {

void* malloc(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }

void* calloc(size_t count, size_t size)
{
    if (size && count > (size_t)-1 / size)
        return 0;
    size_t total = count * size;
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, total ? total : 1);
}

void free(void* p)
{
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}

void* realloc(void* p, size_t size)
{
    if (!p)
        return malloc(size);
    return HeapReAlloc(GetProcessHeap(), 0, p, size ? size : 1);
}

}
