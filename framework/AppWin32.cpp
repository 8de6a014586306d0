#include "App.h"

#include "String.h"

#include <string.h>
#include <windows.h>

namespace {

CWinApp* theApp = 0;

}

CWinApp::CWinApp() : exitCode(0) { theApp = this; }

CWinApp::~CWinApp()
{
    if (theApp == this)
        theApp = 0;
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::ExitInstance() { return exitCode; }

// The command line as Windows gives it, split here: the installer has no C
// runtime that would split it into argv.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) { DispatchCommandLine(info, GetCommandLineA()); }

CWinApp* AfxGetApp() { return theApp; }

const char* AppName()
{
    static char name[MAX_PATH];
    if (name[0])
        return name;
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return "Installer";
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    memcpy(name, base, (size_t)(path + n + 1 - base));
    char* dot = 0;
    for (char* p = name; *p; ++p)
        if (*p == '.')
            dot = p;
    if (dot)
        *dot = 0;
    return name;
}

int RunApplication()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 2;
    if (app->InitInstance()) {
        MSG msg;
        while (GetMessageA(&msg, NULL, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return app->ExitInstance();
}

// The entry of the programs that link the C runtime (the sample setup
// program); the installer enters through framework/EntryWin32.cpp.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunApplication(); }
