#pragma once
// What the adapter stack reads and writes outside itself besides the setup model: the sensor
// catalogue, the settings, the controller, the data manager and the main window. The stack
// reaches it through one IRivIvirHost, so it can be driven against a recording double and
// wired to the real objects by the manager. Hub signals are raised on CSorvantaSignals.

#include <QString>
#include <QVector>

class CSensorProperties;
class CSetupInfo;

// The catalogue fields the adapter stack reads.
struct RivIvirCatalogueRecord {
    QString name;
    int kindWord = 0;
    int idLow = 0; // first-family id range, low bound included
    int idHigh = 0; // high bound excluded
    bool hasZero = false;
    int zero = 0; // default zero reading
};

class IRivIvirHost
{
public:
    virtual ~IRivIvirHost() = default;

    // The setup the requests are built from and the replies fill.
    virtual CSetupInfo &setup() = 0;
    // Null for an index without a record.
    virtual const RivIvirCatalogueRecord *catalogueRecord(int index) const = 0;
    virtual void setDefaultMeasurements(CSensorProperties &sensor) = 0;

    virtual void log(const QString &line) = 0;
    // Steady milliseconds, the controller's clock.
    virtual qint64 monotonicMs() const = 0;

    // Settings.
    virtual int appMode() const = 0;
    // The maker's USB vendor id that marks the adapter's port (product 0x1000).
    virtual int adapterVendorId() const = 0;
    virtual void setLastPort(const QString &port) = 0;
    virtual void saveSettings() = 0;
    // Entry `index` of the settings' value array of `channel`, under its lock; nothing when
    // that array holds no such entry.
    virtual void setChannelValue(int channel, int index, double value) = 0;

    // Controller.
    virtual bool relayFlag() const = 0;
    virtual void setRelayFlag(bool on) = 0;
    virtual void setTables() = 0;
    virtual void updateSensorsInfo() = 0;
    virtual void sendSetupCmd(bool wake) = 0;
    virtual void sendRunCmd(bool wake) = 0;
    virtual void sendTimingRunCmd(bool wake) = 0;
    virtual void sendManualSampleCmd(bool wake) = 0;
    virtual void sendUploadFirmwareCmd(bool wake) = 0;
    // The main window's run mode: 0 normal, 1 photogate timing.
    virtual int runMode() const = 0;
    virtual void showToast(const QString &text, int ms) = 0;

    // Data manager.
    virtual int numberOfInputViewsEntries() = 0;
    // Creates the run's data entry of `kind` and counts the run.
    virtual void createDataEntries(int kind) = 0;
    virtual void initBeforeRun() = 0;
    virtual void convertAndStore(const double *values, int activeCount) = 0;
    virtual qint64 prevTriggerValue() const = 0;
    virtual void setPrevTriggerValue(qint64 value) = 0;
    virtual double calculateTimingValue(int code, double t21, double t31, double t43, double t1, double t2) = 0;
    // Appends one timing point to the first series of the last run; false without one.
    virtual bool appendTimingPoint(double x, double y) = 0;
};
