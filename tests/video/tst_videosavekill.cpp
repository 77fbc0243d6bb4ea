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
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "workspacewindows.h"

#include <csignal>
#include <memory>

#include <sys/stat.h>

using quvarin::test::readAll;
using quvarin::test::windowsOf;
using quvarin::test::writeAll;
using quvarin::test::writeTestVideo;

namespace
{

// What the child run of this program is told: the call to end (or stop) at, the workspace, the
// video, and the date and time the saved header holds.
const char *const kKillAt = "QUVARIN_SAVE_KILLED_AT";
const char *const kStopAt = "QUVARIN_SAVE_STOPPED_AT";
const char *const kWorkspace = "QUVARIN_SAVE_WORKSPACE";
const char *const kVideo = "QUVARIN_SAVE_VIDEO";
const char *const kClock = "QUVARIN_SAVE_CLOCK";
// The user's data folder, which every run of the program shares.
const char *const kData = "QUVARIN_SAVE_DATA";

// The saves' headers: the first save's, another one, and the third save's.
const QDateTime kFirstSave(QDate(2026, 3, 4), QTime(10, 0, 0));
const QDateTime kLaterSave(QDate(2026, 3, 4), QTime(11, 0, 0));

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

void setClock(const QDateTime &when)
{
    CWorkspaceSaver::getInstance()->m_clock = [when] { return when; };
}

// The child: opens the workspace, shows the video in its window and saves it over the workspace
// with the calls counted. 0 when the save ran to its end and was told done.
int saveAsChild()
{
    qputenv("XDG_DATA_HOME", qgetenv(kData));
    quvarin::test::VideoWorkspace ws;
    ws.open();
    const QString lab = qEnvironmentVariable(kWorkspace);
    // Opened as the program opens a workspace: into an emptied one.
    ws.manager->clearWorkSpace();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(ws.manager.get(), lab) != 0)
        return 2;
    const auto windows = windowsOf<CVideoAnlysisWindow>(*ws.manager);
    if (windows.size() != 1)
        return 3;
    windows.first()->m_videoPath = qEnvironmentVariable(kVideo);
    windows.first()->m_userVideoPath = qEnvironmentVariable(kVideo);
    setClock(QDateTime::fromString(qEnvironmentVariable(kClock), Qt::ISODate));
    if (qEnvironmentVariableIsSet(kStopAt))
        quvarin::test::killatcall::armStop(qEnvironmentVariableIntValue(kStopAt));
    else
        quvarin::test::killatcall::arm(qEnvironmentVariableIntValue(kKillAt));
    const int result = CWorkspaceSaver::getInstance()->saveWorkspaceToFile(ws.manager.get(), lab);
    quvarin::test::killatcall::arm(0);
    ws.close();
    CWorkspaceSaver::clear();
    CWorkspaceLoader::clear();
    return result == 0 ? 0 : 1;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Whether the process is stopped (its state in /proc), as a save another program is in the
// middle of.
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) == "T";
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
    // lab.avi.part lies beside them. Another run of the program opens lab.swk, shows another video
    // and saves it; that save is ended at each call it makes on the disk in turn, until one runs
    // to its end. After each, the next open (or the next save, with a third video) finds the
    // workspace file and the video it names together: the old file with the old video, or the new
    // file with the new one, whether or not the new workspace file has the old one's bytes. The
    // user's file is untouched and nothing of the save is left beside them: the folder holds
    // the workspace, its copy and the user's file, a copy kept apart by a save that did not know
    // what the workspace file names at most.
    void killedSaveLeavesAWorkspaceWithItsVideo_data()
    {
        QTest::addColumn<bool>("settledBySave");
        QTest::addColumn<bool>("sameBytes");
        QTest::newRow("settled by the next open") << false << false;
        QTest::newRow("settled by the next save") << true << false;
        QTest::newRow("same workspace bytes, settled by the next open") << false << true;
    }
    void killedSaveLeavesAWorkspaceWithItsVideo()
    {
        QFETCH(bool, settledBySave);
        QFETCH(bool, sameBytes);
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
            setClock(kFirstSave);
            QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);
            if (sameBytes) {
                // Saved again as the other run saves it: opened first, so the files hold the same
                // windows and only the video tells them apart.
                m_ws.manager->clearWorkSpace();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_ws.manager.get(), lab), 0);
                const auto opened = windowsOf<CVideoAnlysisWindow>(*m_ws.manager);
                QCOMPARE(opened.size(), 1);
                opened.first()->m_windowNumber = 0; // as in the other run, its first window
                opened.first()->m_videoPath = m_video[0];
                opened.first()->m_userVideoPath = m_video[0];
                QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);
                w = opened.first();
            }
            QCOMPARE(readAll(copy), readAll(m_video[0]));
            const QByteArray before = readAll(lab);
            const ino_t saved = inodeOf(lab);

            QProcess child;
            startChild(child, QString::fromLatin1(kKillAt), n, lab, sameBytes ? kFirstSave : kLaterSave);
            QVERIFY2(child.waitForFinished(120000), qPrintable(QStringLiteral("call %1").arg(n)));
            const bool killed = child.exitStatus() == QProcess::CrashExit;
            QVERIFY2(killed || child.exitCode() == 0, qPrintable(QStringLiteral("call %1").arg(n)));
            // The new workspace file took the name (renamed in, whatever its bytes).
            const bool committed = inodeOf(lab) != saved;
            if (sameBytes && committed)
                QCOMPARE(readAll(lab), before);
            if (readAll(copy) != readAll(m_video[committed ? 1 : 0]))
                leftApart = true;

            QByteArray shown = readAll(m_video[committed ? 1 : 0]);
            QString named = copy;
            QStringList files { QStringLiteral("lab.avi"), QStringLiteral("lab.avi.part"), QStringLiteral("lab.swk") };
            if (settledBySave) {
                w->m_videoPath = m_video[2];
                w->m_userVideoPath = m_video[2];
                setClock(kFirstSave.addDays(1));
                QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);
                shown = readAll(m_video[2]);
                // Saved over by the other run, lab.swk is no longer the one this run wrote: the
                // copy it names stays, and this save's copy takes a free name.
                if (committed) {
                    named = dir.filePath(QStringLiteral("lab-1.avi"));
                    files.prepend(QStringLiteral("lab-1.avi"));
                }
            }
            clearWindows();
            QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_ws.manager.get(), lab), 0);
            const auto read = windowsOf<CVideoAnlysisWindow>(*m_ws.manager);
            QCOMPARE(read.size(), 1);
            QCOMPARE(read.first()->m_videoPath, named);
            QVERIFY2(readAll(named) == shown, qPrintable(QStringLiteral("call %1").arg(n)));
            QCOMPARE(readAll(copy + QStringLiteral(".part")), partial);
            QCOMPARE(filesIn(dir.path()), files);
            if (!killed)
                break;
        }
        // The steps between the old copy leaving its name and the new workspace file taking its
        // own were among those ended.
        QVERIFY(leftApart);
    }

    // Another run of the program saves lab.swk with another video and is stopped at each call it
    // makes on the disk in turn (a second account or a second computer in the middle of a save);
    // this run opens lab.swk meanwhile, then the other goes on. The other save, told done, leaves
    // the new workspace file with its new video: opening it never acted on a save going on.
    void openDuringAnotherSaveLeavesThatSave()
    {
        for (int n = 1;; ++n) {
            QVERIFY2(n < 1000, "the save never ran to its end");
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            const QString lab = dir.filePath(QStringLiteral("lab.swk"));
            const QString copy = dir.filePath(QStringLiteral("lab.avi"));
            clearWindows();
            videoWindow(*m_ws.manager, m_video[0]);
            setClock(kFirstSave);
            QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_ws.manager.get(), lab), 0);

            QProcess child;
            startChild(child, QString::fromLatin1(kStopAt), n, lab, kLaterSave);
            const qint64 pid = child.processId();
            bool stopped = false;
            QDeadlineTimer deadline(120000);
            while (!child.waitForFinished(10) && !(stopped = isStopped(pid)))
                QVERIFY2(!deadline.hasExpired(), qPrintable(QStringLiteral("call %1").arg(n)));
            if (stopped) {
                clearWindows();
                CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_ws.manager.get(), lab);
                clearWindows();
                QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
                QVERIFY2(child.waitForFinished(120000), qPrintable(QStringLiteral("call %1").arg(n)));
            }
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("call %1").arg(n)));
            QVERIFY2(readAll(copy) == readAll(m_video[1]), qPrintable(QStringLiteral("call %1").arg(n)));
            QCOMPARE(filesIn(dir.path()), (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));
            if (!stopped)
                break;
        }
    }

private:
    void clearWindows()
    {
        m_ws.manager->CleanWorkspace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Another run of this program that opens lab.swk and saves it with the second video, the
    // call-th call it makes on the disk ended or stopped (`how`), its header dated `when`.
    void startChild(QProcess &child, const QString &how, int call, const QString &lab, const QDateTime &when)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(how, QString::number(call));
        env.insert(QString::fromLatin1(kWorkspace), lab);
        env.insert(QString::fromLatin1(kVideo), m_video[1]);
        env.insert(QString::fromLatin1(kClock), when.toString(Qt::ISODate));
        env.insert(QString::fromLatin1(kData), qEnvironmentVariable("XDG_DATA_HOME"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(120000));
    }

    // The folder's entries, hidden ones too.
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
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
    if (qEnvironmentVariableIsSet(kKillAt) || qEnvironmentVariableIsSet(kStopAt))
        return saveAsChild();
    TestVideoSaveKill tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_videosavekill.moc"
