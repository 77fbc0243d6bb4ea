/*
 * Four producer threads append samples to pairs of series while the test's thread starts, stops
 * and finishes sixteen live uploads and mixes in stored ones. The fake platform's call records are
 * the judge: once the queue is idle, experiments started and stopped must balance. The login in
 * goLive comes before the uploads, and the producers run until after Exit.
 */
#include "testmain.h"
#include "uploadfixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace quvarin::test;

// Producers append while uploads start, stop and finish on this thread and replies arrive;
// every experiment that started is stopped, and Exit ends the worker from any state.
class TestUploaderStress : public QObject
{
    Q_OBJECT

private slots:
    void uploadsBesideProducers()
    {
        UploadFixture f;
        CSetupInfo setup;
        setup.m_RateCode = 7;
        QVERIFY(f.platform.listening());
        QVERIFY(f.goLive(setup, 2));

        std::atomic<bool> produce { true };
        std::vector<std::thread> producers;
        QList<QList<int>> runs;
        for (int run = 0; run < 4; ++run)
            runs << QList<int> { f.series(3, 0), f.series(4, 0) };
        for (const QList<int> &keys : qAsConst(runs)) {
            CDataBranch *a = f.data.GetDataBranch(keys.at(0));
            CDataBranch *b = f.data.GetDataBranch(keys.at(1));
            producers.emplace_back([a, b, &produce] {
                for (int i = 0; produce; ++i) {
                    a->AddSample(i, i);
                    b->AddSample(i, -i);
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
        }
        QList<int> stored { f.series(5, 500), f.series(6, 400) };

        for (int i = 0; i < 16; ++i) {
            QList<int> keys = runs.at(i % runs.size());
            f.upload->StartUploadOnLineExp(keys);
            // The waits scatter between 5 and 64 ms, 5 for i = 0, 42 for 1 and 19 for 2, so that
            // stops and finishes meet the upload at different points.
            QTest::qWait(5 + (i * 37) % 60);
            if (i % 3 == 0)
                f.upload->StopUploading();
            f.upload->FinishUploadOnLineExp();
            if (i % 4 == 1)
                f.upload->StartUploadOffLineExp(&stored);
            if (i % 5 == 2)
                QTRY_VERIFY_WITH_TIMEOUT(!f.upload->m_queue.IsUploadInProgress(), UploadFixture::Patience);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.upload->m_queue.IsUploadInProgress()
                && f.count(QStringLiteral("StartExperiment")) == f.count(QStringLiteral("StopExperiment")),
            UploadFixture::Patience);
        // Without this the balance above would also hold as 0 == 0, with nothing uploaded.
        QVERIFY(f.count(QStringLiteral("StartExperiment")) > 0);

        // Exit in the middle of a live upload.
        QList<int> last = runs.first();
        f.upload->StartUploadOnLineExp(last);
        QTRY_VERIFY_WITH_TIMEOUT(f.upload->IsUploading(), UploadFixture::Patience);
        f.upload->Exit();
        QVERIFY(f.upload->m_XmlRpcThread.isFinished());
        // Cleared only after Exit, so the producers still append while the worker ends. Each
        // thread must be joined before the vector goes, or its destructor terminates the program.
        produce = false;
        for (std::thread &t : producers)
            t.join();
    }
};

QUVARIN_TEST_MAIN(TestUploaderStress)
#include "tst_uploaderstress.moc"
