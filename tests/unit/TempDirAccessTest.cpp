#include "TempDirAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

// Allowed, inherited by files and folders, FILE_ALL_ACCESS, then the SID.
Bytes FullAccessAce(const unsigned char* sid, size_t size)
{
    Bytes ace = {0, 3, (unsigned char)(8 + size), 0, 0xFF, 0x01, 0x1F, 0x00};
    ace.insert(ace.end(), sid, sid + size);
    return ace;
}

}

// Nobody but Administrators and SYSTEM: not the user who started the
// installer, whose unelevated session could otherwise write into it.
TEST(TempDirAccess, TheFoldersAclGrantsFullAccessInheritedToAdministratorsAndSystemAlone)
{
    Bytes acl(TEMP_DIR_ACL_CAPACITY);
    acl.resize(BuildTempDirAcl(acl.data()));

    Bytes expected = {2, 0, 8 + 24 + 20, 0, 2, 0, 0, 0};
    Bytes administrators = FullAccessAce(administratorsSid, sizeof administratorsSid);
    Bytes system = FullAccessAce(systemSid, sizeof systemSid);
    expected.insert(expected.end(), administrators.begin(), administrators.end());
    expected.insert(expected.end(), system.begin(), system.end());
    EXPECT_EQ(expected, acl);
    EXPECT_EQ(Bytes({1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0}),
              Bytes(administratorsSid, administratorsSid + sizeof administratorsSid)) << "S-1-5-32-544";
    EXPECT_EQ(Bytes({1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}), Bytes(systemSid, systemSid + sizeof systemSid))
        << "S-1-5-18";
}
