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
        && FindFunction(advapi, "GetFileSecurityA", api.getFileSecurity)
        && FindFunction(advapi, "GetSecurityDescriptorOwner", api.getDescriptorOwner);
}

}

const SecurityApi* GetSecurityApi() { return LoadFunctionsOnce(Load); }
