/*
 * Checks that lookups made on the test's own thread do not disturb a conversion running on a
 * second thread. One pass of filtered samples runs alone and is kept as the reference. The same
 * pass then runs on a std::thread while the main thread makes its lookups, and both results must
 * be equal.
 */
#include "testmain.h"

#include "fakelogger.h"

#include "app/sorvantasignals.h"
#include "core/dataconversion.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Record 71 ("Pressure") runs through a 20 Hz low-pass filter, so its values carry state.
constexpr int kFilteredPressure = 71;
constexpr long kSamples = 400;

// A square wave with a period of 100 samples: n = 49 gives 1000, n = 50 gives 3000.
double rawAt(long n)
{
    return n % 100 < 50 ? 1000.0 : 3000.0;
}
} // namespace

// The GUI thread's lookups beside a run converting on its process thread.
class TestRunControlThreads : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;

private slots:
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }

    void lookupsBesideARunningConversion()
    {
        CSetupInfo setup;
        CLogicManager lm;
        lm.m_SensorInfo.LoadSensorInfo();
        FakeLogger logger(70.0);
        lm.m_pLoggers[0] = &logger;
        lm.m_pActiveLogger = &logger;
        lm.m_ExperimentInterval.interval = 0.01;
        CDataConversion &run = lm.m_DataManager.m_DataConversion;
        const auto convert = [&](long n) {
            short range = 0;
            return run.ConvertDataSample(
                &logger, 0, 0, kFilteredPressure, rawAt(n), n, range, 0, false, false, false);
        };
        // Both passes start at n = 0, so they match only if the second begins with no filter state
        // left over from the first.
        std::vector<double> reference;
        for (long n = 0; n < kSamples; ++n)
            reference.push_back(convert(n));

        std::atomic<bool> started { false };
        std::atomic<bool> lookupsDone { false };
        std::vector<double> values;
        std::thread process([&] {
            started = true;
            for (long n = 0; n < kSamples; ++n) {
                values.push_back(convert(n));
                // Keep the run going until the lookups have overlapped it.
                if (n == kSamples / 2)
                    while (!lookupsDone.load())
                        std::this_thread::yield();
            }
        });
        while (!started.load())
            std::this_thread::yield();
        int found = 0;
        for (int i = 0; i < 3; ++i) {
            found = lm.findRawValue(kFilteredPressure, 0, 150.0);
            lm.ConvertDataSample(0, 0, kFilteredPressure, 0, 2000);
        }
        // Releases the process thread, which waits at n = 200; without this, join() would never
        // return.
        lookupsDone = true;
        process.join();

        // Checked after the join, since a failing QVERIFY returns at once and destroying a
        // joinable thread ends the program.
        QVERIFY(found > 0);
        QCOMPARE(values, reference);
    }
};

QUVARIN_TEST_MAIN(TestRunControlThreads)
#include "tst_runcontrol_threads.moc"
