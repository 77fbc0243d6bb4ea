// The Dravion stack over Bluetooth LE: the real controller, setup model, data manager and
// Dravion manager against the simulated logger behind the mock BlueZ (its frames travel as
// GATT writes and notifications), and the link stopped at every moment of its life.

#include "testmain.h"

#include "dravionmanagerfixture.h"
#include "mockbluez.h"

#include "app/settings.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/bluetoothapi.h"
#include "logger/dravionmanager.h"
#include "logger/dravionwindows.h"

#include <QAtomicInt>

using quvarin::test::MockBluez;
using simdravion::RecordingWindows;
using simdravion::waitUntil;

namespace
{
const QString Logger = QStringLiteral("E0:E2:E6:A1:B2:C3");
const QString LoggerName = QStringLiteral("DVII-0042");
const QString LoggerPort = QStringLiteral("BTHLE\\Dev_e0e2e6a1b2c3");

// Qt Bluetooth's complaint about a controller deleted before BlueZ let the device go: a
// link stopped on purpose never earns it.
QAtomicInt deletedWhileConnected;
QtMessageHandler testLogHandler = nullptr;

void countDeletedWhileConnected(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("deleted while connected")))
        deletedWhileConnected.ref();
    testLogHandler(type, context, message);
}
} // namespace

class TestBluetoothDravion : public QObject
{
    Q_OBJECT

    // Host frames the simulated logger received.
    QVector<int> receivedOps()
    {
        QVector<int> ops;
        const QJsonArray frames = m_mock.sim(Logger, { { "cmd", "dravion_log" } }).value("frames").toArray();
        for (const QJsonValue &f : frames)
            ops << f.toObject().value("op").toInt();
        return ops;
    }

    bool simConfig(const QJsonObject &fields)
    {
        QJsonObject request = fields;
        request.insert("cmd", "dravion_config");
        return m_mock.sim(Logger, request).value("ok").toBool();
    }

    void connected()
    {
        // Queued to this thread: the hub emits from the manager's threads.
        QObject receiver;
        QStringList ports;
        connect(
            m_hub.get(), &CSorvantaSignals::LoggerConnected, &receiver,
            [&ports](const QString &port) { ports << port; }, Qt::QueuedConnection);
        m_lm->StartLoggersDetection();
        QVERIFY(waitUntil([&] { return !ports.isEmpty(); }, 30000));
        QCOMPARE(ports.last(), LoggerName);
        QVERIFY(manager()->IsConnected());
        // The stop after the hello, then a status: the logger's sensors are in the setup.
        QVERIFY(waitUntil([&] { return receivedOps().contains(0x02); }));
        int statuses = 0;
        connect(
            m_hub.get(), &CSorvantaSignals::LoggerStatusArrived, &receiver, [&statuses] { ++statuses; },
            Qt::QueuedConnection);
        manager()->ExecuteDravionCmd(LoggerCmd::Status);
        QVERIFY(waitUntil([&] { return statuses > 0; }, 10000));
        // Under the manager's state lock: a status reply puts the logger's sensors into the model.
        manager()->editSetup([this](DravionSetupState &) {
            for (CSensorProperties *sensor : qAsConst(m_setup->m_SelectedSensors))
                if (sensor && !sensor->IsActive())
                    sensor->activateSensor();
        });
    }

