// Calibration of the logger's built-in sensors: the item each operation leaves in the
// setup, the frame command 26 then sends, the log lines and the clamps.

#include "testmain.h"

#include "simdravionhost.h"

#include "logger/dravionembeddedcalibration.h"

#include <functional>

using namespace simdravion;

namespace
{
using Operation = std::function<void(IEmbeddedSensorCalibration &)>;
}
// The macro registers the std::function alias with Qt's meta-type system, which addColumn and
// QFETCH need to carry a callable through the data table. It has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestDravionEmbeddedCalibration : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void latestItemIsSent();
};

// The item bytes are the sensor number, a zero, the gain field and the offset field. A gain from
// 1.00 up is coded as 128 plus its hundredths, an offset as a sign in bit 7 over the truncated
// magnitude. On sensor 2, gain 1.25 gives 128 + 25 = 0x99 and offset -5.7 gives 0x80 | 5 = 0x85,
// hence 02009985.
void TestDravionEmbeddedCalibration::operations_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("logLine");

    // Rows with this value make operations() require that nothing at all was logged.
    const QString none;
    QTest::newRow("neutral gain and offset")
        << Operation([](auto &c) { c.setEmbeddedSensorCalibration(4, 1.0, 0.0); })
        << QByteArray::fromHex("04008000") << none;
    QTest::newRow("reset") << Operation([](auto &c) { c.resetEmbeddedSensorCalibration(4); })
                           << QByteArray::fromHex("04008000") << none;
    QTest::newRow("1.25 and -5.7") << Operation(
        [](auto &c) { c.setEmbeddedSensorCalibration(2, 1.25, -5.7); })
                                   << QByteArray::fromHex("02009985") << none;
    QTest::newRow("negative zero offset")
        << Operation([](auto &c) { c.setEmbeddedSensorCalibration(2, 1.0, -0.4); })
        << QByteArray::fromHex("02008080") << none;
    QTest::newRow("gain 2.5 limited to 1.99")
        << Operation([](auto &c) { c.setEmbeddedSensorCalibration(2, 2.5, 0.0); })
        << QByteArray::fromHex("0200e300")
        << QStringLiteral("setEmbeddedSensorCalibration gain 2.5 offset 0 out of range, sent as 227 0");
    // The offset-only form logs what it sends even when the value fits, as here and for 256; the
    // form with a gain stays silent until it has to limit the gain.
    QTest::newRow("offset only -300.7")
        << Operation([](auto &c) { c.setEmbeddedSensorCalibrationOffset(5, -300.7); })
        << QByteArray::fromHex("0500c12c")
        << QStringLiteral("setEmbeddedSensorCalibrationOffset  egain 193 eofst 44");
    QTest::newRow("offset only 256") << Operation([](auto &c) {
        c.setEmbeddedSensorCalibrationOffset(5, 256);
    }) << QByteArray::fromHex("05008100")
                                     << QStringLiteral(
                                            "setEmbeddedSensorCalibrationOffset  egain 129 eofst 0");
    QTest::newRow("offset only 16384 limited")
        << Operation([](auto &c) { c.setEmbeddedSensorCalibrationOffset(5, 16384); })
        << QByteArray::fromHex("0500bfff")
        << QStringLiteral("setEmbeddedSensorCalibrationOffset  egain 191 eofst 255");
}

void TestDravionEmbeddedCalibration::operations()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, item);
    QFETCH(QString, logLine);
    Host host;
    Handler h(&host);
    CDravionEmbeddedCalibration calibration(&host);
    // Two stale items go in first, so that the size of 1 checked below shows the operation
    // replaced the list instead of appending to it.
    host.setup().calibrationItems = { { 1, false, 1.0f, 1.0f }, { 2, true, 2.0f, 2.0f } };
    // Cleared so that the exact comparison below sees just the command the operation queues.
    host.calls.clear();

    operation(calibration);
    QCOMPARE(host.setup().calibrationItems.size(), 1);
    QCOMPARE(host.calls, QStringList { QStringLiteral("UserSetCalibration") });
    if (!logLine.isEmpty())
        QCOMPARE(host.logLines.last(), logLine);
    else
        QVERIFY(host.logLines.isEmpty());

    h.SetCalibrationReq();
    QCOMPARE(h.frames.size(), 1);
    QCOMPARE(h.frames.first().toHex(), (QByteArray::fromHex("bc9e064001") + item).toHex());
}

void TestDravionEmbeddedCalibration::latestItemIsSent()
{
    Host host;
    Handler h(&host);
    CDravionEmbeddedCalibration calibration(&host);
    // Sent on its own, this item would read 01008a03; none of it may show in the frames below.
    calibration.setEmbeddedSensorCalibration(1, 1.1, 3);
    calibration.resetEmbeddedSensorCalibration(2);
    // Two commands were queued; each dispatch sends what the list holds then: the later item.
    QCOMPARE(host.calls.count(QStringLiteral("UserSetCalibration")), 2);
    h.SetCalibrationReq();
    h.SetCalibrationReq();
    QCOMPARE(h.frames.at(0).toHex(), QByteArray("bc9e06400102008000"));
    QCOMPARE(h.frames.at(1), h.frames.at(0));
}

QUVARIN_TEST_MAIN(TestDravionEmbeddedCalibration)
#include "tst_dravionembeddedcalibration.moc"
