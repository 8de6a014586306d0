#include "SecurityApi.h"

#include "LibraryFunction.h"

namespace {

bool Load(SecurityApi& api)
{
    // Kept loaded for the rest of the process, like the registry functions
    // of the same library.
    HMODULE advapi = LoadSystemLibrary("ADVAPI32.DLL");
    if (!advapi)
        return false;
    FindFunction(advapi, "SetSecurityDescriptorControl", api.setDescriptorControl);
    FindFunction(advapi, "SystemFunction036", api.genRandom);
    return FindFunction(advapi, "InitializeSecurityDescriptor", api.initializeDescriptor)
        && FindFunction(advapi, "SetSecurityDescriptorOwner", api.setDescriptorOwner)
        && FindFunction(advapi, "SetSecurityDescriptorDacl", api.setDescriptorDacl)
        && FindFunction(advapi, "GetKernelObjectSecurity", api.getObjectSecurity)
        && FindFunction(advapi, "GetSecurityDescriptorOwner", api.getDescriptorOwner);
}

}

const SecurityApi* GetSecurityApi() { return LoadFunctionsOnce(Load); }

const void* ReadOwner(HANDLE object, DWORD (&descriptor)[OWNER_DESCRIPTOR_DWORDS], size_t* length)
{
    const SecurityApi* api = GetSecurityApi();
    DWORD needed = 0;
    PSID owner = NULL;
    BOOL defaulted = FALSE;
    *length = 0;
    if (!api ||
        !api->getObjectSecurity(object, OWNER_SECURITY_INFORMATION, (PSECURITY_DESCRIPTOR)descriptor,
                                sizeof descriptor, &needed) ||
        !api->getDescriptorOwner((PSECURITY_DESCRIPTOR)descriptor, &owner, &defaulted))
        return NULL;
    // The owner lies inside the descriptor read.
    const char* end = (const char*)descriptor + sizeof descriptor;
    const char* at = (const char*)owner;
    if (at < (const char*)descriptor || at >= end)
        return NULL;
    *length = (size_t)(end - at);
    return owner;
}
