#include "AdministratorsAcl.h"

#include <gtest/gtest.h>

#include <vector>

typedef std::vector<unsigned char> Bytes;

// Nobody but Administrators and SYSTEM: not the user who started the
// installer, whose unelevated session could otherwise write into it.
TEST(AdministratorsAcl, TheAclGrantsFullAccessInheritedToAdministratorsAndSystemAlone)
{
    Bytes acl(ADMINISTRATORS_ONLY_ACL_CAPACITY);
    acl.resize(BuildAdministratorsOnlyAcl(acl.data()));

    const Bytes expected = {
        2, 0, 52, 0, 2, 0, 0, 0,                           // revision 2, 52 bytes, 2 ACEs
        0, 3, 24, 0, 0xFF, 0x01, 0x1F, 0x00,               // allowed, inherited by files and folders, FILE_ALL_ACCESS
        1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0,   // S-1-5-32-544, Administrators
        0, 3, 20, 0, 0xFF, 0x01, 0x1F, 0x00,
        1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0,               // S-1-5-18, SYSTEM
    };
    EXPECT_EQ(expected, acl);
}
