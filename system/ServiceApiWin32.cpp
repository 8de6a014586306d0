#include "ServiceApi.h"

#include "LibraryFunction.h"

namespace {

bool Load(ServiceApi& api)
{
    // Kept loaded for the rest of the process, like the registry functions
    // of the same library.
    HMODULE advapi = LoadSystemLibrary("ADVAPI32.DLL");
    return advapi && FindFunction(advapi, "OpenSCManagerA", api.openManager)
        && FindFunction(advapi, "OpenServiceA", api.openService)
        && FindFunction(advapi, "CreateServiceA", api.createService)
        && FindFunction(advapi, "DeleteService", api.deleteService)
        && FindFunction(advapi, "StartServiceA", api.startService)
        && FindFunction(advapi, "ControlService", api.controlService)
        && FindFunction(advapi, "QueryServiceStatus", api.queryStatus)
        && FindFunction(advapi, "CloseServiceHandle", api.closeHandle);
}

}

const ServiceApi* GetServiceApi() { return LoadFunctionsOnce(Load); }
