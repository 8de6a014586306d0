#include "TempDirAccess.h"

#include <string.h>

namespace {

enum {
    ACL_REVISION_2 = 2,
    ACL_HEADER_SIZE = 8,
    ACE_HEADER_SIZE = 4,
    ACCESS_ALLOWED = 0,
    ACCESS_DENIED = 1,
    INHERITED_BY_FILES_AND_FOLDERS = 0x01 | 0x02,   // object and container inherit
    FILE_ALL_ACCESS_MASK = 0x001F01FF,
    SELF_RELATIVE_HEADER_SIZE = 20,
    DACL_PRESENT = 0x0004,
    SELF_RELATIVE = 0x8000,
    MAX_SUB_AUTHORITIES = 15
};

unsigned Word(const unsigned char* at) { return at[0] | at[1] << 8; }

unsigned long Dword(const unsigned char* at)
{
    return (unsigned long)at[0] | (unsigned long)at[1] << 8 | (unsigned long)at[2] << 16 |
           (unsigned long)at[3] << 24;
}

void PutWord(unsigned char* at, unsigned value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

void PutDword(unsigned char* at, unsigned long value)
{
    PutWord(at, (unsigned)(value & 0xFFFF));
    PutWord(at + 2, (unsigned)(value >> 16));
}

bool SameSid(const unsigned char* a, size_t aSize, const unsigned char* b, size_t bSize)
{
    return aSize == bSize && memcmp(a, b, aSize) == 0;
}

// One of the three the folder lets in.
bool IsTrusted(const unsigned char* sid, size_t size, const unsigned char* userSid, size_t userSidSize)
{
    return SameSid(sid, size, administratorsSid, sizeof administratorsSid) ||
           SameSid(sid, size, systemSid, sizeof systemSid) || SameSid(sid, size, userSid, userSidSize);
}

// The SID at a descriptor's offset, or 0 when it does not lie whole inside.
size_t SidAt(const unsigned char* descriptor, size_t size, unsigned long offset)
{
    if (offset == 0 || offset >= size)
        return 0;
    return SidSize(descriptor + offset, size - offset);
}

bool AclGrantsOnlyTo(const unsigned char* acl, size_t size, const unsigned char* userSid, size_t userSidSize)
{
    if (size < ACL_HEADER_SIZE)
        return false;
    // The list's own size: at least its header, and inside the descriptor.
    size_t end = Word(acl + 2);
    if (end < ACL_HEADER_SIZE || end > size)
        return false;
    unsigned count = Word(acl + 4);
    size_t at = ACL_HEADER_SIZE;
    for (unsigned i = 0; i < count; ++i) {
        if (end - at < ACE_HEADER_SIZE + 4)
            return false;
        const unsigned char* ace = acl + at;
        size_t aceSize = Word(ace + 2);
        if (aceSize < ACE_HEADER_SIZE + 4 || aceSize > end - at)
            return false;
        if (ace[0] == ACCESS_ALLOWED) {
            const unsigned char* sid = ace + ACE_HEADER_SIZE + 4;
            size_t sidSize = SidSize(sid, aceSize - ACE_HEADER_SIZE - 4);
            if (!sidSize || !IsTrusted(sid, sidSize, userSid, userSidSize))
                return false;
        } else if (ace[0] != ACCESS_DENIED) {
            return false;
        }
        at += aceSize;
    }
    return true;
}

}

const unsigned char administratorsSid[16] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};   // S-1-5-32-544
const unsigned char systemSid[12] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};                          // S-1-5-18

size_t SidSize(const unsigned char* sid, size_t size)
{
    if (size < 8 || sid[0] != 1 || sid[1] > MAX_SUB_AUTHORITIES)
        return 0;
    size_t whole = 8 + 4 * (size_t)sid[1];
    return whole <= size ? whole : 0;
}

size_t BuildTempDirAcl(const unsigned char* userSid, size_t userSidSize, unsigned char* acl)
{
    userSidSize = SidSize(userSid, userSidSize);
    if (!userSidSize)
        return 0;
    const unsigned char* sids[3] = {administratorsSid, systemSid, userSid};
    size_t sizes[3] = {sizeof administratorsSid, sizeof systemSid, userSidSize};
    size_t at = ACL_HEADER_SIZE;
    for (int i = 0; i < 3; ++i) {
        unsigned char* ace = acl + at;
        size_t aceSize = ACE_HEADER_SIZE + 4 + sizes[i];
        ace[0] = ACCESS_ALLOWED;
        ace[1] = INHERITED_BY_FILES_AND_FOLDERS;
        PutWord(ace + 2, (unsigned)aceSize);
        PutDword(ace + 4, FILE_ALL_ACCESS_MASK);
        memcpy(ace + 8, sids[i], sizes[i]);
        at += aceSize;
    }
    acl[0] = ACL_REVISION_2;
    acl[1] = 0;
    PutWord(acl + 2, (unsigned)at);
    PutWord(acl + 4, 3);
    PutWord(acl + 6, 0);
    return at;
}

bool IsTempDirProtected(const unsigned char* descriptor, size_t size, const unsigned char* userSid,
                        size_t userSidSize)
{
    userSidSize = SidSize(userSid, userSidSize);
    if (size < SELF_RELATIVE_HEADER_SIZE || descriptor[0] != 1)
        return false;
    unsigned control = Word(descriptor + 2);
    if (!(control & SELF_RELATIVE) || !(control & DACL_PRESENT))
        return false;
    unsigned long ownerOffset = Dword(descriptor + 4);
    size_t ownerSize = SidAt(descriptor, size, ownerOffset);
    if (!ownerSize || !IsTrusted(descriptor + ownerOffset, ownerSize, userSid, userSidSize))
        return false;
    // A DACL that is present but null lets everyone in.
    unsigned long daclOffset = Dword(descriptor + 16);
    if (daclOffset == 0 || daclOffset >= size)
        return false;
    return AclGrantsOnlyTo(descriptor + daclOffset, size - daclOffset, userSid, userSidSize);
}
