// The security functions of advapi32 that the temporary folder needs,
// looked up at run time: Windows 95's advapi32 lacks them, and importing
// one would keep Installer.exe from loading there.
#pragma once

#include <windows.h>

struct SecurityApi {
    BOOL(WINAPI* openProcessToken)(HANDLE process, DWORD access, PHANDLE token);
    BOOL(WINAPI* getTokenInformation)(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer,
                                      DWORD size, PDWORD needed);
    BOOL(WINAPI* initializeDescriptor)(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
    BOOL(WINAPI* setDescriptorDacl)(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                    BOOL defaulted);
    BOOL(WINAPI* getFileSecurity)(LPCSTR path, SECURITY_INFORMATION what,
                                  PSECURITY_DESCRIPTOR descriptor, DWORD size, LPDWORD needed);
    // Windows 2000 on; null before. NT 4.0 merges no inherited entries
    // into an explicit list, so it needs no protection from them.
    BOOL(WINAPI* setDescriptorControl)(PSECURITY_DESCRIPTOR descriptor,
                                       SECURITY_DESCRIPTOR_CONTROL mask,
                                       SECURITY_DESCRIPTOR_CONTROL bits);
};

// The functions, looked up on the first call; null when advapi32 lacks any
// of those every NT version has.
const SecurityApi* GetSecurityApi();
