#include "Resource.h"

#include "BrandingBlock.h"
#include "File.h"
#include "PayloadCheck.h"
#include "SetupArguments.h"

#include <windows.h>

namespace {

// The resource's bytes, straight from the memory that holds them; null
// when the installer does not carry it.
const unsigned char* FindPayloadResource(int id, size_t* size)
{
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(id), "DataFile");
    if (!resource)
        return NULL;
    HGLOBAL loaded = LoadResource(NULL, resource);
    const unsigned char* data = loaded ? (const unsigned char*)LockResource(loaded) : NULL;
    *size = SizeofResource(NULL, resource);
    return data;
}

// True when the resource is not carried or matches its check value.
bool MatchesCheckValue(int id, unsigned long expected)
{
    size_t size;
    const unsigned char* data = FindPayloadResource(id, &size);
    return !data || Crc32(0, data, size) == expected;
}

}

int WritePayloadResource(int id, const char* path, FileError* error)
{
    if (error)
        *error = 0;

    // 1.
    size_t size;
    const unsigned char* data = FindPayloadResource(id, &size);
    if (!data)
        return 0;

    // 2. The branding block gives only the branding file it carries.
    if (id == BRANDING_RESOURCE && !FindBrandingFile(data, size, &data, &size))
        return 0;

    // 3. One write; a file that could not be completed is removed, so that
    // no truncated archive or branding file is taken for a whole one.
    CFile file;
    FileError failed = file.CreateAlways(path);
    if (!failed)
        failed = file.Write(data, (unsigned long)size);
    if (!failed)
        failed = file.Close();
    if (!failed)
        return 1;
    file.Close();
    CFile::Remove(path);
    if (error)
        *error = failed;
    return 0;
}

int FindDamagedPayloadResource()
{
    size_t size;
    const unsigned char* check = FindPayloadResource(PAYLOAD_CHECK_RESOURCE, &size);
    if (!check)
        return 0;
    PayloadCheckValues values;
    if (!ParsePayloadCheck(check, size, values))
        return PAYLOAD_CHECK_RESOURCE;
    if (!MatchesCheckValue(SETUP_ARCHIVE_RESOURCE, values.setupArchive))
        return SETUP_ARCHIVE_RESOURCE;
    if (!MatchesCheckValue(PRODUCT_ARCHIVE_RESOURCE, values.productArchive))
        return PRODUCT_ARCHIVE_RESOURCE;
    return 0;
}

PayloadTextResult ReadSetupArguments(CString& arguments)
{
    size_t size;
    const unsigned char* data = FindPayloadResource(SETUP_ARGUMENTS_RESOURCE, &size);
    if (!data)
        return PAYLOAD_TEXT_NOT_CARRIED;
    if (!AreSetupArguments(data, size))
        return PAYLOAD_TEXT_INVALID;
    arguments = CString((const char*)data, (int)size);
    return PAYLOAD_TEXT_READ;
}
