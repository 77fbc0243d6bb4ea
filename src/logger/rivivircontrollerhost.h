#pragma once
// The adapter stack's outside world as the running program provides it: the controller, its
// settings and data manager, the setup model, the sensor catalogue and the main window.

#include "logger/rivivirhost.h"

#include <memory>
#include <mutex>
#include <vector>

class CLogicManager;
class ILogger;

class CRivIvirControllerHost : public IRivIvirHost
{
public:
    explicit CRivIvirControllerHost(CLogicManager *logicManager);
    ~CRivIvirControllerHost() override;

    // The logger the controller's senders and services are called with.
    void setLogger(ILogger *logger) { m_pLogger = logger; }

    CSetupInfo &setup() override;
    const RivIvirCatalogueRecord *catalogueRecord(int index) const override;
    void setDefaultMeasurements(CSensorProperties &sensor) override;
    void log(const QString &line) override;
    qint64 monotonicMs() const override;

    int appMode() const override;
    int adapterVendorId() const override;
    void setLastPort(const QString &port) override;
    void saveSettings() override;
    void setChannelValue(int channel, int index, double value) override;

    bool relayFlag() const override;
    void setRelayFlag(bool on) override;
    void setTables() override;
    void updateSensorsInfo() override;
    void sendSetupCmd(bool wake) override;
    void sendRunCmd(bool wake) override;
    void sendTimingRunCmd(bool wake) override;
    void sendManualSampleCmd(bool wake) override;
    void sendUploadFirmwareCmd(bool wake) override;
    int runMode() const override;
    void showToast(const QString &text, int ms) override;

    int numberOfInputViewsEntries() override;
    void createDataEntries(int kind) override;
    void initBeforeRun() override;
    void convertAndStore(const double *values, int activeCount) override;
    qint64 prevTriggerValue() const override;
    void setPrevTriggerValue(qint64 value) override;
    double calculateTimingValue(int code, double t21, double t31, double t43, double t1, double t2) override;
    bool appendTimingPoint(double x, double y) override;

private:
    CLogicManager *m_pLogicManager = nullptr;
    ILogger *m_pLogger = nullptr;
    // Only while no setup controller exists yet.
    std::unique_ptr<CSetupInfo> m_pFallbackSetup;
    mutable std::mutex m_CatalogueMutex;
    mutable std::vector<RivIvirCatalogueRecord> m_Catalogue;
};
