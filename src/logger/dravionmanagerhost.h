#pragma once
// The Dravion protocol's outside world as the logger manager wires it: the application's
// log, settings and hub (CDravionAppHost), the protocol's own view of the setup, the
// catalogue, the controller, the data manager and the windows.

#include "logger/dravionapphost.h"
#include "logger/dravionsensorcatalogue.h"

#include <memory>

class CDravionManager;
class CLogicManager;
class CSensorInfo;

class CDravionManagerHost : public CDravionAppHost
{
public:
    CDravionManagerHost(CDravionManager *manager, CLogicManager *controller);
    ~CDravionManagerHost() override;
    void setManager(CDravionManager *manager) { m_pManager = manager; }

    DravionSetupState &setup() override { return m_Setup; }
    const IDravionCatalogue &catalogue() const override { return *m_pCatalogue; }

    void resetSetup() override;
    int realActiveSensorsCount() override;
    int activeSensorsCount() override;
    int numSelectedSensors() override;
    int updateActiveSensors() override;
    void activateWeatherSensors() override;
    void validateTempHumiditySelectionInternal() override { }
    void validateTempHumiditySelection() override { }
    void validateTempSelectionInternal() override { }
    int compareSensorLists(const DravionSensorList &first, const DravionSensorList &second) override;

    void sendStopCmd() override;
    void sendDownloadCmd() override;
    void restartKeepAliveClock() override;
    void stopKeepAliveTimer() override;
    bool keepAliveTimerRunning() const override;
    void waitHere(int ms) override;
    bool isConnectedViaBluetooth() const override;
    double experimentIntervalSeconds(int rateCode, int sensorCount) override;
    bool activeLoggerIsRunning() const override;
    void userSetCalibration() override;

    void checkNeedsFirmwareUpdate(double version) override;
    void loggerStartedWeatherRun() override;
    void sendQueuedSetupRequest(int request) override;

    void clearCalibrationRunValues() override;
    void setDownloadTimeStamp(qint64 secondsSinceEpoch) override;
    int numDataFolders() const override;
    bool hasWeatherRunFolder() const override;
    void setDataManagerSnapshotFlag(bool snapshot) override;
    qint64 firmwareImageSize() const override;

    // Copies what the user chose in the setup model (rate, samples, trigger, calibration run,
    // range, ids, LEDs) into the protocol's setup before a request is built from it.
    void takeUserSetup();
    // The other way: the calibration-run flag that the end of a run clears.
    void clearCalibrationRunFlag();

private:
    CDravionManager *m_pManager;
    CLogicManager *m_pController;
    DravionSetupState m_Setup;
    std::unique_ptr<CSensorInfo> m_pOwnCatalogue; // without a controller
    std::unique_ptr<CDravionSensorCatalogue> m_pCatalogue;
};
