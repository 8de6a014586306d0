// A second thread and the counting semaphores that hand it work, with a
// Windows backend (CreateThread and semaphores, which Windows 95 and NT 4.0
// both have; no C runtime is involved) and a POSIX backend for host builds.
#pragma once

class CSemaphore {
public:
    CSemaphore();
    ~CSemaphore();

    // False when the system has no semaphore to give; the object is then
    // unusable.
    bool Create(long initial);
    void Release();
    void Wait();

private:
    CSemaphore(const CSemaphore&);
    CSemaphore& operator=(const CSemaphore&);
#ifdef _WIN32
    void* handle;
#else
    void* semaphore;   // a sem_t of its own
#endif
};

class CThread {
public:
    typedef void (*Function)(void* argument);

    CThread();
    ~CThread();   // waits for a thread still running

    // Runs function(argument) on a new thread; false when none could be
    // started.
    bool Start(Function function, void* argument);
    // Waits until the thread has returned; at once when none runs.
    void Join();

private:
    CThread(const CThread&);
    CThread& operator=(const CThread&);
#ifdef _WIN32
    void* handle;
#else
    unsigned long thread;   // a pthread_t
    bool running;
#endif
    Function function;
    void* argument;
    friend struct ThreadStart;
};
