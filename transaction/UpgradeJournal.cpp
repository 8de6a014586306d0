#include "UpgradeJournal.h"

#include "PayloadCheck.h"

#include <string.h>

namespace {

const char magic[] = "MWJ1";
const int magicLength = 4;
const int crcLength = 4;

void AppendCrc(CString& journal)
{
    unsigned long crc = Crc32(0, journal.GetString(), (size_t)journal.GetLength());
    for (int i = 0; i < crcLength; ++i)
        journal += (char)((crc >> (8 * i)) & 0xFF);
}

}

bool NextName(const CString& names, int* position, CString& name)
{
    int end = names.Find('/', *position);
    if (end < 0)
        return false;
    name = names.Mid(*position, end - *position);
    *position = end + 1;
    return true;
}

bool EncodeJournal(const CString& names, CString& journal)
{
    CString bytes(magic);
    CString name;
    int position = 0;
    while (NextName(names, &position, name)) {
        if (name.IsEmpty() || name.GetLength() > 255)
            return false;
        bytes += (char)name.GetLength();
        bytes += name;
    }
    bytes.Append("", 1);
    AppendCrc(bytes);
    if (bytes.GetLength() != magicLength + names.GetLength() + 1 + crcLength)
        return false;
    journal = bytes;
    return true;
}

bool DecodeJournal(const CString& journal, CString& names)
{
    int length = journal.GetLength();
    if (length < magicLength + 1 + crcLength || memcmp(journal.GetString(), magic, magicLength) != 0)
        return false;
    CString body(journal.GetString(), length - crcLength);
    AppendCrc(body);
    if (memcmp(body.GetString(), journal.GetString(), (size_t)length) != 0)
        return false;
    const unsigned char* bytes = (const unsigned char*)journal.GetString();
    int end = length - crcLength - 1;   // the zero byte
    CString list;
    int at = magicLength;
    while (at < end) {
        int nameLength = bytes[at];
        if (nameLength == 0 || at + 1 + nameLength > end)
            return false;
        list.Append((const char*)bytes + at + 1, nameLength);
        list += '/';
        at += 1 + nameLength;
    }
    if (at != end || bytes[end] != 0)
        return false;
    names = list;
    return true;
}
