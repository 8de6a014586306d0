// Functions looked up at run time, for those that some Windows versions lack.
#pragma once

#include <windows.h>

// Sets function to module's export name; false when it has none.
template <class Function> bool FindFunction(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(GetProcAddress(module, name));
    return function != NULL;
}
