/*
 * Checks how serial ports are listed, sorted and announced, using a device tree that PtyLink fakes
 * so no hardware is needed. Tests plug named ports into the link, then read them back with the
 * static getPorts or wait for the signals of a polling enumerator. The records that come back are
 * compared field by field, with helpers that pick one by name or reduce a list to its names. The
 * link must be started before ports are plugged, and the signal tests rely on a running event
 * loop.
 */
#include "testmain.h"

#include "ptylink.h"

#include "logger/serial/qextserialenumerator.h"

#include <QSignalSpy>

using quvarin::test::PtyLink;

namespace QTest {
// QCOMPARE calls this to print a record when a comparison fails. The ids are padded to four hex
// digits, so 0x0483 appears as 0483.
template<>
char *toString(const QextPortInfo &p)
{
    // The text must be a heap copy because Qt Test frees it with delete[].
    return qstrdup(qPrintable(QStringLiteral("{%1, %2, %3, %4, %5:%6, %7}")
                                  .arg(p.portName, p.physName, p.friendName, p.enumName)
                                  .arg(p.vendorID, 4, 16, QLatin1Char('0'))
                                  .arg(p.productID, 4, 16, QLatin1Char('0'))
                                  .arg(p.description)));
}
} // namespace QTest

namespace {

// Keeps the order of the input, so comparing the result checks sorting as well as content.
QStringList names(const QList<QextPortInfo> &ports)
{
    QStringList list;
    for (const QextPortInfo &p : ports)
        list << p.portName;
    return list;
}

// An unknown name gives a default record, so the comparison that follows fails on portName instead
// of reading past the list.
QextPortInfo find(const QList<QextPortInfo> &ports, const QString &name)
{
    for (const QextPortInfo &p : ports) {
        if (p.portName == name)
            return p;
    }
    return {};
}

// The ids are hex text without a prefix: "0483" here has to come back as the number 0x0483.
const QJsonObject kLogger{{"kind", "usb"},
                          {"vid", "0483"},
                          {"pid", "5740"},
                          {"product", "Dravion Logger"},
                          {"interface", "CDC Abstract Control Model"}};

} // namespace

class TestSerialEnumerator : public QObject
{
    Q_OBJECT
private slots:
    void listsPortsFromSysfs()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0", kLogger));
        QVERIFY(link.plug("ttyUSB0", {{"kind", "usbserial"}, {"vid", "0403"}, {"pid", "6001"},
                                      {"product", "FT232R USB UART"}, {"pty", false}}));
        // Plugged before ttyACM2 on purpose, so plug order cannot pass for the sorted order
        // expected below.
        QVERIFY(link.plug("ttyACM10", {{"kind", "usb"}, {"vid", "1a86"}, {"pid", "7523"}, {"pty", false}}));
        QVERIFY(link.plug("ttyACM2", {{"kind", "usb"}, {"vid", "0483"}, {"pid", "5740"}, {"pty", false}}));
        QVERIFY(link.plug("rfcomm0", {{"kind", "rfcomm"}, {"pty", false}}));
        // This virtual terminal and the nouart port ttyS1 must be missing from the result: eight
        // ports are plugged and six are listed.
        QVERIFY(link.plug("tty1", {{"kind", "virtual"}, {"pty", false}}));
        QVERIFY(link.plug("ttyS0", {{"kind", "uart"}, {"pty", false}}));
        QVERIFY(link.plug("ttyS1", {{"kind", "nouart"}, {"pty", false}}));

        const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
        // Trailing numbers count as numbers, so ttyACM2 comes before ttyACM10.
        QCOMPARE(names(ports), (QStringList{"rfcomm0", "ttyACM0", "ttyACM2", "ttyACM10", "ttyS0", "ttyUSB0"}));
        // The root is made canonical because physName is expected to be a resolved path, and a
        // symlink in the root would break the prefix test.
        const QString root = QFileInfo(link.sysRoot()).canonicalFilePath();
        for (const QextPortInfo &port : ports)
            QVERIFY2(port.physName.startsWith(root + "/devices/"), qPrintable(port.physName));
        QVERIFY(find(ports, "ttyACM0").physName.endsWith(":1.0"));

