#include "afterrename.h"
#include "datarecordspeer.h"
#include "filesizelimit.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "videoworkspace.h"
#include "testmain.h"
#include "videofixture.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "workspacewindows.h"

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using quvarin::test::FileSizeLimit;
using quvarin::test::runPeerScript;
using quvarin::test::windowsOf;
using quvarin::test::writeTestVideo;

namespace
{

QByteArray saveBlock(CVideoAnlysisWindow *w)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    if (w->saveToFile(&out) != 0)
        return {};
    return bytes;
}

int loadBlock(CVideoAnlysisWindow *w, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    return w->loadFromFile(&in);
}

QByteArray baseBlock(CVideoAnlysisWindow *w)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    w->CSorvantaWindow::saveToFile(&out);
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the process has read so far, in bytes, from every file it read.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A disk that takes nothing.
class RefusingDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

// The video window's workspace block and the copy of its video beside the workspace file.
class TestVideoBlock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // The availability check keeps its full 5 s, so a slow player on a busy machine is not
        // reported as a broken file.
        CVideoAnlysisWindow::waits = { 50, 5000, 10, 20, 50 };
        QVERIFY(m_videoDir.isValid());
        m_video = m_videoDir.filePath(QStringLiteral("fall.avi"));
        QVERIFY(writeTestVideo(m_video));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ws.open(QSize(1200, 900));
        CWorkspaceSaver::getInstance()->m_CurrentFilePath = m_dir->filePath(QStringLiteral("lab.swk"));
        CWorkspaceLoader::getInstance()->m_CurrentFilePath = m_dir->filePath(QStringLiteral("lab.swk"));
    }
    void cleanup()
    {
        m_ws.close();
        m_dir.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    void copyNames_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first window") << "/w/lab.swk" << 0 << "C:/clips/fall.mp4" << "lab.mp4";
        QTest::newRow("window 2") << "/w/lab.swk" << 2 << "/v/b.avi" << "lab_2.avi";
        QTest::newRow("suffix text in name") << "/w/swkdemo.swk" << 0 << "/v/a.avi" << "demo.avi";
        // Never hidden nor empty: a copy named ".avi" is out of sight.
        QTest::newRow("name made of the suffix") << "/w/swk.swk" << 0 << "/v/a.avi" << "swk.avi";
        QTest::newRow("hidden workspace file") << "/w/.lab.swk" << 1 << "/v/a.avi" << "lab_1.avi";
        QTest::newRow("suffix alone") << "/w/.swk" << 0 << "/v/a.avi" << "swk.avi";
    }
    void copyNames()
    {
        QFETCH(QString, workspace);
        QFETCH(int, number);
        QFETCH(QString, video);
        QFETCH(QString, expected);
        QCOMPARE(videoCopyName(workspace, number, video), expected);
    }

    // A relative name never leads out of the workspace's folder; a video a save could not copy is
    // named by its own path and looked for there.
    void whereStoredNamesPoint_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "lab.avi" << "/w/lab.avi";
        QTest::newRow("backslashes") << "..\\..\\x.avi" << "/w/x.avi";
        QTest::newRow("slashes") << "../../etc/x.avi" << "/w/x.avi";
        QTest::newRow("own path of a video not copied") << "/media/stick/y.avi" << "/media/stick/y.avi";
        QTest::newRow("own path, loosely spelt") << "/media/stick/../stick//y.avi" << "/media/stick/y.avi";
        QTest::newRow("dots only") << ".." << "/w/";
        QTest::newRow("empty") << "" << "/w/";
    }
    void whereStoredNamesPoint()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(storedVideoPath(QStringLiteral("/w"), stored), expected);
    }

    void withoutVideoOnlyBaseBlock()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath.clear();
        const QByteArray bytes = saveBlock(w);
        QCOMPARE(bytes, baseBlock(w) + QByteArray::fromHex("0458"));
        w->m_axisOrigin = QPoint(7, 8);
        w->m_trail = { QPoint(1, 2) };
        QCOMPARE(loadBlock(w, bytes), 0);
        QCOMPARE(w->m_axisOrigin, QPoint(7, 8));
        QCOMPARE(w->m_trail.size(), 1);
    }

    void blockMatchesPeer_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QList<QPoint>>("trail");
        QTest::newRow("empty trail") << QPoint(30, 400) << QList<QPoint>();
        QTest::newRow("trail") << QPoint(30, 400) << QList<QPoint> { QPoint(1, 2), QPoint(300, 200), QPoint(-5, 0) };
        QTest::newRow("truncated") << QPoint(70000, -40000) << QList<QPoint> { QPoint(65536 + 3, 32768) };
    }
    void blockMatchesPeer()
    {
        QFETCH(QPoint, origin);
        QFETCH(QList<QPoint>, trail);
        CVideoAnlysisWindow *w = openWindow();
        CDataFolder *run = m_data->CreateDataFolder();
        w->m_dataKey = run->m_Key;
        w->m_videoPath = m_video;
        w->m_userVideoPath = m_video;
        w->m_axisOrigin = origin;
        w->m_axisAngle = 12.5;
        w->m_trail = trail;
        // Saved, the workspace has the copy beside it and the window and run point at it.
        QCOMPARE(saveLab(), 0);
        const QString copy = m_dir->filePath(QStringLiteral("lab.avi"));
        QCOMPARE(fileBytes(copy), fileBytes(m_video));
        QCOMPARE(w->m_videoPath, copy);
        QCOMPARE(run->m_VideoPath, QStringLiteral("lab.avi"));
        const QByteArray bytes = saveBlock(w);
        const QByteArray base = baseBlock(w);
        QVERIFY(bytes.startsWith(base));

        QJsonArray points;
        for (const QPoint &p : trail)
            points.append(QJsonArray { p.x(), p.y() });
        const QJsonObject d { { "name", QStringLiteral("lab.avi") }, { "ox", origin.x() }, { "oy", origin.y() },
            { "angle", 12.5 }, { "key", run->m_Key }, { "points", points } };
        const QByteArray expected
            = runPeerScript(QStringLiteral("video_block.py"), QStringLiteral("encode"), QJsonDocument(d).toJson());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(bytes.mid(base.size()).toHex(), expected.toHex());

        // Reading restores axis, angle, trail and run key; the video opens a little later.
        w->m_axisOrigin = QPoint();
        w->m_axisAngle = 0;
        w->m_trail.clear();
        w->m_dataKey = -1;
        w->m_currentFrame = QImage();
        QCOMPARE(loadBlock(w, bytes), 0);
        QCOMPARE(w->m_axisOrigin, QPoint(qint16(origin.x()), qint16(origin.y())));
        QCOMPARE(w->m_axisAngle, 12.5);
        QCOMPARE(w->m_trail.size(), trail.size());
        for (int i = 0; i < trail.size(); ++i)
            QCOMPARE(w->m_trail[i], QPoint(qint16(trail[i].x()), qint16(trail[i].y())));
        QCOMPARE(w->m_dataKey, run->m_Key);
        QCOMPARE(run->m_VideoPath, copy);
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_currentFrame.isNull(), 20000);
    }

    void copies()
    {
        // Windows 0 and 2 store their own names.
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath = m_video;
        w->m_userVideoPath = m_video;
        w->m_windowNumber = 2;
        QCOMPARE(saveLab(), 0);
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("lab_2.avi"))));
        w->m_windowNumber = 0;
        w->m_videoPath = m_video;

        // Another file at the target (the user's own recording, not a copy this workspace file
        // names) stays: the copy takes a free name, which the workspace file stores.
        const QString target = m_dir->filePath(QStringLiteral("lab.avi"));
        {
            QFile stale(target);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an older recording");
        }
        const QString copy = m_dir->filePath(QStringLiteral("lab-1.avi"));
        QCOMPARE(saveLab(), 0);
        QCOMPARE(fileBytes(target), QByteArray("an older recording"));
        QCOMPARE(fileBytes(copy), fileBytes(m_video));
        QCOMPARE(w->m_videoPath, copy);

        // Saving again finds the copy: the video path already is the copy, nothing is copied.
        const QDateTime written = QFileInfo(copy).lastModified();
        const QByteArray again = saveBlock(w);
        QCOMPARE(again.mid(baseBlock(w).size(), 24).toHex(), QByteArray("06a500000012006c00610062002d0031002e006100760069"));
        QCOMPARE(QFileInfo(copy).lastModified(), written);
        QCOMPARE(w->m_videoPath, copy);

        // Saved with another video, the copy this workspace file names is replaced, and the
        // user's recording still stays.
        const QString second = m_videoDir.filePath(QStringLiteral("second.avi"));
        QVERIFY(writeTestVideo(second, 2, 16, 16));
        w->m_videoPath = second;
        w->m_userVideoPath = second;
        QCOMPARE(saveLab(), 0);
        QCOMPARE(fileBytes(copy), fileBytes(second));
        QCOMPARE(fileBytes(target), QByteArray("an older recording"));
        QCOMPARE(w->m_videoPath, copy);
        // The copy of window 2, which lab.swk no longer names, went with the first copy at lab-1.avi.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { QStringLiteral("lab-1.avi"), QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));

        // A video that is gone keeps its own path in the block, the save notes that it was not
        // copied, and the window keeps its path.
        const QString gone = m_videoDir.filePath(QStringLiteral("gone.avi"));
        w->m_videoPath = gone;
        w->m_windowNumber = 3;
        const QByteArray failed = saveBlock(w);
        QByteArray named;
        QDataStream expected(&named, QIODevice::WriteOnly);
        expected.setVersion(QDataStream::Qt_5_15);
        expected << qint16(1701) << gone;
        QCOMPARE(failed.mid(baseBlock(w).size(), named.size()).toHex(), named.toHex());
        QCOMPARE(w->m_videoPath, gone);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("lab_3.avi"))));
        QCOMPARE(CWorkspaceSaver::getInstance()->m_lastNotes,
            (QStringList { QStringLiteral("The video was not copied beside the workspace file: ") + gone,
                QStringLiteral("No such file or directory") }));
    }

    // A file of the user's named like a step of the copy (a browser's partial download
    // lab.avi.part) stays as it is. Saved again with another video, the copy is replaced, and
    // nothing the saves wrote on their way is left: the folder holds lab.swk, its copy and the
    // user's file.
    void userFileBesideTheCopyStays()
    {
        const QString part = m_dir->filePath(QStringLiteral("lab.avi.part"));
        QVERIFY(quvarin::test::writeAll(part, "a browser's partial download"));
        const QString second = m_videoDir.filePath(QStringLiteral("second.avi"));
        QVERIFY(writeTestVideo(second, 2, 16, 16));
        CVideoAnlysisWindow *w = openWindow();
        for (const QString &video : { m_video, second }) {
            w->m_videoPath = video;
            w->m_userVideoPath = video;
            QCOMPARE(saveLab(), 0);
            QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("lab.avi"))), fileBytes(video));
            QCOMPARE(fileBytes(part), QByteArray("a browser's partial download"));
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.avi.part"), QStringLiteral("lab.swk") }));
        }
    }

    // A save whose copy takes a new name (another window number, or a free name beside a file of
    // the user's) removes the copy the workspace file named before, once the new workspace file
    // is committed: only that very file, a regular file of the user's own that no other workspace
    // file names.
    void earlierCopyGoesWithTheNewOne_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("another window number")
            << "" << "lab.swk" << 1 << "" << QStringList { "lab.swk", "lab_1.avi" };
        QTest::newRow("a free name, then another window number")
            << "user's file" << "lab.swk" << 1 << "" << QStringList { "lab.avi", "lab.swk", "lab_1.avi" };
        QTest::newRow("saved as another workspace file")
            << "" << "lab-v2.swk" << 2 << "" << QStringList { "lab-v2.swk", "lab-v2_2.avi", "lab.avi", "lab.swk" };
        QTest::newRow("the earlier name holds another file of the user's")
            << "" << "lab.swk" << 1 << "replaced" << QStringList { "lab.avi", "lab.swk", "lab_1.avi" };
        QTest::newRow("another run names the earlier copy")
            << "" << "lab.swk" << 1 << "run" << QStringList { "lab.avi", "lab.swk", "lab_1.avi" };
        QTest::newRow("the earlier copy is another account's")
            << "" << "lab.swk" << 1 << "another account" << QStringList { "lab.avi", "lab.swk", "lab_1.avi" };
    }
    void earlierCopyGoesWithTheNewOne()
    {
        QFETCH(QString, before);
        QFETCH(QString, second);
        QFETCH(int, number);
        QFETCH(QString, earlier);
        QFETCH(QStringList, left);
        if (earlier == QLatin1String("another account") && ::geteuid() != 0)
            QSKIP("Only root can give a file to another account.");
        const QString lab = m_dir->filePath(QStringLiteral("lab.avi"));
        if (!before.isEmpty())
            QVERIFY(quvarin::test::writeAll(lab, before.toUtf8()));
        const QString other = otherVideo();
        QVERIFY(!other.isEmpty());
        CVideoAnlysisWindow *w = savedWithVideo();
        QVERIFY(w);
        const QString first = w->m_videoPath;
        QCOMPARE(QFileInfo(first).fileName(), QLatin1String(before.isEmpty() ? "lab.avi" : "lab-1.avi"));
        if (earlier == QLatin1String("replaced")) {
            QVERIFY(quvarin::test::writeAll(first + QStringLiteral(".new"), "the user's own film"));
            QVERIFY(::rename(QFile::encodeName(first + QStringLiteral(".new")).constData(),
                        QFile::encodeName(first).constData())
                == 0);
        } else if (earlier == QLatin1String("run")) {
            CDataFolder *run = m_data->CreateDataFolder();
            run->m_VideoPath = QFileInfo(first).fileName();
        } else if (earlier == QLatin1String("another account")) {
            QVERIFY(::chown(QFile::encodeName(first).constData(), 65534, 65534) == 0);
        }
        const QByteArray earlierBytes = fileBytes(first);

        w->m_windowNumber = number;
        w->m_videoPath = other;
        w->m_userVideoPath = other;
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), m_dir->filePath(second)), 0);
        QCOMPARE(fileBytes(w->m_videoPath), fileBytes(other));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        if (left.contains(QFileInfo(first).fileName()))
            QCOMPARE(fileBytes(first), earlierBytes);
        if (!before.isEmpty())
            QCOMPARE(fileBytes(lab), before.toUtf8());
    }

    // A workspace file copied in the file manager (this week's lesson started from last week's),
    // or handed over from another computer, names a file it did not make. Opened, given another
    // film and saved, it takes a copy of its own and leaves the file it named whole: the first
    // workspace's video, a recording or a document of the user's. Nor does the first workspace,
    // saved with another film, take the video its copy still names.
    void savedWorkspaceTakesNoFileItDidNotMake_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("film");
        QTest::addColumn<QString>("copiedTo");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("copied beside the first, the copy saved")
            << false << "lab.swk"
            << "fall.avi"
            << "week3.swk"
            << "week3.swk"
            << "lab.avi" << QStringList { "lab.avi", "lab.swk", "week3.avi", "week3.swk" };
        QTest::newRow("copied beside the first, the first saved")
            << false << "lab.swk"
            << "fall.avi"
            << "week3.swk"
            << "lab.swk"
            << "lab.avi" << QStringList { "lab-1.avi", "lab.avi", "lab.swk", "week3.swk" };
        QTest::newRow("handed over, naming a recording of the user's")
            << true << "tk1.swk"
            << "fall.avi"
            << "tk1.swk"
            << "tk1.swk"
            << "tk1.avi" << QStringList { "tk1-1.avi", "tk1.avi", "tk1.swk" };
        QTest::newRow("handed over, naming a document of the user's")
            << true << "cv.swk"
            << "fall.docx"
            << "cv.swk"
            << "cv.swk"
            << "cv.docx" << QStringList { "cv.avi", "cv.docx", "cv.swk" };
    }
    void savedWorkspaceTakesNoFileItDidNotMake()
    {
        QFETCH(bool, handedOver);
        QFETCH(QString, first);
        QFETCH(QString, film);
        QFETCH(QString, copiedTo);
        QFETCH(QString, opened);
        QFETCH(QString, named);
        QFETCH(QStringList, left);
        QTemporaryDir away;
        QVERIFY(away.isValid());
        const QString from = handedOver ? away.path() : m_dir->path();
        const QString video = m_videoDir.filePath(film);
        if (video != m_video)
            QVERIFY(QFile::copy(m_video, video));
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath = video;
        w->m_userVideoPath = video;
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), from + '/' + first), 0);
        QVERIFY(QFile::exists(from + '/' + named));
        const QString file = m_dir->filePath(named);
        if (named.endsWith(QLatin1String(".avi")) && handedOver)
            QVERIFY(writeTestVideo(file, 3, 16, 16));
        else if (handedOver)
            QVERIFY(quvarin::test::writeAll(file, "the user's own CV"));
        QVERIFY(QFile::copy(from + '/' + first, m_dir->filePath(copiedTo)));
        const QByteArray namedBytes = fileBytes(file);
        // Beside each other, the workspace file not opened stays as it was, naming the same file.
        const QString untouched
            = handedOver ? QString() : m_dir->filePath(opened == first ? copiedTo : first);
        const QByteArray untouchedBytes = fileBytes(untouched);

        const QString second = otherVideo();
        CVideoAnlysisWindow *read = openedWith(m_dir->filePath(opened), second);
        QVERIFY(read);
        QCOMPARE(
            CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), m_dir->filePath(opened)), 0);
        QCOMPARE(fileBytes(file), namedBytes);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QCOMPARE(fileBytes(read->m_videoPath), fileBytes(second));
        QCOMPARE(fileBytes(untouched), untouchedBytes);
    }

    // The copy a save made for lab.swk is still its own once the program has started again:
    // lab.swk opened and given another film replaces it, or from another window number removes
    // it, so copies do not pile up beside it. Where the program's record of its copies is lost,
    // the copy is kept.
    void ownCopyOutlivesARestart_data()
    {
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("recordLost");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("replaced") << 1 << 0 << false << QStringList { "lab.avi", "lab.swk" };
        QTest::newRow("saved again unchanged, then replaced")
            << 2 << 0 << false << QStringList { "lab.avi", "lab.swk" };
        QTest::newRow("another window number") << 1 << 1 << false << QStringList { "lab.swk", "lab_1.avi" };
        QTest::newRow("the record lost")
            << 1 << 0 << true << QStringList { "lab-1.avi", "lab.avi", "lab.swk" };
    }
    void ownCopyOutlivesARestart()
    {
        QFETCH(int, saves);
        QFETCH(int, number);
        QFETCH(bool, recordLost);
        QFETCH(QStringList, left);
        CVideoAnlysisWindow *w = savedWithVideo();
        QVERIFY(w);
        for (int i = 1; i < saves; ++i)
            QCOMPARE(saveLab(), 0);
        // The program ends and starts again.
        m_ws.close();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
        if (recordLost)
            QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                        .removeRecursively());
        m_ws.open(QSize(1200, 900));

        const QString second = otherVideo();
        CVideoAnlysisWindow *read = openedWith(m_dir->filePath(QStringLiteral("lab.swk")), second);
        QVERIFY(read);
        read->m_windowNumber = number;
        QCOMPARE(saveLab(), 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
        QCOMPARE(fileBytes(read->m_videoPath), fileBytes(second));
        if (recordLost)
            QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("lab.avi"))), fileBytes(m_video));
    }

    // A save that replaces its own copy first looks whether another workspace file in the folder
    // names it, reading each only where names lie: two hundred workspaces of 5 MiB, or another
    // account's sparse file of 4 GiB, cost the save a few KiB each, never their whole size. A
    // workspace that names the copy after its samples still keeps it.
    void ownCopyLooksAtOtherWorkspacesReadingLittle_data()
    {
        QTest::addColumn<QString>("others");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("two hundred large workspaces") << "large" << QStringList { "lab.avi", "lab.swk" };
        QTest::newRow("another account's sparse file") << "sparse" << QStringList { "lab.avi", "lab.swk" };
        QTest::newRow("a large workspace naming the copy")
            << "naming" << QStringList { "lab-1.avi", "lab.avi", "lab.swk" };
    }
    void ownCopyLooksAtOtherWorkspacesReadingLittle()
    {
        QFETCH(QString, others);
        QFETCH(QStringList, left);
        QVERIFY(savedWithVideo());
        const QString lab = m_dir->filePath(QStringLiteral("lab.swk"));
        // lab.swk: its header, then its windows' blocks, the video window's naming lab.avi.
        const QByteArray saved = fileBytes(lab);
        const int header = 168;
        QVERIFY(saved.mid(header).contains(QByteArray::fromHex("006c00610062002e006100760069")));
        if (others == QLatin1String("sparse")) {
            const QString zz = m_dir->filePath(QStringLiteral("zz.swk"));
            QVERIFY(QFile(zz).open(QIODevice::WriteOnly));
            QVERIFY(QFile(zz).resize(qint64(4) << 30));
            if (::geteuid() == 0)
                QVERIFY(::chown(QFile::encodeName(zz).constData(), 65534, 65534) == 0);
        } else {
            // Some 5 MiB of samples between the header and the windows' blocks.
            const QString big = m_dir->filePath(QStringLiteral("s000.swk"));
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(saved.left(header));
            CDataBranch series;
            for (int i = 0; i < 340000; ++i)
                series.AddSample(i, i % 97);
            QDataStream out(&file);
            out << qint16(12);
            QCOMPARE(series.SaveToFile(&out), 0);
            if (others == QLatin1String("naming"))
                file.write(saved.mid(header));
            QVERIFY(file.flush());
            QVERIFY(file.size() > 5 * 1024 * 1024);
            for (int i = 1; others == QLatin1String("large") && i < 200; ++i)
                QVERIFY(::link(QFile::encodeName(big).constData(),
                            QFile::encodeName(
                                m_dir->filePath(QStringLiteral("s%1.swk").arg(i, 3, 10, QLatin1Char('0'))))
                                .constData())
                    == 0);
        }

        CVideoAnlysisWindow *read = openedWith(lab, otherVideo());
        QVERIFY(read);
        const qint64 before = bytesReadSoFar();
        QCOMPARE(saveLab(), 0);
        const qint64 spent = bytesReadSoFar() - before;
        QVERIFY2(spent < 16 * 1024 * 1024, qPrintable(QString::number(spent)));
        QCOMPARE(QDir(m_dir->path())
                     .entryList({ QStringLiteral("lab*"), QStringLiteral(".*") }, QDir::Files | QDir::Hidden,
                         QDir::Name),
            left);
        QCOMPARE(fileBytes(read->m_videoPath), fileBytes(m_videoDir.filePath(QStringLiteral("other.avi"))));
    }

    // In a shared folder another account makes lab.avi just as the save has put the copy lab.swk
    // names aside to place the new one. The save fails and says where the copy waits; the note
    // keeps naming it, so the next open tells it while the other file is there, and puts it back
    // once the name is free. The other file is never touched.
    void copyPutAsideWhileAnotherFileTakesItsName()
    {
        const QString lab = m_dir->filePath(QStringLiteral("lab.swk"));
        const QString copy = m_dir->filePath(QStringLiteral("lab.avi"));
        const QString other = otherVideo();
        QVERIFY(!other.isEmpty());
        CVideoAnlysisWindow *w = savedWithVideo();
        QVERIFY(w);
        const QByteArray saved = fileBytes(lab);

        w->m_videoPath = other;
        w->m_userVideoPath = other;
        {
            const quvarin::test::AfterRename another("lab.avi", [&] {
                QVERIFY(quvarin::test::writeAll(copy, "his own film"));
                if (::geteuid() == 0)
                    QVERIFY(::chown(QFile::encodeName(copy).constData(), 65534, 65534) == 0);
            });
            QCOMPARE(saveLab(), -2);
        }
        const QStringList hidden = QDir(m_dir->path()).entryList(QStringList { QStringLiteral(".lab.avi.*") },
            QDir::Files | QDir::Hidden);
        QCOMPARE(hidden.size(), 1);
        const QString aside = m_dir->filePath(hidden.first());
        CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
        QCOMPARE(saver->m_lastTarget, copy);
        QCOMPARE(saver->m_lastError,
            QStringLiteral("File exists\nAnother file took the name of the video the workspace file names while it "
                           "was put aside: the workspace file was not changed, and its video waits as ")
                + aside + QStringLiteral(" until the next open or save finds its name free."));
        QCOMPARE(fileBytes(lab), saved);
        QCOMPARE(fileBytes(copy), QByteArray("his own film"));
        QCOMPARE(fileBytes(aside), fileBytes(m_video));
        const QStringList notes = QDir(m_dir->path()).entryList(QStringList { QStringLiteral(".lab.swk.*.saving") },
            QDir::Files | QDir::Hidden);
        QCOMPARE(notes.size(), 1);
        QVERIFY(fileBytes(m_dir->filePath(notes.first())).contains(QFile::encodeName(hidden.first())));

        CWorkspaceLoader *loader = CWorkspaceLoader::getInstance();
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(loader->loadWorkspaceFromFile(m_manager.get(), lab), 0);
        QCOMPARE(loader->m_settleNotes,
            QStringList { QStringLiteral("The file ") + copy + QStringLiteral(" that an unfinished save put aside waits as ")
                + hidden.first() + QStringLiteral(": another file holds its name.") });
        QCOMPARE(fileBytes(copy), QByteArray("his own film"));
        QCOMPARE(fileBytes(aside), fileBytes(m_video));

        QVERIFY(QFile::remove(copy));
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(loader->loadWorkspaceFromFile(m_manager.get(), lab), 0);
        QCOMPARE(loader->m_settleNotes, QStringList());
        QCOMPARE(fileBytes(copy), fileBytes(m_video));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));
        const auto read = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->m_videoPath, copy);
    }

    // The window's video cannot be read as the workspace is saved (the stick it is on was pulled,
    // or the copy beside the workspace was moved away). The workspace is saved, naming the video
    // where it is, and the save says it was not copied; opened again once the video is back,
    // the window and its run show it.
    void videoThatCannotBeReadKeepsItsName_data()
    {
        QTest::addColumn<bool>("beside");
        QTest::newRow("on a stick that was pulled") << false;
        QTest::newRow("beside the workspace, moved away") << true;
    }
    void videoThatCannotBeReadKeepsItsName()
    {
        QFETCH(bool, beside);
        QTemporaryDir stick;
        QVERIFY(stick.isValid());
        const QString video = beside ? m_dir->filePath(QStringLiteral("pendulum.avi"))
                                     : stick.filePath(QStringLiteral("fall.avi"));
        const QString away = stick.filePath(QStringLiteral("away.avi"));
        QVERIFY(QFile::copy(m_video, video));
        CVideoAnlysisWindow *w = openWindow();
        CDataFolder *run = m_data->CreateDataFolder();
        const int series = m_data->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
        run->AddBranchKey(series);
        m_data->GetDataBranch(series)->AddSample(0, 1);
        run->m_VideoPath = video;
        w->m_dataKey = run->m_Key;
        w->m_videoPath = video;
        w->m_userVideoPath = video;
        QVERIFY(QFile::rename(video, away));

        const QString path = m_dir->filePath(QStringLiteral("lab.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        QCOMPARE(CWorkspaceSaver::getInstance()->m_lastNotes,
            (QStringList { QStringLiteral("The video was not copied beside the workspace file: ") + video,
                QStringLiteral("No such file or directory") }));
        QCOMPARE(w->m_videoPath, video);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("lab.swk") });

        QVERIFY(QFile::rename(away, video));
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        const auto read = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->m_videoPath, video);
        CDataFolder *readRun = m_data->GetDataFolder(read.first()->m_dataKey);
        QVERIFY(readRun);
        QCOMPARE(readRun->m_VideoPath, video);
        QTRY_VERIFY_WITH_TIMEOUT(!read.first()->m_currentFrame.isNull(), 20000);
        QVERIFY(m_prompt->m_requests.isEmpty());
    }

    // The new copy of the video takes its name before the workspace file does, the copy it
    // replaces waiting under a hidden name until the workspace file is in place. A step that
    // fails (the copy cannot be written whole, or the workspace file itself cannot be) leaves
    // lab.swk and the copy beside it byte for byte, nothing else in the folder, and the window
    // and its run on the video the user opened.
    void failedStepLeavesBothFiles_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the copy cannot be written") << "copy";
        QTest::newRow("the workspace file cannot be written") << "workspace";
    }
    void failedStepLeavesBothFiles()
    {
        QFETCH(QString, fault);
        const bool copyFails = fault == QLatin1String("copy");
        // Videos smaller than the workspace, whose file is one write block: Qt writes it only as
        // it is closed, after the copy was written.
        const QString first = m_videoDir.filePath(QStringLiteral("first.avi"));
        const QString second = m_videoDir.filePath(QStringLiteral("second.avi"));
        QVERIFY(writeTestVideo(first, 1, 16, 16));
        QVERIFY(writeTestVideo(second, 2, 16, 16));
        const QString lab = m_dir->filePath(QStringLiteral("lab.swk"));
        const QString target = m_dir->filePath(QStringLiteral("lab.avi"));
        CVideoAnlysisWindow *w = openWindow();
        CDataFolder *run = m_data->CreateDataFolder();
        const int series = m_data->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
        run->AddBranchKey(series);
        for (int i = 0; i < 700; ++i)
            m_data->GetDataBranch(series)->AddSample(i, i * 0.5);
        w->m_dataKey = run->m_Key;
        w->m_videoPath = first;
        w->m_userVideoPath = first;
        QCOMPARE(saveLab(), 0);
        const QByteArray before = fileBytes(lab);
        QCOMPARE(fileBytes(target), fileBytes(first));
        run->m_VideoPath = second;

        // The size the new workspace file has (it names its copy as the old one does): the disk
        // takes one byte less than it, or than the new video.
        CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
        QBuffer probe;
        QVERIFY(probe.open(QIODevice::WriteOnly));
        QCOMPARE(saver->writeWorkspace(m_manager.get(), &probe), 0);
        const qint64 size = probe.size();
        w->m_videoPath = second;
        w->m_userVideoPath = second;
        QVERIFY2(size < 16 * 1024 && QFileInfo(second).size() < size - 1,
            qPrintable(QStringLiteral("%1 %2").arg(size).arg(QFileInfo(second).size())));
        FileSizeLimit disk(rlim_t((copyFails ? QFileInfo(second).size() : size) - 1));
        QVERIFY(disk.isActive());
        const int result = saveLab();
        QCOMPARE(result, -2);
        QCOMPARE(saver->m_lastTarget, copyFails ? target : lab);
        QCOMPARE(saver->m_lastError, QStringLiteral("File too large"));
        QCOMPARE(fileBytes(lab), before);
        QCOMPARE(fileBytes(target), fileBytes(first));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));
        QCOMPARE(w->m_videoPath, second);
        QCOMPARE(run->m_VideoPath, second);
    }

    // A run read from a file names its video by any path. Dragged onto a graph it opens in a video
    // window; the next save copies only a video the user opened, or one lying in the folder of the
    // workspace read or of the recordings, never any other file on the computer.
    void onlyVideosTheUserChoseAreCopied_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("copied");
        QTest::newRow("run's video elsewhere") << "elsewhere" << false;
        QTest::newRow("run's video beside the workspace read") << "beside" << true;
        QTest::newRow("run's video among the recordings") << "recordings" << true;
        QTest::newRow("video the user opened elsewhere") << "opened" << true;
    }
    void onlyVideosTheUserChoseAreCopied()
    {
        QFETCH(QString, source);
        QFETCH(bool, copied);
        QString video = m_video;
        if (source == QLatin1String("beside"))
            video = m_dir->filePath(QStringLiteral("clip.avi"));
        else if (source == QLatin1String("recordings"))
            video = videosFolder() + QStringLiteral("/take.avi");
        if (video != m_video) {
            QFile::remove(video);
            QVERIFY(QFile::copy(m_video, video));
        }
        const QJsonObject run { { "kind", "run" }, { "name", "Run 1" }, { "key", 0 }, { "branch_keys", QJsonArray { 1 } },
            { "pairs", QJsonArray { QJsonArray { 0, 0 } } }, { "video_path", video } };
        const QJsonObject series { { "kind", "series" }, { "name", "X" }, { "key", 1 }, { "x", QJsonArray { 0, 1 } },
            { "y", QJsonArray { 2, 3 } } };
        const QByteArray bytes = runPeerScript(QStringLiteral("workspace_file.py"), QStringLiteral("encode"),
            QJsonDocument(QJsonObject { { "items", QJsonArray { QJsonObject { { "kind", "header" } }, run, series } } })
                .toJson());
        const QString read = m_dir->filePath(QStringLiteral("from-a-colleague.swk"));
        {
            QFile file(read);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), read), 0);
        CDataFolder *readRun = m_data->GetDataFolder(0);
        QVERIFY(readRun);
        QCOMPARE(readRun->m_VideoPath, video);

        if (source == QLatin1String("opened")) {
            ScriptedFileDialog dialog;
            dialog.answer(m_video);
            openWindow()->OnOpenVideo();
        } else {
            // What a drop of the run on a graph does.
            m_manager->OpenVideoWindow(readRun->m_VideoPath, readRun->m_Key);
        }
        const auto windows = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first()->m_videoPath, video);

        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("saved")));
        const QString saved = m_dir->filePath(QStringLiteral("saved/lab.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), saved), 0);
        QStringList beside = QDir(m_dir->filePath(QStringLiteral("saved"))).entryList(QDir::Files);
        beside.removeOne(QStringLiteral("lab.swk"));
        QCOMPARE(beside.size(), copied ? 1 : 0);
        if (copied)
            QCOMPARE(fileBytes(m_dir->filePath(QStringLiteral("saved/")) + beside.first()), fileBytes(m_video));
        else
            QCOMPARE(windows.first()->m_videoPath, video);
        QCOMPARE(fileBytes(video), fileBytes(m_video));
    }

    // A save the disk refuses asks no window for its block: no video is copied beside a
    // workspace file that was never written, and the window keeps its video.
    void refusedSaveCopiesNoVideo()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath = m_video;
        w->m_userVideoPath = m_video;
        RefusingDevice disk;
        QVERIFY(disk.open(QIODevice::WriteOnly));
        QCOMPARE(CWorkspaceSaver::getInstance()->writeWorkspace(m_manager.get(), &disk), -2);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
        QCOMPARE(w->m_videoPath, m_video);
    }

    void missingVideoKeepsWindow()
    {
        CVideoAnlysisWindow *w = openWindow();
        QByteArray bytes = baseBlock(w);
        QDataStream out(&bytes, QIODevice::Append);
        out << qint16(1701) << QStringLiteral("..\\..\\nothere.avi") << qint16(1112);
        QCOMPARE(loadBlock(w, bytes), 0);
        QCOMPARE(w->m_videoPath, m_dir->filePath(QStringLiteral("nothere.avi")));
        QTRY_VERIFY_WITH_TIMEOUT(m_prompt->texts().join(' ').contains("Video file not found."), 20000);
        QVERIFY(w->isVisible());
    }

    // A real workspace file: the window read back has the axis, angle, trail and run of the one
    // saved and opens the copy beside the file.
    void workspaceFileRoundTrip()
    {
        CVideoAnlysisWindow *w = openWindow();
        CDataFolder *run = m_data->CreateDataFolder();
        const int series = m_data->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
        run->AddBranchKey(series);
        m_data->GetDataBranch(series)->AddSample(0, 1);
        w->m_dataKey = run->m_Key;
        w->m_videoPath = m_video;
        w->m_userVideoPath = m_video;
        w->m_axisOrigin = QPoint(44, 180);
        w->m_axisAngle = 21.5;
        w->m_trail = { QPoint(3, 4), QPoint(50, 60) };
        const QString path = m_dir->filePath(QStringLiteral("lab.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(windowsOf<CVideoAnlysisWindow>(*m_manager).isEmpty());

        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        const auto read = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(read.size(), 1);
        CVideoAnlysisWindow *back = read.first();
        QCOMPARE(back->m_axisOrigin, QPoint(44, 180));
        QCOMPARE(back->m_axisAngle, 21.5);
        QCOMPARE(back->m_trail, (QList<QPoint> { QPoint(3, 4), QPoint(50, 60) }));
        CDataFolder *readRun = m_data->GetDataFolder(back->m_dataKey);
        QVERIFY2(readRun, qPrintable(QStringLiteral("key %1 of %2 runs").arg(back->m_dataKey).arg(m_data->GetNumDataFolders())));
        const QString copy = m_dir->filePath(QStringLiteral("lab.avi"));
        QCOMPARE(readRun->m_VideoPath, copy);
        QCOMPARE(back->m_videoPath, copy);
        QTRY_VERIFY_WITH_TIMEOUT(!back->m_currentFrame.isNull(), 20000);
        QVERIFY(m_prompt->m_requests.isEmpty());

        // Once the film has opened, the window shows the axis, angle and trail read, and a save
        // writes them back as they were.
        QTRY_COMPARE_WITH_TIMEOUT(back->m_playState, 1, 20000);
        QCOMPARE(back->m_axisOrigin, QPoint(44, 180));
        QCOMPARE(back->m_axisAngle, 21.5);
        QCOMPARE(back->m_trail, (QList<QPoint> { QPoint(3, 4), QPoint(50, 60) }));
        back->m_windowNumber = 0;
        const QByteArray again = saveBlock(back);
        const QJsonObject d { { "name", QStringLiteral("lab.avi") }, { "ox", 44 }, { "oy", 180 }, { "angle", 21.5 },
            { "key", back->m_dataKey }, { "points", QJsonArray { QJsonArray { 3, 4 }, QJsonArray { 50, 60 } } } };
        const QByteArray expected
            = runPeerScript(QStringLiteral("video_block.py"), QStringLiteral("encode"), QJsonDocument(d).toJson());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(again.mid(baseBlock(back).size()).toHex(), expected.toHex());
    }

    void cutBlockEndsWithTruncated()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath = m_video;
        w->m_trail = { QPoint(1, 2), QPoint(3, 4) };
        const QByteArray bytes = saveBlock(w);
        for (int cut = 0; cut <= bytes.size() - 2; ++cut)
            QVERIFY2(loadBlock(w, bytes.left(cut)) == CSorvantaWindow::LoadTruncated, qPrintable(QString::number(cut)));
    }

private:
    // The workspace saved as lab.swk in the test's folder.
    int saveLab() const
    {
        return CWorkspaceSaver::getInstance()->saveWorkspaceToFile(
            m_manager.get(), m_dir->filePath(QStringLiteral("lab.swk")));
    }
    // A second video, beside the first.
    QString otherVideo() const
    {
        const QString other = m_videoDir.filePath(QStringLiteral("other.avi"));
        return writeTestVideo(other, 2, 16, 16) ? other : QString();
    }
    // A video window showing the first video, saved as lab.swk; null when the save failed.
    CVideoAnlysisWindow *savedWithVideo()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_videoPath = m_video;
        w->m_userVideoPath = m_video;
        return saveLab() == 0 ? w : nullptr;
    }
    // The workspace file opened as the user opens it and, once it has opened the film it names,
    // its one video window given another film through the open dialog; null on a failure.
    CVideoAnlysisWindow *openedWith(const QString &path, const QString &film)
    {
        m_manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (film.isEmpty()
            || CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path) != 0)
            return nullptr;
        const auto windows = windowsOf<CVideoAnlysisWindow>(*m_manager);
        if (windows.size() != 1)
            return nullptr;
        // The first video window of the program's run.
        CVideoAnlysisWindow *w = windows.first();
        w->m_windowNumber = 0;
        // The film it names is opened a moment after it was read, or refused without a word.
        QTest::qWait(4 * CVideoAnlysisWindow::waits.deferredOpen);
        ScriptedFileDialog dialog;
        dialog.answer(film);
        w->OnOpenVideo();
        return w->m_videoPath == film ? w : nullptr;
    }
    CVideoAnlysisWindow *openWindow()
    {
        m_manager->ShowVideoWindow(true);
        CVideoAnlysisWindow *w = m_manager->m_pVideoWindow;
        Q_ASSERT(w);
        w->m_windowNumber = 0;
        return w;
    }

    QTemporaryDir m_videoDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_video;
    quvarin::test::VideoWorkspace m_ws;
    std::unique_ptr<CDataManager> &m_data = m_ws.data;
    std::unique_ptr<CWindowsManager> &m_manager = m_ws.manager;
    std::unique_ptr<ScriptedPrompt> &m_prompt = m_ws.prompt;
};

QUVARIN_TEST_MAIN(TestVideoBlock)
#include "tst_videoblock.moc"
