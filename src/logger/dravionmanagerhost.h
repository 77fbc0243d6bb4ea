#pragma once
// The Dravion protocol's outside world as the logger manager wires it: the application's
// log, settings and hub (CDravionAppHost), the protocol's own view of the setup, the
// catalogue, the controller, the data manager and the windows.

#include "logger/dravionapphost.h"
#include "logger/dravionsensorcatalogue.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

class CDravionManager;
class CLogicManager;
class CSensorInfo;
class CSensorProperties;
class CSetupInfo;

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
    void sensorListHasChanged() override;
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
    // Puts the logger's sensors into the setup model: the sensor, incoming, virtual and active
    // lists with their counts. Measurement choices the user made in the model are kept.
    void publishSensors();
    // Before a run's entries are made: also the active and download lists, the download's rate
    // code, sample count and sensor count.
    void publishRunSensors();
    // The items the set-calibration request sends, into the model.
    void publishCalibrationItems();

private:
    // The model's entry of a sensor: one per port, channel, sub-index and catalogue index (the
    // download list has its own), kept for the host's life since the process thread reads the
    // model's lists without a lock. `created` tells a new entry.
    CSensorProperties *properties(const DravionSensor &sensor, bool download, bool *created = nullptr);
    QList<CSensorProperties *> propertiesOf(const DravionSensorList &sensors, bool download);
    // The user's measurement choices of the known sensors, from the model to the protocol.
    void readChoices();
    CSetupInfo *model() const;

    CDravionManager *m_pManager;
    CLogicManager *m_pController;
    DravionSetupState m_Setup;
    std::unique_ptr<CSensorInfo> m_pOwnCatalogue; // without a controller
    std::unique_ptr<CDravionSensorCatalogue> m_pCatalogue;
    using PropertiesKey = std::tuple<bool, int, int, int, int>;
    std::map<PropertiesKey, std::unique_ptr<CSensorProperties>> m_Properties;
    std::recursive_mutex m_PropertiesMutex; // the pool; the GUI and process threads publish
};
