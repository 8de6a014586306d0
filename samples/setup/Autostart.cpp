#include "InstallSteps.h"

#include "Registry.h"
#include "ServerService.h"

#include <windows.h>

#define RUN_SERVICES_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"

const char* RegisterServerAutostart(const char* serverPath, const char* displayName)
{
    // Quoted: the installation folder usually holds a blank.
    CString command;
    if (IsNtFamily()) {
        command.Format("\"%s\" -service", serverPath);
        return InstallServerService(1, command, displayName) ? "service" : NULL;
    }
    command.Format("\"%s\"", serverPath);
    return WriteMachineString(RUN_SERVICES_KEY, "Keltermax_MailWarden", command, true) ? "runservices" : NULL;
}
