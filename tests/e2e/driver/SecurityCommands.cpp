// security <path>   records the owner and the access list of a file or
//                   folder, and the SID of the user the driver runs as
// hold-mutex <name> <how>   creates the named mutex and owns it until the
//                   end of the scenario, as a program without
//                   administrator rights can: how is "user" (the driver's
//                   user its owner, nobody else let in) or "no-access" (an
//                   empty access list, which lets nobody open it)
// release-mutex <name>   lets go of a mutex that hold-mutex made
#include "Driver.h"

#include "Transcript.h"

#include <sddl.h>

namespace {

std::map<std::string, HANDLE> heldMutexes;

std::string SidText(PSID sid)
{
    char* text = NULL;
    if (!sid || !ConvertSidToStringSidA(sid, &text))
        return "";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The token's user, in buffer; null when it cannot be read.
PSID UserSid(std::vector<unsigned char>& buffer)
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return NULL;
    buffer.resize(512);
    DWORD needed = 0;
    BOOL read = GetTokenInformation(token, TokenUser, buffer.data(), (DWORD)buffer.size(), &needed);
    CloseHandle(token);
    return read ? ((TOKEN_USER*)buffer.data())->User.Sid : NULL;
}

std::string UserSidText()
{
    std::vector<unsigned char> buffer;
    return SidText(UserSid(buffer));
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

bool HoldMutex(Driver&, const Words& line)
{
    const std::string& how = line.words[2];
    std::vector<unsigned char> user;
    PSID owner = UserSid(user);
    SECURITY_DESCRIPTOR descriptor;
    ACL acl;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&acl, sizeof acl, ACL_REVISION);
    SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
    if (how == "no-access") {
        SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE);
    } else if (how != "user") {
        Write(Record("error").Text("unknown-mutex-kind", how));
        return false;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    HANDLE mutex = CreateMutexA(&attributes, TRUE, line.words[1].c_str());
    DWORD error = GetLastError();
    Write(Record("hold-mutex").Text("name", line.words[1]).Flag("made", mutex && error != ERROR_ALREADY_EXISTS)
              .Number("code", mutex ? 0 : error));
    if (mutex)
        heldMutexes[line.words[1]] = mutex;
    return mutex != NULL;
}

bool ReleaseMutexCommand(Driver&, const Words& line)
{
    auto held = heldMutexes.find(line.words[1]);
    if (held == heldMutexes.end()) {
        Write(Record("error").Text("mutex-not-held", line.words[1]));
        return false;
    }
    ReleaseMutex(held->second);
    CloseHandle(held->second);
    heldMutexes.erase(held);
    return true;
}