        // Builds the expected record. physName is copied from the port found, so these comparisons
        // say nothing about it; the path checks above cover it.
        auto record = [&](const QString &name, const QString &friendName, const QString &enumName, int vid, int pid,
                          const QString &description) {
            QextPortInfo info;
            info.portName = name;
            info.physName = find(ports, name).physName;
            info.friendName = friendName;
            info.enumName = enumName;
            info.vendorID = vid;
            info.productID = pid;
            info.description = description;
            return info;
        };
        QCOMPARE(find(ports, "ttyACM0"), record("ttyACM0", "Dravion Logger (ttyACM0)", "USB", 0x0483, 0x5740,
                                                "CDC Abstract Control Model"));
        // Without an interface text the product name serves as the description too.
        QCOMPARE(find(ports, "ttyUSB0"),
                 record("ttyUSB0", "FT232R USB UART (ttyUSB0)", "USB", 0x0403, 0x6001, "FT232R USB UART"));
        // Without a product name the friendly name is just the port name and the description stays
        // empty.
        QCOMPARE(find(ports, "ttyACM2"), record("ttyACM2", "ttyACM2", "USB", 0x0483, 0x5740, QString()));
        // Ports that are not USB carry 0 for both ids.
        QCOMPARE(find(ports, "rfcomm0"), record("rfcomm0", "rfcomm0", "BTHENUM", 0, 0, QString()));
        QCOMPARE(find(ports, "ttyS0"), record("ttyS0", "ttyS0", "PNP", 0, 0, QString()));
    }

    void missingTreeListsNothing()
    {
        qputenv("QUVARIN_SYSFS_ROOT", "/nonexistent/quvarin-sysfs");
        QVERIFY(QextSerialEnumerator::getPorts().isEmpty());
        qunsetenv("QUVARIN_SYSFS_ROOT");
    }

    void sortOrder()
    {
        // Covers names with and without a trailing number. COM2 sorts before COM10, COMx before
        // the numbered COM ports, and ttyACM1x after ttyACM10.
        QStringList list{"ttyACM10", "COM10", "COMx", "ttyACM1x", "COM2", "CNCA0", "ttyACM2", "COM1", "rfcomm0"};
        std::sort(list.begin(), list.end(), QextSerialEnumerator::portNameLess);
        QCOMPARE(list, (QStringList{"CNCA0", "COMx", "COM1", "COM2", "COM10", "rfcomm0", "ttyACM2", "ttyACM10",
                                    "ttyACM1x"}));
    }

    void reportsChangesOnce()
    {
        PtyLink link;
        QVERIFY(link.startWith("ttyACM0", kLogger));
        QextSerialEnumerator enumerator;
        enumerator.setPollInterval(20);
        QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
        QSignalSpy removed(&enumerator, &QextSerialEnumerator::deviceRemoved);
        enumerator.setUpNotifications();
        // A repeated call must not double the reports; the counts of exactly 1 below would show
        // it.
        enumerator.setUpNotifications();
        // Spans several 20 ms polls, enough to show that a port present from the start is not
        // announced.
        QTest::qWait(100);
        QCOMPARE(discovered.count(), 0);

        QVERIFY(link.plug("ttyACM1", {{"kind", "usb"}, {"vid", "0483"}, {"pid", "5740"}, {"product", "Dravion Logger"}}));
        QTRY_COMPARE(discovered.count(), 1);
        const QextPortInfo arrived = discovered.at(0).at(0).value<QextPortInfo>();
        QCOMPARE(arrived.portName, QStringLiteral("ttyACM1"));
        QVERIFY(!arrived.physName.isEmpty());

        QVERIFY(link.unplug("ttyACM1"));
        QTRY_COMPARE(removed.count(), 1);
        const QextPortInfo gone = removed.at(0).at(0).value<QextPortInfo>();
        QCOMPARE(gone.portName, QStringLiteral("ttyACM1"));
        QCOMPARE(gone.friendName, QStringLiteral("Dravion Logger (ttyACM1)"));
        QCOMPARE(gone.enumName, QStringLiteral("USB"));
        QCOMPARE(gone.vendorID, 0x0483);
        QCOMPARE(gone.productID, 0x5740);
        // The removal record keeps the names and ids known from before, but its path is empty.
        QVERIFY(gone.physName.isEmpty());
        // Several more polls must not repeat either signal.
        QTest::qWait(100);
        QCOMPARE(discovered.count(), 1);
        QCOMPARE(removed.count(), 1);
    }

    void recordCrossesQueuedConnection()
    {
        PtyLink link;
        QVERIFY(link.start());
        QextSerialEnumerator enumerator;
        // A queued signal needs its argument type registered by name, which must be true once an
        // enumerator exists.
        QVERIFY(QMetaType::type("QextPortInfo") != QMetaType::UnknownType);
        enumerator.setPollInterval(20);
        QObject receiver;
        QList<QextPortInfo> got;
        connect(&enumerator, &QextSerialEnumerator::deviceDiscovered, &receiver,
                [&](const QextPortInfo &info) { got << info; }, Qt::QueuedConnection);
        // Has to come before the plug, since ports already present are not announced.
        enumerator.setUpNotifications();
        QVERIFY(link.plug("rfcomm3", {{"kind", "rfcomm"}, {"pty", false}}));
        // The queued lambda runs only when the event loop does, and this macro keeps it turning
        // while it waits.
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got.at(0).portName, QStringLiteral("rfcomm3"));
        QCOMPARE(got.at(0).enumName, QStringLiteral("BTHENUM"));
    }
};

QUVARIN_TEST_MAIN(TestSerialEnumerator)
#include "tst_serialenumerator.moc"
