#pragma once
// The part of the Dravion protocol's outside world that the application core already
// provides: the log file, the settings object and the process-wide signal hub. The setup
// model, catalogue, controller, windows and data manager stay for the logger manager.

#include "logger/dravionhost.h"

class CDravionAppHost : public IDravionHost
{
public:
    void log(const QString &line) override;
    bool debugMode() const override;
    QDateTime now() const override { return QDateTime::currentDateTime(); }

    int appMode() const override;
    int weatherPhase() const override;
    void setWeatherPhase(int phase) override;
    void setSettingsLoggerRunning(bool running) override;
    void setRunStartedInWeatherMode(int weather) override;
    QString portFriendlyName() const override;
    int weatherRateCode() const override;
    void saveSettings() override;

    void batteryLevelUpdate(int level) override;
    void loggerNameUpdate(const QString &name) override;
    void guiModallessMsg(const QString &title, const QString &text, bool ok, bool close) override;
    void hideModallessMsg() override;
    void startSnapshotTimer(bool start) override;
    void setRunButtonToPlay() override;
    void startWeatherKeepAlive() override;
    void sensorListHasChanged() override;
    void loggerSetRangeFinished() override;
    void dravButtonPressed() override;
    void loggerExperimentEnd() override;
    void enteredDfuMode() override;
};
