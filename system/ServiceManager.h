// The server's NT service, and the autostart registration that says how
// the server starts with the system, as an upgrade meets them: behind one
// small interface so that a host test can run the upgrade against a model
// whose service runs, stops, fails to start or dies after a while.
// ServerServiceManager is the real one (ServerService.h).
#pragma once

class ServiceManager {
public:
    // STATE_STARTING: start pending; STATE_PENDING: any other change under way.
    enum State { STATE_UNKNOWN, STATE_STOPPED, STATE_STARTING, STATE_PENDING, STATE_RUNNING };

    // True on the NT family, where the server runs as a service when one
    // is installed.
    virtual bool IsNtFamily() = 0;
    // The server starts with the system: its service is installed (NT), or
    // its RunServices value can be read (9x).
    virtual bool IsAutostartRegistered() = 0;
    virtual bool Start() = 0;
    // True when the service accepted the stop request; returns once it
    // reports the stopped state, or a minute has passed.
    virtual bool Stop() = 0;
    // STATE_UNKNOWN when it cannot be queried (no service, or the 9x family).
    virtual State Query() = 0;

protected:
    ~ServiceManager() = default;
};

#ifdef _WIN32
class ServerServiceManager : public ServiceManager {
public:
    bool IsNtFamily() override;
    bool IsAutostartRegistered() override;
    bool Start() override;
    bool Stop() override;
    State Query() override;
};
#endif
