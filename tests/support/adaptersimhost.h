#pragma once
// Recording doubles for the adapter stack tests: a host with a small catalogue that records
// every outside call, and a driver of tests/support/adapter_sim.py on the pty peer.

#include "ptylink.h"

#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "logger/rivivirprotocolhandler.h"
#include "logger/rivivirhost.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace adaptersim
{

// Catalogue indices of the fixture records.
enum Index : int {
    Voltage = 1, // kind 0x1000, ids 86-181 (midpoint 133 = 0x85), zero 2047
    Temperature = 2, // kind 0x1000, ids 40-60 (midpoint 50); ids 151-179 read as 50
    Counter = 3, // kind 0x3000, ids 200-220
    Distance = 4, // kind 0x4000, ids 300-320
    Period = 5, // kind 0x2000, ids 400-420
    NoZero = 6, // kind 0x1000, ids 500-520, no zero reading
};

class Host : public IRivIvirHost
{
public:
    Host();

    CSetupInfo &setup() override { return m_setup; }
    const RivIvirCatalogueRecord *catalogueRecord(int index) const override;
    void setDefaultMeasurements(CSensorProperties &sensor) override;
    void log(const QString &line) override { record(QStringLiteral("log ") + line); }
    qint64 monotonicMs() const override { return clockMs; }

    int appMode() const override { return mode; }
    int adapterVendorId() const override { return 0x16D0; }
    void setLastPort(const QString &port) override;
    void saveSettings() override;
    void setChannelValue(int channel, int index, double value) override;

    bool relayFlag() const override { return relay; }
    void setRelayFlag(bool on) override { relay = on; }
    void setTables() override { record(QStringLiteral("setTables")); }
    void updateSensorsInfo() override { record(QStringLiteral("updateSensorsInfo")); }
    void sendSetupCmd(bool wake) override;
    void sendRunCmd(bool wake) override;
    void sendTimingRunCmd(bool wake) override;
    void sendManualSampleCmd(bool wake) override;
    void sendUploadFirmwareCmd(bool wake) override;
    int runMode() const override { return currentRunMode; }
    void showToast(const QString &text, int ms) override;

    int numberOfInputViewsEntries() override { return 1; }
    void createDataEntries(int kind) override;
    void initBeforeRun() override { record(QStringLiteral("initBeforeRun")); }
    void convertAndStore(const double *values, int activeCount) override;
    qint64 prevTriggerValue() const override { return prevTrigger; }
    void setPrevTriggerValue(qint64 value) override { prevTrigger = value; }
    double calculateTimingValue(int code, double t21, double t31, double t43, double t1, double t2) override;
    bool appendTimingPoint(double x, double y) override;

    // The command record the controller's senders would build from the setup.
    CommandParametersStruct commandOf(int id) const;
    void record(const QString &line);
    QStringList calls();
    bool called(const QString &prefix);
    int count(const QString &prefix);
    QVector<QVector<double>> storedSamples();
    // A selected list of sensors of these catalogue indices, all measurements active, on
    // adapter channels 0, 1, ...
    void selectSensors(const QVector<int> &indices);
    // Turns every measurement of the sensor at `position` off or on.
    void setActive(int position, bool active);
    int triggerLevel() const { return m_setup.m_TriggerMeasurement; }

    ILogger *logger = nullptr; // where the senders queue their commands
    int mode = 1;
    std::atomic<qint64> clockMs{1000};
    int currentRunMode = 0;
    bool relay = false;
    qint64 prevTrigger = -1;
    bool hasTimingSeries = true;
    double timingResult = 0.5;
    QVector<QVector<double>> timingCalls;
    QVector<QPointF> timingPoints;
    QString lastPort;
    std::map<std::pair<int, int>, double> channelValues;

private:
    CSetupInfo m_setup;
    std::map<int, RivIvirCatalogueRecord> m_records;
    std::map<int, int> m_measurementCounts;
    std::vector<std::unique_ptr<CSensorProperties>> m_sensors;
    std::mutex m_mutex;
    QStringList m_calls;
    // Plain vectors: copies handed out share nothing with what the process worker appends to.
    std::vector<std::vector<double>> m_stored;
};

// The adapter handler with its requests captured instead of written to a port, fed as the
// process worker feeds it.
class Handler : public CRivIvirProtocolHandler
{
public:
    explicit Handler(IRivIvirHost *host);

    // Writes the bytes to the ring and runs the receive machine while it has its bytes.
    void feed(const QByteArray &bytes);
    bool acked() { return WaitforCmdRecivedEvent(0); }
    int sentCount(const QByteArray &frame) const { return int(sent.count(frame)); }
    // Makes a command holding only `id` the one being served.
    void serve(int id);

    CommandParametersStruct current;
    QList<QByteArray> sent;

protected:
    void sendFrame(const QByteArray &frame) override { sent << frame; }
};

// adapter_sim.py on pseudo-terminals under a fake device folder and sysfs tree
// (QUVARIN_DEV_ROOT and QUVARIN_SYSFS_ROOT while the link lives).
class Link
{
public:
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Starts `script` (adapter_sim.py unless told otherwise) from tests/support.
    bool start(const QString &script = QStringLiteral("adapter_sim.py"));
    // The adapter's port: USB vendor 16d0, product 1000.
    bool plugAdapter(const QString &name);
    QJsonObject call(QJsonObject request, int timeoutMs = 15000);
    // Host requests logged for `name`: each {"t", "op", "hex"}.
    QJsonArray frames(const QString &name, bool clear = false);
    QJsonArray framesOf(const QString &name, int op);
    // Waits until the log holds `count` requests with opcode `op`.
    bool waitFrames(const QString &name, int op, int count, int timeoutMs = 10000);

private:
    quvarin::test::PtyLink m_link;
};

} // namespace adaptersim
