/*
 * Runs the Bluetooth facade CBluetoothAPI against a mock BlueZ and checks both what the facade
 * returns and what the mock recorded. A typical test starts the mock with its own device list,
 * connects by port name, then sends bytes one way: notifications from the mock come back through
 * readBLEDevice, and writes show up in the mock's log. Some tests put a CSerialPort on top of the
 * facade to check that the serial link gives the same results. Much of this happens
 * asynchronously, so results are polled with a time limit instead of being read once.
 */
#include "testmain.h"

#include "mockbluez.h"

#include "app/settings.h"
#include "logger/bluetoothapi.h"
#include "logger/serialport.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstring>
#include <functional>

using quvarin::test::MockBluez;

namespace
{

// Both constants name the same device: the port name is the address in lower case without its
// colons, behind a fixed prefix.
const QString Logger = QStringLiteral("E0:E2:E6:A1:B2:C3");
const QString LoggerPort = QStringLiteral("BTHLE\\Dev_e0e2e6a1b2c3");

// An empty adapter list leaves the key out altogether, so the mock's own default applies. A test
// that wants no adapter must therefore pass an explicit empty array, as notAvailableAnswers does.
QJsonObject config(const QJsonArray &devices, const QJsonArray &adapters = {})
{
    QJsonObject c { { "devices", devices } };
    if (!adapters.isEmpty())
        c.insert(QStringLiteral("adapters"), adapters);
    return c;
}

// Bytes that arrived in the ring, waiting up to a few seconds for `count` of them.
QByteArray readAll(CBluetoothAPI &api, int count)
{
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    // The limit is ten seconds. On a timeout the bytes gathered so far are returned, so the
    // caller's comparison shows what is missing; the last read may also bring more than `count`.
    while (all.size() < count && timer.elapsed() < 10000) {
        QByteArray bytes;
        if (api.readBLEDevice(bytes) > 0)
            all += bytes;
        else
            QThread::msleep(10);
    }
    return all;
}

// The condition is tested before the clock, so one that already holds costs no sleep, and it gets
// a last test after the final sleep.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

class TestBluetoothApi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_mock.start(config({}))); }

    void notAvailableAnswers_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("no BlueZ on the bus") << false;
        QTest::newRow("BlueZ without an adapter") << true;
    }
    void notAvailableAnswers()
    {
        QFETCH(bool, running);
        // Both rows must give the same answers, whether the bus has no BlueZ or BlueZ has an empty
        // adapter list.
        if (running)
            QVERIFY(m_mock.start({ { "adapters", QJsonArray() }, { "devices", QJsonArray() } }));
        else
            m_mock.stop();
        CBluetoothAPI api;
        QVERIFY(!api.isLibraryAvailable());
        QVERIFY(!api.enumerateBLEDevices());
        QVERIFY(api.getBLEPorts().isEmpty());
        QVERIFY(!api.enumeratePairedDevices());
        QVERIFY(api.getPorts().isEmpty());
        QVERIFY(!api.connectBLEDevice(LoggerPort));
        QVERIFY(!api.connectBLEDeviceName(QStringLiteral("DVII-0042")));
        QByteArray frame(40, 'x');
        // Nothing is accepted here, unlike in writeBeforeConnectSendsNothing, where an adapter
        // exists and the full length is returned without a connection.
        QCOMPARE(api.writeBLEDevice(frame), 0);
        // Bytes handed in without an adapter must not become readable, and a read that returns 0
        // must leave the caller's array as it was.
        api.onNewBLEBytesArrived(QByteArray("abc"));
        QByteArray bytes("kept");
        QCOMPARE(api.readBLEDevice(bytes), 0);
        QCOMPARE(bytes, QByteArray("kept"));
        QVERIFY(!api.disconnectBLEDevice());

        // The serial link over such a facade: open false, read 0, write 0.
        CSerialPort port;
        // The link is set up by hand through its members, without port detection. It is declared
        // after the facade and so destroyed before it, which keeps this pointer valid for the
        // link's whole life.
        port.m_pBluetoothAPI = &api;
        port.m_isBLE = true;
        port.m_portName = LoggerPort;
        QVERIFY(!port.OpenPort(115200));
        char buffer[8] = {};
        QCOMPARE(port.Read(buffer, sizeof buffer), qint64(0));
        QCOMPARE(port.Write("abc", 3), qint64(0));
    }

    void listsLeDevicesOfTheChosenAdapter()
    {
        // Three devices, one expected result: this one is not LE, and the next sits on the second
        // adapter (index 1), so only the logger remains for the first listing.
        QJsonObject classic = MockBluez::device("00:11:22:33:44:55", "Dravion-1234");
        classic.insert("le", false);
        classic.insert("paired", true);
        QJsonObject other = MockBluez::device("AA:BB:CC:DD:EE:01", "DVII-other");
        other.insert("adapter", 1);
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042"), classic, other },
            { QJsonObject { { "address", "00:1A:7D:DA:71:13" } },
                QJsonObject { { "address", "00:1A:7D:DA:71:14" } } })));
        CBluetoothAPI api;
        QVERIFY(api.isLibraryAvailable());
        QVERIFY(api.enumerateBLEDevices());
        const QList<QextPortInfo> ports = api.getBLEPorts();
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].portName, LoggerPort);
        QCOMPARE(ports[0].physName, LoggerPort);
        QCOMPARE(ports[0].friendName, QStringLiteral("DVII-0042"));
        QCOMPARE(ports[0].enumName, QStringLiteral("/org/bluez/hci0/dev_E0_E2_E6_A1_B2_C3"));
        QVERIFY(ports[0].isBLE);
        QVERIFY(!ports[0].isLastUsed);
        QVERIFY(!ports[0].isBluetooth);

        // The remembered adapter decides whose devices are listed.
        CSettings settings;
        CSettings::m_pSettings = &settings;
        // Written in lower case while the mock's adapter has upper-case digits, so the match must
        // ignore case.
        settings.m_bluetoothAdapter = QStringLiteral("00:1a:7d:da:71:14");
        QVERIFY(api.enumerateBLEDevices());
        // value(0) yields a default record when the list is empty, so a missing device fails the
        // comparison instead of asserting inside QList.
        QCOMPARE(api.getBLEPorts().value(0).friendName, QStringLiteral("DVII-other"));
        CSettings::m_pSettings = nullptr;
    }

    void portNames_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("address");
        QTest::newRow("hardware id") << LoggerPort << Logger;
        QTest::newRow("upper-case digits") << "BTHLE\\Dev_E0E2E6A1B2C3" << Logger;
        // Text that does not carry twelve hex digits after the prefix gives an empty address, not
        // a partial one.
        QTest::newRow("too short") << "BTHLE\\Dev_e0e2e6" << QString();
        QTest::newRow("not hex") << "BTHLE\\Dev_e0e2e6a1b2zz" << QString();
        QTest::newRow("advertised name") << "DVII-0042" << QString();
        QTest::newRow("serial port") << "ttyACM0" << QString();
    }
    void portNames()
    {
        QFETCH(QString, portName);
        QFETCH(QString, address);
        QCOMPARE(CBluetoothAPI::addressOfPortName(portName), address);
        // The way back ends in lower case whatever the input was: the upper-case row also returns
        // to LoggerPort.
        if (!address.isEmpty())
            QCOMPARE(CBluetoothAPI::blePortName(address), LoggerPort);
    }

    void connectVariants_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("connects");
        // A connect needs a known service that offers both a notifying and a writable
        // characteristic. One characteristic may serve both ways, or two may share the work.
        QTest::newRow("FFE0 with FFE1 both ways") << "ffe0" << true;
        QTest::newRow("FFF0 with FFF3 and FFF4") << "fff0" << true;
        QTest::newRow("notify but no write characteristic") << "nowrite" << false;
        QTest::newRow("no logger service") << "other" << false;
    }
    void connectVariants()
    {
        QFETCH(QString, variant);
        QFETCH(bool, connects);
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042", variant) })));
        CBluetoothAPI api;
        const bool got = api.connectBLEDevice(LoggerPort);
        QCOMPARE(got, connects);
        QCOMPARE(api.isConnected(), connects);
        const QJsonObject state = m_mock.call({ { "cmd", "state" }, { "address", Logger } });
        // Success includes the subscription: by the time the connect has returned true, the mock
        // must already report notifications as on.
        QCOMPARE(state.value("notifying").toBool(), connects);
        // A failed connect leaves no connection behind; BlueZ hears the disconnect a moment later.
        if (connects)
            QVERIFY(state.value("connected").toBool());
        else
            QVERIFY(waitUntil([&] {
                return !m_mock.call({ { "cmd", "state" }, { "address", Logger } }).value("connected").toBool();
            }));
        // Disconnecting succeeds even after a failed connect, when there is no connection left to
        // close.
        QVERIFY(api.disconnectBLEDevice());
        QVERIFY(waitUntil([&] {
            return !m_mock.call({ { "cmd", "state" }, { "address", Logger } }).value("connected").toBool();
        }));
    }

    void notificationsReachTheRingInOrder()
    {
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042") })));
        CBluetoothAPI api;
        QVERIFY(api.connectBLEDevice(LoggerPort));
        QByteArray expected;
        for (int i = 0; i < 12; ++i) {
            // Lengths vary from 1 to 18 bytes (i = 1 gives 8, i = 3 gives 2) and each piece has
            // its own letter, so a lost, doubled or swapped piece changes the joined result. Piece
            // 5 is empty.
            const QByteArray piece = (i == 5) ? QByteArray() : QByteArray(1 + (i * 7) % 20, char('a' + i));
            expected += piece;
            QVERIFY(m_mock.notify(Logger, piece));
        }
        QCOMPARE(readAll(api, expected.size()), expected);
        // The empty notification added nothing.
        QByteArray rest;
        // Gives stray bytes time to arrive; an immediate read could find the ring empty too early.
        QTest::qWait(100);
        QCOMPARE(api.readBLEDevice(rest), 0);
    }

    void boundedReadKeepsTheRest()
    {
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042") })));
        CBluetoothAPI api;
        QVERIFY(api.connectBLEDevice(LoggerPort));
        const QByteArray sent = QByteArray::fromHex("3db7101102030405060708090a0b0c0d0e0f101112131415");
        QVERIFY(m_mock.notify(Logger, sent));
        // All 24 bytes must be in the ring first, otherwise the bounded read could return fewer
        // than 10. The second read asks for 1000 and gets the remaining 14.
        QVERIFY(waitUntil([&] { return api.availableBytes() == sent.size(); }));
        QByteArray first;
        QCOMPARE(api.readBLEDevice(first, 10), 10);
        QCOMPARE(first, sent.left(10));
        QByteArray second;
        QCOMPARE(api.readBLEDevice(second, 1000), sent.size() - 10);
        QCOMPARE(second, sent.mid(10));

        // Through the serial link: never more than the caller's buffer.
        CSerialPort port;
        port.m_pBluetoothAPI = &api;
        port.m_isBLE = true;
        QVERIFY(m_mock.notify(Logger, sent));
        char buffer[32];
        // The filler reveals an overrun: a read of 7 must leave buffer[7] at 0x55, whereas the
        // eighth byte sent is 0x05.
        std::memset(buffer, 0x55, sizeof buffer);
        QVERIFY(waitUntil([&] { return api.availableBytes() == sent.size(); }));
        QCOMPARE(port.Read(buffer, 7), qint64(7));
        QCOMPARE(QByteArray(buffer, 7), sent.left(7));
        QCOMPARE(buffer[7], char(0x55));
    }

    void writesAreCutIntoPieces_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<QString>("writeType");
        // Values hold at most 18 bytes and the last one is shorter than 18. So 40 bytes become 18,
        // 18 and 4, while 36 fill two values exactly and need an empty third.
        QTest::newRow("40 bytes") << "ffe0" << 40 << QList<int> { 18, 18, 4 } << "command";
        QTest::newRow("36 bytes end with an empty value")
            << "ffe0" << 36 << QList<int> { 18, 18, 0 } << "command";
        QTest::newRow("5 bytes") << "ffe0" << 5 << QList<int> { 5 } << "command";
        // The write type follows the characteristic: the ffe0 rows expect commands, this one
        // expects requests.
        QTest::newRow("FFF3 takes writes with response") << "fff0" << 20 << QList<int> { 18, 2 } << "request";
    }
    void writesAreCutIntoPieces()
    {
        QFETCH(QString, variant);
        QFETCH(int, length);
        QFETCH(QList<int>, pieces);
        QFETCH(QString, writeType);
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042", variant) })));
        CBluetoothAPI api;
        QVERIFY(api.connectBLEDevice(LoggerPort));
        m_mock.calls(true);
        QByteArray frame;
        // Each byte differs from its neighbours (1, 2, 3 ...), so pieces sent out of order would
        // not join into the frame again.
        for (int i = 0; i < length; ++i)
            frame.append(char(i + 1));
        CSerialPort port;
        port.m_pBluetoothAPI = &api;
        port.m_isBLE = true;
        // The result counts the caller's bytes, not the pieces, so the closing empty value does
        // not alter it.
        QCOMPARE(port.Write(frame.constData(), frame.size()), qint64(length));
        QList<QByteArray> written;
        QVERIFY(waitUntil([&] {
            written = m_mock.writes(Logger);
            return written.size() >= pieces.size();
        }));
        // The wait above ends once enough pieces are there; this pause lets a surplus one show up
        // before the sizes are compared.
        QTest::qWait(100);
        written = m_mock.writes(Logger);
        QList<int> sizes;
        QByteArray joined;
        for (const QByteArray &w : written) {
            sizes << w.size();
            joined += w;
        }
        QCOMPARE(sizes, pieces);
        QCOMPARE(joined, frame);
        const QStringList writeCalls = m_mock.calls().filter(QStringLiteral("WriteValue"));
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!writeCalls.isEmpty());
        for (const QString &call : writeCalls)
            QVERIFY2(call.endsWith(writeType), qPrintable(call));
    }

    void writeBeforeConnectSendsNothing()
    {
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042") })));
        CBluetoothAPI api;
        QVERIFY(api.disconnectBLEDevice()); // before any connect
        QByteArray frame(5, 'x');
        // The full length comes back although nothing is sent, so the return value is no proof of
        // delivery.
        QCOMPARE(api.writeBLEDevice(frame), 5);
        QTest::qWait(100);
        QVERIFY(m_mock.writes(Logger).isEmpty());
    }

    void connectByAdvertisedName()
    {
        // The logger stands second in the list, so taking the first device found would fail the
        // test.
        QVERIFY(m_mock.start(config(
            { MockBluez::device("11:22:33:44:55:66", "Sensor"), MockBluez::device(Logger, "DVII-0042") })));
        CBluetoothAPI api;
        QVERIFY(!api.connectBLEDeviceName(QStringLiteral("dvii-0042"))); // names match exactly
        // Text that is neither a port name nor a known device must be refused.
        QVERIFY(!api.connectBLEDevice(QStringLiteral("../../etc/passwd")));
        QVERIFY(api.connectBLEDeviceName(QStringLiteral("DVII-0042")));
        QVERIFY(m_mock.calls().contains(QStringLiteral("Connect ") + Logger));
        QVERIFY(!m_mock.calls().contains(QStringLiteral("Connect 11:22:33:44:55:66")));
        QVERIFY(m_mock.notify(Logger, "hi"));
        QCOMPARE(readAll(api, 2), QByteArray("hi"));
    }

    void silentDeviceTimesOutAndTheNextConnectWorks()
    {
        QJsonObject silent = MockBluez::device("11:22:33:44:55:66", "DVII-silent");
        silent.insert("silent", true);
        QVERIFY(m_mock.start(config({ silent, MockBluez::device(Logger, "DVII-0042") })));
        CBluetoothAPI api;
        // Shortened so that the silent device costs 1.5 seconds; the default is restored before
        // the real connect. The same facade object is used throughout, so a timeout must not leave
        // it unusable.
        api.setConnectTimeout(1500);
        QVERIFY(!api.connectBLEDevice(QStringLiteral("BTHLE\\Dev_112233445566")));
        QVERIFY(!api.isConnected());
        api.setConnectTimeout(CBluetoothAPI::DefaultConnectTimeoutMs);
        QVERIFY(api.connectBLEDevice(LoggerPort));
        // A repeated connect replaces the former connection.
        QVERIFY(api.connectBLEDevice(LoggerPort));
        QVERIFY(m_mock.notify(Logger, "ok"));
        QCOMPARE(readAll(api, 2), QByteArray("ok"));
    }

    void destroyingDisconnects()
    {
        QVERIFY(m_mock.start(config({ MockBluez::device(Logger, "DVII-0042") })));
        {
            // The inner scope destroys the facade before the mock is asked, with no explicit
            // disconnect, so the destructor alone must close the connection.
            CBluetoothAPI api;
            QVERIFY(api.connectBLEDevice(LoggerPort));
        }
        QVERIFY(waitUntil([&] {
            return !m_mock.call({ { "cmd", "state" }, { "address", Logger } }).value("connected").toBool();
        }));
    }

    void pairedLoggersWithRfcommPorts()
    {
        QTemporaryDir sys;
        auto rfcomm = [&](const QString &name, const QString &address) {
            QDir().mkpath(sys.filePath("class/tty/" + name));
            QFile f(sys.filePath("class/tty/" + name + "/address"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The newline imitates a sysfs attribute, so it must not end up in the address that is
            // matched.
            f.write(address.toLatin1() + '\n');
        };
        rfcomm("rfcomm0", "00:11:22:33:44:01");
        rfcomm("rfcomm1", "00:11:22:33:44:02");
        rfcomm("rfcomm2", "00:11:22:33:44:03");
        // Points the port lookup at the temporary tree, so it has to be set before getPorts runs.
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(sys.path()));
        auto paired = [](const QString &address, const QString &name) {
            QJsonObject d = MockBluez::device(address, name);
            d.insert("le", false);
            d.insert("paired", true);
            return d;
        };
        QJsonObject unpaired = MockBluez::device("00:11:22:33:44:05", "Dravion-unpaired");
        unpaired.insert("le", false);
        QVERIFY(m_mock.start(config({ paired("00:11:22:33:44:01", "Dravion-1234"),
            paired("00:11:22:33:44:02", "dravion-lower"), paired("00:11:22:33:44:03", "Speaker"),
            paired("00:11:22:33:44:04", "DRAVION-noport"), unpaired })));
        CBluetoothAPI api;
        QVERIFY(!api.enumeratePairedDevices()); // the list is read with getPorts
        const QList<QextPortInfo> ports = api.getPorts();
        // Unset ahead of the comparisons, because a failing QCOMPARE leaves the method at once and
        // would pass the setting on to later tests.
        qunsetenv("QUVARIN_SYSFS_ROOT");
        // A device needs a pairing, an rfcomm port and a name starting with "Dravion" in either
        // case. The speaker fails on its name, DRAVION-noport on its port, and the last one is not
        // paired.
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[0].portName, QStringLiteral("rfcomm0"));
        QCOMPARE(ports[0].physName, QStringLiteral("001122334401"));
        QCOMPARE(ports[0].friendName, QStringLiteral("Dravion-1234"));
        QCOMPARE(ports[0].enumName, QStringLiteral("BLUETOOTH"));
        QCOMPARE(ports[1].portName, QStringLiteral("rfcomm1"));
        QCOMPARE(ports[1].friendName, QStringLiteral("dravion-lower"));
    }

    void cleanupTestCase() { m_mock.stop(); }

private:
    // Shared by all tests. Those that depend on particular devices start it again with their own
    // configuration.
    MockBluez m_mock;
};

QUVARIN_TEST_MAIN(TestBluetoothApi)
#include "tst_bluetoothapi.moc"
