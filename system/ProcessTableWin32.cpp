#include "ProcessTable.h"

#include "File.h"
#include "Launch.h"
#include "ProductPresence.h"

#include <windows.h>

bool SystemProcessTable::IsProductRunning() { return ::IsProductRunning(); }

void SystemProcessTable::BroadcastSuiteMessage(unsigned wParam) { ::BroadcastSuiteMessage(wParam); }

bool SystemProcessTable::Launch(const char* program) { return LaunchProgram(program, NULL, false) != 0; }

bool SystemProcessTable::IsFileLocked(const char* path)
{
    CFile file;
    return file.OpenExistingForWrite(path) != 0;
}

unsigned long SystemProcessTable::Ticks() { return GetTickCount(); }

void SystemProcessTable::Sleep(unsigned long milliseconds) { ::Sleep(milliseconds); }
