#include "testmain.h"

#include "calibrationfakehost.h"

#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

#include <atomic>
#include <thread>

// The calibration records under the threads that use them: the GUI thread calibrates, a
// detection worker restores the defaults, the conversion reads records, and the data manager
// appends calibration-run values while the carbon-dioxide calibration averages them.

namespace
{

constexpr int kForce = 38; // two-point, raw-based
constexpr int kNdir = 185;

CalibrationValues twoPoints(double real2)
{
    CalibrationValues v;
    v.m_realValue1 = 0.0;
    v.m_measuredValue1 = 1.0;
    v.m_raw1 = 1000;
    v.m_realValue2 = real2;
    v.m_measuredValue2 = 9.0;
    v.m_raw2 = 3000;
    return v;
}

} // namespace

class TestCalibrationThreads : public QObject
{
    Q_OBJECT

private slots:
    // The conversion never sees the gain of one calibration with the offset of another.
    void readersSeeWholeCalibrations()
    {
        CSensorInfo catalogue;
        catalogue.LoadSensorInfo();
        CalibrationFakeHost host;
        host.m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, 2900 }, { 10.0, 3100 }, { 20.0, 3500 } };
        CSensorsCalibration table(&catalogue);
        table.setHost(&host);

        // (value gain, value offset) and (raw gain, raw offset) of the two calibrations.
        const QList<QPair<double, double>> valuePairs = { { 1.0, 0.0 }, { 0.005, -5.0 }, { 0.01, -10.0 } };
        const QList<QPair<double, double>> rawPairs
            = { { 1.0, 0.0 }, { 2100.0 / 1800.0, 1000.0 - 2100.0 / 1800.0 * 1100.0 },
                  { 2500.0 / 1800.0, 1000.0 - 2500.0 / 1800.0 * 1100.0 } };
        std::atomic<bool> done { false };
        std::atomic<int> torn { 0 };
        std::atomic<int> reads { 0 };
        std::thread conversion([&] {
            while (!done || reads < 1000) {
                const SensorCalibrationInfo r = table.record(kForce);
                if (!valuePairs.contains({ r.m_valueGain, r.m_valueOffset })
                    || !rawPairs.contains({ r.m_rawGain, r.m_rawOffset }))
                    ++torn;
                ++reads;
            }
        });
        std::thread detection([&] {
            for (int i = 0; i < 300; ++i)
                table.LoadSensorsCalibrationInfo();
        });

        for (int i = 0; i < 1000; ++i)
            table.setSensorCalibrationValues(twoPoints(i % 2 ? 10.0 : 20.0), kForce);
        detection.join();
        done = true;
        conversion.join();
        QCOMPARE(torn.load(), 0);
    }

    void runValuesGrowDuringTheAverage()
    {
        CSensorInfo catalogue;
        catalogue.LoadSensorInfo();
        CalibrationFakeHost host;
        CSensorsCalibration table(&catalogue);
        table.setHost(&host);
        for (int i = 0; i < 25; ++i)
            host.appendRunValue(20.0);

        std::atomic<bool> done { false };
        // A run that keeps the value at 20 ppm, so every average sees 20 whatever the length.
        std::thread dataManager([&] {
            for (int i = 0; i < 20000; ++i)
                host.appendRunValue(20.0);
            done = true;
        });
        CalibrationValues values;
        int calibrations = 0;
        bool allAt400 = true;
        while (!done || calibrations == 0) {
            table.setSensorCalibrationValues(values, kNdir);
            allAt400 = allAt400 && table.record(kNdir).m_rawOffset == 400.0;
            ++calibrations;
        }
        dataManager.join();
        QVERIFY(allAt400);
        QCOMPARE(host.commands().size(), calibrations);
    }
};

QUVARIN_TEST_MAIN(TestCalibrationThreads)
#include "tst_calibration_threads.moc"
