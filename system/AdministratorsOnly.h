// Security attributes for what only administrators may touch (NT family):
// owned by Administrators, with the access list of AdministratorsAcl.h,
// given when the object is made, so that nobody can change it in between.
#pragma once

#include "AdministratorsAcl.h"

#include <windows.h>

class AdministratorsOnlySecurity {
public:
    // False when the security functions are missing or refuse; the
    // system's error code is then the last error.
    bool Build();
    SECURITY_ATTRIBUTES* Attributes() { return &attributes; }

private:
    DWORD acl[ADMINISTRATORS_ONLY_ACL_CAPACITY / sizeof(DWORD) + 1];
    DWORD owner[sizeof administratorsSid / sizeof(DWORD)];
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes;
};
