// A logger's process thread stores frames while a view reads the run's series and another
// thread creates and deletes unrelated series: every value lands in its own series.
#include "core/datamanager.h"

#include "conversionfixture.h"
#include "testmain.h"

#include <atomic>
#include <thread>

namespace {

// 208 to 210 pass their counts on: series s of frame n holds 1 + 3 * (n % 600) + s.
constexpr int kSensors = 3;
constexpr int kFrames = 3000;

double valueOf(int frame, int sensor)
{
    return 1.0 + 3.0 * (frame % 600) + sensor;
}

} // namespace

class TestStoringThreads : public QObject
{
    Q_OBJECT
    std::unique_ptr<CSorvantaSignals> m_hub;

private slots:
    void initTestCase()
    {
        m_hub = std::make_unique<CSorvantaSignals>();
    }

    void storingBesideReadersAndOtherSeries()
    {
        ConversionFixture fx;
        fx.m_setup->m_NumberOfSamples = kFrames;
        for (int s = 0; s < kSensors; ++s)
            fx.addSensor(208 + s, s);
        CDataManager &dm = fx.dm();
        // Series made before the run and deleted during it, below the run's in the list.
        std::vector<int> early;
        for (int i = 0; i < 20; ++i)
            early.push_back(dm.CreateDataBranch(-1, 1.0, -1, -1, -1));

        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::atomic<int> readerPasses{0};
        std::atomic<int> churn{0};

        std::thread process([&] {
            dm.CreateDataEntries(&fx.m_logger, 1);
            started = true;
            for (int n = 0; n < kFrames; ++n) {
                // Half-way the others must have run at least once, however fast storing is.
                if (n == kFrames / 2)
                    while (readerPasses == 0 || churn == 0)
                        std::this_thread::yield();
                double values[kSensors];
                for (int s = 0; s < kSensors; ++s)
                    values[s] = valueOf(n, s);
                dm.ConvertAndStore(&fx.m_logger, values, kSensors, 0, true, false);
            }
            done = true;
        });
        std::thread reader([&] {
            while (!started)
                std::this_thread::yield();
            CDataFolder *run = dm.GetLastDataFolder();
            while (!done) {
                for (int key : run->m_BranchKeys.Snapshot()) {
                    if (CDataBranch *series = dm.GetDataBranch(key)) {
                        const QVector<double> ys = series->m_Y.Snapshot();
                        if (!ys.isEmpty())
                            (void)series->GetLastYSample();
                    }
                }
                dm.GetNumDataBranches();
                ++readerPasses;
            }
        });
        std::thread other([&] {
            size_t next = 0;
            while (!done) {
                const int key = dm.CreateDataBranch(-1, 1.0, -1, -1, -1);
                dm.DeleteDataBranch(key);
                if (next < early.size())
                    dm.DeleteDataBranch(early[next++]);
                ++churn;
            }
        });
        process.join();
        reader.join();
        other.join();

        const std::vector<CDataBranch *> series = fx.runSeries();
        QCOMPARE(series.size(), size_t(kSensors));
        for (int s = 0; s < kSensors; ++s) {
            const QVector<double> ys = series[size_t(s)]->m_Y.Snapshot();
            const QVector<double> xs = series[size_t(s)]->m_X.Snapshot();
            QCOMPARE(ys.size(), kFrames);
            QCOMPARE(xs.size(), kFrames);
            for (int n = 0; n < kFrames; ++n) {
                if (ys[n] != valueOf(n, s) || xs[n] != double(n))
                    QFAIL(qPrintable(QString("series %1 frame %2: %3 at %4").arg(s).arg(n).arg(ys[n]).arg(xs[n])));
            }
        }
        QVERIFY(readerPasses > 0);
        QVERIFY(churn > 0);
    }
};

QUVARIN_TEST_MAIN(TestStoringThreads)
#include "tst_storing_threads.moc"
