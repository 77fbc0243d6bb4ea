#pragma once
// The main-window and setup-window calls of the Dravion stack. The main window installs its
// implementation once it exists; until then (and in tests without one) nothing happens.

#include <QString>

#include <atomic>

class IDravionWindows
{
public:
    virtual ~IDravionWindows() = default;
    virtual void checkNeedsFirmwareUpdate(double version) = 0;
    virtual void loggerStartedWeatherRun() = 0;
    virtual void sendQueuedSetupRequest(int request) = 0;
    virtual void stopSetupTimers(bool stop) = 0;
    virtual void updateMinimalSetupWindow() = 0;
    // While set, no "Trying to connect..." message is raised.
    virtual bool connectionMessageFlag() const = 0;
    virtual QString connectionText() const = 0;
};

namespace DravionWindows {
// The installed windows; null when none is.
IDravionWindows *get();
void install(IDravionWindows *windows);
} // namespace DravionWindows
