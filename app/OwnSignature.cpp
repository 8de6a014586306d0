#include "OwnSignature.h"

#include "LibraryFunction.h"
#include "Log.h"
#include "Message.h"
#include "Texts.h"

#include <windows.h>

#include <softpub.h>
#include <stddef.h>
#include <wintrust.h>

namespace {

typedef LONG(WINAPI* WinVerifyTrustFunction)(HWND window, GUID* action, LPVOID data);
typedef PCCRYPT_OID_INFO(WINAPI* CryptFindOIDInfoFunction)(DWORD keyType, void* key, DWORD groupId);

// The results that say the file is not what was signed: its digest, or a
// signature or certificate in it, no longer holds. Every other failure is
// about trust (an unknown root, an expired certificate), which Windows
// shows the user itself, or about what this Windows can read.
const LONG SIGNATURE_NO_LONGER_MATCHES[] = {(LONG)TRUST_E_BAD_DIGEST, (LONG)TRUST_E_CERT_SIGNATURE,
                                             (LONG)NTE_BAD_SIGNATURE};

const char SHA256_OID[] = "2.16.840.1.101.3.4.2.1";

// What WinVerifyTrust loads on demand, by name: the libraries Wine's
// wintrust and crypt32 load for it (WINEDEBUG=+loaddll), and Windows'
// cryptographic provider and URL retrieval. Where the DLL search cannot be
// limited to the system folder (RestrictDllSearch), a DLL of such a name
// beside the installer would be found first; loaded from the system
// folder beforehand, the later loads by name find them loaded.
const char* const verifyLibraries[] = {"CRYPT32.DLL", "MSASN1.DLL", "IMAGEHLP.DLL", "DBGHELP.DLL", "BCRYPT.DLL",
                                       "RSAENH.DLL", "CRYPTSP.DLL", "CRYPTNET.DLL", NULL};

// Whether the installer's headers give it a certificate table.
bool CarriesSignature()
{
    const unsigned char* base = (const unsigned char*)GetModuleHandleA(NULL);
    const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
    const IMAGE_NT_HEADERS32* headers = (const IMAGE_NT_HEADERS32*)(base + dos->e_lfanew);
    return headers->OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY &&
           headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
}

// Whether this Windows knows SHA-256. Windows before XP SP3 does not, and
// its wintrust says a SHA-256 signature does not match (TRUST_E_BAD_DIGEST)
// when it only cannot read it.
bool ReadsSha256()
{
    HMODULE crypt32 = LoadSystemLibrary("CRYPT32.DLL");
    CryptFindOIDInfoFunction findOidInfo;
    return crypt32 && FindFunction(crypt32, "CryptFindOIDInfo", findOidInfo) &&
           findOidInfo(CRYPT_OID_INFO_OID_KEY, (void*)SHA256_OID, CRYPT_HASH_ALG_OID_GROUP_ID) != NULL;
}

bool NoLongerMatches(LONG result)
{
    for (unsigned i = 0; i < sizeof SIGNATURE_NO_LONGER_MATCHES / sizeof SIGNATURE_NO_LONGER_MATCHES[0]; ++i)
        if (result == SIGNATURE_NO_LONGER_MATCHES[i])
            return true;
    return false;
}

}

bool OwnSignatureAllowsRun()
{
    if (!CarriesSignature())
        return true;
    // By its full path: a wintrust.dll beside the installer is not Windows'.
    HMODULE wintrust = LoadSystemLibrary("WINTRUST.DLL");
    if (wintrust)
        LoadSystemLibraries(verifyLibraries);
    WinVerifyTrustFunction verifyTrust;
    if (!wintrust || !FindFunction(wintrust, "WinVerifyTrust", verifyTrust)) {
        LogLine("signature: not checked, this Windows has no wintrust.dll");
        return true;
    }
    char path[MAX_PATH];
    WCHAR widePath[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    if (length == 0 || length >= sizeof path ||
        !MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH)) {
        LogLine("signature: not checked, the installer's own path does not read");
        return true;
    }
    WINTRUST_FILE_INFO file;
    ZeroMemory(&file, sizeof file);
    file.cbStruct = sizeof file;
    file.pcwszFilePath = widePath;
    WINTRUST_DATA data;
    ZeroMemory(&data, sizeof data);
    // The size that every wintrust since Windows 2000 takes; the later
    // members are for Windows 8's signature settings.
    data.cbStruct = offsetof(WINTRUST_DATA, dwUIContext) + sizeof data.dwUIContext;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_IGNORE;
    // Nothing from the network: a run must not wait on it.
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    // Constant, so that the stub needs no data section of its own.
    static const GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = verifyTrust((HWND)INVALID_HANDLE_VALUE, const_cast<GUID*>(&action), &data);
    if (result == ERROR_SUCCESS) {
        LogLine("signature: matches the file, its publisher trusted");
        return true;
    }
    if (!NoLongerMatches(result)) {
        LogLine("signature: matches the file as far as Windows tells (WinVerifyTrust 0x%08lx)", (unsigned long)result);
        return true;
    }
    if (result == (LONG)TRUST_E_BAD_DIGEST && !ReadsSha256()) {
        LogLine("signature: not checked, this Windows cannot read a SHA-256 digest");
        return true;
    }
    LogLine("signature: does not match the file (WinVerifyTrust 0x%08lx)", (unsigned long)result);
    ShowMessage(IDS_SIGNATURE_BROKEN, path);
    return false;
}
