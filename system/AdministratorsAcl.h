// The access list of what only administrators may touch on the NT family
// (the temporary folder, the run's guard), built as the bytes Windows lays
// it out in, so that it is tested on the host too.
#pragma once

#include "WellKnownSids.h"

#include <stddef.h>

enum {
    // An ACL of two ACEs: Administrators (16-byte SID) and SYSTEM (12).
    ADMINISTRATORS_ONLY_ACL_CAPACITY = 8 + (8 + 16) + (8 + 12)
};

// Writes the ACL into acl (ADMINISTRATORS_ONLY_ACL_CAPACITY bytes): full
// access for Administrators and SYSTEM, inherited by the files and folders
// made in a folder that has it, and nothing for anyone else, the user who
// started the installer included: under UAC that user's unelevated session
// runs whatever a web page leaves. Returns its size.
size_t BuildAdministratorsOnlyAcl(unsigned char* acl);
