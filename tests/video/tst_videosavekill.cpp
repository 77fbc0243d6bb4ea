// A save of a workspace with a video window, ended at every step it takes on the disk.
#include "killatcall.h"
#include "testmain.h"
#include "videofixture.h"
#include "videoworkspace.h"

#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "workspacewindows.h"

#include <algorithm>
#include <memory>

using quvarin::test::readAll;
using quvarin::test::windowsOf;
using quvarin::test::writeAll;
using quvarin::test::writeTestVideo;

namespace
{

// What the child run of this program is told: the call to end at, the workspace and the video.
const char *const kKillAt = "QUVARIN_SAVE_KILLED_AT";
const char *const kWorkspace = "QUVARIN_SAVE_WORKSPACE";
const char *const kVideo = "QUVARIN_SAVE_VIDEO";

CVideoAnlysisWindow *videoWindow(CWindowsManager &manager, const QString &video)
{
    manager.ShowVideoWindow(true);
    CVideoAnlysisWindow *w = manager.m_pVideoWindow;
    Q_ASSERT(w);
    w->m_windowNumber = 0;
    w->m_videoPath = video;
    w->m_userVideoPath = video;
    return w;
}

// The child: a window showing the video, saved over the workspace with the calls counted. 0 when
// the save ran to its end.
int saveAsChild()
{
    quvarin::test::VideoWorkspace ws;
    ws.open();
    videoWindow(*ws.manager, qEnvironmentVariable(kVideo));
    quvarin::test::killatcall::arm(qEnvironmentVariableIntValue(kKillAt));
    const int result
        = CWorkspaceSaver::getInstance()->saveWorkspaceToFile(ws.manager.get(), qEnvironmentVariable(kWorkspace));
    quvarin::test::killatcall::arm(0);
    ws.close();
    CWorkspaceSaver::clear();
    CWorkspaceLoader::clear();
    return result == 0 ? 0 : 1;
}

} // namespace

class TestVideoSaveKill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        QVERIFY(m_videos.isValid());
        for (int i = 0; i < 3; ++i) {
            m_video[i] = m_videos.filePath(QStringLiteral("video%1.avi").arg(i));
            QVERIFY(writeTestVideo(m_video[i], i + 1, 16, 16));
        }
    }
    void init() { m_ws.open(); }
    void cleanup()
    {
        m_ws.close();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    // lab.swk was saved with one video (its copy lab.avi), and a browser's partial download
    // lab.avi.part lies beside them. The window now shows another video; its save is ended at
    // each call it makes on the disk in turn, until one runs to its end. After each, the next open
    // (or the next save, with a third video) finds the workspace file and the video it names
    // together: the old file with the old video, or the new file with the new one. The user's
    // file is untouched and nothing of the save is left beside them.
    void killedSaveLeavesAWorkspaceWithItsVideo_data()
    {
        QTest::addColumn<bool>("settledBySave");
        QTest::newRow("settled by the next open") << false;
        QTest::newRow("settled by the next save") << true;
    }
    void killedSaveLeavesAWorkspaceWithItsVideo()
    {
        QFETCH(bool, settledBySave);
        const QByteArray partial = "a browser's partial download";
        bool leftApart = false;
        for (int n = 1;; ++n) {
            QVERIFY2(n < 1000, "the save never ran to its end");
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString lab = dir.filePath(QStringLiteral("lab.swk"));
            const QString copy = dir.filePath(QStringLiteral("lab.avi"));
            QVERIFY(writeAll(copy + QStringLiteral(".part"), partial));
            clearWindows();
            CVideoAnlysisWindow *w = videoWindow(*m_ws.manager, m_video[0]);
            QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);
            QCOMPARE(readAll(copy), readAll(m_video[0]));
            const QByteArray before = readAll(lab);

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kKillAt), QString::number(n));
            env.insert(QString::fromLatin1(kWorkspace), lab);
            env.insert(QString::fromLatin1(kVideo), m_video[1]);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY2(child.waitForFinished(120000), qPrintable(QStringLiteral("call %1").arg(n)));
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            QVERIFY2(killed || child.exitCode() == 0, qPrintable(QStringLiteral("call %1").arg(n)));
            const bool committed = readAll(lab) != before;
            if (readAll(copy) != readAll(m_video[committed ? 1 : 0]))
                leftApart = true;

            QByteArray shown = readAll(m_video[committed ? 1 : 0]);
            if (settledBySave) {
                w->m_videoPath = m_video[2];
                w->m_userVideoPath = m_video[2];
                QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);
                shown = readAll(m_video[2]);
            }
            clearWindows();
            QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_ws.manager.get(), lab), 0);
            const auto read = windowsOf<CVideoAnlysisWindow>(*m_ws.manager);
            QCOMPARE(read.size(), 1);
            QCOMPARE(read.first()->m_videoPath, copy);
            QVERIFY2(readAll(copy) == shown, qPrintable(QStringLiteral("call %1").arg(n)));
            QCOMPARE(readAll(copy + QStringLiteral(".part")), partial);
            QCOMPARE(filesLeft(dir.path()),
                (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.avi.part"), QStringLiteral("lab.swk") }));
            if (!killed)
                break;
        }
        // The steps between the old copy leaving its name and the new workspace file taking its
        // own were among those ended.
        QVERIFY(leftApart);
    }

private:
    void clearWindows()
    {
        m_ws.manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The folder's files, hidden ones too, without the temporary file of a workspace file whose
    // write was ended (the workspace file itself is as it was).
    static QStringList filesLeft(const QString &folder)
    {
        const QRegularExpression unfinished(QStringLiteral("\\Alab\\.swk\\.[A-Za-z0-9]{6}\\z"));
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        files.erase(std::remove_if(files.begin(), files.end(),
                        [&](const QString &name) { return unfinished.match(name).hasMatch(); }),
            files.end());
        return files;
    }

    QTemporaryDir m_videos;
    QString m_video[3];
    quvarin::test::VideoWorkspace m_ws;
};

int main(int argc, char **argv)
{
    quvarin::test::environment();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    quvarin::test::pinFont(app);
    if (qEnvironmentVariableIsSet(kKillAt))
        return saveAsChild();
    TestVideoSaveKill tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_videosavekill.moc"
