/*
 * Checks how CDeviceDetectionManager reacts when serial ports come and go: which plugs start a
 * logger search, which unplugs close the connection, and what happens around a firmware update.
 * Rig builds the controller, the detector and two loggers; a test then feeds in port records by
 * direct call, by emitting the enumerator's deviceRemoved signal, or through a simulated device
 * tree that the enumerator polls. Results are read back from the strings FakeDravionLink records,
 * from spies on the signal hub m_hub, from the settings and from the log file.
 */
#include "testmain.h"

#include "adaptersimhost.h"
#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "fakelogger.h"
#include "logger/devicedetectionmanager.h"
#include "logger/rivivirmanager.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// The current-family link as plug detection sees it, recording what it is asked.
class FakeDravionLink : public IDravionPlugLink
{
public:
    // The logger is borrowed, not owned, so it must outlive the link; in Rig it is the dravion
    // member.
    explicit FakeDravionLink(FakeLogger *logger) : m_logger(logger) {}
    ILogger *logger() override { return m_logger; }
    void CloseLogger(bool noGoodbye) override
    {
        // A bool argument is formatted as a number, which is why the tests look for "CloseLogger
        // 1" when noGoodbye is true.
        calls << QStringLiteral("CloseLogger %1").arg(noGoodbye);
        // Closing has to drop the connected flag as well, or the fake logger would still look
        // connected once the detector had closed it.
        m_logger->m_connected = false;
    }
    void StartRxEvent() override { calls << QStringLiteral("StartRxEvent"); }
    void CheckDeviceOnComPort(QString &port, bool user) override
    {
        calls << QStringLiteral("CheckDeviceOnComPort %1 %2").arg(port).arg(user);
    }
    void stopLoggerAutoDetectAttempt() override { calls << QStringLiteral("stopLoggerAutoDetectAttempt"); }
    bool isBleMode() const override { return ble; }
    bool isPortOpen() const override { return portOpen; }
    QString connectedPortName() const override { return portName; }
    void HelloReq() override { calls << QStringLiteral("HelloReq"); }
    void EnterBootloaderInfoModeReq() override { calls << QStringLiteral("EnterBootloaderInfoModeReq"); }
    bool firmwareBurned() const override { return burned; }
    bool bootLoaderInfoAcked() const override { return infoAcked; }
    void clearFirmwareFlags() override
    {
        burned = infoAcked = false;
        calls << QStringLiteral("clearFirmwareFlags");
    }
    void FwProgTick(int percent, const QString &text) override
    {
        calls << QStringLiteral("FwProgTick %1 [%2]").arg(percent).arg(text);
    }

    // Kept in call order, so a test can compare the whole list to prove both the sequence and that
    // nothing else was called. The flags below are the answers the detector gets; tests set them
    // before the event.
    QStringList calls;
    bool ble = false;
    bool portOpen = true;
    bool burned = false;
    bool infoAcked = false;
    QString portName;

private:
    FakeLogger *m_logger;
};

// The friendly name starts out equal to the port name; a test that needs a different one
// overwrites it afterwards.
QextPortInfo port(const QString &name, int vid, int pid, const QString &enumName = QStringLiteral("USB"))
{
    QextPortInfo info;
    info.portName = name;
    info.friendName = name;
    info.enumName = enumName;
    info.vendorID = vid;
    info.productID = pid;
    return info;
}

// In decimal these ids are vendor 1155 and product 22336, the form in which they appear in the log
// lines. The second Dravion port has the same ids and differs only by name, so a test can unplug a
// matching device that is not the connected one.
const QextPortInfo kDravionPort = port(QStringLiteral("ttyACM0"), 0x0483, 0x5740);
const QextPortInfo kOtherDravionPort = port(QStringLiteral("ttyACM1"), 0x0483, 0x5740);
const QextPortInfo kAdapterPort = port(QStringLiteral("ttyUSB0"), 0x16D0, 0x1000);
const QextPortInfo kRfcommPort = port(QStringLiteral("rfcomm0"), 0, 0, QStringLiteral("BTHENUM"));
// The record the Dravion handler raises for a logger that switched itself off.
const QextPortInfo kShutdownRecord = port(QString(), 0x0483, 0x5740, QString());

