#pragma once
// Recording doubles for the Dravion protocol tests: a host that records every outside
// call as a line of text, a small catalogue with one record of each shape the frames
// treat differently, and a handler that captures its frames and handler calls.
// Host records everything; AppHost leaves the log, settings and hub to the real ones.

#include "logger/dravionapphost.h"
#include "logger/dravionhost.h"
#include "logger/dravionprotocolhandler.h"

#include <QStringList>

#include <map>

namespace simdravion
{

// Catalogue indices of the fixture records.
enum Index : int {
    EarlyCounter = 22, // earlier family, kind 0x3000
    Temperature = 71, // id 0x01, kind 0, one measurement
    Light = 72, // id 0x02, reverse trigger, two measurements
    CompoundA = 73, // id 0x0700, kind 4, sub-ids 0x700 0x710
    CompoundParent = 74, // id 0x0705, kind 4, sub-ids 0x700 0x710
    CompoundB = 75, // id 0x0710, kind 4, sub-ids 0x700 0x710
    Counter = 76, // id 0x3000, kind 0x3000, its own only sub-id
    Kind153 = 77, // id 0x50, kind 153
    Photogate = 78, // id 74, kind 2, first-family id 0x1234
    CalType7 = 79, // id 0x60, calibration type 7
    CalType11 = 80, // id 0x61, calibration type 11
    WeatherRange = 81, // id 0x40, no measurement active by default
    WideKind = 82, // id 0x62, kind 0x2000 (four-byte samples)
    Ise = 83, // id 0x75, three measurements
    InternalA1 = 191,
    InternalA2 = 192,
    InternalB1 = 193,
    InternalB2 = 194,
};

class Catalogue : public IDravionCatalogue
{
public:
    Catalogue();
    int recordCount() const override { return 232; }
    const DravionCatalogueRecord *record(int index) const override;
    int indexById(int id) const override;

    std::map<int, DravionCatalogueRecord> records;
};

// The setup, catalogue, controller, windows and data manager of the tests, over either
// a bare host or the application's own log, settings and hub.
template <typename Base> class FixtureHost : public Base
{
public:
    DravionSetupState &setup() override { return m_setup; }
    const IDravionCatalogue &catalogue() const override
    {
        return realCatalogue ? *realCatalogue : static_cast<const IDravionCatalogue &>(m_catalogue);
    }

    void resetSetup() override { record(QStringLiteral("ResetSetup")); }
    int realActiveSensorsCount() override;
    int activeSensorsCount() override { return m_setup.activeSensors.size(); }
    int numSelectedSensors() override;
    int updateActiveSensors() override;
    void activateWeatherSensors() override { record(QStringLiteral("activateWeatherSensors")); }
    void validateTempHumiditySelectionInternal() override
    {
        record(QStringLiteral("validateTempHumiditySelectionInternal"));
    }
    void validateTempHumiditySelection() override { record(QStringLiteral("validateTempHumiditySelection")); }
    void validateTempSelectionInternal() override { record(QStringLiteral("validateTempSelectionInternal")); }
    int compareSensorLists(const DravionSensorList &first, const DravionSensorList &second) override;

    void sendStopCmd() override { record(QStringLiteral("SendStopCmd")); }
    void sendDownloadCmd() override { record(QStringLiteral("SendDownloadCmd")); }
    void restartKeepAliveClock() override { record(QStringLiteral("RestartKeepAliveClock")); }
    void stopKeepAliveTimer() override { record(QStringLiteral("stopKeepAliveTimer")); }
    bool keepAliveTimerRunning() const override { return keepAliveRunning; }
    void waitHere(int ms) override { record(QStringLiteral("WaitHere(%1)").arg(ms)); }
    bool isConnectedViaBluetooth() const override { return bluetooth; }
    double experimentIntervalSeconds(int rateCode, int sensorCount) override;
    bool activeLoggerIsRunning() const override { return loggerIsRunning; }
    void userSetCalibration() override { record(QStringLiteral("UserSetCalibration")); }

    void checkNeedsFirmwareUpdate(double version) override
    {
        record(QStringLiteral("checkNeedsFirmwareUpdate(%1)").arg(version));
    }
    void loggerStartedWeatherRun() override { record(QStringLiteral("loggerStartedWeatherRun")); }
    void sendQueuedSetupRequest(int request) override
    {
        record(QStringLiteral("SendQueuedRequest(%1)").arg(request));
    }

    void clearCalibrationRunValues() override { record(QStringLiteral("ClearCalibrationRunValues")); }
    void setDownloadTimeStamp(qint64 seconds) override
    {
        record(QStringLiteral("DownloadTimeStamp(%1)").arg(seconds));
    }
    int numDataFolders() const override { return dataFolders; }
    bool hasWeatherRunFolder() const override { return weatherFolder; }
    void setDataManagerSnapshotFlag(bool snapshot) override
    {
        record(QStringLiteral("SnapshotFlag(%1)").arg(snapshot ? "true" : "false"));
    }
    qint64 firmwareImageSize() const override { return imageSize; }

    void record(const QString &call) { calls << call; }
    // A sensor of the given catalogue record with its default measurements.
    DravionSensorPtr sensor(int catalogueIndex, int port, bool active = true) const;

    QStringList calls;
    // Set to use another catalogue (the program's own) in place of the fixture records.
    const IDravionCatalogue *realCatalogue = nullptr;
    bool keepAliveRunning = false;
    bool bluetooth = false;
    bool loggerIsRunning = false;
    int dataFolders = 1;
    bool weatherFolder = true;
    qint64 imageSize = -1;

private:
    DravionSetupState m_setup;
    Catalogue m_catalogue;
};

class Host : public FixtureHost<IDravionHost>
{
public:
    void log(const QString &line) override { logLines << line; }
    bool debugMode() const override { return debug; }
    QDateTime now() const override { return clock; }

