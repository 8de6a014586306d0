#include "InstallerApp.h"

#include "Log.h"
#include "ProductPresence.h"
#include "Resource.h"
#include "ServerService.h"

#include <windows.h>

namespace {

const unsigned defaultSettleSeconds = 10;
// A new server that is not up within this time counts as one that failed.
const DWORD comeUpLimitMs = 30000;
const DWORD pollMs = 250;

enum Health { COMING_UP, UP, DOWN };

// Up: the product's mutex is held (the server holds it while it runs), or
// its service reports the running state. Down: its service reports the
// stopped state (a service that ended at once); a program that ends is
// seen only as one that never holds the mutex.
Health HealthOf(ServerKind kind)
{
    if (IsProductRunning())
        return UP;
    if (kind != SERVER_SERVICE)
        return COMING_UP;
    unsigned long state = QueryServerServiceState();
    return state == SERVICE_RUNNING ? UP : state == SERVICE_STOPPED ? DOWN : COMING_UP;
}

// Up within the limit, else down or still coming up.
Health WaitWhileComingUp(ServerKind kind)
{
    DWORD start = GetTickCount();
    Health health;
    while ((health = HealthOf(kind)) == COMING_UP) {
        if (GetTickCount() - start >= comeUpLimitMs)
            break;
        Sleep(pollMs);
    }
    return health;
}

}

unsigned HealthSettleSeconds()
{
    HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(HEALTH_SETTLE_RESOURCE), "DataFile");
    HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
    const unsigned char* data = loaded ? (const unsigned char*)LockResource(loaded) : NULL;
    if (!data || SizeofResource(NULL, resource) != 4)
        return defaultSettleSeconds;
    return data[0] | (data[1] << 8) | (data[2] << 16) | ((unsigned)data[3] << 24);
}

bool InstallerApp::ServerComesUp(ServerKind kind) { return WaitWhileComingUp(kind) == UP; }

bool InstallerApp::NewServerStaysUp(ServerKind kind, unsigned settleSeconds, const CString& installFolder)
{
    Health health = WaitWhileComingUp(kind);
    if (health != UP) {
        LogLine(health == DOWN ? "the new server of %s ended at its start"
                               : "the new server of %s did not come up within 30 s",
                installFolder.GetString());
        return false;
    }
    DWORD up = GetTickCount();
    while (GetTickCount() - up < settleSeconds * 1000) {
        Sleep(pollMs);
        if (HealthOf(kind) != UP) {
            LogLine("the new server of %s stopped %lu ms after it came up", installFolder.GetString(),
                    (unsigned long)(GetTickCount() - up));
            return false;
        }
    }
    LogLine("the new server of %s still runs after %u s", installFolder.GetString(), settleSeconds);
    return true;
}
