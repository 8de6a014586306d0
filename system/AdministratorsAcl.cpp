#include "AdministratorsAcl.h"

#include <string.h>

namespace {

enum {
    ACL_REVISION_2 = 2,
    ACL_HEADER_SIZE = 8,
    ACE_HEADER_SIZE = 4,
    ACCESS_ALLOWED = 0,
    INHERITED_BY_FILES_AND_FOLDERS = 0x01 | 0x02,   // object and container inherit
    FILE_ALL_ACCESS_MASK = 0x001F01FF
};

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

}

size_t BuildAdministratorsOnlyAcl(unsigned char* acl)
{
    const unsigned char* sids[2] = {administratorsSid, systemSid};
    size_t sizes[2] = {sizeof administratorsSid, sizeof systemSid};
    size_t at = ACL_HEADER_SIZE;
    for (int i = 0; i < 2; ++i) {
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
    PutWord(acl + 4, 2);
    PutWord(acl + 6, 0);
    return at;
}
