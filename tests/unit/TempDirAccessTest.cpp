#include "TempDirAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

const Bytes user = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xE9, 3, 0, 0};
const Bytes otherUser = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xEA, 3, 0, 0};
const Bytes everyone = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};                      // S-1-1-0
const Bytes users = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 2, 0, 0};          // S-1-5-32-545
const Bytes administrators(administratorsSid, administratorsSid + sizeof administratorsSid);

void Put16(Bytes& bytes, size_t at, unsigned value)
{
    bytes[at] = (unsigned char)value;
    bytes[at + 1] = (unsigned char)(value >> 8);
}

void Put32(Bytes& bytes, size_t at, unsigned long value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, (unsigned)(value >> 16));
}

Bytes TheFoldersAcl()
{
    Bytes acl(TEMP_DIR_ACL_CAPACITY);
    acl.resize(BuildTempDirAcl(user.data(), user.size(), acl.data()));
    return acl;
}

// The ACL with one more ACE of the type for sid.
Bytes WithAce(Bytes acl, unsigned char type, const Bytes& sid)
{
    size_t at = acl.size();
    acl.resize(at + 8 + sid.size());
    acl[at] = type;
    acl[at + 1] = 0;
    Put16(acl, at + 2, 8 + (unsigned)sid.size());
    Put32(acl, at + 4, 0x001F01FF);
    std::copy(sid.begin(), sid.end(), acl.begin() + at + 8);
    Put16(acl, 2, (unsigned)acl.size());
    Put16(acl, 4, acl[4] + 1u);
    return acl;
}

// A self-relative descriptor as GetFileSecurity gives it: the header, the
// owner, then the DACL. dacl "absent": no DACL_PRESENT; "null": present
// without a list.
Bytes Descriptor(const Bytes& owner, const Bytes& acl, const std::string& dacl = "")
{
    Bytes descriptor(20);
    descriptor[0] = 1;
    Put16(descriptor, 2, 0x8000 | (dacl == "absent" ? 0 : 0x0004));
    Put32(descriptor, 4, 20);
    descriptor.insert(descriptor.end(), owner.begin(), owner.end());
    if (dacl.empty()) {
        Put32(descriptor, 16, (unsigned long)descriptor.size());
        descriptor.insert(descriptor.end(), acl.begin(), acl.end());
    }
    return descriptor;
}

bool Protected(const Bytes& descriptor)
{
    return IsTempDirProtected(descriptor.data(), descriptor.size(), user.data(), user.size());
}

}

TEST(TempDirAccess, TheFoldersAclGrantsFullAccessToTheThreeAloneInherited)
{
    Bytes acl = TheFoldersAcl();
    ASSERT_EQ(8u + (8 + 16) + (8 + 12) + (8 + 28), acl.size());
    EXPECT_EQ((Bytes{2, 0, (unsigned char)acl.size(), 0, 3, 0, 0, 0}), Bytes(acl.begin(), acl.begin() + 8));
    // Allowed, inherited by files and folders, FILE_ALL_ACCESS, the SID.
    Bytes first = {0, 3, 24, 0, 0xFF, 0x01, 0x1F, 0x00};
    first.insert(first.end(), administrators.begin(), administrators.end());
    EXPECT_EQ(first, Bytes(acl.begin() + 8, acl.begin() + 32));
    EXPECT_EQ(user, Bytes(acl.end() - user.size(), acl.end()));
    EXPECT_TRUE(Protected(Descriptor(user, acl)));

    Bytes malformed = {1, 16, 0, 0, 0, 0, 0, 5};
    unsigned char unused[TEMP_DIR_ACL_CAPACITY];
    EXPECT_EQ(0u, BuildTempDirAcl(malformed.data(), malformed.size(), unused));
}

TEST(TempDirAccess, AFolderAnyoneElseCanChangeIsNotTrusted)
{
    Bytes ours = TheFoldersAcl();
    Bytes cutShort = Descriptor(user, ours);
    cutShort.pop_back();
    Bytes aceOverrunsList = ours;
    Put16(aceOverrunsList, 8 + 2, 200);
    Bytes listOverrunsDescriptor = ours;
    Put16(listOverrunsDescriptor, 2, 400);
    Bytes shorterThanItsHeader = ours;
    Put16(shorterThanItsHeader, 2, 4);
    Bytes moreAcesThanItHolds = ours;
    Put16(moreAcesThanItHolds, 4, 4);
    Bytes objectAce = WithAce(ours, 5, everyone);   // ACCESS_ALLOWED_OBJECT_ACE
    struct Case {
        const char* description;
        Bytes descriptor;
        bool isProtected;
    } cases[] = {
        {"made by this installer", Descriptor(user, ours), true},
        {"owned by Administrators", Descriptor(administrators, ours), true},
        {"also denying Everyone", Descriptor(user, WithAce(ours, 1, everyone)), true},
        {"also granting Everyone", Descriptor(user, WithAce(ours, 0, everyone)), false},
        {"also granting Users", Descriptor(user, WithAce(ours, 0, users)), false},
        {"also granting another user", Descriptor(user, WithAce(ours, 0, otherUser)), false},
        {"owned by another user", Descriptor(otherUser, ours), false},
        {"owned by Everyone", Descriptor(everyone, ours), false},
        {"without a DACL", Descriptor(user, ours, "absent"), false},
        {"with a null DACL", Descriptor(user, ours, "null"), false},
        {"with an ACE of an unknown kind", Descriptor(user, objectAce), false},
        {"cut short", cutShort, false},
        {"with an ACE past the list's end", Descriptor(user, aceOverrunsList), false},
        {"with a list past the descriptor's end", Descriptor(user, listOverrunsDescriptor), false},
        {"with more ACEs than it holds", Descriptor(user, moreAcesThanItHolds), false},
        {"with a list shorter than its header", Descriptor(user, shorterThanItsHeader), false},
        {"empty", Bytes(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.isProtected, Protected(c.descriptor)) << "a folder " << c.description;
}
