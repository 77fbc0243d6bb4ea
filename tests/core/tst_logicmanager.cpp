/*
 * Exercises CLogicManager, the controller that holds the logger slots, picks a logger, builds its
 * commands and runs the timers. Scripted managers and FakeLogger objects stand in for devices and
 * record what reaches them, so a test fills slots or the active logger, calls a method or emits a
 * hub signal, and reads the records. init() builds a new setup and controller for each test, while
 * the hub and the two fake loggers live on. Device enumeration runs on a worker thread and reports
 * back through a watcher, so finishEnumeration() has to stand between starting a detection and
 * checking its result.
 */
#include "testmain.h"

#include "fakelogger.h"
#include "manualclock.h"

#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/mainwindowstate.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"
#include "logger/dravionprotocoltables.h"
#include "logger/rivivirprotocoltables.h"
#include "logger/usbids.h"
#include "upload/xmlrpc.h"

#include <QFile>

#include <memory>
#include <thread>

namespace {
QextPortInfo port(const QString &name, int vendor, int product, bool bluetooth = false)
{
    QextPortInfo info;
    info.portName = name;
    // This name differs from the ones the controller gives, so usbPortsKeepTheTwoKnownDevices()
    // can see the renaming.
    info.friendName = name + QStringLiteral(" friendly");
    info.vendorID = vendor;
    info.productID = product;
    info.isBluetooth = bluetooth;
    return info;
}

int countLogLines(const QString &text)
{
    QFile file(configFolder() + QStringLiteral("/log_file.txt"));
    // A log that does not exist yet counts as 0. The file may hold lines of earlier tests, so
    // callers compare the counts before and after a step.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromUtf8(file.readAll()).count(text);
}

const QString kHideLine = QStringLiteral("CDravionManager::DeviceDetection hide connection dialogs");
} // namespace

class TestLogicManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    // Released in cleanup(). Left to the destructor it would go after the fake loggers, which are
    // declared later, while its slots still point at them.
    std::unique_ptr<CLogicManager> m_lm;
    // Plain pointers for reaching the scripted managers; the tests never delete them, and init()
    // sets them to null for tests that install none.
    ScriptedDravionManager *m_dravion = nullptr;
    ScriptedRivIvirManager *m_adapter = nullptr;
    // The number is the logger type: 70 is answered as a Dravion and 12 as the adapter.
    FakeLogger m_a{70.0};
    FakeLogger m_b{12.0};

    // The controller with scripted managers in slots 0 and 1, as InitLogicManager leaves it.
    void installManagers()
    {
        // The typed pointers and the slots must name the same two objects, which is what
        // constructionAndInit() checks for the real managers.
        m_dravion = new ScriptedDravionManager(m_lm.get());
        m_adapter = new ScriptedRivIvirManager(m_lm.get());
        m_lm->m_pDravionManager = m_dravion;
        m_lm->m_pRivIvirManager = m_adapter;
        m_lm->m_pLoggers[0] = m_dravion;
        m_lm->m_pLoggers[1] = m_adapter;
    }
    void finishEnumeration()
    {
        QSignalSpy finished(&m_lm->m_EnumerationWatcher, &QFutureWatcher<void>::finished);
        if (m_lm->m_EnumerationWatcher.isRunning())
            QVERIFY(finished.wait(10000));
        // The work may be over while its finished signal is still queued. Processing events lets
        // the controller's slot run, and with it the choice of logger, before the caller checks
        // anything.
        QCoreApplication::processEvents();
    }
    static CommandParametersStruct only(unsigned char id)
    {
        // All fields but the id keep their defaults, which is the expected result for a sender
        // that sets nothing more.
        CommandParametersStruct cmd;
        cmd.m_CmdId = id;
        return cmd;
    }
    // Every field, so that a comparison shows which one differs (padding is not compared).
    static QByteArray bytes(const CommandParametersStruct &c)
    {
        const CommandRateInfo &r = c.m_RateInfo;
        // Each arg() fills the lowest-numbered marker left, so a new field needs its marker and
        // its arg() at the same place; otherwise the later values shift.
        return QStringLiteral("id %1 n %2/%3 rate %4 code %5 samples %6 trig %7/%8/%9 res %10 run %11 "
                              "note %12 sp %13 timing %14 sp %15/%16/%17 auto %18 avg %19 "
                              "rateinfo %20/%21/%22/%23/%24/%25/%26/%27 fw %28/%29/%30/%31 mode %32")
            .arg(c.m_CmdId).arg(c.m_NumSensors).arg(c.m_NumSensors16).arg(c.m_LoggerRateCode)
            .arg(c.m_SamplesCode).arg(c.m_NumSamples).arg(c.m_TriggerType).arg(c.m_TriggerMeasurement)
            .arg(c.m_TriggerChannel).arg(c.m_Reserved).arg(c.m_RunNumber).arg(c.m_NoteIndex)
            .arg(c.m_Spare1).arg(c.m_TimingFlag).arg(c.m_Spare2).arg(c.m_Spare3).arg(c.m_Spare4)
            .arg(c.m_AutoDetect).arg(c.m_AverageWindow).arg(r.m_TimerPrescale).arg(r.m_TimerReload)
            .arg(r.m_TickCount).arg(r.m_PacketSampleSets).arg(r.m_Reserved1).arg(r.m_Reserved2)
            .arg(r.m_UiRateCode).arg(r.m_Reserved3).arg(c.m_FirmwareAddress).arg(c.m_FirmwarePhase)
            .arg(c.m_FirmwareBlockSum).arg(c.m_FirmwareRunningSum).arg(c.m_TimingMode)
            .toLatin1();
    }
    static std::vector<int> ids(const FakeLogger &logger)
    {
        std::vector<int> result;
        for (const FakeLogger::Sent &sent : logger.sent())
            result.push_back(sent.cmd.m_CmdId);
        return result;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QextPortInfo>();
        // One hub serves all tests. A destroyed controller takes its connections with it, so a
        // signal reaches only the controller of the current test.
        m_hub = std::make_unique<CSorvantaSignals>();
    }
    void init()
    {
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_lm->m_Settings.m_debugMode = true;
        // The fake loggers outlive each test, so changed values are put back here; m_type is among
        // them because connectedViaBluetooth() overwrites it.
        m_a.m_type = 70.0;
        m_a.clear();
        m_b.clear();
        m_a.m_connected = true;
        m_b.m_connected = true;
        m_a.m_running = m_b.m_running = false;
        m_a.m_firmwareBusy = m_b.m_firmwareBusy = false;
        m_a.m_frame.reset();
        // Version 0.0 is below the 1.8 that SendWriteSensorId() asks for, so a test of that
        // command has to set a version first.
        std::fill(std::begin(m_a.m_version), std::end(m_a.m_version), 0);
        m_dravion = nullptr;
        m_adapter = nullptr;
        // The reader is static and not part of the controller, so a new controller does not reset
        // it. It is cleared before and after each test.
        CMainWindowState::setRunModeReader({});
    }
    void cleanup()
    {
        // Assigning in init() constructs the new controller before the old one is destroyed.
        // Releasing it here keeps two from being alive at once and sharing p_LogicManager.
        m_lm.reset();
        m_setup.reset();
        CMainWindowState::setRunModeReader({});
    }

    void constructionAndInit()
    {
        // The constructor publishes the controller, its settings and its sensor table through
        // static pointers, so there can be only one current controller at a time.
        QCOMPARE(p_LogicManager, m_lm.get());
        QCOMPARE(CSettings::m_pSettings, &m_lm->m_Settings);
        QCOMPARE(CSensorInfo::p_sensorInfo, &m_lm->m_SensorInfo);
        QCOMPARE(m_lm->m_DataManager.m_pLogicManager, m_lm.get());
        QCOMPARE(m_lm->m_pActiveLogger.load(), nullptr);
        QVERIFY(!m_lm->m_bControlRelay);
        QCOMPARE(m_lm->m_nOnLineFunctions, short(0));
        // An unused entry is marked by -1 in its kind and its inputs, since 0 would be a possible
        // index or key.
        for (const OnLineFunctionEntry &entry : m_lm->m_OnLineFunctions) {
            QCOMPARE(entry.kind, int16_t(-1));
            QCOMPARE(entry.g1Input, -1);
            QCOMPARE(entry.g2Key, -1);
            QCOMPARE(entry.resultBranch, nullptr);
            QVERIFY(entry.name.isEmpty() && entry.unit.isEmpty());
        }
        QVERIFY(!m_lm->m_LastResponseTime.isValid());
        QVERIFY(m_lm->m_pWeatherSnapshotTimer);
        // Construction alone creates no managers and no upload client; these come with
        // InitLogicManager(), and code that runs earlier meets null pointers.
        QVERIFY(!m_lm->m_pDravionManager && !m_lm->m_pXmlRpc && !m_lm->m_pDeviceDetection);

        m_lm->InitLogicManager();
        QVERIFY(m_lm->m_pDravionManager && m_lm->m_pRivIvirManager && m_lm->m_pDeviceDetection);
        QCOMPARE(m_lm->m_pLoggers[0], static_cast<ILogger *>(m_lm->m_pDravionManager));
        QCOMPARE(m_lm->m_pLoggers[1], static_cast<ILogger *>(m_lm->m_pRivIvirManager));
        // Only slots 0 and 1 are filled, so code that walks the slots has to expect null in the
        // rest.
        QCOMPARE(m_lm->m_pLoggers[2], nullptr);
        QCOMPARE(m_lm->m_pLoggers[3], nullptr);
        QVERIFY(m_lm->m_pXmlRpc);
        QVERIFY(m_lm->m_pLoggers[0]->m_pSampleFrame && m_lm->m_pLoggers[1]->m_pSampleFrame);
        // A second call keeps the managers and only renews the upload client.
        CDravionManager *dravion = m_lm->m_pDravionManager;
        m_lm->InitLogicManager();
        QCOMPARE(m_lm->m_pDravionManager, dravion);
        QVERIFY(m_lm->m_pXmlRpc);

        // The clocks later timing code reads can be moved by hand.
        ManualClock clock;
        // The hand-moved clock starts at 0, so advancing it by 6001 must read back as exactly
        // 6001.
        m_lm->setMonotonicClock(clock.monotonic());
        clock.advance(6001);
        QCOMPARE(m_lm->monotonicMs(), qint64(6001));

        // Destroyed by hand to see that the global pointer is cleared, and while the local clock
        // it reads still exists; the reset in cleanup() then finds nothing to do.
        m_lm.reset();
        QCOMPARE(p_LogicManager, nullptr);
    }

    void queries_data()
    {
        QTest::addColumn<bool>("aConnected");
        QTest::addColumn<bool>("bConnected");
        QTest::addColumn<bool>("bRunning");
        QTest::addColumn<bool>("bBusy");
        QTest::addColumn<int>("activeSlot"); // -1 none
        QTest::newRow("none connected") << false << false << false << false << -1;
        // Running and firmware update are asked of every slot, connected or not: both answers are
        // true here although there is no active logger.
        QTest::newRow("none connected, one running and busy") << false << false << true << true << -1;
        QTest::newRow("both connected: slot 0 first") << true << true << false << false << 0;
        QTest::newRow("only slot 1") << false << true << true << false << 1;
    }
    void queries()
    {
        QFETCH(bool, aConnected);
        QFETCH(bool, bConnected);
        QFETCH(bool, bRunning);
        QFETCH(bool, bBusy);
        QFETCH(int, activeSlot);
        m_a.m_connected = aConnected;
        // The ports differ, 12 and 3, so an answer taken from the wrong slot shows up.
        m_a.m_port = 12;
        m_b.m_connected = bConnected;
        m_b.m_running = bRunning;
        m_b.m_firmwareBusy = bBusy;
        m_b.m_port = 3;
        m_lm->m_pLoggers[0] = &m_a;
        m_lm->m_pLoggers[1] = &m_b;

        // The first connected logger in slot order wins. With none connected, type and port are
        // both reported as 0.
        FakeLogger *expected = activeSlot == 0 ? &m_a : activeSlot == 1 ? &m_b : nullptr;
        QCOMPARE(m_lm->GetActiveLogger(), static_cast<ILogger *>(expected));
        QCOMPARE(m_lm->IsLoggerConnected(), expected != nullptr);
        QCOMPARE(m_lm->GetConnectedLoggerType(), expected ? expected->m_type : 0.0);
        QCOMPARE(m_lm->GetConnectedPort(), expected ? expected->m_port : 0);
        QCOMPARE(m_lm->IsLoggerRunning(), bRunning);
        QCOMPARE(m_lm->IsLoggerOnFirmwareUpdate(), bBusy);
    }

    void queriesWithEmptySlots()
    {
        // No managers are installed here, so all slots are null and each query has to pass over
        // them.
        QCOMPARE(m_lm->GetActiveLogger(), nullptr);
        QVERIFY(!m_lm->IsLoggerConnected());
        QCOMPARE(m_lm->GetConnectedLoggerType(), 0.0);
        QCOMPARE(m_lm->GetConnectedPort(), 0);
        QVERIFY(!m_lm->IsLoggerRunning());
        QVERIFY(!m_lm->IsLoggerOnFirmwareUpdate());
        QVERIFY(!m_lm->IsConnectedViaBluetooth());
    }

    void connectedViaBluetooth_data()
    {
        QTest::addColumn<double>("activeType"); // 0: no active logger
        QTest::addColumn<bool>("bluetoothLink");
        QTest::addColumn<bool>("blePort");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no active logger") << 0.0 << true << true << false;
        // The adapter row sets both Bluetooth flags and still expects false: the flags count only
        // while a Dravion is active.
        QTest::newRow("adapter") << 12.0 << true << true << false;
        QTest::newRow("Dravion over USB") << 70.0 << false << false << false;
        QTest::newRow("Dravion, Bluetooth link") << 70.0 << true << false << true;
        QTest::newRow("Dravion, BLE port") << 70.0 << false << true << true;
    }
    void connectedViaBluetooth()
    {
        QFETCH(double, activeType);
        QFETCH(bool, bluetoothLink);
        QFETCH(bool, blePort);
        installManagers();
        m_dravion->m_bBluetoothLink = bluetoothLink;
        m_dravion->m_SerialPort.m_isBLE = blePort;
        m_a.m_type = activeType;
        // The type comes from the active logger but the two link flags from the Dravion manager,
        // so a fake logger can stand in as the active one.
        if (activeType != 0.0)
            m_lm->m_pActiveLogger = &m_a;
        QTEST(m_lm->IsConnectedViaBluetooth(), "expected");
    }

    void experimentIntervalByLoggerType()
    {
        m_lm->InitLogicManager();
        // Separate table objects supply the expected values, so the test checks only that the
        // controller picks the table by logger type.
        const CDravionProtocolTables dravion;
        const CRivIvirProtocolTables adapter;
        bool tablesDiffer = false;
        for (short code : {short(6), short(12), short(13), short(15)}) {
            for (short n : {short(1), short(4)}) {
                const ExperimentInterval d = dravion.GetLoggertExperimentInterval(code, n);
                const ExperimentInterval a = adapter.GetLoggertExperimentInterval(code, n);
                const ExperimentInterval fromD = m_lm->GetExperimentInterval(code, n, 70);
                const ExperimentInterval fromA = m_lm->GetExperimentInterval(code, n, 12);
                QCOMPARE(fromD.interval, d.interval);
                QCOMPARE(fromD.displayValue, d.displayValue);
                QCOMPARE(fromD.displayUnit, d.displayUnit);
                QCOMPARE(fromA.interval, a.interval);
                QCOMPARE(fromA.displayUnit, a.displayUnit);
                tablesDiffer = tablesDiffer || d.interval != a.interval;
                // Any type other than 70 and 12 gets an all-zero interval and not the table of
                // some other logger.
                for (short other : {short(0), short(14), short(60)}) {
                    const ExperimentInterval none = m_lm->GetExperimentInterval(code, n, other);
                    QCOMPARE(none.interval, 0.0);
                    QCOMPARE(none.displayValue, 0.0);
                    QCOMPARE(none.displayUnit, short(0));
                }
            }
        }
        QVERIFY2(tablesDiffer, "the codes above must tell the two tables apart");
    }

    void enumerationChoosesTheLogger_data()
    {
        QTest::addColumn<bool>("adapterFound");
        QTest::addColumn<QString>("lastPort");
        QTest::addColumn<bool>("dravionFound");
        QTest::addColumn<bool>("ble");
        QTest::addColumn<int>("previous"); // 0 none, 1 Dravion, 2 adapter
        // Both numbers index the managers array in the test: 0 is null, 1 the Dravion, 2 the
        // adapter.
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("dravionSearched");
        // The adapter is searched in every row. A found adapter ends the search at once when no
        // port is remembered or the remembered one is the adapter's.
        QTest::newRow("adapter, no last port") << true << QString() << true << false << 0 << 2 << false;
        QTest::newRow("adapter, last port the adapter")
            << true << QStringLiteral("VESKLink (ttyUSB0)") << true << false << 0 << 2 << false;
        // The remembered port names something else, so the Dravion is searched too and wins when
        // found, even over an adapter that was active before.
        QTest::newRow("adapter, last port another name")
            << true << QStringLiteral("Dravion (USB)") << true << false << 2 << 1 << true;
        QTest::newRow("no adapter, last port the adapter")
            << false << QStringLiteral("VESKLink") << true << false << 0 << 1 << true;
        // A BLE request chooses the Dravion without a port being found, although the adapter was
        // active before.
        QTest::newRow("no port, BLE requested") << false << QString() << false << true << 2 << 1 << true;
        QTest::newRow("adapter not wanted, nothing else") << true << QStringLiteral("COM7") << false << false << 2
                                                          << 2 << true;
        // The remembered family has no port: the plugged adapter is searched in the same search.
        QTest::newRow("Dravion remembered, only the adapter")
            << true << QStringLiteral("Dravion (USB)") << false << false << 0 << 2 << true;
        QTest::newRow("nothing found keeps the previous") << false << QString() << false << false << 1 << 1 << true;
        QTest::newRow("nothing found, never chosen") << false << QString() << false << false << 0 << 0 << true;
    }
    void enumerationChoosesTheLogger()
    {
        QFETCH(bool, adapterFound);
        QFETCH(QString, lastPort);
        QFETCH(bool, dravionFound);
        QFETCH(bool, ble);
        QFETCH(int, previous);
        QFETCH(int, chosen);
        QFETCH(bool, dravionSearched);
        installManagers();
        m_adapter->search.answer = [adapterFound] { return adapterFound; };
        m_dravion->search.answer = [dravionFound] { return dravionFound; };
        m_dravion->m_SerialPort.m_isBLE = ble;
        m_lm->m_Settings.m_lastPort = lastPort;
        ILogger *managers[] = {nullptr, m_dravion, m_adapter};
        // The earlier choice is set by hand, so the rows can show whether it is replaced or kept.
        m_lm->m_pActiveLogger = managers[previous];
        QSignalSpy ended(m_hub.get(), &CSorvantaSignals::LoggerEndDetection);

        m_lm->StartLoggersDetection();
        finishEnumeration();

        QCOMPARE(m_lm->m_pActiveLogger.load(), managers[chosen]);
        QCOMPARE(m_adapter->search.calls.load(), 1);
        QCOMPARE(m_dravion->search.calls.load(), dravionSearched ? 1 : 0);
        // The chosen manager starts its detection exactly once, also when nothing was found and
        // the previous choice is merely kept.
        QCOMPARE(m_dravion->startDetectionCalls.load(), chosen == 1 ? 1 : 0);
        QCOMPARE(m_adapter->startDetectionCalls.load(), chosen == 2 ? 1 : 0);
        // Only with no logger to try does the controller itself end the detection, reporting
        // false.
        QCOMPARE(ended.count(), chosen == 0 ? 1 : 0);
        if (chosen == 0)
            QCOMPARE(ended.first().first().toBool(), false);
    }

    void secondDetectionDuringEnumerationStartsNothing()
    {
        installManagers();
        BlockingAnswer gate;
        m_adapter->search.answer = gate.answer();
        // A minute since the last disconnect makes the message due, so a second message would show
        // if the second call sent one.
        m_lm->m_Settings.m_lastDisconnectTime = QTime::currentTime().addSecs(-60);
        QSignalSpy started(m_hub.get(), &CSorvantaSignals::LoggerStartDetection);
        QSignalSpy messages(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);

        m_lm->StartLoggersDetection();
        // Waits until the search is inside the gate; otherwise the second call might come before
        // the enumeration has really begun.
        QVERIFY(gate.waitEntered());
        m_lm->StartLoggersDetection();

        // Both calls announce a start, but the second adds no message and, as the counts at the
        // end show, no search.
        QCOMPARE(started.count(), 2);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(1).toString(), QStringLiteral("Trying to connect..."));
        QCOMPARE(messages.first().at(2).toBool(), false);
        QCOMPARE(messages.first().at(3).toBool(), true);
        // The worker stays blocked until the gate opens, so releasing it has to come before
        // waiting for the end.
        gate.release();
        finishEnumeration();
        QCOMPARE(m_adapter->search.calls.load(), 1);
        QCOMPARE(m_dravion->search.calls.load(), 1);
    }

    void connectionMessageRule_data()
    {
        QTest::addColumn<int>("stampAgoMs"); // -1: never stamped
        QTest::addColumn<bool>("shown");
        // The limit is 5000 ms: 4999 hides the message and 5000 shows it. A stamp that was never
        // set hides it as well.
        QTest::newRow("just inside the limit") << 4999 << false;
        QTest::newRow("just outside the limit") << 5000 << true;
        QTest::newRow("just now") << 0 << false;
        QTest::newRow("never stamped") << -1 << false;
        // The clock reads 00:00:01, so the stamp falls on 23:59:58. The elapsed time has to be
        // taken across midnight as 3 s and not as a negative or day-long span.
        QTest::newRow("stamp before midnight, now after") << 3000 << false;
    }
    void connectionMessageRule()
    {
        QFETCH(int, stampAgoMs);
        QFETCH(bool, shown);
        installManagers();
        // The row name selects the time of day, so renaming the midnight row would quietly turn it
        // into an ordinary one.
        const QTime now = QString::fromLatin1(QTest::currentDataTag()).contains("midnight")
                              ? QTime(0, 0, 1)
                              : QTime(14, 30, 0);
        ManualClock clock;
        // A fixed time of day keeps the 4999 and 5000 ms rows exact; with the real clock the time
        // between these lines would be added.
        m_lm->setTimeOfDay(clock.timeOfDay(now));
        m_lm->m_Settings.m_lastDisconnectTime = stampAgoMs < 0 ? QTime() : now.addMSecs(-stampAgoMs);
        const int hideLinesBefore = countLogLines(kHideLine);
        QSignalSpy messages(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);

        m_lm->StartLoggersDetection();
        finishEnumeration();

        QCOMPARE(messages.count(), shown ? 1 : 0);
        QCOMPARE(bool(m_lm->m_Settings.m_detectionAfterPause), shown);
        // The log line about hidden dialogs appears exactly when the message does not, so each
        // detection leaves one trace or the other.
        QCOMPARE(countLogLines(kHideLine) - hideLinesBefore, shown ? 0 : 1);
    }

    void firstDetectionAfterStartShowsTheMessage()
    {
        // Settings initialisation puts the stamp 10 s in the past.
        installManagers();
        QSignalSpy messages(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);
        m_lm->StartLoggersDetection();
        finishEnumeration();
        // No time is injected here, so the real clock is used; 10 s lies beyond the 5 s limit.
        QCOMPARE(messages.count(), 1);
    }

    void usbPortsKeepTheTwoKnownDevices()
    {
        // Vendor and product must both match: ttyUSB3 has the adapter's vendor but another product
        // and is dropped. The two known devices keep their order in the list.
        m_lm->setPortLister([] {
            return QList<QextPortInfo>{
                port("ttyS0", 0, 0),
                port("ttyACM0", UsbIds::DravionVendorId, UsbIds::DravionProductId, true),
                port("ttyUSB3", UsbIds::AdapterVendorId, 0x1001),
                port("ttyACM1", 0x0483, 0x5741),
                port("ttyUSB0", UsbIds::AdapterVendorId, UsbIds::AdapterProductId, true),
                port("rfcomm0", 0, 0, true),
            };
        });
        const QList<QextPortInfo> ports = m_lm->getUSBPorts();
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports.at(0).portName, QStringLiteral("ttyACM0"));
        QCOMPARE(ports.at(0).friendName, QStringLiteral("Dravion (USB)"));
        QCOMPARE(ports.at(1).portName, QStringLiteral("ttyUSB0"));
        QCOMPARE(ports.at(1).friendName, QStringLiteral("VESKLink"));
        // Both known devices were listed with the Bluetooth flag set, so this shows that it is
        // cleared.
        for (const QextPortInfo &info : ports)
            QVERIFY(!info.isBluetooth);
        QCOMPARE(ports.at(1).vendorID, UsbIds::AdapterVendorId);
    }

    void waitHereKeepsEventsFlowing()
    {
        bool timerRan = false;
        bool queuedRan = false;
        // Both callbacks need the event loop. A wait that only slept would return with the two
        // flags still false.
        QTimer::singleShot(0, [&] { timerRan = true; });
        QMetaObject::invokeMethod(m_lm.get(), [&] { queuedRan = true; }, Qt::QueuedConnection);
        CLogicManager::WaitHere(30);
        QVERIFY(timerRan);
        QVERIFY(queuedRan);
    }

    void exitWaitsForABlockedEnumeration()
    {
        installManagers();
        // A logger that is neither of the two managers, to show that exit reaches every filled
        // slot.
        m_lm->m_pLoggers[2] = &m_a;
        m_lm->InitLogicManager(); // keeps the managers, creates the upload client
        BlockingAnswer gate(true);
        m_adapter->search.answer = gate.answer();
        m_lm->StartLoggersDetection();
        QVERIFY(gate.waitEntered());

        // The main thread is held inside ExitLogicManager(), so another thread has to open the
        // gate. The 50 ms give the exit time to begin waiting.
        std::thread releaser([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.release();
        });
        m_lm->ExitLogicManager();
        // Read straight after the exit but checked after join(): a failing QVERIFY leaves the
        // function, and destroying a thread that is still joinable would end the program.
        const bool returnedBeforeExitEnded = gate.returned();
        releaser.join();
        QVERIFY(returnedBeforeExitEnded);
        QVERIFY(!m_lm->m_EnumerationWatcher.isRunning());

        QCOMPARE(m_dravion->exitCalls.load(), 1);
        QCOMPARE(m_adapter->exitCalls.load(), 1);
        QCOMPARE(m_a.m_exitCalls.load(), 1);
        QVERIFY(m_lm->m_pXmlRpc->isExited());

        // The cancelled enumeration starts no detection.
        QSignalSpy ended(m_hub.get(), &CSorvantaSignals::LoggerEndDetection);
        // The finished signal of the cancelled work is delivered here, which is why the spy is set
        // up just before.
        QCoreApplication::processEvents();
        QCOMPARE(m_adapter->startDetectionCalls.load(), 0);
        QCOMPARE(ended.count(), 1);
    }

    void exitQuitsOnlyOnceDetectionIsIdle()
    {
        installManagers();
        int quits = 0;
        // Replaces the real quit, so the test can count the requests and go on running.
        m_lm->setQuitAction([&quits] { ++quits; });
        m_lm->DetectExitLogicManager();
        QVERIFY(m_lm->m_ExitTimer.isActive());
        QCOMPARE(m_lm->m_ExitTimer.interval(), 1000);

        // The port is still being opened, so this check may only ask the detection to stop;
        // quitting has to wait for a later one.
        m_dravion->m_bPortOpenDone = false;
        m_lm->DoExitLogicManager();
        QVERIFY(m_dravion->m_bStopRequested);
        QCOMPARE(quits, 0);
        // The exit timer drives the next check.
        m_dravion->m_bPortOpenDone = true;
        // Fires the timer's signal directly and saves waiting out the 1000 ms interval.
        QMetaObject::invokeMethod(&m_lm->m_ExitTimer, "timeout");
        QCOMPARE(quits, 1);
        m_lm->DetectExitLogicManager(); // connected once only
        // With a second connection this one timeout would run the check twice and the count would
        // be 3.
        QMetaObject::invokeMethod(&m_lm->m_ExitTimer, "timeout");
        QCOMPARE(quits, 2);
    }

    // Command senders

    void sendersSetTheirIdAndOnlyTheirFields_data()
    {
        QTest::addColumn<int>("sender");
        QTest::addColumn<bool>("wake");
        QTest::addColumn<QByteArray>("expected");
        // The expected command is stored as text, so a row needs no metatype for the struct and a
        // failure shows the fields.
        auto row = [](const char *name, int sender, bool wake, CommandParametersStruct cmd) {
            QTest::newRow(name) << sender << wake << bytes(cmd);
        };
        row("run", 0, true, only(1));
        row("manual sample", 1, false, only(17));
        row("download", 2, true, only(4));
        row("stop", 3, false, only(5));
        CommandParametersStruct autoOn = only(19);
        autoOn.m_AutoDetect = 1;
        row("auto-detect on", 4, true, autoOn);
        row("auto-detect off", 5, false, only(19));
        row("timing run", 6, true, only(15));
        CommandParametersStruct firmware = only(21);
        firmware.m_FirmwarePhase = 1;
        row("upload firmware", 7, false, firmware);
        row("DFU mode", 8, true, only(35));
        row("online packet", 9, false, only(39));
        row("write sensor id", 10, true, only(27));
    }
    void sendersSetTheirIdAndOnlyTheirFields()
    {
        QFETCH(int, sender);
        QFETCH(bool, wake);
        QFETCH(QByteArray, expected);
        // Version 1.8 lets the sensor id row pass its firmware check; the other senders tested
        // here do not depend on this value in any row.
        m_a.m_version[0] = 1;
        m_a.m_version[1] = 8;
        CLogicManager &lm = *m_lm;
        // The position in this array is the sender number used in the data rows, so both have to
        // change together.
        const std::function<void(ILogger *)> senders[] = {
            [&](ILogger *l) { lm.SendRunCmd(l, wake); },
            [&](ILogger *l) { lm.SendManualSampleCmd(l, wake); },
            [&](ILogger *l) { lm.SendDownloadCmd(l, wake); },
            [&](ILogger *l) { lm.SendStopCmd(l, wake); },
            [&](ILogger *l) { lm.SendSetAutoDetectCmd(l, true, wake); },
            [&](ILogger *l) { lm.SendSetAutoDetectCmd(l, false, wake); },
            [&](ILogger *l) { lm.SendTimingRunCmd(l, wake); },
            [&](ILogger *l) { lm.SendUploadFirmwareCmd(l, wake); },
            [&](ILogger *l) { lm.SendEnterDFUModeCmd(l, wake); },
            [&](ILogger *l) { lm.SendGetOnlinePacketCmd(l, wake); },
            [&](ILogger *l) { lm.SendWriteSensorId(l, wake); },
        };
        senders[sender](&m_a);
        const auto sent = m_a.sent();
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(bytes(sent.front().cmd), expected);
        QCOMPARE(sent.front().wake, wake);
        // The fake notes this value at the moment of sending. For the timing run, number 6, it
        // must already be -1; set after the command it would still read 0 here.
        QCOMPARE(sent.front().firstFrameAtSend, sender == 6 ? -1 : 0);

        // A null logger gets nothing and nothing breaks.
        senders[sender](nullptr);
        // A logger that is not connected gets firmware and DFU requests no more.
        m_a.clear();
        m_a.m_connected = false;
        senders[sender](&m_a);
        // Only the firmware and DFU senders check the connection themselves; the rest hand the
        // command on and leave the matter to the logger.
        QCOMPARE(int(m_a.sent().size()), sender == 7 || sender == 8 ? 0 : 1);
    }

    void writeSensorIdNeedsFirmwareOneEight_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("sent");
        // The major number is compared first: 0.9 fails although its minor number is above 8, and
        // 2.0 passes although its minor number is below it.
        QTest::newRow("0.9") << 0 << 9 << false;
        QTest::newRow("1.7") << 1 << 7 << false;
        QTest::newRow("1.8") << 1 << 8 << true;
        // The parts are whole numbers, so 12 is more than 8; read as a decimal fraction, 1.12
        // would wrongly fall below 1.8.
        QTest::newRow("1.12") << 1 << 12 << true;
        QTest::newRow("2.0") << 2 << 0 << true;
        QTest::newRow("3.7") << 3 << 7 << true;
    }
    void writeSensorIdNeedsFirmwareOneEight()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, sent);
        m_a.m_version[0] = major;
        m_a.m_version[1] = minor;
        m_lm->SendWriteSensorId(&m_a, true);
        QCOMPARE(!m_a.sent().empty(), sent);
    }

    void setupRecordFromTheSetup_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("withSensors");
        QTest::newRow("normal run") << 0 << true;
        QTest::newRow("timing run") << 1 << true;
        QTest::newRow("other run mode, nothing selected") << 2 << false;
    }
    void setupRecordFromTheSetup()
    {
        QFETCH(int, runMode);
        QFETCH(bool, withSensors);
        CMainWindowState::setRunModeReader([runMode] { return runMode; });
        std::vector<std::unique_ptr<CSensorProperties>> sensors;
        if (withSensors) {
            // Four sensors go in but two count, 80 and 90: index 0 is left out, and so is 91,
            // whose measurement is created with false.
            for (int index : {80, 0, 90, 91}) {
                auto sensor = std::make_unique<CSensorProperties>();
                sensor->m_SensorIndex = index;
                sensor->m_Measurements.append(new CMeasurementSetup{index != 91});
                m_setup->m_SelectedSensors.append(sensor.get());
                sensors.push_back(std::move(sensor));
            }
        }
        m_setup->m_RateCode = 9;
        m_setup->m_NumberOfSamples = 70000; // only its low 16 bits travel
        m_setup->m_bAutoDetect = false;
        m_setup->m_TriggerType = 2;
        m_setup->m_TriggerMeasurement = 1;
        m_setup->m_TriggerChannel = 3;

        m_lm->SendSetupCmd(&m_a, false);

        const int count = withSensors ? 2 : 0;
        CommandParametersStruct expected = only(3);
        expected.m_NumSensors = uint8_t(count);
        expected.m_NumSensors16 = int16_t(count);
        // With rate code 9 and two sensors this is 9 * 10 + 2 = 92, and 90 without sensors, which
        // shows that the logger was asked with the counted number.
        expected.m_LoggerRateCode = int16_t(uint8_t(9 * 10 + count)); // the fake's rate code
        expected.m_AutoDetect = 0;
        // The code is taken from the full 70000, while the 16-bit field below holds 70000 − 65536
        // = 4464.
        expected.m_SamplesCode = CGlobalTable().GetNumberOfSamplesCode(70000);
        expected.m_NumSamples = int16_t(70000 & 0xFFFF);
        expected.m_TriggerType = 2;
        expected.m_TriggerMeasurement = 1;
        expected.m_TriggerChannel = 3;
        // Only run mode 1 sets the timing flag; mode 2 is sent like a normal run.
        expected.m_TimingMode = runMode == 1 ? 1 : 0;
        const auto sent = m_a.sent();
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(bytes(sent.front().cmd), bytes(expected));
        QVERIFY(!sent.front().wake);
        // The setup holds bare pointers to sensors owned by this function and lives on until
        // cleanup(), so the list is emptied before they are destroyed.
        m_setup->m_SelectedSensors.clear();
    }

    void stopStopsTheRunTimers_data()
    {
        QTest::addColumn<bool>("weather");
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("lab") << false << false;
        QTest::newRow("weather: battery timer only") << true << false;
        QTest::newRow("lab, from a worker thread") << false << true;
        QTest::newRow("weather, from a worker thread") << true << true;
    }
    void stopStopsTheRunTimers()
    {
        QFETCH(bool, weather);
        QFETCH(bool, fromWorker);
        m_lm->m_Settings.m_applicationMode = weather ? 3 : 1;
        m_lm->m_KeepAliveTimer.start(2000);
        m_lm->m_BatteryTimer.start(30000);

        // A stop without a logger must leave both timers running.
        m_lm->SendStopCmd(nullptr, true);
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        QVERIFY(m_lm->m_BatteryTimer.isActive());

        if (fromWorker) {
            std::thread worker([this] { m_lm->SendStopCmd(&m_b, true); });
            worker.join();
            // A QTimer may be stopped only in its own thread, so a stop from the worker arrives
            // through the event loop. QTRY_VERIFY runs that loop while it waits, where a plain
            // check would come too early.
            QTRY_VERIFY(!m_lm->m_BatteryTimer.isActive());
        } else {
            m_lm->SendStopCmd(&m_b, true);
        }
        QCOMPARE(ids(m_b), std::vector<int>{5});
        QVERIFY(!m_lm->m_BatteryTimer.isActive());
        // In weather mode the keep-alive timer goes on after the stop; otherwise both timers end.
        QCOMPARE(m_lm->m_KeepAliveTimer.isActive(), weather);
        m_lm->m_Settings.m_applicationMode = 0;
    }

    void executeReachesTheActiveLoggerOnly()
    {
        m_lm->m_pLoggers[0] = &m_a;
        m_lm->m_pLoggers[1] = &m_b;
        // Two connected loggers sit in the slots, yet nothing is executed: the command goes to the
        // active logger and does not look for one.
        m_lm->ExecutePelorvicCmd(37); // no active logger yet
        m_lm->m_pActiveLogger = &m_b;
        m_lm->ExecutePelorvicCmd(37);
        m_lm->ExecutePelorvicCmd(5);
        QVERIFY(m_a.executed().empty());
        QCOMPARE(m_b.executed(), (std::vector<short>{37, 5}));
        // The fake records executed and sent commands separately, so this shows that the
        // controller itself built no command.
        QVERIFY(m_b.sent().empty());
    }

    // Each constructor connection reaches its slot.
    void hubConnectionsDeliver_data()
    {
        QTest::addColumn<int>("signal");
        // The position of a name is the case number in hubConnectionsDeliver(), so a new entry
        // belongs at the same place in both.
        const char *names[] = {"UserStopRun",        "UserFirmwareUpdate", "UserSetSensorRange",
                               "UserWriteSensorId",  "SetDravLeds",        "SetDravBuzzer",
                               "UserStartDFUMode",   "StartCalibrationRun", "UserDetectionModeChanged",
                               "UserStartedRun",     "ConnectLogger",      "ConnectBLELogger",
                               "StartBLEDetection",  "StartWeatherKeepAlive", "StartSnapshotTimer",
                               "battery timer",      "weather snapshot timer"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }
    void hubConnectionsDeliver()
    {
        QFETCH(int, signal);
        installManagers();
        // High enough for the 1.8 check on the sensor id command, which would otherwise send
        // nothing.
        m_a.m_version[0] = 5;
        m_lm->m_pActiveLogger = &m_a;
        m_dravion->m_VersionBytes[0] = 5;
        m_setup->m_bAutoDetect = true;
        CSorvantaSignals *hub = m_hub.get();
        switch (signal) {
        case 0:
            emit hub->UserStopRun();
            // Starting and stopping a run goes through ExecutePelorvicCmd() and shows in
            // executed(); the other commands are sent by the controller and show in sent().
            QCOMPARE(m_a.executed(), std::vector<short>{5});
            break;
        case 1:
            emit hub->UserFirmwareUpdate();
            QCOMPARE(ids(m_a), std::vector<int>{21});
            break;
        case 2:
            emit hub->UserSetSensorRange();
            QCOMPARE(ids(m_a), std::vector<int>{25});
            break;
        case 3:
            emit hub->UserWriteSensorId();
            QCOMPARE(ids(m_a), std::vector<int>{27});
            break;
        case 4:
            emit hub->SetDravLeds();
            QCOMPARE(ids(m_a), std::vector<int>{33});
            break;
        case 5:
            emit hub->SetDravBuzzer();
            QCOMPARE(ids(m_a), std::vector<int>{34});
            break;
        case 6:
            emit hub->UserStartDFUMode();
            QCOMPARE(ids(m_a), std::vector<int>{35});
            break;
        case 7:
            emit hub->StartCalibrationRun();
            // The flag has to be set along with the run command, so that the run is marked as a
            // calibration.
            QVERIFY(m_setup->m_bCalibrationRun);
            QCOMPARE(m_a.executed(), std::vector<short>{1});
            break;
        case 8:
            emit hub->UserDetectionModeChanged();
            QCOMPARE(ids(m_a), std::vector<int>{19});
            QCOMPARE(m_a.sent().front().cmd.m_AutoDetect, uint8_t(1));
            break;
        case 9:
            emit hub->UserStartedRun();
            QCOMPARE(m_a.executed(), std::vector<short>{1});
            QVERIFY(m_lm->m_BatteryTimer.isActive());
            break;
        case 10:
            emit hub->ConnectLogger(QStringLiteral("ttyACM7"));
            QCOMPARE(m_lm->m_Settings.m_lastPort.value(), QStringLiteral("ttyACM7"));
            // Connecting to a named port starts an enumeration, so the test waits for the worker
            // before counting the searches.
            finishEnumeration();
            QCOMPARE(m_dravion->search.calls.load(), 1);
            break;
        case 11:
            // Both settings get a value first, so that their clearing by the BLE connection can be
            // seen.
            m_lm->m_Settings.m_lastPort = QStringLiteral("ttyACM7");
            m_lm->m_Settings.m_lastPortType = 1;
            emit hub->ConnectBLELogger(QStringLiteral("Dravion BLE"));
            QVERIFY(m_lm->m_Settings.m_lastPort.value().isEmpty());
            QCOMPARE(m_lm->m_Settings.m_lastPortType.load(), 0);
            break;
        case 12:
            emit hub->StartBLEDetection();
            QVERIFY(m_dravion->m_SerialPort.m_isBLE);
            // Checked without waiting: BLE detection goes straight to the Dravion manager and
            // passes through no enumeration.
            QCOMPARE(m_dravion->startDetectionCalls.load(), 1);
            break;
        case 13:
            emit hub->StartWeatherKeepAlive();
            QVERIFY(m_lm->m_KeepAliveTimer.isActive());
            QCOMPARE(m_lm->m_KeepAliveTimer.interval(), 11000);
            // The constructor leaves this time invalid; starting the keep-alive sets it, so later
            // checks have a point to measure from.
            QVERIFY(m_lm->m_LastResponseTime.isValid());
            break;
        case 14:
            m_lm->m_Settings.m_applicationMode = 3;
            emit hub->StartSnapshotTimer(true);
            QVERIFY(m_lm->m_pWeatherSnapshotTimer->isActive());
            QCOMPARE(m_lm->m_pWeatherSnapshotTimer->interval(), 3200);
            emit hub->StartSnapshotTimer(false);
            QVERIFY(!m_lm->m_pWeatherSnapshotTimer->isActive());
            m_lm->m_Settings.m_applicationMode = 0;
            break;
        case 15:
            // Fires the connected timeout at once, without waiting out the interval.
            QMetaObject::invokeMethod(&m_lm->m_BatteryTimer, "timeout");
            QCOMPARE(ids(m_a), std::vector<int>{41});
            break;
        case 16:
            m_lm->m_Settings.m_applicationMode = 3;
            QMetaObject::invokeMethod(m_lm->m_pWeatherSnapshotTimer, "timeout");
            QCOMPARE(ids(m_a), std::vector<int>{18});
            m_lm->m_Settings.m_applicationMode = 0;
            break;
        }
    }

    // Slots whose work comes with later parts: the connection exists.
    void remainingConnectionsExist()
    {
        CLogicManager *lm = m_lm.get();
        // disconnect() returns true only if the connection was there, which proves it without
        // running the slot. The connection is gone afterwards, which does no harm because
        // cleanup() discards the controller.
        QVERIFY(QObject::disconnect(m_hub.get(), &CSorvantaSignals::UserStopKeepAlive, lm,
                                    &CLogicManager::UserStopKeepAlive));
        QVERIFY(QObject::disconnect(&lm->m_KeepAliveTimer, &QTimer::timeout, lm, &CLogicManager::RunSendKeepAlive));
        QVERIFY(QObject::disconnect(&lm->m_EnumerationWatcher, &QFutureWatcher<void>::finished, lm,
                                    &CLogicManager::LoggerEnumerationFinished));
    }
};

QUVARIN_TEST_MAIN(TestLogicManager)
#include "tst_logicmanager.moc"
