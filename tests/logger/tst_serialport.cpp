/*
 * Exercises QextSerialPort directly: line settings, data transfer, refused settings, error codes,
 * bad names, hang-up and waking a blocked reader. Most tests start a PtyLink with the port
 * ttyACM0, open it in polling mode and compare both ends, the port's own answers and what the link
 * reports about the device. Tests of settings and error texts work on a port that is never opened,
 * since those values live in the object. Tests with a _data partner run once per row of its table.
 */
#include "testmain.h"

#include "ptylink.h"

#include "logger/serial/qextserialport.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using quvarin::test::PtyLink;

namespace {

// Reads until `count` bytes arrived or a few seconds passed.
QByteArray readBytes(QextSerialPort &port, int count)
{
    // Gives back whatever has arrived when time runs out or a read fails, so the caller's
    // comparison shows the shortfall. It can also return more than count, because one read takes
    // up to 512 bytes; a stray extra byte is therefore noticed.
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    char buffer[512];
    while (got.size() < count && timer.elapsed() < 5000) {
        const qint64 n = port.read(buffer, sizeof buffer);
        // A failed read will not recover by waiting, whereas 0 only means nothing has arrived yet.
        if (n < 0)
            break;
        got.append(buffer, int(n));
    }
    return got;
}

// Includes the values a terminal would normally treat as control characters, such as 0x03, 0x0A,
// 0x11 and 0x13, which makes the transfer a test of raw mode.
QByteArray allByteValues()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

// Gives tests the codes the port cannot be made to set through a device.
class ErrorPort : public QextSerialPort
{
public:
    using QextSerialPort::QextSerialPort;
    using QextSerialPort::setLastError;
};

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT
private slots:
    void opensRaw8N1_data()
    {
        // The number is handed to the port as its rate and compared with what the device reports.
        QTest::addColumn<int>("rate");
        QTest::newRow("115200") << 115200;
        QTest::newRow("19200") << 19200;
    }
    void opensRaw8N1()
    {
        QFETCH(int, rate);
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        // Set before opening, so the rate must be stored and then applied by open.
        port.setBaudRate(BaudRateType(rate));
        QVERIFY(port.open(QIODevice::ReadWrite));
        QVERIFY(port.isOpen());
        QCOMPARE(port.lastError(), 0ul);
        const QJsonObject t = link.termios("ttyACM0");
        // Input and output speed are separate terminal settings, and both have to follow the one
        // rate.
        QCOMPARE(t.value("ispeed").toInt(), rate);
        QCOMPARE(t.value("ospeed").toInt(), rate);
        QCOMPARE(t.value("csize").toInt(), 8);
        // Parity, a second stop bit, hardware flow control and both directions of software flow
        // control must be off, as the name 8N1 and raw transfer require.
        QVERIFY(!t.value("parenb").toBool());
        QVERIFY(!t.value("cstopb").toBool());
        QVERIFY(!t.value("crtscts").toBool());
        QVERIFY(!t.value("ixon").toBool());
        QVERIFY(!t.value("ixoff").toBool());
        QVERIFY(t.value("raw").toBool());
    }

    void everyByteValueCrossesBothWays()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        QVERIFY(port.open(QIODevice::ReadWrite));
        const QByteArray bytes = allByteValues();

        QCOMPARE(port.write(bytes), qint64(256));
        QCOMPARE(link.waitReceived("ttyACM0", 256), bytes);

