/*
 * Forwards part of the protocol's host interface to two process-wide objects: the settings object
 * behind CSettings::m_pSettings and the signal hub. Getters and setters go straight to settings
 * fields, while events pass through toHub. Either object may be absent, in which case reads give a
 * neutral value and writes or events are dropped. The class keeps no state of its own and stays
 * abstract, since setup(), catalogue() and other pure virtuals are left to a derived class.
 */
#include "logger/dravionapphost.h"

#include "app/logfile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"

namespace
{
// Raisers on worker threads may run before the hub exists (tests, early start-up).
template <typename Raise> void toHub(Raise raise)
{
    // The pointer is read once, so the one tested is the one used. Without a hub the event is
    // lost, not kept for later.
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        raise(*hub);
}
} // namespace

void CDravionAppHost::log(const QString &line)
{
    log_file(line);
}

bool CDravionAppHost::debugMode() const
{
    return CSettings::m_pSettings && CSettings::m_pSettings->m_debugMode;
}

int CDravionAppHost::appMode() const
{
    // The fallback 0 makes weatherMode() false, because that needs mode 3.
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_applicationMode.load() : 0;
}

int CDravionAppHost::weatherPhase() const
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_weatherDownloadPhase.load() : 0;
}

void CDravionAppHost::setWeatherPhase(int phase)
{
    // Changes only the field in the settings object; saveSettings() is a separate call.
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_weatherDownloadPhase = phase;
}

void CDravionAppHost::setSettingsLoggerRunning(bool running)
{
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_weatherRunning = running;
}

void CDravionAppHost::setRunStartedInWeatherMode(int weather)
{
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_weatherData = weather;
}

QString CDravionAppHost::portFriendlyName() const
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_loggerName.value() : QString();
}

int CDravionAppHost::weatherRateCode() const
{
    return CSettings::m_pSettings ? CSettings::m_pSettings->m_weatherRateCode.load() : 0;
}

void CDravionAppHost::saveSettings()
{
    if (CSettings::m_pSettings)
        CSettings::m_pSettings->SaveSettings();
}

void CDravionAppHost::batteryLevelUpdate(int level)
{
    toHub([level](CSorvantaSignals &hub) { hub.SignalBatteryLevelUpdate(level); });
}

void CDravionAppHost::loggerNameUpdate(const QString &name)
{
    toHub([&name](CSorvantaSignals &hub) { hub.SignalLoggerNameUpdate(name); });
}

void CDravionAppHost::guiModallessMsg(const QString &title, const QString &text, bool ok, bool close)
{
    // Capturing by reference works because toHub runs the lambda before it returns, while the
    // caller's strings still exist.
    toHub([&](CSorvantaSignals &hub) { hub.SignalGuiModallessMsg(title, text, ok, close); });
}

void CDravionAppHost::hideModallessMsg()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalHideModallessMsg(); });
}

void CDravionAppHost::startSnapshotTimer(bool start)
{
    toHub([start](CSorvantaSignals &hub) { hub.SignalStartSnapshotTimer(start); });
}

void CDravionAppHost::setRunButtonToPlay()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalSetRunButtonToPlay(); });
}

void CDravionAppHost::startWeatherKeepAlive()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalStartWeatherKeepAlive(); });
}

void CDravionAppHost::sensorListHasChanged()
{
    toHub([](CSorvantaSignals &hub) { emit hub.sensorListHasChanged(); });
}

void CDravionAppHost::loggerSetRangeFinished()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalLoggerSetRangeFinished(); });
}

void CDravionAppHost::dravButtonPressed()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalDravButtonPressed(); });
}

void CDravionAppHost::loggerExperimentEnd()
{
    toHub([](CSorvantaSignals &hub) { hub.SignalLoggerExperimentEnd(); });
}

void CDravionAppHost::enteredDfuMode()
{
    toHub([](CSorvantaSignals &hub) { hub.SingalEnteredDFUMode(); });
}
