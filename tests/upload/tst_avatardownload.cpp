// The avatar download against the fake update server's plain side: a picture arrives whole; a
// body over the limit, announced or not, ends the download early and gives nothing.
#include "testmain.h"

#include "fakeupdateserver.h"
#include "peakmemory.h"

#include "upload/filedownloader.h"

#include <QSignalSpy>
#include <QThread>

using quvarin::test::FakeUpdateServer;
using quvarin::test::PeakMemory;

class TestAvatarDownload : public QObject
{
    Q_OBJECT

    FakeUpdateServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start(quvarin::test::python(), quvarin::test::supportFile("update_server.py"), true));
        QVERIFY(m_server.putFile("avatar.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'p')));
    }

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::newRow("picture") << "/avatar.png" << 3008;
        QTest::newRow("announced too large") << "/big/400000000" << 0;
        QTest::newRow("too large, unannounced") << "/unsized/400000000" << 0;
        // A byte every 100 ms is never silent, but is not done by the deadline.
        QTest::newRow("trickles past the deadline") << "/trickle/100/100000" << 0;
        // 256 MiB of zeros in 256 KiB of gzip, sent compressed although nobody asked for it.
        QTest::newRow("compressed") << "/gzipbomb/268435456" << 0;
    }
    void download()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        QUrl url(m_server.plainRoot() + path);
        CDownloadLimits limits = CDownloadLimits::picture();
        QCOMPARE(limits.deadlineMs, 120000);
        limits.deadlineMs = 1500;
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::bytes();
        CFileDownLoader loader(url, limits);
        QSignalSpy done(&loader, &CFileDownLoader::downloaded);
        // The GUI thread is busy elsewhere while the body comes: what the network layer reads
        // meanwhile must wait for it, not pile up.
        QThread::msleep(1000);
        QVERIFY(done.wait(60000));
        QCOMPARE(loader.downloadedData().size(), size);
        QVERIFY2(PeakMemory::bytes() - before < 256 * CDownloadLimits::MiB,
            qPrintable(QString::number(PeakMemory::bytes() - before)));
    }

    // The server is asked for the bytes as they are.
    void asksForTheBytesAsTheyAre()
    {
        QUrl url(m_server.plainRoot() + "/echo/accept-encoding");
        CFileDownLoader loader(url);
        QSignalSpy done(&loader, &CFileDownLoader::downloaded);
        QVERIFY(done.wait(30000));
        QCOMPARE(loader.downloadedData(), QByteArray("identity"));
    }
};

QUVARIN_TEST_MAIN(TestAvatarDownload)
#include "tst_avatardownload.moc"
