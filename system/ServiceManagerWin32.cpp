#include "ServiceManager.h"

#include "ServerService.h"

#include <windows.h>

bool ServerServiceManager::IsNtFamily() { return ::IsNtFamily(); }

bool ServerServiceManager::IsAutostartRegistered()
{
    return ::IsNtFamily() ? IsServerServiceInstalled() : IsServerRunServicesRegistered();
}

bool ServerServiceManager::Start() { return StartServerService(); }

bool ServerServiceManager::Stop() { return StopServerService(); }

ServiceManager::State ServerServiceManager::Query()
{
    switch (QueryServerServiceState()) {
    case SERVICE_RUNNING:
        return STATE_RUNNING;
    case SERVICE_STOPPED:
        return STATE_STOPPED;
    case SERVICE_START_PENDING:
        return STATE_STARTING;
    case 0:
        return STATE_UNKNOWN;
    default:
        return STATE_PENDING;
    }
}
