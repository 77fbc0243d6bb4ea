/*
 * Puts the uploader under load from several threads and checks that the number of ends told equals
 * the number of uploads queued. One thread keeps adding samples to the live series, while the test
 * thread starts, refuses, stops and finishes uploads in twelve rounds.
 */
#include "testmain.h"
#include "uploadfixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace quvarin::test;

// Live and stored uploads started, stopped and refused while producers append and the worker
// gathers: every upload that was queued is told once, and none is left open.
class TestUploadEndsThreads : public QObject
{
    Q_OBJECT

private slots:
    void everyUploadIsToldOnce()
    {
        UploadFixture f;
        CSetupInfo setup;
        setup.m_RateCode = 7;
        QVERIFY(f.platform.listening());
        QVERIFY(f.goLive(setup, 2));
        QSignalSpy ended(f.upload.get(), &XMLRPC::UploadEnded);

        std::atomic<bool> produce { true };
        QList<int> live { f.series(3, 0), f.series(4, 0) };
        CDataBranch *a = f.data.GetDataBranch(live.at(0));
        CDataBranch *b = f.data.GetDataBranch(live.at(1));
        std::thread producer([a, b, &produce] {
            for (int i = 0; produce; ++i) {
                a->AddSample(i, i);
                b->AddSample(i, -i);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        QList<int> stored { f.series(5, 3000), f.series(6, 3000) };

        int queued = 0;
        for (int i = 0; i < 12; ++i) {
            // Rounds 1, 5 and 9 script a refused reading, rounds 2 and 7 a refused start.
            if (i % 4 == 1)
                f.script(QStringLiteral("SendReading"), QStringLiteral("fault"), 8);
            if (i % 5 == 2)
                f.script(QStringLiteral("StartExperiment"), QStringLiteral("fault"), 1);
            f.upload->StartUploadOnLineExp(live);
            ++queued;
            // Rounds 0, 3, 6 and 9 add a stored upload, so 12 + 4 = 16 ends are expected.
            if (i % 3 == 0) {
                f.upload->StartUploadOffLineExp(&stored);
                ++queued;
            }
            // The pause varies between 5 and 54 ms, so the stop meets the upload at different
            // stages: round 3 waits 5 + 87 % 50 = 42 ms.
            QTest::qWait(5 + (i * 29) % 50);
            if (i % 2 == 0)
                f.upload->StopUploading();
            f.upload->FinishUploadOnLineExp();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!f.upload->HasUploads(), UploadFixture::Patience);
        QCOMPARE(ended.size(), queued);
        QVERIFY(!f.upload->m_queue.IsUploadInProgress());
        // A refused start leaves no experiment to stop, so there may be fewer stops than starts.
        QVERIFY(f.count(QStringLiteral("StartExperiment")) >= f.count(QStringLiteral("StopExperiment")));

        produce = false;
        producer.join();
        f.upload->Exit();
        QVERIFY(f.upload->m_XmlRpcThread.isFinished());
    }
};

QUVARIN_TEST_MAIN(TestUploadEndsThreads)
#include "tst_uploadends_threads.moc"
