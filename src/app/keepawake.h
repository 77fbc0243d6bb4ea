#pragma once

#include <QString>

// Keeps the machine from sleeping while the program runs (a logger run must not be cut
// off by suspend). The request is made once and held for the life of the process.
class KeepAwakeBackend
{
public:
    virtual ~KeepAwakeBackend() = default;
    // Makes the request; true when something granted it.
    virtual bool inhibit(const QString &who, const QString &why) = 0;
};

// login1's "sleep:idle" inhibitor lock on the system bus, else the session's
// ScreenSaver inhibition; silent when no bus answers.
class DBusKeepAwake : public KeepAwakeBackend
{
public:
    bool inhibit(const QString &who, const QString &why) override;

private:
    int m_lockFd = -1;
};

// The first call asks the backend (D-Bus when none is given) and keeps it; later calls do nothing.
// Returns true when this call made the request.
bool requestKeepAwake(KeepAwakeBackend *backend = nullptr);
