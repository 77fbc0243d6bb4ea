/*
 * Runs the real controller against a simulated logger and lets a test steer both ends. Requests to
 * the simulator go over the link as JSON, while the controller's news comes back through the hub's
 * signals. start() must succeed before anything that uses the controller or the setup model,
 * because it creates both.
 */
#include "dravionmanagerfixture.h"

#include "core/sensorproperties.h"

#include "core/databranch.h"
#include "core/datafolder.h"

#include <QtTest>

namespace simdravion
{

const QString ManagerFixture::kPort = QStringLiteral("ttyACM0");

ManagerFixture::ManagerFixture()
{
    // A queued signal can carry a type only once it is registered.
    qRegisterMetaType<QextPortInfo>();
    m_hub = std::make_unique<CSorvantaSignals>();
    DravionWindows::install(&m_windows);
}

ManagerFixture::~ManagerFixture()
{
    // The controller is null if start() was not called or failed early. It is shut down while the
    // setup model, windows and hub still exist, and the recorder is uninstalled only after the
    // controller is gone.
    if (m_lm)
        m_lm->ExitLogicManager();
    m_lm.reset();
    m_setup.reset();
    DravionWindows::install(nullptr);
    m_hub.reset();
}

bool ManagerFixture::start(const QJsonObject &fields)
{
    if (!m_link.start(kPort))
        return false;
    // Set before the controller exists, so the logger already has these settings when the search
    // begins.
    if (!fields.isEmpty() && !config(fields))
        return false;
    m_setup = std::make_unique<CSetupInfo>();
    m_lm = std::make_unique<CLogicManager>();
    m_lm->m_SensorInfo.LoadSensorInfo();
    m_lm->InitLogicManager();
    return m_lm->m_pDravionManager != nullptr;
}

bool ManagerFixture::connectLogger(int timeoutMs)
{
    // Taken on this thread: the notice comes from the detection worker.
    QObject receiver;
    QStringList names;
    // Connected before the search starts so that no notice is missed. The queued call runs inside
    // waitUntil's event loop, so the list needs no lock.
    QObject::connect(m_hub.get(), &CSorvantaSignals::LoggerConnected, &receiver,
        [&names](const QString &name) { names << name; }, Qt::QueuedConnection);
    m_lm->StartLoggersDetection();
    if (!waitUntil([&] { return !names.isEmpty(); }, timeoutMs))
        return false;
    // A notice with an empty name does not count as a connected logger.
    return !names.last().isEmpty() && manager()->IsConnected();
}

bool ManagerFixture::config(const QJsonObject &fields)
{
    QJsonObject request = fields;
    request.insert(QStringLiteral("cmd"), QStringLiteral("dravion_config"));
    return sim(request).value(QStringLiteral("ok")).toBool();
}

bool ManagerFixture::fault(const QJsonObject &fields)
{
    QJsonObject request = fields;
    request.insert(QStringLiteral("cmd"), QStringLiteral("dravion_fault"));
    return sim(request).value(QStringLiteral("ok")).toBool();
}

QVector<SimFrame> ManagerFixture::frames(bool clear)
{
    const QJsonObject reply = sim({ { "cmd", "dravion_log" }, { "clear", clear } });
    QVector<SimFrame> out;
    for (const QJsonValue &value : reply.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = value.toObject();
        out.append({ qint64(f.value(QStringLiteral("t")).toDouble()), f.value(QStringLiteral("op")).toInt(),
            QByteArray::fromHex(f.value(QStringLiteral("hex")).toString().toLatin1()) });
    }
    return out;
}

QVector<SimFrame> ManagerFixture::frames(int op, bool clear)
{
    QVector<SimFrame> out;
    // Clearing empties the whole log, including frames with other op values that are not returned
    // here.
    for (const SimFrame &f : frames(clear))
        if (f.op == op)
            out.append(f);
    return out;
}

bool ManagerFixture::waitFrames(int op, int count, int timeoutMs)
{
    // Counts all frames since the log was last cleared, so earlier ones can satisfy the wait at
    // once.
    return waitUntil([&] { return frames(op).size() >= count; }, timeoutMs);
}

bool ManagerFixture::status()
{
    QObject receiver;
    int arrived = 0;
    QObject::connect(m_hub.get(), &CSorvantaSignals::LoggerStatusArrived, &receiver, [&arrived] { ++arrived; },
        Qt::QueuedConnection);
    manager()->ExecuteDravionCmd(LoggerCmd::Status);
    return waitUntil([&] { return arrived > 0; }, 10000);
}

void ManagerFixture::chooseFirstMeasurements()
{
    // Under the manager's state lock: a status reply puts the logger's sensors into the model.
    manager()->editSetup([this](DravionSetupState &) {
        // Sensors that are already active keep their measurement.
        for (CSensorProperties *sensor : qAsConst(m_setup->m_SelectedSensors))
            if (sensor && !sensor->IsActive())
                sensor->activateSensor();
    });
}

QVector<double> ManagerFixture::lastRunValues(int series)
{
    return lastRunArray(series, false);
}

QVector<double> ManagerFixture::lastRunPositions(int series)
{
    return lastRunArray(series, true);
}

QVector<double> ManagerFixture::lastRunArray(int series, bool x)
{
    QVector<double> values;
    CDataFolder *run = m_lm->m_DataManager.GetLastDataFolder();
    if (!run)
        return values;
    // The series number is a position in the run's key list, starting at 0, not a key.
    CDataBranch *branch = m_lm->m_DataManager.GetDataBranchAt(run->m_BranchKeys, series);
    if (!branch)
        return values;
    auto &array = x ? branch->m_X : branch->m_Y;
    for (int i = 0; i < array.GetSize(); ++i)
        values.append(array.GetAt(i));
    return values;
}

} // namespace simdravion
