#include "AdministratorsOnly.h"

#include "SecurityApi.h"

bool AdministratorsOnlySecurity::Build()
{
    const SecurityApi* api = GetSecurityApi();
    if (!api) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    BuildAdministratorsOnlyAcl((unsigned char*)acl);
    // Administrators own it: an owner may always change the list, and the
    // user's own SID is also that of the user's unelevated session.
    CopyMemory(owner, administratorsSid, sizeof owner);
    if (!api->initializeDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !api->setDescriptorOwner(&descriptor, (PSID)owner, FALSE) ||
        !api->setDescriptorDacl(&descriptor, TRUE, (PACL)acl, FALSE))
        return false;
    // Windows 2000 on would add the entries a parent folder hands down.
    if (api->setDescriptorControl)
        api->setDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = &descriptor;
    attributes.bInheritHandle = FALSE;
    return true;
}
