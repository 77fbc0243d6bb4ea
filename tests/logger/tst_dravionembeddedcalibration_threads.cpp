// The calibration list is written on the GUI thread and read by the transmit thread:
// every frame sent carries one whole item, never a torn one.

#include "testmain.h"

#include "simdravionhost.h"

#include "logger/dravionembeddedcalibration.h"

#include <thread>

using namespace simdravion;

class TestDravionEmbeddedCalibrationThreads : public QObject
{
    Q_OBJECT

private slots:
    void writerAndTransmitter();
};

void TestDravionEmbeddedCalibrationThreads::writerAndTransmitter()
{
    Host host;
    Handler h(&host);
    CDravionEmbeddedCalibration calibration(&host);
    calibration.resetEmbeddedSensorCalibration(1);
    constexpr int kRounds = 2000;

    // std::thread: its join is a synchronisation the thread sanitizer sees.
    std::thread transmitter([&h] {
        for (int i = 0; i < kRounds; ++i)
            h.SetCalibrationReq();
    });
    for (int i = 0; i < kRounds; ++i) {
        if (i % 2)
            calibration.setEmbeddedSensorCalibration(2, 1.25, -5.7);
        else
            calibration.resetEmbeddedSensorCalibration(1);
    }
    transmitter.join();

    QCOMPARE(h.frames.size(), kRounds);
    const QByteArray reset = QByteArray::fromHex("bc9e06400101008000");
    const QByteArray set = QByteArray::fromHex("bc9e06400102009985");
    for (const QByteArray &frame : qAsConst(h.frames))
        QVERIFY2(frame == reset || frame == set, frame.toHex().constData());
}

QUVARIN_TEST_MAIN(TestDravionEmbeddedCalibrationThreads)
#include "tst_dravionembeddedcalibration_threads.moc"