        // Nothing waiting: the read answers 0.
        char c;
        QCOMPARE(port.read(&c, 1), qint64(0));
        QVERIFY(link.send("ttyACM0", bytes));
        // The 256 bytes may come in several reads, hence the collecting helper.
        QCOMPARE(readBytes(port, 256), bytes);
    }

    // A changed rate reaches the open port at once; the same rate again writes nothing.
    void baudRateOnOpenPort()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        port.setBaudRate(BAUD19200);
        QVERIFY(port.open(QIODevice::ReadWrite));
        // Takes effect without closing: the device goes from 19200 to 115200.
        port.setBaudRate(BAUD115200);
        QCOMPARE(link.termios("ttyACM0").value("ospeed").toInt(), 115200);
        // Changes the speed on the device without the port knowing, leaving a mark that any write
        // of the settings would erase.
        QVERIFY(link.call({{"cmd", "set_speed"}, {"name", "ttyACM0"}, {"speed", 9600}}).value("ok").toBool());
        // The port still believes in 115200, so this call must do nothing and the device must stay
        // at 9600.
        port.setBaudRate(BAUD115200);
        QCOMPARE(link.termios("ttyACM0").value("ospeed").toInt(), 9600);
        // The query mode waits for the next open.
        port.setQueryMode(QextSerialPort::EventDriven);
        QCOMPARE(port.queryMode(), QextSerialPort::EventDriven);
        QVERIFY(port.isOpen());
    }

    void refusedSettings_data()
    {
        // The first two columns are the starting state, setting names the value to change, and
        // expected is what the getter must return afterwards. Stop bits are enum values: 0 is one,
        // 1 is one and a half, 2 is two.
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("warnings");
        const QString portability = QStringLiteral("QextSerialPort Portability Warning: ");
        // A refused value leaves the old one in place: the port has 6 data bits, is asked for 5,
        // and still reports 6.
        QTest::newRow("5 data bits with 2 stop bits")
            << 6 << 2 << "data" << 5 << 6 << QStringList{"QextSerialPort: 5 Data bits cannot be used with 2 stop bits."};
        QTest::newRow("8 data bits with 1.5 stop bits")
            << 5 << 1 << "data" << 8 << 5 << QStringList{"QextSerialPort: 8 Data bits cannot be used with 1.5 stop bits."};
        QTest::newRow("6 data bits with 1.5 stop bits")
            << 5 << 1 << "data" << 6 << 5 << QStringList{"QextSerialPort: 6 Data bits cannot be used with 1.5 stop bits."};
        QTest::newRow("9 data bits") << 8 << 0 << "data" << 9 << 8
                                     << QStringList{"QextSerialPort does not support Data bits: 9"};
        // This combination is accepted, so the getter returns the new value 1, yet the portability
        // warning is still printed.
        QTest::newRow("1.5 stop bits with 5 data bits")
            << 5 << 0 << "stop" << 1 << 1 << QStringList{portability + "1.5 stop bit operation is not supported by POSIX."};
        // Two warnings are due here, the portability one and then the refusal, and the stop bits
        // stay at 0.
        QTest::newRow("1.5 stop bits with 8 data bits")
            << 8 << 0 << "stop" << 1 << 0
            << QStringList{portability + "1.5 stop bit operation is not supported by POSIX.",
                           "QextSerialPort: 1.5 stop bits can only be used with 5 data bits"};
        QTest::newRow("2 stop bits with 5 data bits")
            << 5 << 0 << "stop" << 2 << 0 << QStringList{"QextSerialPort: 2 stop bits cannot be used with 5 data bits"};
        QTest::newRow("stop bits 3") << 8 << 0 << "stop" << 3 << 0
                                     << QStringList{"QextSerialPort does not support stop bits: 3"};
        // Here the value is stored in spite of the warning: the getter returns 3.
        QTest::newRow("mark parity") << 8 << 0 << "parity" << 3 << 3
                                     << QStringList{portability + " Mark parity is not supported by POSIX systems"};
        QTest::newRow("space parity with 8 data bits")
            << 8 << 0 << "parity" << 4 << 4
            << QStringList{portability + "Space parity with 8 data bits is not supported by POSIX systems."};
        // With 7 data bits space parity is taken without a warning, unlike the row above with 8.
        QTest::newRow("space parity with 7 data bits") << 7 << 0 << "parity" << 4 << 4 << QStringList{};
        // An unknown parity is warned about, but the getter still returns it, unlike unknown data
        // or stop bits.
        QTest::newRow("parity 5") << 8 << 0 << "parity" << 5 << 5
                                  << QStringList{"QextSerialPort does not support Parity: 5"};
        // The getter returns the requested rate although the warning says it is not supported.
        QTest::newRow("baud 14400") << 8 << 0 << "baud" << 14400 << 14400
                                    << QStringList{portability + "POSIX does not support baudRate: 14400"};
        QTest::newRow("baud 256000") << 8 << 0 << "baud" << 256000 << 256000
                                     << QStringList{portability + "POSIX does not support baudRate: 256000"};
    }
    void refusedSettings()
    {
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(QStringList, warnings);
        PortSettings settings;
        settings.DataBits = DataBitsType(dataBits);
        // One and a half stop bits are not passed to the constructor. The port starts with one,
        // and the setter below makes the change, where its warning can be expected.
        settings.StopBits = StopBitsType(stopBits == 1 ? 0 : stopBits);
        QextSerialPort port(QStringLiteral("ttyACM0"), settings, QextSerialPort::Polling);
        if (stopBits == 1) {
            // Must be registered before the setter runs, or the warning would not be matched.
            QTest::ignoreMessage(QtWarningMsg, "QextSerialPort Portability Warning: 1.5 stop bit operation is not "
                                               "supported by POSIX.");
            port.setStopBits(STOP_1_5);
            QCOMPARE(port.stopBits(), STOP_1_5);
        }
        // Qt Test fails the row if one of these messages does not appear, so the table checks that
        // the warnings are really printed.
        for (const QString &w : warnings)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(w));
        // No row expects -1, so a branch that failed to assign would be noticed.
        int got = -1;
        if (setting == "data") {
            port.setDataBits(DataBitsType(value));
            got = port.dataBits();
        } else if (setting == "stop") {
            port.setStopBits(StopBitsType(value));
            got = port.stopBits();
        } else if (setting == "parity") {
            port.setParity(ParityType(value));
            got = port.parity();
        } else {
            port.setBaudRate(BaudRateType(value));
            got = port.baudRate();
        }
        QCOMPARE(got, expected);
    }

    void errorStrings_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The position in the array is the error code, so the order matters.
        const char *texts[] = {
            "No Error has occurred",
            "Invalid file descriptor (port was not opened correctly)",
            "Unable to allocate memory tables (POSIX)",
            "Caught a non-blocked signal (POSIX)",
            "Operation timed out (POSIX)",
            "The file opened by the port is not a valid device",
            "The port detected a break condition",
            "The port detected a framing error (usually caused by incorrect baud rate settings)",
            "There was an I/O error while communicating with the port",
            "Character buffer overrun",
            "Receive buffer overflow",
            "The port detected a parity error in the received data",
            "Transmit buffer overflow",
            "General read operation failure",
            "General write operation failure",
            "The ttyACM7 file doesn't exists",
            "Permission denied",
            "Device is already locked",
        };
        // Covers the 18 texts, codes 0 to 17. Number 15 contains the port name, which is why the
        // test below builds its port as ttyACM7.
        for (int code = 0; code <= 17; ++code)
            QTest::addRow("%d", code) << code << texts[code];
        // The first code past the table must give the fallback text with its number.
        QTest::newRow("18") << 18 << "Unknown error: 18";
        QTest::newRow("1000") << 1000 << "Unknown error: 1000";
    }
    void errorStrings()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        ErrorPort port(QStringLiteral("ttyACM7"), QextSerialPort::Polling);
        // ErrorPort makes this setter public, so codes can be tested that no device here would
        // produce.
        port.setLastError(ulong(code));
        QCOMPARE(port.errorString(), text);
    }

    void openFailures()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort missing(QStringLiteral("ttyACM9"), QextSerialPort::Polling);
        QVERIFY(!missing.open(QIODevice::ReadWrite));
        QVERIFY(!missing.isOpen());
        QCOMPARE(missing.errorString(), QStringLiteral("The ttyACM9 file doesn't exists"));

        QextSerialPort first(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        QVERIFY(first.open(QIODevice::ReadWrite));
        // Opening twice on the same object reports success and does not disturb the connection.
        QVERIFY(first.open(QIODevice::ReadWrite)); // already open: unchanged
        QextSerialPort second(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        // A different object is refused while the first one holds the device, and the reason is
        // E_AGAIN.
        QVERIFY(!second.open(QIODevice::ReadWrite));
        QVERIFY(!second.isOpen());
        QCOMPARE(second.lastError(), ulong(QextSerialPort::E_AGAIN));
        first.close();
        // Closing the first port must release its hold, so the same object that was refused can
        // now open.
        QVERIFY(second.open(QIODevice::ReadWrite));

        // A file that is not a tty.
        QFile plain(link.devRoot() + "/notatty");
        // Opening for writing creates the file in the device folder, so the port finds it by name
        // and has to reject it for what it is.
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QextSerialPort file(QStringLiteral("notatty"), QextSerialPort::Polling);
        QVERIFY(!file.open(QIODevice::ReadWrite));
        QCOMPARE(file.lastError(), ulong(QextSerialPort::E_INVALID_DEVICE));
    }

    // Names from settings or peers never reach a path outside the device folder, even
    // when that path is a working port.
    void badNamesFailLikeMissingPorts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        // The device folder is known only at run time, so the mark is replaced with the real path
        // in the test.
        QTest::newRow("absolute") << "@DEV@/ttyACM0";
        QTest::newRow("parent") << "../dev/ttyACM0";
        QTest::newRow("dot dot only") << "..";
        QTest::newRow("sub folder") << "pts/../ttyACM0";
        QTest::newRow("slash") << "x/ttyACM0";
    }
    void badNamesFailLikeMissingPorts()
    {
        QFETCH(QString, name);
        // A working ttyACM0 exists, so a name that slipped through and resolved to it would open
        // and fail the test.
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        name.replace("@DEV@", link.devRoot());
        QextSerialPort port(name, QextSerialPort::Polling);
        QVERIFY(!port.open(QIODevice::ReadWrite));
        QVERIFY(!port.isOpen());
        // The error is the same as for a port that does not exist.
        QCOMPARE(port.lastError(), ulong(QextSerialPort::E_FILE_NOT_FOUND));
    }

    void hangUpGivesIoError()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        QVERIFY(port.open(QIODevice::ReadWrite));
        QVERIFY(link.send("ttyACM0", "ab"));
        // Shows the connection worked before it is cut, and leaves no bytes waiting for the read
        // below.
        QCOMPARE(readBytes(port, 2), QByteArray("ab"));
        QVERIFY(link.unplug("ttyACM0"));
        char buffer[16];
        // A lost device must give -1, not the 0 that stands for an idle line, or a polling caller
        // would wait forever.
        QCOMPARE(port.read(buffer, sizeof buffer), qint64(-1));
        QCOMPARE(port.lastError(), ulong(QextSerialPort::E_IO_ERROR));
        QCOMPARE(port.write("x", 1), qint64(-1));
        QCOMPARE(port.lastError(), ulong(QextSerialPort::E_IO_ERROR));
        // Closing must still work after the device has gone.
        port.close();
        QVERIFY(!port.isOpen());
    }

    // A reader blocked on the port wakes for bytes, for a wake request and for a close, never
    // for its time-out; writes go on while it waits.
    void blockedReaderWakesOnDataStopOrClose()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0"));
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        QVERIFY(port.open(QIODevice::ReadWrite));
        // Far longer than the 10 seconds the checks allow, so a wait that ended by its own
        // time-out could not pass.
        constexpr int kLong = 60000;

        // -1 means the reader is still waiting, 1 that the wait returned true, 0 that it returned
        // false. It is atomic because the reader thread writes it while this thread polls.
        std::atomic<int> result { -1 };
        std::thread reader([&] { result = port.waitForReadable(kLong) ? 1 : 0; });
        // Must complete while the other thread may be waiting, so the wait cannot hold a lock that
        // writing needs.
        QCOMPARE(port.write("w", 1), qint64(1));
        QCOMPARE(link.waitReceived("ttyACM0", 1), QByteArray("w"));
        QVERIFY(link.send("ttyACM0", "ab"));
        QTRY_COMPARE_WITH_TIMEOUT(result.load(), 1, 10000);
        reader.join();
        QCOMPARE(readBytes(port, 2), QByteArray("ab"));

        result = -1;
        reader = std::thread([&] { result = port.waitForReadable(kLong) ? 1 : 0; });
        // Gives the thread time to enter the wait, so that the wake normally meets a blocked
        // reader.
        QTest::qWait(50);
        port.wakeReaders();
        QTRY_COMPARE_WITH_TIMEOUT(result.load(), 0, 10000);
        reader.join();

        // A wake with nobody waiting ends the next wait at once.
        port.wakeReaders();
        // This runs on the test's own thread: if the earlier wake were lost, the test would hang
        // here for the full time.
        QVERIFY(!port.waitForReadable(kLong));

        result = -1;
        reader = std::thread([&] { result = port.waitForReadable(kLong) ? 1 : 0; });
        QTest::qWait(50);
        port.close();
        // Either answer is accepted, since what matters is that closing ends the wait.
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, 10000);
        reader.join();
        // A closed port is an error for the read to report, not a reason to wait or spin.
        QVERIFY(port.waitForReadable(kLong));
        char byte = 0;
        QCOMPARE(port.read(&byte, 1), qint64(-1));
    }

    void closedPortRefusesReadAndWrite()
    {
        QextSerialPort port(QStringLiteral("ttyACM0"), QextSerialPort::Polling);
        char c = 0;
        // QIODevice prints this for a read on a closed device; it is expected once for the read
        // and again for the write.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
        QCOMPARE(port.read(&c, 1), qint64(-1));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
        QCOMPARE(port.write(&c, 1), qint64(-1));
        // The two queries answer 0 on a closed port, while read and write answer -1.
        QCOMPARE(port.bytesAvailable(), qint64(0));
        QCOMPARE(port.lineStatus(), 0ul);
    }
};

// The .moc include after it is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
QUVARIN_TEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
