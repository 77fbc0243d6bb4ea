#pragma once
// The Dravion logger stack end to end: the real controller, setup model, data manager and
// Dravion manager against the simulated logger on a pseudo-terminal shown as a USB port.

#include "simdravionlink.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/dravionmanager.h"
#include "logger/dravionwindows.h"

#include <QJsonArray>
#include <QStringList>

#include <memory>
#include <mutex>

namespace simdravion
{

// Records the main-window and setup-window calls of the Dravion stack.
class RecordingWindows : public IDravionWindows
{
public:
    void checkNeedsFirmwareUpdate(double version) override { add(QStringLiteral("checkNeedsFirmwareUpdate(%1)").arg(version)); }
    void loggerStartedWeatherRun() override { add(QStringLiteral("loggerStartedWeatherRun")); }
    void sendQueuedSetupRequest(int request) override { add(QStringLiteral("SendQueuedRequest(%1)").arg(request)); }
    void stopSetupTimers(bool stop) override { add(QStringLiteral("stopTimers(%1)").arg(stop ? "true" : "false")); }
    void updateMinimalSetupWindow() override { add(QStringLiteral("updateMinimalSetupWindow")); }
    bool connectionMessageFlag() const override { return true; }
    QString connectionText() const override { return QString(); }

    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int count(const QString &call) const { return calls().count(call); }

private:
    void add(const QString &call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << call;
    }
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

struct SimFrame {
    qint64 t = 0;
    int op = 0;
    QByteArray bytes;
};

class ManagerFixture
{
public:
    static const QString kPort;

    ManagerFixture();
    ~ManagerFixture();

    // Starts the simulator with one USB logger and builds the controller around the manager.
    bool start(const QJsonObject &config = {});
    // Runs the controller's search and waits for LoggerConnected; true when the logger answered.
    bool connectLogger(int timeoutMs = 20000);

    QJsonObject sim(const QJsonObject &request, int timeoutMs = 15000) { return m_link.call(request, timeoutMs); }
    bool config(const QJsonObject &fields);
    bool fault(const QJsonObject &fields);
    // Host frames the simulator received; `clear` empties its log.
    QVector<SimFrame> frames(bool clear = false);
    QVector<SimFrame> frames(int op, bool clear = false);
    // Waits until the simulator has received `count` frames of `op`.
    bool waitFrames(int op, int count, int timeoutMs = 20000);

    // Asks for a status and waits for its reply; the logger's sensors are then in the setup.
    bool status();
    // The user picks the first measurement of every sensor without a choice, in the setup model.
    void chooseFirstMeasurements();
    // The values of the first series of the last run.
    QVector<double> lastRunValues(int series = 0);
    // Their X positions (sample numbers).
    QVector<double> lastRunPositions(int series = 0);
    int runCount() { return m_lm->m_DataManager.GetNumDataFolders(); }

    CDravionManager *manager() const { return m_lm->m_pDravionManager; }
    CLogicManager *controller() const { return m_lm.get(); }
    CSetupInfo *setupModel() const { return m_setup.get(); }
    CSorvantaSignals *hub() const { return m_hub.get(); }
    RecordingWindows &windows() { return m_windows; }

private:
    QVector<double> lastRunArray(int series, bool x);

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    RecordingWindows m_windows;
    Link m_link;
};

// Waits with the event loop running until `condition` holds; false after `timeoutMs`.
template <typename F> bool waitUntil(F condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace simdravion