    int appMode() const override { return mode; }
    int weatherPhase() const override { return phase; }
    void setWeatherPhase(int p) override { phase = p; }
    void setSettingsLoggerRunning(bool r) override { settingsLoggerRunning = r; }
    void setRunStartedInWeatherMode(int w) override { runStartedInWeather = w; }
    QString portFriendlyName() const override { return friendlyName; }
    int weatherRateCode() const override { return weatherRate; }
    void saveSettings() override { record(QStringLiteral("SaveSettings")); }

    void batteryLevelUpdate(int level) override
    {
        record(QStringLiteral("BatteryLevelUpdate(%1)").arg(level));
    }
    void loggerNameUpdate(const QString &name) override
    {
        record(QStringLiteral("LoggerNameUpdate(%1)").arg(name));
    }
    void guiModallessMsg(const QString &title, const QString &text, bool ok, bool close) override;
    void hideModallessMsg() override { record(QStringLiteral("HideModallessMsg")); }
    void startSnapshotTimer(bool start) override
    {
        record(QStringLiteral("StartSnapshotTimer(%1)").arg(start ? "true" : "false"));
    }
    void setRunButtonToPlay() override { record(QStringLiteral("SetRunButtonToPlay")); }
    void startWeatherKeepAlive() override { record(QStringLiteral("StartWeatherKeepAlive")); }
    void sensorListHasChanged() override { record(QStringLiteral("sensorListHasChanged")); }
    void loggerSetRangeFinished() override { record(QStringLiteral("LoggerSetRangeFinished")); }
    void dravButtonPressed() override { record(QStringLiteral("DravButtonPressed")); }
    void loggerExperimentEnd() override { record(QStringLiteral("LoggerExperimentEnd")); }
    void enteredDfuMode() override { record(QStringLiteral("EnteredDFUMode")); }

    QStringList logLines;
    bool debug = false;
    QDateTime clock = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    int mode = 1;
    int phase = 0;
    bool settingsLoggerRunning = false;
    int runStartedInWeather = -1;
    QString friendlyName = QStringLiteral("STM32 Virtual ComPort (ttyACM0)");
    int weatherRate = 6;
};

using AppHost = FixtureHost<CDravionAppHost>;

// The handler with its frames captured and its handler operations recorded in the host.
class Handler : public CDravionProtocolHandler
{
public:
    template <typename H>
    explicit Handler(H *host)
        : CDravionProtocolHandler(host)
        , m_calls(&host->calls)
    {
    }

    // Feeds bytes to the ring and runs the machine while the ring has what it needs.
    // Returns the number of steps taken; stops after `maxSteps` (a spinning machine).
    int feed(const QByteArray &bytes, int maxSteps = 100000);
    // As the process thread does: steps while the next step has its bytes.
    int pump(int maxSteps = 100000);

    QList<QByteArray> frames;
    // Also put the frames on the link (the port must be open).
    bool wire = false;
    bool acceptHeaders = true;
    QByteArray lastSamples;

protected:
    void sendFrame(const QByteArray &frame) override
    {
        frames << frame;
        if (wire)
            CDravionProtocolHandler::sendFrame(frame);
    }

public:
    void RunAckHandler() override { record(QStringLiteral("RunAckHandler")); }
    void StopAckHandler() override { record(QStringLiteral("StopAckHandler")); }
    void StatusHandler() override { record(QStringLiteral("StatusHandler")); }
    void SetRangeAckHandler() override { record(QStringLiteral("SetRangeAckHandler")); }
    void HelloHandler() override { record(QStringLiteral("HelloHandler")); }
    void CreateTimingData() override { record(QStringLiteral("CreateTimingData")); }
    void HandleTimingData(const uchar *payload, int length) override;
    void DownloadAckHandler() override { record(QStringLiteral("DownloadAckHandler")); }
    void ShutDownAckHAndler() override { record(QStringLiteral("ShutDownAckHAndler")); }
    void PreRunReqHandler() override { record(QStringLiteral("PreRunReqHandler")); }
    bool DataPacketHeaderHandler(const uchar *header) override;
    void CreateDataEntry(int, int kind) override { record(QStringLiteral("CreateDataEntry(%1)").arg(kind)); }
    void SnapShotHandler(const uchar *samples, int length) override;
    void DataPacketHandler(const uchar *samples, int length) override;
    void EnterBootLoaderModeAckHandler() override { record(QStringLiteral("EnterBootLoaderModeAckHandler")); }
    void EnterBootLoaderModeInfoAckHandler() override
    {
        record(QStringLiteral("EnterBootLoaderModeInfoAckHandler"));
    }
    void BootLoaderInfoPacketAckHandler() override
    {
        record(QStringLiteral("BootLoaderInfoPacketAckHandler"));
    }
    void BootLoaderEndAckHandler() override { record(QStringLiteral("BootLoaderEndAckHandler")); }
    void SignalCmdRecivedEvent() override { record(QStringLiteral("ack")); }

private:
    void record(const QString &call) { m_calls->append(call); }

    QStringList *m_calls;
};

} // namespace simdravion
