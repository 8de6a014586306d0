#include "Thread.h"

#include <windows.h>

struct ThreadStart {
    static DWORD WINAPI Run(void* self)
    {
        CThread* thread = (CThread*)self;
        thread->function(thread->argument);
        return 0;
    }
};

CSemaphore::CSemaphore() : handle(0) {}

CSemaphore::~CSemaphore()
{
    if (handle)
        CloseHandle(handle);
}

bool CSemaphore::Create(long initial)
{
    handle = CreateSemaphoreA(0, initial, 0x7FFFFFFF, 0);
    return handle != 0;
}

void CSemaphore::Release() { ReleaseSemaphore(handle, 1, 0); }

void CSemaphore::Wait() { WaitForSingleObject(handle, INFINITE); }

CThread::CThread() : handle(0), function(0), argument(0) {}

CThread::~CThread() { Join(); }

bool CThread::Start(Function f, void* a)
{
    function = f;
    argument = a;
    // Windows 95 fails CreateThread without the thread id's address.
    DWORD id;
    handle = CreateThread(0, 0, ThreadStart::Run, this, 0, &id);
    return handle != 0;
}

void CThread::Join()
{
    if (!handle)
        return;
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    handle = 0;
}
