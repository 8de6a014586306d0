// Code built on the framework links no C++ runtime library: new goes
// straight to malloc (the process heap in the installer, msvcrt's in the
// sample programs), and a failed allocation returns null instead of
// throwing.
#include <stdlib.h>
#include <windows.h>

void* operator new(size_t size) { return malloc(size); }
void* operator new[](size_t size) { return malloc(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

// A pure virtual function called through a half-built object: a bug that
// ends the run.
extern "C" void __cxa_pure_virtual() { ExitProcess(3); }
