#include "SecurityApi.h"

#include "LibraryFunction.h"

namespace {

bool Load(SecurityApi& api)
{
    // Kept loaded for the rest of the process, like the registry functions
    // of the same library.
    HMODULE advapi = LoadLibraryA("ADVAPI32.DLL");
    if (!advapi)
        return false;
    FindFunction(advapi, "SetSecurityDescriptorControl", api.setDescriptorControl);
    return FindFunction(advapi, "OpenProcessToken", api.openProcessToken)
        && FindFunction(advapi, "GetTokenInformation", api.getTokenInformation)
        && FindFunction(advapi, "InitializeSecurityDescriptor", api.initializeDescriptor)
        && FindFunction(advapi, "SetSecurityDescriptorDacl", api.setDescriptorDacl)
        && FindFunction(advapi, "GetFileSecurityA", api.getFileSecurity);
}

}

const SecurityApi* GetSecurityApi() { return LoadFunctionsOnce(Load); }