// A file that cannot be opened reads as empty text, so a check that something was not logged also
// holds before the first log line exists.
QString logText()
{
    QFile file(configFolder() + QStringLiteral("/log_file.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDeviceDetection : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

    // Controller with the adapter manager on the recording host in slot 1 and a Dravion
    // logger in slot 0, and the detector under test.
    struct Rig {
        Rig()
        {
            // Mode 0 ignores plugs, so the rig starts in mode 1. The last port gets a marker
            // value, which lets a test tell whether a plug has overwritten it.
            lm.m_Settings.m_applicationMode = 1;
            lm.m_Settings.m_debugMode = true;
            lm.m_Settings.m_lastPort = QStringLiteral("before");
            lm.m_Settings.m_lastPortType = 0;
            lm.m_Settings.m_detectionAfterPause = false;
            adapter = new CRivIvirManager(&host);
            adapter->m_StopDelayMs = 0;
            // The same adapter manager is registered in three places: as the simulated host's
            // logger, as the controller's adapter manager and as logger slot 1. They must stay the
            // same object, because the tests compare the active logger with this pointer.
            host.logger = adapter;
            lm.m_pRivIvirManager = adapter;
            lm.m_pLoggers[0] = &dravion;
            lm.m_pLoggers[1] = adapter;
            dravion.m_connected = false;
            detector = std::make_unique<CDeviceDetectionManager>(&lm);
            auto owned = std::make_unique<FakeDravionLink>(&dravion);
            // The raw pointer is taken before ownership moves to the detector, since the
            // unique_ptr is empty afterwards. The tests use it to set the link's answers and to
            // read its calls while the detector is alive.
            link = owned.get();
            detector->setDravionLink(std::move(owned));
            // Waits are noted instead of slept, so a firmware plug that asks for 2000, 2000, 300
            // and 300 ms costs the test none of those 4.6 seconds, and the lengths can still be
            // compared.
            detector->setWaitFunction([this](int ms) { waits << ms; });
            // One sensor is selected from the start, so an empty selection later shows that
            // closing the connection cleared it.
            setup.m_SelectedSensors.append(&sensor);
        }
        // Dravion logger connected on `name`.
        void connectDravion(const QString &name, bool running = false)
        {
            // Sets the connected state directly, without a plug event. The settings are not
            // touched, so the last port keeps whatever an earlier plug wrote there.
            dravion.m_connected = true;
            dravion.m_running = running;
            link->portName = name;
            lm.m_pActiveLogger = &dravion;
        }

        // Before the controller, which deletes the adapter manager that uses it.
        adaptersim::Host host;
        CLogicManager lm;
        CRivIvirManager *adapter = nullptr; // the controller deletes it
        FakeLogger dravion{70.0};
        FakeDravionLink *link = nullptr;
        // Members are destroyed in reverse order, so the detector goes before the dravion logger
        // and the controller it points to. Keep it declared below both.
        std::unique_ptr<CDeviceDetectionManager> detector;
        QVector<int> waits;
        CSetupInfo setup;
        CSensorProperties sensor;
    };

private slots:
    void modeZeroIgnoresPlugs()
    {
        Rig rig;
        rig.lm.m_Settings.m_applicationMode = 0;
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        rig.detector->DevicePluged(kDravionPort);
        rig.detector->DevicePluged(kAdapterPort);
        QCOMPARE(search.size(), 0);
        // Holds only while no plug has been logged to this file. Qt Test runs the slots in
        // declaration order, so a test that plugs a port should not be moved ahead of this one.
        QVERIFY(!logText().contains(QStringLiteral("Device Pluged")));
        QCOMPARE(QString(rig.lm.m_Settings.m_lastPort), QStringLiteral("before"));

        rig.lm.m_Settings.m_applicationMode = 1;
        // A plug during suspension is dropped, not held back: after resuming, the next plug brings
        // the search count to one, not two.
        rig.detector->setSuspendPlugEvents(true);
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(search.size(), 0);
        rig.detector->setSuspendPlugEvents(false);
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(search.size(), 1);
        QVERIFY(logText().contains(QStringLiteral("Device Pluged: ttyACM0 pid 22336 vid 1155")));
    }

    void dravionPlugConnectsWithoutAsking()
    {
        Rig rig;
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(QString(rig.lm.m_Settings.m_lastPort), QStringLiteral("ttyACM0"));
        // A plug recognised by its USB ids stores port type 1. The Bluetooth plugs further down
        // leave it at 0, the rig's starting value.
        QCOMPARE(rig.lm.m_Settings.m_lastPortType.load(), 1);
        QCOMPARE(rig.lm.m_pActiveLogger.load(), static_cast<ILogger *>(&rig.dravion));
        QCOMPARE(search.size(), 1);
        // The search runs in the background, so it has to finish before the test changes the
        // logger state underneath it.
        rig.lm.m_EnumerationWatcher.waitForFinished();

        // A plug while a logger is connected is only logged.
        rig.connectDravion(QStringLiteral("ttyACM0"));
        rig.detector->DevicePluged(kOtherDravionPort);
        // This name comes from the first plug. Had the second plug been handled like it, ttyACM1
        // would stand here and the search count would be two.
        QCOMPARE(QString(rig.lm.m_Settings.m_lastPort), QStringLiteral("ttyACM0"));
        QCOMPARE(search.size(), 1);
        QVERIFY(logText().contains(QStringLiteral("Device Pluged: ttyACM1")));
    }

    void bluetoothPortsStartADravionSearch_data()
    {
        QTest::addColumn<QString>("enumName");
        QTest::addColumn<QString>("friendName");
        // Starting a search and closing on unplug are separate columns because they do not always
        // agree.
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("closesOnUnplug");
        QTest::newRow("rfcomm") << "BTHENUM" << "rfcomm0" << true << true;
        QTest::newRow("Dravion enumerator") << "Dravion BLE" << "x" << true << true;
        // A friendly name containing "BT Port" is enough to start a search on a port enumerated as
        // USB, but removing that port does not close the connection, even though its port name is
        // the connected one.
        QTest::newRow("BT Port friendly name") << "USB" << "Standard BT Port (COM9)" << true << false;
        QTest::newRow("plain USB serial") << "USB" << "USB Serial (ttyUSB3)" << false << false;
    }
    void bluetoothPortsStartADravionSearch()
    {
        QFETCH(QString, enumName);
        QFETCH(QString, friendName);
        QFETCH(bool, search);
        QFETCH(bool, closesOnUnplug);
        Rig rig;
        QSignalSpy started(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        // These ids belong to neither the Dravion nor the adapter, so only the enumerator name and
        // the friendly name can decide the outcome.
        QextPortInfo info = port(QStringLiteral("rfcomm0"), 0x1234, 0x0001, enumName);
        info.friendName = friendName;
        rig.detector->DevicePluged(info);
        QCOMPARE(started.size(), search ? 1 : 0);
        QCOMPARE(rig.lm.m_Settings.m_lastPortType.load(), 0);
        rig.lm.m_EnumerationWatcher.waitForFinished();

        // Connects on the same port name the record carries, so in each row the removed port is
        // the connected one and only the kind of port makes the difference.
        rig.connectDravion(QStringLiteral("rfcomm0"));
        rig.detector->DeviceUnPluged(info);
        QCOMPARE(rig.link->calls.contains(QStringLiteral("CloseLogger 1")), closesOnUnplug);
    }

    void unplug_data()
    {
        QTest::addColumn<QString>("connectedOn"); // empty: nothing connected
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("firmwareBusy");
        // The number is an index into the list of records built in the test body, so the two must
        // be kept in the same order.
        QTest::addColumn<int>("unplugged"); // 0 ttyACM0, 1 ttyACM1, 2 the adapter, 3 shutdown record
        QTest::addColumn<bool>("closes");
        QTest::newRow("connected port, running") << "ttyACM0" << true << false << 0 << true;
        QTest::newRow("connected port, idle") << "ttyACM0" << false << false << 0 << true;
        QTest::newRow("another port") << "ttyACM0" << false << false << 1 << false;
        QTest::newRow("adapter while Dravion is connected") << "ttyACM0" << false << false << 2 << false;
        // With nothing connected, removing a Dravion port still goes through the close, and
        // LoggerDisconnected is raised. The next row shows the exception: while a firmware update
        // is busy and nothing is connected, the removal closes nothing.
        QTest::newRow("nothing connected") << "" << false << false << 1 << true;
        QTest::newRow("firmware update, nothing connected") << "" << false << true << 0 << false;
        QTest::newRow("firmware update, connected port") << "ttyACM0" << false << true << 0 << true;
        // The record has no port name, so it cannot match ttyACM0 by name; it must close the
        // connection all the same.
        QTest::newRow("shutdown record") << "ttyACM0" << true << false << 3 << true;
    }
    void unplug()
    {
        QFETCH(QString, connectedOn);
        QFETCH(bool, running);
        QFETCH(bool, firmwareBusy);
        QFETCH(int, unplugged);
        QFETCH(bool, closes);
        Rig rig;
        if (!connectedOn.isEmpty())
            rig.connectDravion(connectedOn, running);
        // Set after connecting and before the removal, since the detector's decision in the two
        // firmware rows depends on it.
        rig.dravion.m_firmwareBusy = firmwareBusy;
        QSignalSpy usb(&m_hub, &CSorvantaSignals::usbDeviceDisconnected);
        QSignalSpy battery(&m_hub, &CSorvantaSignals::BatteryLevelUpdate);
        QSignalSpy name(&m_hub, &CSorvantaSignals::LoggerNameUpdate);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy disconnected(&m_hub, &CSorvantaSignals::LoggerDisconnected);
        const QextPortInfo info = QList<QextPortInfo>{kDravionPort, kOtherDravionPort, kAdapterPort, kShutdownRecord}[unplugged];
        // The shutdown report arrives as a removal on the detector's own enumerator.
        emit rig.detector->m_PortEnumerator.deviceRemoved(info);
        // The USB signal is raised once in each row, including those where the connection stays
        // open, and carries the ids of the removed device.
        QCOMPARE(usb.size(), 1);
        QCOMPARE(usb[0][0].toInt(), info.vendorID);
        QCOMPARE(usb[0][1].toInt(), info.productID);
        // If the signal never came, value() yields a default entry that reads as 0, so the
        // comparison with -1 fails cleanly instead of indexing an empty list.
        QCOMPARE(battery.value(0).value(0).toInt(), -1);
        QCOMPARE(name.value(0).value(0).toString(), QString());
        QCOMPARE(rig.link->calls.contains(QStringLiteral("CloseLogger 1")), closes);
        // A Dravion run's end is its handler's to raise, on the disconnection (tst_dravionmanager).
        QCOMPARE(end.size(), 0);
        QCOMPARE(disconnected.size(), closes ? 1 : 0);
        // The sensor selection follows the close: it is emptied in the rows that close and
        // survives in the others, such as the removal of ttyACM1 while ttyACM0 is connected.
        QCOMPARE(rig.setup.m_SelectedSensors.isEmpty(), closes);
        QVERIFY(logText().contains(QStringLiteral("Device UnPluged@: %1 pid %2 vid %3").arg(info.portName).arg(info.productID).arg(info.vendorID)));
        if (unplugged != 2)
            QVERIFY(!rig.detector->loggerDetected());
    }

    // The adapter on the fake tree: its plug starts the adapter search and connects, its
    // unplug closes it.
    void adapterPlugAndUnplug()
    {
        // Declared before the rig, so the simulated tree is still there when the rig is torn down.
        adaptersim::Link sim;
        QVERIFY(sim.start());
        Rig rig;
        // A short poll interval lets the enumerator notice changes in the tree quickly, well
        // inside the time limits below.
        rig.detector->m_PortEnumerator.setPollInterval(20);
        QSignalSpy removed(&rig.detector->m_PortEnumerator, &QextSerialEnumerator::deviceRemoved);
        QSignalSpy disconnected(&m_hub, &CSorvantaSignals::LoggerDisconnected);
        QVERIFY(sim.plugAdapter(QStringLiteral("ttyUSB0")));
        // Polling, search and connection go on while this macro runs the event loop, so nothing
        // about the connection can be checked before it succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(rig.adapter->IsConnected(), 10000);
        QCOMPARE(rig.lm.m_pActiveLogger.load(), static_cast<ILogger *>(rig.adapter));
        QCOMPARE(rig.lm.GetConnectedLoggerType(), 12.0);
        QCOMPARE(rig.detector->connectedPortName(), QStringLiteral("ttyUSB0"));
        // No Dravion search for the adapter's port.
        QVERIFY(rig.link->calls.isEmpty());

        QVERIFY(sim.call({{"cmd", "unplug"}, {"name", "ttyUSB0"}}).value("ok").toBool());
        // Only the removal is waited for. The checks that follow run at once, so the adapter must
        // already be closed by the time the removal has been seen.
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 5000);
        QVERIFY(!rig.adapter->IsConnected());
        QVERIFY(!rig.adapter->IsComInitilazied());
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(rig.setup.m_SelectedSensors.isEmpty());
    }

    // A Bluetooth serial port appearing in the fake tree starts a Dravion search.
    void rfcommPlugOnTheFakeTree()
    {
        adaptersim::Link sim;
        QVERIFY(sim.start());
        Rig rig;
        rig.detector->m_PortEnumerator.setPollInterval(20);
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        QVERIFY(sim.call({{"cmd", "plug"}, {"name", "rfcomm0"}, {"kind", "rfcomm"}}).value("ok").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(search.size(), 1, 5000);
        QCOMPARE(QString(rig.lm.m_Settings.m_lastPort), QStringLiteral("rfcomm0"));
        QCOMPARE(rig.lm.m_pActiveLogger.load(), static_cast<ILogger *>(&rig.dravion));
        // The search must end before the rig goes out of scope, because it works with the
        // controller the rig owns.
        rig.lm.m_EnumerationWatcher.waitForFinished();
    }

    void firmwareUpdatePlug_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("infoAcked");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QVector<int>>("waits");
        // The two waits of 2000 ms come in each row; the two of 300 ms belong to the requests,
        // which are sent only when the port is open and the information has not been acknowledged
        // yet. The progress texts are compared exactly, including the padding spaces inside the
        // brackets.
        QTest::newRow("sends hello and the image information")
            << true << false
            << QStringList{"StartRxEvent", "HelloReq", "FwProgTick 22 [Connected                   ]",
                           "EnterBootloaderInfoModeReq", "FwProgTick 24 [Starting update             ]"}
            << QVector<int>{2000, 2000, 300, 300};
        QTest::newRow("port closed") << false << false << QStringList{"StartRxEvent"} << QVector<int>{2000, 2000};
        QTest::newRow("already acknowledged") << true << true << QStringList{"StartRxEvent"} << QVector<int>{2000, 2000};
    }
    void firmwareUpdatePlug()
    {
        QFETCH(bool, portOpen);
        QFETCH(bool, infoAcked);
        QFETCH(QStringList, calls);
        QFETCH(QVector<int>, waits);
        Rig rig;
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        // The busy flag alone turns a Dravion plug into a step of the update, which is why no
        // search may start here.
        rig.dravion.m_firmwareBusy = true;
        rig.link->portOpen = portOpen;
        rig.link->infoAcked = infoAcked;
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(rig.link->calls, calls);
        QCOMPARE(rig.waits, waits);
        QCOMPARE(search.size(), 0);
    }

    void afterBurnReconnect()
    {
        Rig rig;
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        QSignalSpy message(&m_hub, &CSorvantaSignals::GuiModallessMsg);
        // The burned flag takes the plug down the reconnect path: a port check not asked for by
        // the user, progress 90, a single wait of 2300 ms and then a normal search, guarded by the
        // connection timer.
        rig.link->burned = true;
        // Has to be set before the plug, which starts the timer. At 50 ms the failure message
        // comes almost at once.
        rig.detector->setConnectionTimeout(50);
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(rig.link->calls, (QStringList{"CheckDeviceOnComPort ttyACM0 0",
                                               "FwProgTick 90 [Trying to connect...        ]"}));
        QCOMPARE(rig.waits, QVector<int>{2300});
        QVERIFY(rig.detector->m_ConnectionTimer.isActive());
        QCOMPARE(search.size(), 1);
        rig.lm.m_EnumerationWatcher.waitForFinished();
        // No logger within the time: the firmware-problem message, flags cleared. (The search
        // may show its own connection message first.)
        QTRY_VERIFY(!message.isEmpty() && message.last()[0].toString() == QStringLiteral("Firmware update."));
        const QList<QVariant> shown = message.takeLast();
        QCOMPARE(shown[1].toString(),
                 QStringLiteral("There was a problem with the upgrade. Reset by pressing the power button until the LED "
                                "turns red. Then release and try upgrading again."));
        QCOMPARE(shown[2].toBool(), false);
        QCOMPARE(shown[3].toBool(), false);
        // Without this reset the next plug would again be taken for the reconnect after an update.
        QVERIFY(!rig.link->burned);
    }

    void loggerEndDetection()
    {
        Rig rig;
        QSignalSpy search(&m_hub, &CSorvantaSignals::LoggerStartDetection);
        rig.link->burned = true;
        // Started by hand to stand for a reconnect in progress; a successful end of detection has
        // to stop it, or the firmware-problem message would still appear.
        rig.detector->m_ConnectionTimer.start();
        rig.link->ble = true;
        // Raised on a worker thread in the program; queued to the detector.
        m_hub.SignalLoggerEndDetection(true);
        // Checked straight after the signal, with no event loop turn in between: sent from the
        // detector's own thread, it is handled before the call returns.
        QVERIFY(!rig.detector->m_ConnectionTimer.isActive());
        QVERIFY(rig.link->calls.contains(QStringLiteral("clearFirmwareFlags")));
        QVERIFY(rig.detector->loggerDetected());
        QCOMPARE(rig.lm.m_pActiveLogger.load(), static_cast<ILogger *>(&rig.dravion));
        // While a logger was found, a plugged Dravion port starts no search.
        rig.detector->DevicePluged(kDravionPort);
        QCOMPARE(search.size(), 0);

        // A failed search stops the automatic attempt only in BLE mode. The same signal with ble
        // off must make no call on the link, and the list is cleared first so that the empty check
        // covers that second signal alone.
        m_hub.SignalLoggerEndDetection(false);
        QVERIFY(rig.link->calls.contains(QStringLiteral("stopLoggerAutoDetectAttempt")));
        rig.link->ble = false;
        rig.link->calls.clear();
        m_hub.SignalLoggerEndDetection(false);
        QVERIFY(rig.link->calls.isEmpty());
    }

    void messagesAndClose()
    {
        Rig rig;
        QSignalSpy message(&m_hub, &CSorvantaSignals::GuiModallessMsg);
        QSignalSpy end(&m_hub, &CSorvantaSignals::LoggerExperimentEnd);
        QSignalSpy disconnected(&m_hub, &CSorvantaSignals::LoggerDisconnected);
        rig.detector->btDisconnectMessage();
        QCOMPARE(message.size(), 1);
        QCOMPARE(message[0][0].toString(), QString());
        QCOMPARE(message[0][1].toString(),
                 QStringLiteral("Logger is disconnected. Please make sure that it is in range and turned on. The "
                                "experiment data is stored in the Logger memory and you can later use Download to "
                                "retrieve the data."));
        QCOMPARE(message[0][2].toBool(), true);
        QCOMPARE(message[0][3].toBool(), false);

        rig.connectDravion(QStringLiteral("ttyACM0"), true);
        rig.detector->CloseConnection();
        // The whole list is compared, so closing must make this one call on the link and no other,
        // even though an experiment is running.
        QCOMPARE(rig.link->calls, QStringList{"CloseLogger 1"});
        QCOMPARE(end.size(), 0); // the Dravion handler's, on the disconnection
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(rig.setup.m_SelectedSensors.isEmpty());
        QVERIFY(logText().contains(QStringLiteral("CDeviceDetectionManager::CloseConnection")));
    }

    void portNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("even");
        QTest::newRow("empty") << QString() << 0 << false;
        // The two functions read different numbers. GetPortNumer takes the 3 after the prefix, in
        // either letter case, while IsPhysNameEven looks for a modem number, finds none and counts
        // 0 as even.
        QTest::newRow("Com3") << "Com3" << 3 << true; // not a modem number: reads as 0
        QTest::newRow("COM12") << "COM12" << 12 << true;
        QTest::newRow("not a port name") << "ttyACM0" << 0 << true;
        // The reverse case: no COM number, so 0, but modem number 7, which is odd. An empty name
        // gives 0 as well, yet is not counted as even.
        QTest::newRow("modem 7") << "\\Device\\BthModem7" << 0 << false;
    }
    void portNumbers()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(bool, even);
        Rig rig;
        QCOMPARE(rig.detector->GetPortNumer(name), number);
        QCOMPARE(rig.detector->IsPhysNameEven(name), even);
        QVERIFY(rig.detector->DetectVesk());
        QVERIFY(!rig.detector->DetectHp());
    }
};

QUVARIN_TEST_MAIN(TestDeviceDetection)
#include "tst_devicedetection.moc"
