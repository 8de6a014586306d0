// The access list of the temporary folder on the NT family, and the test of
// whether a folder found under its name is one the installer can trust.
// Security identifiers (SIDs), access lists (ACLs) and self-relative
// security descriptors are handled as the bytes Windows lays them out in,
// so that the decision runs and is tested on the host too.
#pragma once

#include <stddef.h>

enum {
    // An ACL of three ACEs, each with a SID of at most 15 sub-authorities.
    TEMP_DIR_ACL_CAPACITY = 8 + 3 * (8 + 8 + 4 * 15)
};

// The well-known SIDs of the local Administrators group and of SYSTEM.
extern const unsigned char administratorsSid[16];
extern const unsigned char systemSid[12];

// The size of a well-formed SID of at most size bytes, else 0.
size_t SidSize(const unsigned char* sid, size_t size);

// Writes the folder's ACL into acl (TEMP_DIR_ACL_CAPACITY bytes): full
// access for Administrators, SYSTEM and userSid, inherited by the files and
// folders made in it, and nothing for anyone else. Its size, or 0 when
// userSid is not a well-formed SID.
size_t BuildTempDirAcl(const unsigned char* userSid, size_t userSidSize, unsigned char* acl);

// True when the self-relative security descriptor of size bytes lets in
// nobody but Administrators, SYSTEM and userSid: an owner among them (an
// owner may change the list), a DACL that is present and not null, and
// only ACEs that grant to them or that deny. Anything it cannot read, an
// unknown kind of ACE included, counts as not protected.
bool IsTempDirProtected(const unsigned char* descriptor, size_t size, const unsigned char* userSid,
                        size_t userSidSize);
