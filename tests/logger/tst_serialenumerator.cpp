#include "testmain.h"

#include "ptylink.h"

#include "logger/serial/qextserialenumerator.h"

#include <QSignalSpy>

using quvarin::test::PtyLink;

namespace {

QStringList names(const QList<QextPortInfo> &ports)
{
    QStringList list;
    for (const QextPortInfo &p : ports)
        list << p.portName;
    return list;
}

QextPortInfo find(const QList<QextPortInfo> &ports, const QString &name)
{
    for (const QextPortInfo &p : ports) {
        if (p.portName == name)
            return p;
    }
    return {};
}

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
        QVERIFY(link.start());
        QVERIFY(link.plug("ttyACM0", kLogger));
        QVERIFY(link.plug("ttyUSB0", {{"kind", "usbserial"}, {"vid", "0403"}, {"pid", "6001"},
                                      {"product", "FT232R USB UART"}, {"pty", false}}));
        QVERIFY(link.plug("ttyACM10", {{"kind", "usb"}, {"vid", "1a86"}, {"pid", "7523"}, {"pty", false}}));
        QVERIFY(link.plug("ttyACM2", {{"kind", "usb"}, {"vid", "0483"}, {"pid", "5740"}, {"pty", false}}));
        QVERIFY(link.plug("rfcomm0", {{"kind", "rfcomm"}, {"pty", false}}));
        QVERIFY(link.plug("tty1", {{"kind", "virtual"}, {"pty", false}}));
        QVERIFY(link.plug("ttyS0", {{"kind", "uart"}, {"pty", false}}));
        QVERIFY(link.plug("ttyS1", {{"kind", "nouart"}, {"pty", false}}));

        const QList<QextPortInfo> ports = QextSerialEnumerator::getPorts();
        QCOMPARE(names(ports), (QStringList{"rfcomm0", "ttyACM0", "ttyACM2", "ttyACM10", "ttyS0", "ttyUSB0"}));
        const QString root = QFileInfo(link.sysRoot()).canonicalFilePath();

        const QextPortInfo acm = find(ports, "ttyACM0");
        QCOMPARE(acm.enumName, QStringLiteral("USB"));
        QCOMPARE(acm.vendorID, 0x0483);
        QCOMPARE(acm.productID, 0x5740);
        QCOMPARE(acm.friendName, QStringLiteral("Dravion Logger (ttyACM0)"));
        QCOMPARE(acm.description, QStringLiteral("CDC Abstract Control Model"));
        QVERIFY2(acm.physName.startsWith(root + "/devices/") && acm.physName.endsWith(":1.0"),
                 qPrintable(acm.physName));
        QVERIFY(!acm.isBluetooth && !acm.isLastUsed);

        const QextPortInfo ftdi = find(ports, "ttyUSB0");
        QCOMPARE(ftdi.enumName, QStringLiteral("USB"));
        QCOMPARE(ftdi.vendorID, 0x0403);
        QCOMPARE(ftdi.productID, 0x6001);
        QCOMPARE(ftdi.friendName, QStringLiteral("FT232R USB UART (ttyUSB0)"));
        QCOMPARE(ftdi.description, QStringLiteral("FT232R USB UART"));

        const QextPortInfo bare = find(ports, "ttyACM2");
        QCOMPARE(bare.friendName, QStringLiteral("ttyACM2"));
        QCOMPARE(bare.description, QString());

        const QextPortInfo bt = find(ports, "rfcomm0");
        QCOMPARE(bt.enumName, QStringLiteral("BTHENUM"));
        QCOMPARE(bt.vendorID, 0);
        QVERIFY(!bt.physName.isEmpty());

        const QextPortInfo uart = find(ports, "ttyS0");
        QCOMPARE(uart.enumName, QStringLiteral("PLATFORM"));
        QCOMPARE(uart.vendorID, 0);
        QCOMPARE(uart.productID, 0);
    }

    void missingTreeListsNothing()
    {
        qputenv("QUVARIN_SYSFS_ROOT", "/nonexistent/quvarin-sysfs");
        QVERIFY(QextSerialEnumerator::getPorts().isEmpty());
        qunsetenv("QUVARIN_SYSFS_ROOT");
    }

    void sortOrder()
    {
        QStringList list{"ttyACM10", "COM10", "COMx", "ttyACM1x", "COM2", "CNCA0", "ttyACM2", "COM1", "rfcomm0"};
        std::sort(list.begin(), list.end(), QextSerialEnumerator::portNameLess);
        QCOMPARE(list, (QStringList{"CNCA0", "COMx", "COM1", "COM2", "COM10", "rfcomm0", "ttyACM2", "ttyACM10",
                                    "ttyACM1x"}));
    }

    void reportsChangesOnce()
    {
        PtyLink link;
        QVERIFY(link.start());
        QVERIFY(link.plug("ttyACM0", kLogger));
        QextSerialEnumerator enumerator;
        enumerator.setPollInterval(20);
        QSignalSpy discovered(&enumerator, &QextSerialEnumerator::deviceDiscovered);
        QSignalSpy removed(&enumerator, &QextSerialEnumerator::deviceRemoved);
        enumerator.setUpNotifications();
        enumerator.setUpNotifications();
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
        QVERIFY(gone.physName.isEmpty());
        QTest::qWait(100);
        QCOMPARE(discovered.count(), 1);
        QCOMPARE(removed.count(), 1);
    }

    void recordCrossesQueuedConnection()
    {
        PtyLink link;
        QVERIFY(link.start());
        QextSerialEnumerator enumerator;
        QVERIFY(QMetaType::type("QextPortInfo") != QMetaType::UnknownType);
        enumerator.setPollInterval(20);
        QObject receiver;
        QList<QextPortInfo> got;
        connect(&enumerator, &QextSerialEnumerator::deviceDiscovered, &receiver,
                [&](const QextPortInfo &info) { got << info; }, Qt::QueuedConnection);
        enumerator.setUpNotifications();
        QVERIFY(link.plug("rfcomm3", {{"kind", "rfcomm"}, {"pty", false}}));
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got.at(0).portName, QStringLiteral("rfcomm3"));
        QCOMPARE(got.at(0).enumName, QStringLiteral("BTHENUM"));
    }
};

QUVARIN_TEST_MAIN(TestSerialEnumerator)
#include "tst_serialenumerator.moc"
