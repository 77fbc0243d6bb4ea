// The avatar download against the fake update server's plain side: a picture arrives whole; a
// body over the limit, announced or not, ends the download early and gives nothing; a slow but
// steady link still brings the picture; a failed picture leaves its place empty.
#include "testmain.h"

#include "fakeupdateserver.h"
#include "peakmemory.h"

#include "upload/filedownloader.h"
#include "upload/xmlrpc.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

using quvarin::test::FakeUpdateServer;
using quvarin::test::PeakMemory;

namespace
{

// The picture limits with every time window `factor` times shorter and the byte counts as they
// are: a link `factor` times faster meets them as the real link meets the real limits.
CDownloadLimits shortened(int factor)
{
    CDownloadLimits limits = CDownloadLimits::picture();
    limits.inactivityMs /= factor;
    limits.deadlineMs /= factor;
    limits.rateWindowMs /= factor;
    return limits;
}

// A download's two endings: whole (downloaded) or not (failed), exactly one of them.
class Ending
{
public:
    explicit Ending(CFileDownLoader *loader)
        : m_done(loader, &CFileDownLoader::downloaded)
        , m_failed(loader, &CFileDownLoader::failed)
    {
    }
    bool wait(int ms)
    {
        return QTest::qWaitFor([this] { return m_done.count() + m_failed.count() > 0; }, ms);
    }
    int downloaded() const { return m_done.count(); }
    int failed() const { return m_failed.count(); }

private:
    QSignalSpy m_done;
    QSignalSpy m_failed;
};

// A photo-like JPEG of a few KiB.
QByteArray jpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

class TestAvatarDownload : public QObject
{
    Q_OBJECT

    FakeUpdateServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(
            m_server.start(quvarin::test::python(), quvarin::test::supportFile("update_server.py"), true));
        QVERIFY(m_server.putFile("avatar.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'p')));
        QVERIFY(m_server.putFile("photo.jpg", jpeg()));
    }

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::newRow("picture") << "/avatar.png" << 3008;
        QTest::newRow("announced too large") << "/big/400000000" << 0;
        QTest::newRow("too large, unannounced") << "/unsized/400000000" << 0;
        // A byte every 100 ms is never silent, but is far under the least rate.
        QTest::newRow("trickles under the least rate") << "/trickle/100/100000" << 0;
        // 256 MiB of zeros in 256 KiB of gzip, sent compressed although nobody asked for it.
        QTest::newRow("compressed") << "/gzipbomb/268435456" << 0;
    }
    void download()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        QUrl url(m_server.plainRoot() + path);
        // Windows long enough for the busy second below.
        const CDownloadLimits limits = shortened(20);
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::bytes();
        CFileDownLoader loader(url, limits);
        Ending ending(&loader);
        // The GUI thread is busy elsewhere while the body comes: what the network layer reads
        // meanwhile must wait for it, not pile up.
        QThread::msleep(1000);
        QVERIFY(ending.wait(60000));
        QCOMPARE(loader.downloadedData().size(), size);
        // A download that failed is not told as downloaded.
        QCOMPARE(ending.downloaded(), size > 0 ? 1 : 0);
        QCOMPARE(ending.failed(), size > 0 ? 0 : 1);
        QVERIFY2(PeakMemory::bytes() - before < 256 * CDownloadLimits::MiB,
            qPrintable(QString::number(PeakMemory::bytes() - before)));
    }

    // A 300 KiB picture over a slow school link: one that keeps a steady pace above the least
    // rate arrives however long it takes; one under it fails. Times are 30 times shorter, rates
    // 30 times higher.
    void slowLink_data()
    {
        QTest::addColumn<int>("bytesPerSecond"); // of the real link
        QTest::addColumn<bool>("arrives");
        QTest::newRow("2 KiB/s") << 2048 << true;
        QTest::newRow("512 bytes/s") << 512 << false;
    }
    void slowLink()
    {
        QFETCH(int, bytesPerSecond);
        QFETCH(bool, arrives);
        constexpr int factor = 30;
        const CDownloadLimits limits = shortened(factor);
        QCOMPARE(limits.maxBytes, 4 * CDownloadLimits::MiB);
        const int size = 300 * 1024;
        QUrl url(
            m_server.plainRoot() + QStringLiteral("/steady/%1/%2").arg(bytesPerSecond * factor).arg(size));
        CFileDownLoader loader(url, limits);
        Ending ending(&loader);
        QVERIFY(ending.wait(60000));
        QCOMPARE(loader.downloadedData().size(), arrives ? size : 0);
        QCOMPARE(ending.downloaded(), arrives ? 1 : 0);
    }

    // What the avatar shows after its download: a picture that did not arrive whole leaves the
    // place empty rather than showing a broken or wrong one.
    void failedPictureLeavesItsPlaceEmpty_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::newRow("whole") << "/photo.jpg" << true;
        QTest::newRow("connection lost halfway")
            << QStringLiteral("/partial/%1/photo.jpg").arg(jpeg().size() / 2) << false;
        QTest::newRow("error page that is a picture") << "/status/404/photo.jpg" << false;
        QTest::newRow("server error") << "/error500" << false;
    }
    void failedPictureLeavesItsPlaceEmpty()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        XMLRPC uploader;
        uploader.DownloadUserAvatar(QUrl(m_server.plainRoot() + path));
        QSignalSpy done(uploader.m_pAvatarLoader, &CFileDownLoader::downloaded);
        QTRY_VERIFY_WITH_TIMEOUT(!uploader.m_pAvatarLoader, 30000);
        QCOMPARE(done.count(), shown ? 1 : 0);
        QCOMPARE(!uploader.m_avatar.isNull(), shown);
        if (shown)
            QCOMPARE(uploader.m_avatar.size(), QSize(64, 64));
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
