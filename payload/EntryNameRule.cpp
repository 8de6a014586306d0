#include "EntryNameRule.h"

#include <stdexcept>

namespace {

std::string Reason(EntryNameFault fault, const std::string& name)
{
    switch (fault) {
    case ENTRY_NAME_EMPTY:
        return "it is empty";
    case ENTRY_NAME_PATH:
        return "it is a path ('\\', '/', \".\" or \"..\"), which would lead out of the folder";
    case ENTRY_NAME_STREAM:
        return "':' names a drive or a file's stream";
    case ENTRY_NAME_WILDCARD:
        return "Windows refuses ? * | < > \" in file names";
    case ENTRY_NAME_CONTROL:
        return "it holds a control character, which Windows refuses in file names";
    case ENTRY_NAME_NOT_ASCII:
        return "it holds bytes outside ASCII (UTF-8 text), which Windows reads in the machine's code page as other "
               "characters";
    case ENTRY_NAME_DOT_OR_SPACE_AT_END:
        return "Windows drops a dot or a space at the end of a name and would write another file";
    case ENTRY_NAME_DEVICE:
        return "Windows opens a device, not a file, under that name";
    case ENTRY_NAME_TOO_LONG:
        return "it has " + std::to_string(name.size()) + " bytes; at most " + std::to_string(MAX_ENTRY_NAME) +
               " fit after C:\\mw_tmp\\ within Windows' path limit of 260";
    case ENTRY_NAME_PLAIN:
        break;
    }
    return "";
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

}

std::string ShownEntryName(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    for (unsigned char c : name)
        if (c < 32)
            shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else
            shown += (char)c;
    return shown;
}

void RequirePlainEntryName(const std::string& name, const std::string& subject)
{
    EntryNameFault fault = CheckEntryName(name.data(), (int)name.size());
    if (fault != ENTRY_NAME_PLAIN)
        throw std::runtime_error(subject + " cannot be an entry's name: " + Reason(fault, name) + ".");
}

void EntryNameSet::Add(const std::string& name, const std::string& subject)
{
    RequirePlainEntryName(name, subject);
    auto added = byLowerCase.emplace(LowerCase(name), name);
    if (!added.second)
        throw std::runtime_error(subject + " cannot be an entry's name: it differs from the entry '" +
                                 added.first->second + "' only in case, and Windows would write both to one file.");
}
