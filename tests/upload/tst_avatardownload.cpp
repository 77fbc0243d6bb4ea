// The avatar download against the fake update server's plain side: a picture arrives whole; a
// body over the limit, announced or not, ends the download early and gives nothing.
#include "testmain.h"

#include "fakeupdateserver.h"

#include "upload/filedownloader.h"

#include <QSignalSpy>

using quvarin::test::FakeUpdateServer;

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
    }
    void download()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        QUrl url(m_server.plainRoot() + path);
        CFileDownLoader loader(url);
        QSignalSpy done(&loader, &CFileDownLoader::downloaded);
        QVERIFY(done.wait(30000));
        QCOMPARE(loader.downloadedData().size(), size);
    }
};

QUVARIN_TEST_MAIN(TestAvatarDownload)
#include "tst_avatardownload.moc"
