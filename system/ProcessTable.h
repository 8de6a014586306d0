// The product's programs as an upgrade meets them (each holds the mutex
// "MailWardenIsRunning" while it runs and hears the suite's broadcast),
// the programs it launches, the files other programs hold, and the clock
// its waits read: behind one small interface so that a host test can run
// the upgrade against a model whose waits take no time.
// SystemProcessTable is the real one.
#pragma once

class ProcessTable {
public:
    // A program of the product holds its mutex: the plain name, and the
    // Global\ one where the system has session namespaces.
    virtual bool IsProductRunning() = 0;
    // The registered window message "MailWardenSuiteMsg" to every
    // top-level window; wParam 1: an installer starts; 2: end now.
    virtual void BroadcastSuiteMessage(unsigned wParam) = 0;
    // Starts the program, with its own folder as its working folder; false,
    // with its message shown, when it cannot.
    virtual bool Launch(const char* program) = 0;
    // The file cannot be opened for writing without sharing: a program
    // holds it open (a running executable among them), or it is read-only,
    // or missing.
    virtual bool IsFileLocked(const char* path) = 0;
    // Milliseconds from some start, wrapping as GetTickCount does.
    virtual unsigned long Ticks() = 0;
    virtual void Sleep(unsigned long milliseconds) = 0;

protected:
    ~ProcessTable() = default;
};

#ifdef _WIN32
class SystemProcessTable : public ProcessTable {
public:
    bool IsProductRunning() override;
    void BroadcastSuiteMessage(unsigned wParam) override;
    bool Launch(const char* program) override;
    bool IsFileLocked(const char* path) override;
    unsigned long Ticks() override;
    void Sleep(unsigned long milliseconds) override;
};
#endif
