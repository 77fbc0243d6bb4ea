#include "storedrunupload.h"
#include "testmain.h"

#include <atomic>
#include <thread>

using namespace quvarin::test;

namespace {

constexpr int kSensors = 6;
constexpr int kFrames = 3000;

// Sensor s of frame n: its count passes on unchanged.
double valueOf(int frame, int sensor)
{
    return 1.0 + 6.0 * (frame % 300) + sensor;
}

} // namespace

// A logger's process thread stores frames of several sensors while the live upload gathers
// rows: a row goes only once every sensor stored its sample, so each reading that reaches the
// platform is the one stored, never a 0 or a gap for a sensor whose turn had not come yet.
class TestUploadRowsThreads : public QObject
{
    Q_OBJECT

private slots:
    void rowsWaitForEverySensorOfTheFrame()
    {
        StoredRunUpload u;
        QList<int> sensors;
        for (int s = 0; s < kSensors; ++s)
            sensors << StoredRunUpload::Plain + s % 3;
        u.addSensors(sensors);
        QVERIFY(u.startRun());
        QCOMPARE(u.keys.size(), kSensors);
        QSignalSpy ended(u.f.upload.get(), &XMLRPC::UploadEnded);

        std::atomic<bool> stored { false };
        std::thread process([&] {
            for (int n = 0; n < kFrames; ++n) {
                double values[kSensors];
                for (int s = 0; s < kSensors; ++s)
                    values[s] = valueOf(n, s);
                u.run.dm().ConvertAndStore(&u.run.m_logger, values, kSensors, 0, true, false);
                // At a logger's pace: the upload keeps up and reads the newest frames.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            stored = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(stored.load(), UploadFixture::Patience);
        process.join();
        u.f.upload->FinishUploadOnLineExp();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, UploadFixture::Patience);
        QCOMPARE(ended.first().at(0).value<XMLRPC::UploadOutcome>(), XMLRPC::UploadDone);

        for (int s = 0; s < kSensors; ++s) {
            const QStringList sent = u.sent(s);
            QCOMPARE(sent.size(), kFrames);
            for (int n = 0; n < kFrames; ++n)
                if (sent.at(n) != QString::number(valueOf(n, s)))
                    QFAIL(qPrintable(QStringLiteral("sensor %1, sample %2: sent %3, stored %4")
                                         .arg(s)
                                         .arg(n)
                                         .arg(sent.at(n))
                                         .arg(valueOf(n, s))));
        }
    }
};

QUVARIN_TEST_MAIN(TestUploadRowsThreads)
#include "tst_uploadrows_threads.moc"
