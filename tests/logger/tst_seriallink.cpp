/*
 * Tests CSerialPort over a pseudo terminal from PtyLink: probing, opening, changing the rate,
 * sending, reading and closing. The peer side of the link shows which bytes and line settings
 * reached the device. One test attaches a CBluetoothAPI instead and checks what the same calls
 * answer when no Bluetooth connection can be made. The last one checks debug text and needs no
 * device.
 */
#include "testmain.h"

#include "ptylink.h"

#include "logger/bluetoothapi.h"
#include "logger/serialport.h"

#include <QElapsedTimer>

using quvarin::test::PtyLink;

class TestSerialLink : public QObject
{
    Q_OBJECT
private slots:
    void portReadyLeavesPortClosed()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        CSerialPort port;
        QString name = QStringLiteral("ttyACM0");
        // Probing opens the device at the given rate and closes it again, so the rate stays
        // visible in the terminal settings although the port is closed.
        QVERIFY(port.PortReady(name, 19200));
        QVERIFY(!port.isOpen());
        QCOMPARE(port.m_portName, name);
        QCOMPARE(link.termios("ttyACM0").value("ospeed").toInt(), 19200);
        // Free again: a second link can take it.
        CSerialPort other;
        other.m_portName = name;
        // Would fail if the probe still held the device.
        QVERIFY(other.OpenPort(115200));

        QString missing = QStringLiteral("ttyACM5");
        QVERIFY(!port.PortReady(missing, 115200));
        QVERIFY(!port.isOpen());
    }

    void openOnOpenPortAppliesNewRate()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        CSerialPort port;
        port.m_portName = QStringLiteral("ttyACM0");
        QVERIFY(port.OpenPort(115200));
        QCOMPARE(port.queryMode(), QextSerialPort::Polling);
        QCOMPARE(port.dataBits(), DATA_8);
        QCOMPARE(port.parity(), PAR_NONE);
        QCOMPARE(port.stopBits(), STOP_1);
        QCOMPARE(port.flowControl(), FLOW_OFF);
        QCOMPARE(port.timeout(), 10L);
        // A second open on an open port must succeed, keep it open and switch the line from 115200
        // to 19200.
        QVERIFY(port.OpenPort(19200));
        QVERIFY(port.isOpen());
        QCOMPARE(link.termios("ttyACM0").value("ospeed").toInt(), 19200);

        const unsigned char frame[] = {0xBC, 0x9E, 0x03, 0x01, 0x00};
        // Both overloads are used, pointer with length and byte array; the peer should see 5 + 4 =
        // 9 bytes in call order.
        port.SendToMulti(frame, 5);
        QByteArray frame2("\xBC\x9E\x02\x07", 4);
        port.SendToMulti(frame2);
        QCOMPARE(link.waitReceived("ttyACM0", 9), QByteArray(reinterpret_cast<const char *>(frame), 5) + frame2);

        QVERIFY(link.send("ttyACM0", "\x3D\xB7\x01"));
        QByteArray got;
        char buffer[30000];
        QElapsedTimer timer;
        timer.start();
        // Bytes may arrive in pieces and a read may return 0 in between, so reading goes on until
        // 3 bytes are in or 5 seconds have passed.
        while (got.size() < 3 && timer.elapsed() < 5000) {
            const qint64 n = port.Read(buffer, sizeof buffer);
            QVERIFY(n >= 0);
            got.append(buffer, int(n));
        }
        QCOMPARE(got, QByteArray("\x3D\xB7\x01"));
        QVERIFY(port.ClosePort());
        QVERIFY(!port.isOpen());
    }

    void closedLinkSendsNothing()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        CSerialPort port;
        QVERIFY(port.ClosePort()); // never opened
        QVERIFY(!port.isOpen());
        port.m_portName = QStringLiteral("ttyACM0");
        const unsigned char frame[] = {0xBC, 0x9E};
        port.SendToMulti(frame, 2);
        QByteArray bytes("\xBC\x9E", 2);
        port.SendToMulti(bytes);
        char buffer[16];
        // Expects the warning QIODevice prints for a closed device; the test also fails if it
        // never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
        QCOMPARE(port.Read(buffer, sizeof buffer), qint64(-1));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
        QCOMPARE(port.Write(frame, 2), qint64(-1));
        // Nothing reached the wire: the first bytes the peer sees are sent after opening.
        QVERIFY(port.OpenPort(115200));
        port.SendToMulti(bytes);
        QCOMPARE(link.waitReceived("ttyACM0", 2), bytes);
        // Had the two sends before opening been kept back, more than these two bytes would be
        // here.
        QVERIFY(link.takeReceived("ttyACM0") == bytes);
    }

    // Without a Bluetooth LE library the link answers like an absent device.
    void bluetoothWithoutLibrary()
    {
        CBluetoothAPI ble;
        CSerialPort port;
        // The port holds only a pointer, so ble is declared first and therefore destroyed last.
        port.m_pBluetoothAPI = &ble;
        port.m_isBLE = true;
        port.m_portName = QStringLiteral("BTHLE\\Dev_e0e2e6a1b2c3");
        QVERIFY(!port.OpenPort(115200));
        QCOMPARE(port.portName(), port.m_portName);
        // Bytes delivered while no connection is open must be dropped, so the read below gives 0.
        ble.onNewBLEBytesArrived(QByteArray("\x3D\xB7\x01", 3));
        // The filler shows that an empty read leaves the buffer untouched.
        char buffer[8] = {'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u'};
        QCOMPARE(port.Read(buffer, sizeof buffer), qint64(0));
        QCOMPARE(buffer[0], 'u');
        const unsigned char frame[40] = {};
        // This mode answers 0 where a closed serial port answers -1.
        QCOMPARE(port.Write(frame, 40), qint64(0));
        QByteArray bytes(40, '\0');
        port.SendToMulti(bytes); // no open test on this personality: must not crash
        QVERIFY(port.ClosePort());
        QVERIFY(!ble.enumerateBLEDevices());
        QVERIFY(ble.getBLEPorts().isEmpty());
        QVERIFY(!ble.enumeratePairedDevices());
        QVERIFY(ble.getPorts().isEmpty());
        QVERIFY(!ble.disconnectBLEDevice());
    }

    void debugText()
    {
        CSerialPort port;
        const unsigned char bytes[] = {0x0B, 0xBC};
        // Hex digits are not padded, so 0x0B prints as 0xb, and a space follows each byte.
        QCOMPARE(port.PrintDebugByte(bytes, 2, true), QStringLiteral(" Read <<<<<   0xb  0xbc "));
        QCOMPARE(port.PrintDebugByte(bytes, 1, false), QStringLiteral(" Write >>>>>   0xb "));
        unsigned char many[100] = {};
        // The dump stops at 64 bytes: of 100 zeros only 64 are printed.
        QCOMPARE(port.PrintDebugByte(many, 100, true).count(QStringLiteral("0x0")), 64);
    }
};

QUVARIN_TEST_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
