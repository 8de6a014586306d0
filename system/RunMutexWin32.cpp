#include "RunMutex.h"

#include "AdministratorsOnly.h"
#include "LibraryFunction.h"
#include "Log.h"
#include "RunMutexOwner.h"
#include "SecurityApi.h"
#include "ServerService.h"

namespace {

const char* const namespaceAlias = "MailWarden";
const char* const namespacedName = "MailWarden\\MailWardenInstallerRun";
const char* const globalName = "Global\\MailWardenInstallerRun";
const char* const plainName = "MailWardenInstallerRun";
// Neither Administrators nor SYSTEM own it, or it shuts administrators out.
const char notARunsMutex[] = "mutex %s passed over: not an administrator's";

// The private namespace functions of Windows Vista on, looked up at run
// time (kernel32 is in every process; older systems lack them).
struct NamespaceApi {
    HANDLE(WINAPI* createBoundary)(LPCSTR name, ULONG flags);
    BOOL(WINAPI* addSid)(HANDLE* boundary, PSID sid);
    VOID(WINAPI* deleteBoundary)(HANDLE boundary);
    HANDLE(WINAPI* createNamespace)(LPSECURITY_ATTRIBUTES attributes, LPVOID boundary, LPCSTR alias);
    HANDLE(WINAPI* openNamespace)(LPVOID boundary, LPCSTR alias);
    BOOLEAN(WINAPI* closeNamespace)(HANDLE space, ULONG flags);
};

bool LoadNamespaceApi(NamespaceApi& api)
{
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    return kernel && FindFunction(kernel, "CreateBoundaryDescriptorA", api.createBoundary) &&
           FindFunction(kernel, "AddSIDToBoundaryDescriptor", api.addSid) &&
           FindFunction(kernel, "DeleteBoundaryDescriptor", api.deleteBoundary) &&
           FindFunction(kernel, "CreatePrivateNamespaceA", api.createNamespace) &&
           FindFunction(kernel, "OpenPrivateNamespaceA", api.openNamespace) &&
           FindFunction(kernel, "ClosePrivateNamespace", api.closeNamespace);
}

// The namespace bounded by the Administrators group: only a process whose
// token holds that group enabled (an elevated one) can make it or open it,
// so nobody else can take a name in it first. Null where the system has
// none.
HANDLE OpenAdministratorsNamespace()
{
    const NamespaceApi* api = LoadFunctionsOnce(LoadNamespaceApi);
    AdministratorsOnlySecurity security;
    if (!api || !security.Build())
        return NULL;
    HANDLE boundary = api->createBoundary(namespaceAlias, 0);
    if (!boundary)
        return NULL;
    DWORD sid[sizeof administratorsSid / sizeof(DWORD)];
    CopyMemory(sid, administratorsSid, sizeof sid);
    HANDLE space = NULL;
    if (api->addSid(&boundary, (PSID)sid)) {
        space = api->createNamespace(security.Attributes(), boundary, namespaceAlias);
        if (!space && GetLastError() == ERROR_ALREADY_EXISTS)
            space = api->openNamespace(boundary, namespaceAlias);
    }
    api->deleteBoundary(boundary);
    return space;
}

}

RunMutex::~RunMutex()
{
    if (handle) {
        ReleaseMutex(handle);
        CloseHandle(handle);
    }
    if (space)
        LoadFunctionsOnce(LoadNamespaceApi)->closeNamespace(space, 0);
}

// In the Administrators' namespace where there is one. Elsewhere on the NT
// family the global name, made with a list that lets in Administrators and
// SYSTEM alone: NT 4.0 refuses a backslash in the name of a kernel object,
// and the plain name is asked for then, as on the 9x family. *checkOwner
// tells whether a mutex found there must prove that it is a run's.
HANDLE RunMutex::Open(bool* checkOwner)
{
    *checkOwner = false;
    if (!IsNtFamily()) {
        name = plainName;
        return CreateMutexA(NULL, FALSE, plainName);
    }
    if (!space)
        space = OpenAdministratorsNamespace();
    if (space) {
        name = namespacedName;
        return CreateMutexA(NULL, FALSE, namespacedName);
    }
    AdministratorsOnlySecurity security;
    SECURITY_ATTRIBUTES* attributes = security.Build() ? security.Attributes() : NULL;
    name = globalName;
    HANDLE mutex = CreateMutexA(attributes, FALSE, globalName);
    if (!mutex && GetLastError() != ERROR_ACCESS_DENIED) {
        name = plainName;
        mutex = CreateMutexA(attributes, FALSE, plainName);
    }
    *checkOwner = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    return mutex;
}

bool RunMutex::Acquire(DWORD waitMs)
{
    DWORD start = GetTickCount();
    bool checkOwner;
    HANDLE mutex = Open(&checkOwner);
    if (!mutex) {
        // A run's mutex lets administrators in: one that does not is
        // someone else's. And where no mutex can be made at all, the
        // stage's lock still keeps two runs apart.
        LogLine(GetLastError() == ERROR_ACCESS_DENIED ? notARunsMutex : "mutex %s cannot be made", name);
        return true;
    }
    DWORD descriptor[OWNER_DESCRIPTOR_DWORDS];
    size_t length;
    const void* owner = checkOwner ? ReadOwner(mutex, descriptor, &length) : NULL;
    if (checkOwner && !IsRunMutexOwner(owner, length)) {
        LogLine(notARunsMutex, name);
        CloseHandle(mutex);
        return true;
    }
    // WAIT_ABANDONED: a run that a kill ended held it; its stage is the
    // recovery's to mend.
    DWORD waited = GetTickCount() - start;
    DWORD result = WaitForSingleObject(mutex, waited < waitMs ? waitMs - waited : 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        handle = mutex;
        return true;
    }
    CloseHandle(mutex);
    return false;
}
