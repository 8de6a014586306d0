// security <path>   records the owner and the access list of a file or
//                   folder, and the SID of the user the driver runs as
#include "Driver.h"

#include "Transcript.h"

#include <sddl.h>

namespace {

std::string SidText(PSID sid)
{
    char* text = NULL;
    if (!sid || !ConvertSidToStringSidA(sid, &text))
        return "";
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string UserSidText()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    std::vector<unsigned char> buffer(512);
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token, TokenUser, buffer.data(), (DWORD)buffer.size(), &needed);
    CloseHandle(token);
    return read ? SidText(((TOKEN_USER*)buffer.data())->User.Sid) : "";
}

}

bool Security(Driver&, const Words& line)
{
    Record record("security");
    record.Text("path", line.words[1]).Text("user", UserSidText());
    std::vector<unsigned char> descriptor(4096);
    DWORD needed = 0;
    if (!GetFileSecurityA(line.words[1].c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                          descriptor.data(), (DWORD)descriptor.size(), &needed)) {
        Write(record.Flag("read", false).Number("code", GetLastError()));
        return true;
    }
    PSID owner = NULL;
    BOOL defaulted, present = FALSE;
    PACL dacl = NULL;
    GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted);
    GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision;
    GetSecurityDescriptorControl(descriptor.data(), &control, &revision);
    std::string aces = "[";
    for (DWORD i = 0; present && dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = NULL;
        if (!GetAce(dacl, i, (void**)&ace))
            break;
        // Allowed and denied ACEs share the layout: header, mask, SID.
        ACCESS_ALLOWED_ACE* known = (ACCESS_ALLOWED_ACE*)ace;
        bool simple = ace->AceType == ACCESS_ALLOWED_ACE_TYPE || ace->AceType == ACCESS_DENIED_ACE_TYPE;
        aces += (aces.size() > 1 ? "," : "") + Record("ace")
                    .Number("type", ace->AceType)
                    .Number("flags", ace->AceFlags)
                    .Number("mask", simple ? (long long)known->Mask : -1)
                    .Text("sid", simple ? SidText(&known->SidStart) : "")
                    .Json();
    }
    Write(record.Flag("read", true)
              .Text("owner", SidText(owner))
              .Flag("dacl", present && dacl)
              .Flag("protected", (control & SE_DACL_PROTECTED) != 0)
              .Raw("aces", aces + "]"));
    return true;
}