    CDravionManager *manager() const { return m_lm->m_pDravionManager; }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QextPortInfo>();
        testLogHandler = qInstallMessageHandler(countDeletedWhileConnected);
        // No serial ports: the BLE logger is the only candidate.
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_sys.path()));
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_sys.path()));
    }

    void init()
    {
        deletedWhileConnected.storeRelaxed(0);
        QJsonObject device = MockBluez::device(Logger, LoggerName);
        device.insert("sim", true);
        QVERIFY(m_mock.start({ { "devices", QJsonArray { device } } }));
        m_hub = std::make_unique<CSorvantaSignals>();
        DravionWindows::install(&m_windows);
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_lm->m_SensorInfo.LoadSensorInfo();
        m_lm->InitLogicManager();
        QVERIFY(manager());
    }

    void cleanup()
    {
        if (m_lm)
            m_lm->ExitLogicManager();
        m_lm.reset();
        m_setup.reset();
        DravionWindows::install(nullptr);
        m_hub.reset();
        m_mock.stop();
        QCOMPARE(deletedWhileConnected.loadRelaxed(), 0);
    }

    void cleanupTestCase() { qInstallMessageHandler(testLogHandler); }

    void detectionFindsTheBleLogger()
    {
        connected();
        // The BLE record was tried, as a BLE link with its timings.
        QVERIFY(manager()->m_SerialPort.m_isBLE);
        QCOMPARE(manager()->m_SerialPort.m_portName, QStringLiteral("BTHLE\\Dev_e0e2e6a1b2c3"));
        QCOMPARE(manager()->GetBTRetryInterval(), 200);
        QCOMPARE(manager()->autoDetectRetries(), 10);
        QVERIFY(receivedOps().contains(0x08)); // the hello came over GATT writes
        QCOMPARE(CSettings::m_pSettings->m_lastPortType.load(), 3);
        QCOMPARE(CSettings::m_pSettings->m_lastPort.value(), LoggerName);
        QVERIFY(m_mock.call({ { "cmd", "state" }, { "address", Logger } }).value("notifying").toBool());
    }

    void recordedRunAndItsDownload()
    {
        connected();
        // A rate above the BLE limit of 100 samples a second: the logger records the run.
        int code = 0;
        for (int c = 1; c <= 14 && !code; ++c) {
            const double interval = manager()->GetExperimentInterval(short(c), 1).interval;
            if (interval > 0 && 1.0 / interval > 100)
                code = c;
        }
        QVERIFY(code);
        m_setup->m_RateCode = code;
        m_setup->m_NumberOfSamples = 200;
        QVERIFY(simConfig({ { "stored", 10 }, { "spp", 10 }, { "packets", 0 } }));
        QObject receiver;
        QStringList messages;
        QList<bool> finished;
        connect(
            m_hub.get(), &CSorvantaSignals::GuiModallessMsg, &receiver,
            [&messages](const QString &, const QString &text) { messages << text; }, Qt::QueuedConnection);
        connect(
            m_hub.get(), &CSorvantaSignals::LoggerDownloadFinshed, &receiver,
            [&finished](bool offlineRun) { finished << offlineRun; }, Qt::QueuedConnection);
        m_lm->UserStartedRun();
        QVERIFY(waitUntil([&] {
            for (const QString &m : qAsConst(messages))
                if (m.startsWith(QStringLiteral("The experiment runs in the logger.")))
                    return true;
            return false;
        }));
        // The run request (BC 9E L op, four rate bytes, the record byte ...) asked for a record.
        QByteArray run;
        const QJsonArray frames = m_mock.sim(Logger, { { "cmd", "dravion_log" } }).value("frames").toArray();
        for (const QJsonValue &f : frames)
            if (f.toObject().value("op").toInt() == 0x01 || f.toObject().value("op").toInt() == 0x25)
                run = QByteArray::fromHex(f.toObject().value("hex").toString().toLatin1());
        QVERIFY(run.size() > 8);
        QCOMPARE(int(run.at(8)), 1);

        QVERIFY(
            m_mock.sim(Logger, { { "cmd", "dravion_emit" }, { "event", "run_ended" } }).value("ok").toBool());
        QVERIFY(waitUntil([&] { return !finished.isEmpty(); }, 30000));
        QCOMPARE(finished.first(), true);
        QVERIFY(receivedOps().contains(0x12));
    }

    // The link stopped at each moment of a connection's life, by destroying it or by a
    // disconnect first: BlueZ lets the device go before the controller is deleted, and
    // nothing reaches the link's objects after they are gone (the sanitizers watch that).
    void linkStopsCleanly_data()
    {
        QTest::addColumn<QJsonObject>("delays"); // of the mock's answers, in ms
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("disconnectFirst");
        QTest::addColumn<QString>("reached"); // the last BlueZ call before the stop
        const QJsonObject none;
        const QString subscribed = QStringLiteral("StartNotify ffe1");
        QTest::newRow("right after connect") << none << true << false << false << subscribed;
        QTest::newRow("right after connect, disconnected") << none << true << false << true << subscribed;
        QTest::newRow("while connecting") << QJsonObject { { "Connect", 3000 } } << false << false << false
                                          << QStringLiteral("Connect ") + Logger;
        QTest::newRow("during service discovery") << QJsonObject { { "ReadValue", 3000 } } << false << false
                                                  << false << QStringLiteral("ReadValue ffe1");
        QTest::newRow("while notifications are turned on")
            << QJsonObject { { "StartNotify", 3000 } } << false << false << false << subscribed;
        QTest::newRow("during notifications") << none << true << true << false << subscribed;
        QTest::newRow("during notifications, disconnected") << none << true << true << true << subscribed;
    }

    void linkStopsCleanly()
    {
        QFETCH(QJsonObject, delays);
        QFETCH(bool, connects);
        QFETCH(bool, notifications);
        QFETCH(bool, disconnectFirst);
        QFETCH(QString, reached);
        QJsonObject device = MockBluez::device(Logger, LoggerName);
        device.insert("delays", delays);
        QVERIFY(m_mock.start({ { "devices", QJsonArray { device } } }));
        {
            CBluetoothAPI api;
            // A delayed answer outlasts the connect, which then gives up at that moment.
            api.setConnectTimeout(1000);
            QCOMPARE(api.connectBLEDevice(LoggerPort), connects);
            if (notifications) {
                QVERIFY(m_mock.call({ { "cmd", "stream" }, { "address", Logger }, { "count", 5000 } })
                            .value("ok")
                            .toBool());
                QVERIFY(waitUntil([&] { return api.availableBytes() >= 100; }));
            }
            if (disconnectFirst)
                QVERIFY(api.disconnectBLEDevice());
        }
        QStringList calls
            = m_mock.calls().filter(QRegularExpression("^(Connect|ReadValue|StartNotify|Disconnect) "));
        QVERIFY2(calls.size() >= 2, qPrintable(calls.join(", ")));
        // One disconnect: a controller deleted while still closing sends another.
        QCOMPARE(calls.takeLast(), QStringLiteral("Disconnect ") + Logger);
        QCOMPARE(calls.last(), reached);
        // The stop returned only after BlueZ had let the device go.
        QVERIFY(!m_mock.call({ { "cmd", "state" }, { "address", Logger } }).value("connected").toBool());
    }

private:
    QTemporaryDir m_sys;
    MockBluez m_mock;
    RecordingWindows m_windows;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
};

QUVARIN_TEST_MAIN(TestBluetoothDravion)
#include "tst_bluetoothdravion.moc"
