// The security functions of advapi32 that the temporary folder and the run
// mutex need,
// looked up at run time: Windows 95's advapi32 lacks them, and importing
// one would keep Installer.exe from loading there.
#pragma once

#include <windows.h>

struct SecurityApi {
    BOOL(WINAPI* initializeDescriptor)(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
    BOOL(WINAPI* setDescriptorOwner)(PSECURITY_DESCRIPTOR descriptor, PSID owner, BOOL defaulted);
    BOOL(WINAPI* setDescriptorDacl)(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl,
                                    BOOL defaulted);
    // Windows 2000 on; null before. NT 4.0 merges no inherited entries
    // into an explicit list, so it needs no protection from them.
    BOOL(WINAPI* setDescriptorControl)(PSECURITY_DESCRIPTOR descriptor,
                                       SECURITY_DESCRIPTOR_CONTROL mask,
                                       SECURITY_DESCRIPTOR_CONTROL bits);
    BOOL(WINAPI* getObjectSecurity)(HANDLE object, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor,
                                    DWORD size, LPDWORD needed);
    BOOL(WINAPI* getDescriptorOwner)(PSECURITY_DESCRIPTOR descriptor, PSID* owner, LPBOOL defaulted);
    // RtlGenRandom, Windows XP on; null before.
    BOOLEAN(WINAPI* genRandom)(PVOID buffer, ULONG length);
};

// The functions, looked up on the first call; null when advapi32 lacks any
// of those every NT version has.
const SecurityApi* GetSecurityApi();

// The owner of the object open as handle (with READ_CONTROL), read into
// the descriptor given, and in *length the bytes of it at hand there; null
// when it cannot be read.
enum { OWNER_DESCRIPTOR_DWORDS = 128 };
const void* ReadOwner(HANDLE object, DWORD (&descriptor)[OWNER_DESCRIPTOR_DWORDS], size_t* length);
