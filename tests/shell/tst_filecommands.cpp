// The workspace file commands of the main window's workspace: new, open, save, save as, the
// weather station's save and share-file opening, through the prompt and file-dialog seams and
// on real workspace files; the copy of a video window's video beside the saved file.

#include "testmain.h"

#include "datarecordspeer.h"
#include "failingsync.h"
#include "filesizelimit.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "stacklimit.h"
#include "videofixture.h"
#include "waitcursorprobe.h"
#include "workspacewindows.h"

#include "app/multiaction.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "setup/runbuttons.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "video/videoanlysiswindow.h"
#include "views/historytreemodel.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using namespace quvarin::test;

namespace
{
const QString kSaveQuestion = QStringLiteral("Do you want to save your changes?");
const QString kSaveFailed = QStringLiteral("Save failed");
const QString kReadFailed
    = QStringLiteral("The file could not be read completely. Only the data read before the error is shown.");
const QString kShareQuestion = QStringLiteral("There is an experiment running or an open unsaved experiment. "
                                              "Would you like to open “Share To Compare” mode and save the "
                                              "current experiment?");

// A share file of one run "Friend" whose one series has no sensor and no measurement.
QByteArray minimalShareFile()
{
    return QByteArray::fromHex("0000020000000400 0b000a00000006000000") + "Friend"
        + QByteArray::fromHex("0a0000000000 080000000000 f9030900000005000000") + "Group";
}

QByteArray encodeWorkspace(const QJsonArray &items)
{
    return runPeerScript(QStringLiteral("workspace_file.py"), QStringLiteral("encode"),
        QJsonDocument(QJsonObject { { "items", items } }).toJson());
}

// Raises the hub's unsaved-data signal once when a work window is added while armed: the mark a
// reader leaves when it has read data.
class ReadMarker : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_armed && event->type() == QEvent::ChildAdded) {
            m_armed = false;
            CSorvantaSignals::m_pGlobalSorvantaSignals->SignalHasNewDataToSave();
        }
        return false;
    }
    bool m_armed = false;
};
} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices;
    QTemporaryDir m_clips;
    // A video smaller than the workspace with its long run, and another; one larger than a
    // workspace of one short run.
    QString m_small;
    QString m_otherSmall;
    QString m_large;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedFileDialog> m_dialogs;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() const { return m_window->m_windowsManager; }
    CDataManager *data() const { return CDataManager::m_pDataManager; }
    CSorvantaSignals *hub() const { return CSorvantaSignals::m_pGlobalSorvantaSignals; }
    CWorkspaceSaver *saver() const { return CWorkspaceSaver::getInstance(); }
    CWorkspaceLoader *loader() const { return CWorkspaceLoader::getInstance(); }
    QString folder() const { return m_home->filePath(QStringLiteral("Documents/Quvarin")); }
    QString pathOf(const QString &name) const { return m_home->filePath(name); }

    // One run with one series of a few samples; returns the run.
    CDataFolder *addRun(const QString &name, int samples = 4)
    {
        CDataFolder *run = data()->CreateDataFolder();
        run->m_Name = name;
        const int key = data()->CreateDataBranch(-1, 0.5, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        for (int i = 0; i < samples; ++i)
            data()->GetDataBranch(key)->AddSample(i, i * 2.5);
        return run;
    }
    QStringList runNames() const
    {
        QStringList names;
        for (int i = 0; i < data()->GetNumDataFolders(); ++i)
            names << data()->GetDataFolderByIndex(i)->m_Name;
        return names;
    }
    // Saves the current workspace to a real file, as a Save As to that name.
    QString saveTo(const QString &name)
    {
        const QString path = pathOf(name);
        m_dialogs->answer(path);
        return manager().OnSaveAs() == 0 ? path : QString();
    }
    QAction *fileMenuAction(MultiActionKeyType key) const
    {
        for (MultiAction *action : m_window->m_fileMenuActions) {
            if (action->getKey() == key)
                return action;
        }
        return nullptr;
    }
    // The one video window of the workspace, its video shown (else null). It is numbered as the
    // first video window of a program run, whose copy takes the workspace's own name.
    CVideoAnlysisWindow *videoWindow() const
    {
        const QList<CVideoAnlysisWindow *> windows = windowsOf<CVideoAnlysisWindow>(manager());
        if (windows.size() != 1)
            return nullptr;
        windows.first()->m_windowNumber = 0;
        if (!QTest::qWaitFor([&] { return !windows.first()->m_currentFrame.isNull(); }, 20000))
            return nullptr;
        return windows.first();
    }
    // The user opens a video in the video window, a new one when there is none.
    void openVideo(const QString &path)
    {
        if (windowsOf<CVideoAnlysisWindow>(manager()).isEmpty())
            manager().ShowVideoWindow(true);
        m_dialogs->answer(path);
        CVideoAnlysisWindow *window = windowsOf<CVideoAnlysisWindow>(manager()).first();
        window->m_windowNumber = 0;
        window->OnOpenVideo();
    }
    // "lab.swk" saved from the File menu with the given video open: returns the file's bytes.
    QByteArray saveLabWithVideo(const QString &video, int samples)
    {
        addRun(QStringLiteral("Run 1"), samples);
        manager().setHasDataToSave(true);
        openVideo(video);
        m_dialogs->answer(pathOf(QStringLiteral("lab.swk")));
        fileMenuAction(MA_SAVE_AS)->trigger();
        return readAll(pathOf(QStringLiteral("lab.swk")));
    }
    QStringList filesAt(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    // The logger starts a run of one series, as the hub tells the windows: returns its key.
    int runStarts(const QString &name)
    {
        const int key = addRun(name)->getFirstDataBranchKey();
        hub()->SignalUserStartedRun();
        hub()->SignalLoggerStartedRun();
        return key;
    }
    // The graph windows that plot the series.
    QList<CGraphWindow *> graphsShowing(int key) const
    {
        QList<CGraphWindow *> graphs;
        for (CGraphWindow *graph : windowsOf<CGraphWindow>(manager()))
            if (graph->GetPlotIndexByKey(key) != -1)
                graphs << graph;
        return graphs;
    }

    QStringList promptTitles() const
    {
        QStringList titles;
        for (const CPrompt::Request &request : m_prompt.m_requests)
            titles << request.title;
        return titles;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_devices.isValid());
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        CVideoAnlysisWindow::waits = { 50, 5000, 10, 20, 50 };
        CPrompt::setBackend(&m_prompt);
        m_small = m_clips.filePath(QStringLiteral("small.avi"));
        m_otherSmall = m_clips.filePath(QStringLiteral("other.avi"));
        m_large = m_clips.filePath(QStringLiteral("large.avi"));
        QVERIFY(writeTestVideo(m_small, 4, 64, 48));
        QVERIFY(writeTestVideo(m_otherSmall, 6, 64, 48));
        QVERIFY(writeTestVideo(m_large, 40, 320, 240));
        QVERIFY(readAll(m_small) != readAll(m_otherSmall));
    }
    void cleanupTestCase() { CPrompt::setBackend(nullptr); }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Documents")));
        m_dialogs = std::make_unique<ScriptedFileDialog>();
        m_window = std::make_unique<MainWindow>();
        m_window->setWindowTitle(m_window->m_appTitle);
        m_window->init();
        const QString documents = m_home->filePath(QStringLiteral("Documents"));
        manager().m_documentsLocations = [documents] { return QStringList { documents }; };
        manager().m_timings.shareStopWaitMs = 20;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->m_pLandingPage->hidePage();
        CSettings::m_pSettings->m_applicationMode = 1;
        m_prompt.reset();
    }
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
        m_home.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
        m_prompt.reset();
        m_prompt.m_whenScriptEnds = QMessageBox::Ok;
    }

    void newWithoutUnsavedData()
    {
        addRun(QStringLiteral("Run 1"));
        manager().m_pHistoryWindow->Restore(true);
        manager().setHasDataToSave(false);
        manager().ShowTableWindow();
        saver()->m_CurrentFilePath = pathOf(QStringLiteral("old.swk"));
        manager().m_currentFilePath = saver()->m_CurrentFilePath;
        m_window->setWindowTitle(QStringLiteral("Quvarin-old"));

        manager().OnNew();
        QVERIFY(m_prompt.m_requests.isEmpty());
        const QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), 1);
        QCOMPARE(manager().m_pCurrentGraph.data(), graphs.first());
        QVERIFY(windowsOf<CTableWindow>(manager()).isEmpty());
        QCOMPARE(data()->GetNumDataFolders(), 0);
        QVERIFY(manager().m_pHistoryWindow->isEmpty());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin"));
        QVERIFY(manager().m_currentFilePath.isEmpty());

        // The next Save asks for a name.
        manager().setHasDataToSave(true);
        QCOMPARE(manager().OnSave(), -1);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(m_dialogs->m_requests.first().kind, CFileDialog::SaveName);
    }

    void newWithUnsavedData_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no") << QMessageBox::No << QString() << true << QStringList { kSaveQuestion };
        QTest::newRow("cancel") << QMessageBox::Cancel << QString() << false << QStringList { kSaveQuestion };
        QTest::newRow("yes") << QMessageBox::Yes << QStringLiteral("kept.swk") << true
                             << QStringList { kSaveQuestion };
    }
    void newWithUnsavedData()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, savedAs);
        QFETCH(bool, emptied);
        QFETCH(QStringList, texts);
        addRun(QStringLiteral("Run 1"));
        manager().setHasDataToSave(true);
        m_prompt.m_answers = { answer };
        if (!savedAs.isEmpty())
            m_dialogs->answer(pathOf(savedAs));
        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);

        manager().OnNew();
        QCOMPARE(m_prompt.texts(), texts);
        QCOMPARE(m_dialogs->m_requests.size(), savedAs.isEmpty() ? 0 : 1);
        QCOMPARE(toasts.size(), savedAs.isEmpty() ? 0 : 1);
        if (!savedAs.isEmpty())
            QVERIFY(QFileInfo(pathOf(savedAs)).size() > 0);
        QCOMPARE(data()->GetNumDataFolders(), emptied ? 0 : 1);
        QCOMPARE(manager().hasDataToSave(), !emptied);
    }

    // A save that ends without a file before New, an open or a share open keeps everything.
    void failedSaveKeepsTheWorkspace_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("texts");
        const QString unwritable = QStringLiteral("/proc/no-such-folder/lab.swk");
        for (const char *command : { "new", "open", "share" }) {
            const QString question = QLatin1String(command) == QLatin1String("share") ? kShareQuestion
                                                                                       : kSaveQuestion;
            QTest::addRow("%s, dialog cancelled", command)
                << QString::fromLatin1(command) << QString() << QStringList { question };
            QTest::addRow("%s, folder not writable", command)
                << QString::fromLatin1(command) << unwritable
                << QStringList { question,
                       kSaveFailed + QLatin1Char('\n') + unwritable
                           + QStringLiteral("\nNo such file or directory") };
        }
    }
    void failedSaveKeepsTheWorkspace()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QStringList, texts);
        const QString other = saveTo(QStringLiteral("other.swk"));
        QVERIFY(!other.isEmpty());
        QVERIFY(writeAll(pathOf(QStringLiteral("run.qvs")), "share"));
        addRun(QStringLiteral("Mine"));
        manager().ShowTableWindow();
        manager().setHasDataToSave(true);
        manager().m_currentFilePath = QStringLiteral("before.swk");
        saver()->m_CurrentFilePath.clear();
        m_window->setWindowTitle(QStringLiteral("Quvarin-before"));
        const int windows = manager().subWindowList().size();
        m_prompt.m_answers = { QMessageBox::Yes };
        m_dialogs->answer(answer);
        QSignalSpy compare(hub(), &CSorvantaSignals::ShowCompare);

        if (command == QLatin1String("new"))
            manager().OnNew();
        else if (command == QLatin1String("open"))
            manager().openFile(other);
        else
            QCOMPARE(manager().openShareFile(pathOf(QStringLiteral("run.qvs"))), -1);
        QCOMPARE(m_prompt.texts(), texts);
        QCOMPARE(runNames(), QStringList { QStringLiteral("Mine") });
        QCOMPARE(manager().subWindowList().size(), windows);
        QVERIFY(manager().hasDataToSave());
        QCOMPARE(manager().m_currentFilePath, QStringLiteral("before.swk"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-before"));
        QVERIFY(compare.isEmpty());
    }

    void saveTwiceAndSaveAs()
    {
        addRun(QStringLiteral("Run 1"));
        manager().setHasDataToSave(true);
        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);
        const QString path = pathOf(QStringLiteral("twice.swk"));
        m_dialogs->answer(path);

        QCOMPARE(manager().OnSave(), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QVERIFY(m_dialogs->m_requests.first().startPath.startsWith(folder()));
        QCOMPARE(manager().m_currentFilePath, path);
        QCOMPARE(loader()->m_CurrentFilePath, path);
        QVERIFY(!manager().hasDataToSave());
        const QByteArray first = readAll(path);
        QVERIFY(!first.isEmpty());

        addRun(QStringLiteral("Run 2"));
        QCOMPARE(manager().OnSave(), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QVERIFY(readAll(path).size() > first.size());
        QCOMPARE(toasts.size(), 2);
        for (const QList<QVariant> &toast : toasts) {
            QCOMPARE(toast.at(0).toString(), QStringLiteral("Experiment was saved successfully"));
            QCOMPARE(toast.at(1).toInt(), 3000);
        }

        // Save As asks every time, and shows no toast.
        const QString copy = pathOf(QStringLiteral("copy.swk"));
        m_dialogs->answer(copy);
        QCOMPARE(manager().OnSaveAs(), 0);
        m_dialogs->answer(QString());
        QCOMPARE(manager().OnSaveAs(), -1);
        QCOMPARE(m_dialogs->m_requests.size(), 3);
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(manager().m_currentFilePath, copy);
        QVERIFY(QFileInfo::exists(copy));
    }

    // The title names the file the work was just saved to; a Save As that wrote nothing keeps
    // the title and the file it names.
    void titleNamesTheSavedFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::newRow("first Save") << "save"
                                    << "first.swk"
                                    << "Quvarin-first";
        QTest::newRow("Save As") << "save as"
                                 << "copy.swk"
                                 << "Quvarin-copy";
        QTest::newRow("Save As, name with dots") << "save as"
                                                 << "week 3.v2.swk"
                                                 << "Quvarin-week 3.v2";
        QTest::newRow("Save As cancelled") << "save as"
                                           << ""
                                           << "Quvarin-old";
        QTest::newRow("Save As to a folder that cannot be written") << "save as"
                                                                    << "/proc/no-such-folder/lab.swk"
                                                                    << "Quvarin-old";
    }
    void titleNamesTheSavedFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        addRun(QStringLiteral("Run 1"));
        const QString old = saveTo(QStringLiteral("old.swk"));
        QVERIFY(!old.isEmpty());
        manager().openFile(old);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-old"));
        // The first Save of a workspace that has no file yet.
        if (command == QLatin1String("save")) {
            manager().OnNew();
            addRun(QStringLiteral("Run 2"));
        }
        manager().setHasDataToSave(true);
        const QString path = answer.isEmpty() || QDir::isAbsolutePath(answer) ? answer : pathOf(answer);
        m_dialogs->answer(path);

        const int result = command == QLatin1String("save") ? manager().OnSave() : manager().OnSaveAs();
        QCOMPARE(result == 0, title != QLatin1String("Quvarin-old"));
        QCOMPARE(m_window->windowTitle(), title);
        if (result == 0) {
            QCOMPARE(manager().m_currentFilePath, path);
            QVERIFY(QFileInfo(path).size() > 0);
        } else {
            QCOMPARE(manager().m_currentFilePath, old);
            QVERIFY(manager().hasDataToSave());
        }
    }

    // A save or Save As that fails leaves the workspace named as it was: the title still names
    // the file, and File > Save writes that file without a box (or, never saved, asks again).
    void failedSaveKeepsTheFileName_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<QString>("failedFile");
        QTest::addColumn<QString>("reason");
        const QString unwritable = QStringLiteral("/proc/no-such-folder/lab.swk");
        const QString diskFull = QStringLiteral("File too large");
        const QString noFolder = QStringLiteral("No such file or directory");
        QTest::newRow("Save As onto a full disk") << "save as" << true << "other.swk" << diskFull;
        QTest::newRow("Save As to a folder that cannot be written")
            << "save as" << true << unwritable << noFolder;
        QTest::newRow("Save onto a full disk") << "save" << true << "good.swk" << diskFull;
        QTest::newRow("first Save onto a full disk") << "save" << false << "new.swk" << diskFull;
        QTest::newRow("first Save to a folder that cannot be written")
            << "save" << false << unwritable << noFolder;
    }
    void failedSaveKeepsTheFileName()
    {
        QFETCH(QString, command);
        QFETCH(bool, savedBefore);
        QFETCH(QString, failedFile);
        QFETCH(QString, reason);
        // Far more than the full disk below takes.
        addRun(QStringLiteral("Run 1"), 2000);
        QString good;
        if (savedBefore) {
            m_dialogs->answer(pathOf(QStringLiteral("good.swk")));
            fileMenuAction(MA_SAVE_AS)->trigger();
            good = pathOf(QStringLiteral("good.swk"));
        }
        const QString title = savedBefore ? QStringLiteral("Quvarin-good") : QStringLiteral("Quvarin");
        QCOMPARE(m_window->windowTitle(), title);
        const QByteArray before = savedBefore ? readAll(good) : QByteArray();
        QCOMPARE(before.isEmpty(), !savedBefore);
        addRun(QStringLiteral("Run 2"));
        manager().setHasDataToSave(true);

        const QString failed = QDir::isAbsolutePath(failedFile) ? failedFile : pathOf(failedFile);
        if (failed != good)
            m_dialogs->answer(failed);
        {
            FileSizeLimit disk(256);
            QVERIFY(disk.isActive());
            fileMenuAction(command == QLatin1String("save as") ? MA_SAVE_AS : MA_SAVE)->trigger();
        }
        QCOMPARE(m_prompt.texts(),
            QStringList { kSaveFailed + QLatin1Char('\n') + QDir::toNativeSeparators(failed)
                + QLatin1Char('\n') + reason });
        QCOMPARE(m_window->windowTitle(), title);
        QCOMPARE(manager().m_currentFilePath, good);
        if (savedBefore)
            QCOMPARE(readAll(good), before);
        QVERIFY(manager().hasDataToSave());

        m_prompt.reset();
        const int boxes = m_dialogs->m_requests.size();
        const QString saved = savedBefore ? good : pathOf(QStringLiteral("named.swk"));
        if (!savedBefore)
            m_dialogs->answer(saved);
        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);
        fileMenuAction(MA_SAVE)->trigger();
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(m_dialogs->m_requests.size(), boxes + (savedBefore ? 0 : 1));
        QCOMPARE(toasts.size(), 1);
        QVERIFY(readAll(saved).size() > before.size());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-") + QFileInfo(saved).completeBaseName());
        QVERIFY(!manager().hasDataToSave());
        manager().openFile(saved);
        QCOMPARE(runNames(), (QStringList { QStringLiteral("Run 1"), QStringLiteral("Run 2") }));
    }

    // Save, New, then open: the runs, series and window geometry come back, and the title and
    // paths follow the file.
    void saveNewOpenOnARealFile()
    {
        CDataFolder *run = addRun(QStringLiteral("Pendulum"), 6);
        const int seriesKey = run->getFirstDataBranchKey();
        const QRect geometry(100, 20, 300, 200);
        manager().m_pCurrentGraph->setGeometry(geometry);
        const QString path = saveTo(QStringLiteral("Lab.SWK"));
        QVERIFY(!path.isEmpty());
        manager().OnNew();
        QCOMPARE(data()->GetNumDataFolders(), 0);

        manager().openFile(path);
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(runNames(), QStringList { QStringLiteral("Pendulum") });
        CDataBranch *series = data()->GetDataBranch(seriesKey);
        QVERIFY(series);
        QCOMPARE(series->m_Y.GetSize(), 6);
        QCOMPARE(series->GetYSample(5), 12.5);
        const QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), 1);
        QCOMPARE(graphs.first()->geometry(), geometry);
        QVERIFY(!manager().m_pHistoryWindow->isEmpty());
        QVERIFY(manager().m_pHistoryWindow->isVisible());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-Lab"));
        QCOMPARE(manager().m_currentFilePath, path);
        QVERIFY(!manager().hasDataToSave());
        QVERIFY(!manager().m_compareMode);

        // Save writes back to the opened file without asking.
        addRun(QStringLiteral("Second"));
        const qint64 before = QFileInfo(path).size();
        QCOMPARE(manager().OnSave(), 0);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QVERIFY(QFileInfo(path).size() > before);
    }

    // The unsaved-data flag after an open: a workspace file is saved by definition, a mobile file
    // read in is not.
    void unsavedFlagAfterOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("swk") << QStringLiteral("a.swk") << false;
        QTest::newRow("SWK") << QStringLiteral("b.SWK") << false;
        QTest::newRow("qvd") << QStringLiteral("c.qvd") << true;
    }
    void unsavedFlagAfterOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsaved);
        const QString path = pathOf(name);
        if (name.endsWith(QLatin1String("qvd"), Qt::CaseInsensitive))
            QVERIFY(writeAll(path, QByteArray::fromHex("0000020000000400")));
        else
            QCOMPARE(saveTo(name), path);
        ReadMarker marker;
        manager().viewport()->installEventFilter(&marker);
        marker.m_armed = true;
        manager().openFile(path);
        QVERIFY(!marker.m_armed);
        QCOMPARE(manager().hasDataToSave(), unsaved);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-") + QFileInfo(name).completeBaseName());
    }

    // A file whose series form one chain (each derives the next), deeper than the call stack
    // holds a recursion: it opens, its history shows each series under its source, and the
    // next open clears that history.
    void openingALongChainOfDerivedSeries()
    {
        constexpr int Length = 3000;
        QJsonArray items { QJsonObject { { "kind", "header" } },
            QJsonObject {
                { "kind", "run" }, { "name", "Chain" }, { "key", 0 }, { "branch_keys", QJsonArray { 1 } } } };
        for (int key = 1; key <= Length; ++key) {
            QJsonObject series { { "kind", "series" }, { "name", "s" }, { "key", key }, { "parent", key - 1 },
                { "x", QJsonArray { 0 } }, { "y", QJsonArray { 1 } } };
            if (key < Length)
                series.insert("child_keys", QJsonArray { key + 1 });
            items.append(series);
        }
        const QString path = pathOf(QStringLiteral("chain.swk"));
        QVERIFY(writeAll(path, encodeWorkspace(items)));
        const QString other = saveTo(QStringLiteral("other.swk"));
        QVERIFY(!other.isEmpty());

        {
            StackLimit stack(256 * 1024);
            QVERIFY(stack.isActive());
            manager().openFile(path);
        }
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(data()->GetNumDataBranches(), Length);
        CHistoryTreeModel *model = manager().m_pHistoryWindow->model();
        const QModelIndex deepest = model->indexOfKey(Length);
        QVERIFY(deepest.isValid());
        QCOMPARE(deepest.parent(), model->indexOfKey(Length - 1));
        QCOMPARE(model->indexOfKey(1).parent(), model->indexOfKey(0));
        {
            StackLimit stack(256 * 1024);
            manager().openFile(other);
        }
        QVERIFY(!model->indexOfKey(Length).isValid());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-other"));
    }

    void readErrorsAreReportedOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = encodeWorkspace({ QJsonObject { { "kind", "header" } },
            QJsonObject { { "kind", "run" }, { "name", "Cut" }, { "key", 0 }, { "branch_keys", QJsonArray { 0 } } },
            QJsonObject { { "kind", "series" }, { "name", "s" }, { "key", 0 }, { "x", QJsonArray { 0, 1, 2 } },
                { "y", QJsonArray { 1, 2, 3 } } } });
        QVERIFY(good.size() > 20);
        QTest::newRow("truncated") << good.left(good.size() - 7);
        QTest::newRow("wrong format")
            << encodeWorkspace({ QJsonObject { { "kind", "header" }, { "format", "SOMETHING ELSE" } } });
    }
    void readErrorsAreReportedOnce()
    {
        QFETCH(QByteArray, bytes);
        const QString path = pathOf(QStringLiteral("bad.swk"));
        QVERIFY(writeAll(path, bytes));
        manager().m_currentFilePath = QStringLiteral("before.swk");
        saver()->m_CurrentFilePath = QStringLiteral("before.swk");
        m_window->setWindowTitle(QStringLiteral("Quvarin-before"));

        manager().openFile(path);
        QCOMPARE(m_prompt.texts(), QStringList { kReadFailed });
        QCOMPARE(promptTitles(), QStringList { QStringLiteral("Quvarin") });
        // What shows is part of another file: neither the title nor a Save names the one before.
        QCOMPARE(manager().m_currentFilePath, QString());
        QCOMPARE(saver()->m_CurrentFilePath, QString());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin"));
    }

    // A workspace read only in part shows what was read and leaves the Lab as New does: one
    // graph, beside the setup and history column, which the next run is shown in; saved and
    // opened again, the same. So does a whole file that has no graph, and the unsaved work that
    // the user dropped for it does not come back.
    void partlyReadWorkspaceKeepsARunGraph_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("graphSaved");
        QTest::addColumn<bool>("unsavedBefore");
        QTest::addColumn<QStringList>("texts");
        // Whether the graph is New's rather than the one read.
        QTest::addColumn<bool>("newGraph");
        QTest::newRow("first 1000 bytes") << 1000 << true << false << QStringList { kReadFailed } << true;
        QTest::newRow("over unsaved work, No")
            << 1000 << true << true << QStringList { kSaveQuestion, kReadFailed } << true;
        QTest::newRow("cut in its last block") << -7 << true << false << QStringList { kReadFailed } << false;
        QTest::newRow("whole, saved with the graph closed") << 0 << false << false << QStringList() << true;
    }
    void partlyReadWorkspaceKeepsARunGraph()
    {
        QFETCH(int, cut);
        QFETCH(bool, graphSaved);
        QFETCH(bool, unsavedBefore);
        QFETCH(QStringList, texts);
        QFETCH(bool, newGraph);
        addRun(QStringLiteral("Run 1"), 60);
        addRun(QStringLiteral("Run 2"), 60);
        if (!graphSaved)
            manager().m_pCurrentGraph->close();
        const QString whole = saveTo(QStringLiteral("two runs.swk"));
        QVERIFY(!whole.isEmpty());
        QByteArray bytes = readAll(whole);
        QVERIFY(bytes.size() > 1000);
        bytes = cut > 0 ? bytes.left(cut) : bytes.left(bytes.size() + cut);
        const QString path = pathOf(QStringLiteral("truncated.swk"));
        QVERIFY(writeAll(path, bytes));
        manager().OnNew();
        if (unsavedBefore) {
            addRun(QStringLiteral("Mine"));
            manager().setHasDataToSave(true);
        }
        m_prompt.reset();
        if (unsavedBefore)
            m_prompt.m_answers = { QMessageBox::No };

        manager().openFile(path);
        QCOMPARE(m_prompt.texts(), texts);
        QVERIFY(!runNames().contains(QStringLiteral("Mine")));
        QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), 1);
        QCOMPARE(manager().m_pCurrentGraph.data(), graphs.first());
        QVERIFY(graphs.first()->isVisible());
        if (newGraph)
            QCOMPARE(graphs.first()->x(), int(CWindowsManager::ColumnWidth));
        QVERIFY(manager().m_pHistoryWindow->isVisible());

        const int first = runStarts(QStringLiteral("Run 3"));
        QCOMPARE(graphsShowing(first), graphs);

        // Saved and opened again: the graph comes back and takes the next run too.
        const QString again = saveTo(QStringLiteral("again.swk"));
        QVERIFY(!again.isEmpty());
        m_prompt.reset();
        manager().openFile(again);
        QVERIFY(m_prompt.m_requests.isEmpty());
        graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), 1);
        const int second = runStarts(QStringLiteral("Run 4"));
        QCOMPARE(graphsShowing(second), graphs);
    }

    // A spectrum window saved and opened again is still a spectrum: locked, it keeps its plots
    // when a run starts, which goes to the other graph, or to a graph of its own when the
    // spectrum was saved alone.
    void reopenedSpectrumKeepsItsPlots_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("beside the graph") << false;
        QTest::newRow("saved alone") << true;
    }
    void reopenedSpectrumKeepsItsPlots()
    {
        QFETCH(bool, alone);
        CDataFolder *run = addRun(QStringLiteral("Run 1"), 16);
        const int frequencies = data()->CreateDataBranch(CDataManager::AnalysisSensor, 0.1, 0, 0, run->m_Key);
        const int spectrum = data()->CreateDataBranch(CDataManager::SpectrumSensor, 0.1, 0, 0, run->m_Key);
        for (int i = 0; i < 8; ++i) {
            data()->GetDataBranch(frequencies)->AddSample(i, 1.25 * i);
            data()->GetDataBranch(spectrum)->AddSample(i, i % 3);
        }
        data()->GetDataBranch(spectrum)->m_LinkedKeys.Add(frequencies);
        CGraphWindow *main = manager().m_pCurrentGraph;
        emit hub()->newFourierFunctionData(spectrum, frequencies);
        QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), 2);
        if (alone)
            main->close();
        const QString path = saveTo(QStringLiteral("spectrum.swk"));
        QVERIFY(!path.isEmpty());
        manager().OnNew();
        m_prompt.reset();

        manager().openFile(path);
        QVERIFY(m_prompt.m_requests.isEmpty());
        const QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), alone ? 1 : 2);
        CGraphWindow *reopened = graphs.last();
        QVERIFY(reopened->GetPlotIndexByKey(spectrum) != -1);
        QCOMPARE(reopened->GetXAxisKey(), frequencies);
        QVERIFY(reopened->m_bLocked);
        QVERIFY(!graphs.first()->m_bLocked || alone);

        const int recorded = runStarts(QStringLiteral("Run 2"));
        const QList<CGraphWindow *> shown = graphsShowing(recorded);
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first() != reopened);
        QVERIFY(!shown.first()->m_bLocked);
        QCOMPARE(manager().m_pCurrentGraph.data(), shown.first());
        QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), 2);
        QVERIFY(reopened->GetPlotIndexByKey(spectrum) != -1);
        QCOMPARE(reopened->GetXAxisKey(), frequencies);
    }

    // A workspace cut inside its video window's block: a video whose name was read whole is
    // shown, one whose name was cut is not looked for (no box about a file it never named).
    void workspaceCutInItsVideoBlock_data()
    {
        QTest::addColumn<int>("intoTheName");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cut inside the video's name") << 6 << false;
        QTest::newRow("cut after the video's name") << 14 << true;
    }
    void workspaceCutInItsVideoBlock()
    {
        QFETCH(int, intoTheName);
        QFETCH(bool, shown);
        const QByteArray bytes = saveLabWithVideo(m_small, 4);
        const QString copy = pathOf(QStringLiteral("lab.avi"));
        QVERIFY(QFileInfo::exists(copy));
        // The stored name as the stream writes it: UTF-16, high byte first.
        QByteArray name;
        for (const QChar c : QStringLiteral("lab.avi"))
            name += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
        const int at = bytes.lastIndexOf(name);
        QVERIFY(at > 0);
        const QString path = pathOf(QStringLiteral("cut.swk"));
        QVERIFY(writeAll(path, bytes.left(at + intoTheName)));
        manager().OnNew();
        m_prompt.reset();

        manager().openFile(path);
        QCOMPARE(m_prompt.texts(), QStringList { kReadFailed });
        if (shown) {
            CVideoAnlysisWindow *video = videoWindow();
            QVERIFY(video);
            QCOMPARE(video->m_videoPath, copy);
        } else {
            const QList<CVideoAnlysisWindow *> videos = windowsOf<CVideoAnlysisWindow>(manager());
            QCOMPARE(videos.size(), 1);
            QTest::qWait(CVideoAnlysisWindow::waits.deferredOpen + 1000);
            QCOMPARE(videos.first()->m_videoPath, QString());
        }
        QCOMPARE(m_prompt.texts(), QStringList { kReadFailed });
        QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), 1);
    }

    // A file that has nothing to read, or does not begin as a workspace, is refused before
    // anything is asked or dropped: the workspace, its file and the title stay.
    void filesThatAreNoWorkspaceOpenNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QByteArray picture;
        QBuffer buffer(&picture);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(&buffer, "PNG"));
        const QString empty = QStringLiteral("The file is empty.");
        const QString foreign = QStringLiteral("The file is not a Quvarin workspace.");
        QTest::newRow("empty workspace") << "lesson.swk" << QByteArray() << empty;
        QTest::newRow("empty mobile file") << "phone.qvd" << QByteArray() << empty;
        QTest::newRow("picture") << "photo.swk" << picture << foreign;
        QTest::newRow("text") << "notes.swk" << QByteArray("Lesson notes\n") << foreign;
        QTest::newRow("one byte") << "cut.swk" << QByteArray(1, '\0') << foreign;
    }
    void filesThatAreNoWorkspaceOpenNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = pathOf(name);
        QVERIFY(writeAll(path, bytes));
        addRun(QStringLiteral("Mine"));
        manager().ShowTableWindow();
        manager().setHasDataToSave(true);
        manager().m_currentFilePath = QStringLiteral("before.swk");
        saver()->m_CurrentFilePath = QStringLiteral("before.swk");
        m_window->setWindowTitle(QStringLiteral("Quvarin-before"));
        const int windows = manager().subWindowList().size();

        manager().openFile(path);
        QCOMPARE(m_prompt.texts(), QStringList { text + QLatin1Char('\n') + path });
        QCOMPARE(runNames(), QStringList { QStringLiteral("Mine") });
        QCOMPARE(manager().subWindowList().size(), windows);
        QVERIFY(manager().hasDataToSave());
        QCOMPARE(manager().m_currentFilePath, QStringLiteral("before.swk"));
        QCOMPARE(saver()->m_CurrentFilePath, QStringLiteral("before.swk"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-before"));
    }

    // A name that cannot be opened (here a folder) is refused before the open workspace goes.
    void fileThatCannotBeOpenedOpensNothing()
    {
        const QString path = pathOf(QStringLiteral("folder.swk"));
        QVERIFY(QDir().mkpath(path));
        addRun(QStringLiteral("Mine"));
        manager().setHasDataToSave(true);
        manager().m_currentFilePath = QStringLiteral("before.swk");
        m_window->setWindowTitle(QStringLiteral("Quvarin-before"));

        manager().openFile(path);
        QCOMPARE(m_prompt.texts().size(), 1);
        QVERIFY2(m_prompt.texts().first().startsWith(QStringLiteral("The file could not be opened.\n") + path),
                 qPrintable(m_prompt.texts().first()));
        QCOMPARE(runNames(), QStringList { QStringLiteral("Mine") });
        QVERIFY(manager().hasDataToSave());
        QCOMPARE(manager().m_currentFilePath, QStringLiteral("before.swk"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-before"));
    }

    // A weather-station file without graph or table blocks gets both, each shown the newest run.
    void weatherFileGetsGraphAndTable()
    {
        const QString path = pathOf(QStringLiteral("weather.swk"));
        QVERIFY(writeAll(path, encodeWorkspace({ QJsonObject { { "kind", "header" }, { "weather", 1 } } })));
        m_window->m_pLandingPage->hidePage();
        QWidget other;
        other.show();
        other.activateWindow();

        manager().openFile(path);
        QCOMPARE(CSettings::m_pSettings->m_weatherData.load(), 1);
        const QList<CGraphWindow *> graphs = windowsOf<CGraphWindow>(manager());
        QCOMPARE(graphs.size(), 1);
        // The download handler plotted the newest run.
        CDataFolder *newest = CDataManager::m_pDataManager->GetLastDataFolder();
        QCOMPARE(graphs.first()->GetNumPlots(), newest ? newest->GetNumberBranches() : 0);
        QCOMPARE(windowsOf<CTableWindow>(manager()).size(), 1);
        CSettings::m_pSettings->m_weatherData = 0;
    }

    void invokedSaveName_data()
    {
        QTest::addColumn<bool>("weatherWindow");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("weather window's time") << true << QStringLiteral("ignored")
                                               << QStringLiteral("Quvarin data 12.30.05.swk");
        QTest::newRow("no weather window") << false << QStringLiteral("09:00:00")
                                           << QStringLiteral("Quvarin data 09.00.00.swk");
    }
    void invokedSaveName()
    {
        QFETCH(bool, weatherWindow);
        QFETCH(QString, name);
        QFETCH(QString, suggested);
        CSettings::m_pSettings->m_applicationMode = 3;
        if (weatherWindow) {
            manager().ShowWeatherWindow();
            manager().m_pWeatherWindow->m_startTimeText = QStringLiteral("12:30:05");
        }
        addRun(QStringLiteral("Weather"));
        manager().setHasDataToSave(true);
        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);
        const QString path = pathOf(QStringLiteral("weather.swk"));
        m_dialogs->answer(path);

        emit hub()->InvokeSave(name);
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(QFileInfo(m_dialogs->m_requests.first().startPath).fileName(), suggested);
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(manager().m_currentFilePath, path);
        QVERIFY(!manager().hasDataToSave());
        QVERIFY(toasts.isEmpty());
        CSettings::m_pSettings->m_applicationMode = 1;
    }

    // The weather station's save is cancelled in the name box: it is over. File > Save then
    // writes the open file again without asking, as it would have before.
    void cancelledInvokedSaveLeavesNothingPending()
    {
        CSettings::m_pSettings->m_applicationMode = 3;
        manager().ShowWeatherWindow();
        manager().m_pWeatherWindow->m_startTimeText = QStringLiteral("12:30:05");
        addRun(QStringLiteral("Weather"));
        const QString path = saveTo(QStringLiteral("weather.swk"));
        QVERIFY(!path.isEmpty());
        const QByteArray saved = readAll(path);
        addRun(QStringLiteral("Weather 2"));
        manager().setHasDataToSave(true);
        m_dialogs->answer(QString());
        emit hub()->InvokeSave(QStringLiteral("12:30:05"));
        QCOMPARE(m_dialogs->m_requests.size(), 2);
        QCOMPARE(readAll(path), saved);
        QVERIFY(manager().hasDataToSave());

        fileMenuAction(MA_SAVE)->trigger();
        QCOMPARE(m_dialogs->m_requests.size(), 2);
        QVERIFY(readAll(path) != saved);
        QVERIFY(!manager().hasDataToSave());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-weather"));
        CSettings::m_pSettings->m_applicationMode = 1;
    }

    // A write the disk refuses half-way, from the File menu or the tool strip: the user sees the
    // "Save failed" box naming the file and the reason, the file already there keeps every byte
    // and the work stays marked unsaved. A cancelled name says nothing.
    void failedWriteFromTheMenuSaysSo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Save") << "save" << "lab.swk" << true;
        QTest::newRow("Save on the tool strip") << "tool save" << "lab.swk" << true;
        QTest::newRow("Save As") << "save as" << "lab.swk" << true;
        QTest::newRow("Export to Mobile") << "mobile" << "lab.qvd" << true;
        QTest::newRow("Save As, name cancelled") << "save as" << QString() << false;
    }
    void failedWriteFromTheMenuSaysSo()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(bool, refused);
        // A run far larger than the disk takes.
        addRun(QStringLiteral("Run 1"), 2000);
        manager().setHasDataToSave(true);
        const QString path = file.isEmpty() ? QString() : pathOf(file);
        const QByteArray old("the lesson saved before\n");
        if (!path.isEmpty())
            QVERIFY(writeAll(path, old));
        MultiActionKeyType key = MA_SAVE;
        if (command == QLatin1String("save as"))
            key = MA_SAVE_AS;
        else if (command == QLatin1String("mobile"))
            key = MA_EXPORT_TO_MOBILE;
        if (command.endsWith(QLatin1String("save")))
            saver()->m_CurrentFilePath = path;
        else
            m_dialogs->answer(path);
        const QList<MultiAction *> &actions
            = command.startsWith(QLatin1String("tool")) ? m_window->m_basicActions : m_window->m_fileMenuActions;
        QAction *action = nullptr;
        for (MultiAction *candidate : actions)
            action = !action && candidate->getKey() == key ? candidate : action;
        QVERIFY(action);

        {
            FileSizeLimit disk(256);
            QVERIFY(disk.isActive());
            action->trigger();
        }
        if (!refused) {
            QVERIFY(m_prompt.m_requests.isEmpty());
            return;
        }
        // The file size limit refuses the write as a full disk would, with its own reason.
        QCOMPARE(m_prompt.texts(),
            QStringList { kSaveFailed + QLatin1Char('\n') + QDir::toNativeSeparators(path)
                + QStringLiteral("\nFile too large") });
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(m_home->path()).entryList({ file + QLatin1Char('*') }, QDir::Files), QStringList { file });
        QVERIFY(manager().hasDataToSave());
        // The same command on a disk with room writes the file.
        m_prompt.reset();
        if (key != MA_SAVE)
            m_dialogs->answer(path);
        else
            saver()->m_CurrentFilePath = path;
        action->trigger();
        QVERIFY(m_prompt.m_requests.isEmpty());
        QVERIFY(readAll(path).size() > 1000);
    }

    // The video is copied and confirmed, then the disk refuses the workspace file itself (the
    // long notes written after the video window do not fit). The save fails as a whole: the copy
    // already beside lab.swk keeps the video lab.swk was saved with, nothing new is left in the
    // folder, and the window still shows its video, so that File > Save then writes lab.swk with
    // its video as before.
    void failedSaveLeavesTheVideoWhereItWas_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save As into another folder") << "save as";
        QTest::newRow("Save over the file, another video open") << "save";
    }
    void failedSaveLeavesTheVideoWhereItWas()
    {
        QFETCH(QString, command);
        const QString lab = pathOf(QStringLiteral("lab.swk"));
        const QString copy = pathOf(QStringLiteral("lab.avi"));
        QVERIFY(!saveLabWithVideo(m_small, 4).isEmpty());
        QCOMPARE(readAll(copy), readAll(m_small));
        // Read back, the window shows the copy beside the file, not a video the user opened.
        manager().openFile(lab);
        QVERIFY(videoWindow());
        QCOMPARE(videoWindow()->m_videoPath, copy);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-lab"));
        QString shown = copy;
        if (command == QLatin1String("save")) {
            openVideo(m_otherSmall);
            shown = m_otherSmall;
        }
        QString notes = QString(QStringLiteral("Pendulum notes. ")).repeated(8000);
        manager().ShowNotesWindowWithText(notes);
        manager().setHasDataToSave(true);
        const QByteArray before = readAll(lab);
        const QString elsewhere = pathOf(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString failed
            = command == QLatin1String("save") ? lab : elsewhere + QStringLiteral("/other.swk");
        const qint64 limit = 64 * 1024;
        QVERIFY(QFileInfo(m_otherSmall).size() < limit && QFileInfo(m_small).size() < limit);
        {
            FileSizeLimit disk(rlim_t { limit });
            QVERIFY(disk.isActive());
            if (command == QLatin1String("save")) {
                fileMenuAction(MA_SAVE)->trigger();
            } else {
                m_dialogs->answer(failed);
                fileMenuAction(MA_SAVE_AS)->trigger();
            }
        }
        QCOMPARE(m_prompt.texts(),
            QStringList { kSaveFailed + QLatin1Char('\n') + failed + QStringLiteral("\nFile too large") });
        QCOMPARE(readAll(lab), before);
        QCOMPARE(readAll(copy), readAll(m_small));
        QCOMPARE(
            filesAt(m_home->path()), (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));
        QCOMPARE(filesAt(elsewhere), QStringList());
        QCOMPARE(videoWindow()->m_videoPath, shown);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-lab"));

        // Saved where there is room, lab.swk names its video and opens with it.
        m_prompt.reset();
        const int boxes = m_dialogs->m_requests.size();
        fileMenuAction(MA_SAVE)->trigger();
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(m_dialogs->m_requests.size(), boxes);
        QVERIFY(QFileInfo(lab).size() > limit);
        QCOMPARE(readAll(copy), readAll(shown == copy ? m_small : m_otherSmall));
        QCOMPARE(videoWindow()->m_videoPath, copy);
        manager().openFile(lab);
        QVERIFY(videoWindow());
        QCOMPARE(videoWindow()->m_videoPath, copy);
        QVERIFY(!videoWindow()->m_currentFrame.isNull());
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // The disk does not take or confirm the new copy of the video: the save fails naming the
    // copy and the reason, lab.swk and the copy it was saved with stay byte for byte, and the
    // window keeps showing the video the user opened.
    void refusedVideoCopyFailsTheSave_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("named");
        // Every sync in the folder fails: the save's note, synced before anything is written,
        // meets it first, and the save names the workspace file.
        QTest::newRow("sync fails") << "sync" << QStringLiteral("Input/output error") << "lab.swk";
        QTest::newRow("close fails") << "close" << QStringLiteral("Disk quota exceeded") << "lab.avi";
        QTest::newRow("larger than the disk takes") << "size" << QStringLiteral("File too large") << "lab.avi";
    }
    void refusedVideoCopyFailsTheSave()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(QString, named);
        const QString lab = pathOf(QStringLiteral("lab.swk"));
        const QString copy = pathOf(QStringLiteral("lab.avi"));
        const QByteArray before = saveLabWithVideo(m_small, 4);
        QVERIFY(!before.isEmpty());
        openVideo(m_large);
        QVERIFY(videoWindow());
        manager().setHasDataToSave(true);
        const qint64 limit = QFileInfo(m_large).size() - 1;
        QVERIFY(before.size() + 4096 < limit);
        {
            std::unique_ptr<FailingSync> unconfirmed;
            std::unique_ptr<FileSizeLimit> full;
            if (fault == QLatin1String("size"))
                full = std::make_unique<FileSizeLimit>(rlim_t(limit));
            else
                unconfirmed = std::make_unique<FailingSync>(m_home->path(),
                    fault == QLatin1String("sync") ? EIO : EDQUOT,
                    fault == QLatin1String("sync") ? FailingSync::Sync : FailingSync::Close);
            fileMenuAction(MA_SAVE)->trigger();
        }
        QCOMPARE(m_prompt.texts(),
            QStringList { kSaveFailed + QLatin1Char('\n') + pathOf(named) + QLatin1Char('\n') + reason });
        QCOMPARE(readAll(lab), before);
        QCOMPARE(readAll(copy), readAll(m_small));
        QCOMPARE(
            filesAt(m_home->path()), (QStringList { QStringLiteral("lab.avi"), QStringLiteral("lab.swk") }));
        QCOMPARE(videoWindow()->m_videoPath, m_large);
        QVERIFY(manager().hasDataToSave());

        m_prompt.reset();
        fileMenuAction(MA_SAVE)->trigger();
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(readAll(copy), readAll(m_large));
        QCOMPARE(videoWindow()->m_videoPath, copy);
    }

    // The window's video cannot be read as the workspace is saved (the stick it is on was
    // pulled): the workspace is saved naming the video where it is, and instead of the passing
    // toast a box says the video was not copied, with the path and why.
    void unreadableVideoIsNamedAndTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save") << "save";
        QTest::newRow("Save As") << "save as";
    }
    void unreadableVideoIsNamedAndTold()
    {
        QFETCH(QString, command);
        QTemporaryDir stick;
        QVERIFY(stick.isValid());
        const QString video = stick.filePath(QStringLiteral("fall.avi"));
        QVERIFY(QFile::copy(m_small, video));
        addRun(QStringLiteral("Run 1"));
        manager().setHasDataToSave(true);
        openVideo(video);
        QVERIFY(videoWindow());
        QVERIFY(QFile::remove(video));
        const QString lab = pathOf(QStringLiteral("lab.swk"));
        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);
        if (command == QLatin1String("save")) {
            saver()->m_CurrentFilePath = lab;
            fileMenuAction(MA_SAVE)->trigger();
        } else {
            m_dialogs->answer(lab);
            fileMenuAction(MA_SAVE_AS)->trigger();
        }
        QCOMPARE(m_prompt.texts(),
            QStringList {
                QStringLiteral("Experiment was saved successfully\nThe video was not copied beside the "
                               "workspace file: ")
                + video + QStringLiteral("\nNo such file or directory") });
        QVERIFY(toasts.isEmpty());
        QCOMPARE(filesAt(m_home->path()), QStringList { QStringLiteral("lab.swk") });
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-lab"));
        QVERIFY(!manager().hasDataToSave());
        QCOMPARE(videoWindow()->m_videoPath, video);
    }

    // The disk fills while the last block of the file is written out, the block Qt's save file
    // writes only as it is committed: a file smaller than one block always ends so. The lesson
    // saved before keeps every byte, the box names the real reason, nothing says "saved" and
    // leaving still asks about the unsaved runs.
    void diskFullInTheLastBlockKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("samples");
        for (const char *command : { "save", "tool save", "save as", "mobile" }) {
            const QString file = QLatin1String(command) == QLatin1String("mobile")
                ? QStringLiteral("lesson.qvd")
                : QStringLiteral("lesson.swk");
            QTest::addRow("%s, smaller than a write block", command)
                << QString::fromLatin1(command) << file << 4;
            QTest::addRow("%s, larger than a write block", command)
                << QString::fromLatin1(command) << file << 2000;
        }
    }
    void diskFullInTheLastBlockKeepsTheOldFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(int, samples);
        constexpr qint64 kWriteBlock = 16 * 1024;
        const MultiActionKeyType key = command == QLatin1String("save as") ? MA_SAVE_AS
            : command == QLatin1String("mobile")                           ? MA_EXPORT_TO_MOBILE
                                                                           : MA_SAVE;
        const QList<MultiAction *> &actions = command.startsWith(QLatin1String("tool"))
            ? m_window->m_basicActions
            : m_window->m_fileMenuActions;
        QAction *action = nullptr;
        for (MultiAction *candidate : actions)
            action = !action && candidate->getKey() == key ? candidate : action;
        QVERIFY(action);
        const QString lesson = pathOf(QStringLiteral("lesson.swk"));
        // Runs the command as the user would, the file named by the dialog or by the last save.
        const auto runCommand = [&](const QString &target) {
            saver()->m_CurrentFilePath = key == MA_SAVE ? target : lesson;
            if (key != MA_SAVE)
                m_dialogs->answer(target);
            manager().m_pHistoryWindow->Restore(true);
            manager().setHasDataToSave(true);
            m_window->updateActions();
            action->trigger();
        };

        const QString path = pathOf(file);
        addRun(QStringLiteral("Run 1"), samples);
        runCommand(path);
        const QByteArray old = readAll(path);
        QVERIFY(!old.isEmpty());
        addRun(QStringLiteral("Run 2"), samples);
        // The same content written where there is room gives the size to cut it at.
        const QString probe = pathOf(QStringLiteral("probe.") + QFileInfo(file).suffix());
        runCommand(probe);
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(samples < 100 ? size < kWriteBlock : size > kWriteBlock + 1);
        QVERIFY(m_prompt.m_requests.isEmpty());

        QSignalSpy toasts(hub(), &CSorvantaSignals::ShowToast);
        {
            FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            runCommand(path);
        }
        QCOMPARE(readAll(path), old);
        QCOMPARE(
            QDir(m_home->path()).entryList({ QStringLiteral("lesson*") }, QDir::Files), QStringList { file });
        QCOMPARE(m_prompt.texts(),
            QStringList { kSaveFailed + QLatin1Char('\n') + QDir::toNativeSeparators(path)
                + QStringLiteral("\nFile too large") });
        QVERIFY(toasts.isEmpty());
        QVERIFY(manager().hasDataToSave());
        m_window->updateActions();
        QVERIFY(action->isEnabled());

        // Leaving asks about the runs.
        m_prompt.reset();
        m_prompt.m_answers = { QMessageBox::Cancel };
        m_window->m_pExitAction->trigger();
        QCOMPARE(m_prompt.texts(), QStringList { kSaveQuestion });
        QVERIFY(!m_window->m_pLandingPage->isVisible());
        QCOMPARE(runNames(), (QStringList { QStringLiteral("Run 1"), QStringLiteral("Run 2") }));
    }

    // Export to Mobile, then opening the file gives the same runs and values.
    void exportToMobileThenOpen()
    {
        addRun(QStringLiteral("Run A"));
        addRun(QStringLiteral("Run B"), 7);
        data()->CreateDataFolder()->m_Name = QStringLiteral("Empty");
        m_dialogs->answer(QString());
        QCOMPARE(manager().OnExportToMobile(), -1);
        const QString path = pathOf(QStringLiteral("phone.qvd"));
        m_dialogs->answer(path);
        QCOMPARE(manager().OnExportToMobile(), 0);
        const QStringList names = runNames();
        manager().setHasDataToSave(false);
        manager().OnNew();
        QCOMPARE(data()->GetNumDataFolders(), 0);

        manager().openFile(path);
        QVERIFY(m_prompt.m_requests.isEmpty());
        QCOMPARE(runNames(), names);
        CDataFolder *runB = data()->GetDataFolderByIndex(1);
        QCOMPARE(runB->GetNumberBranches(), 1);
        CDataBranch *series = runB->GetDataBranch(0);
        QCOMPARE(series->m_Y.Snapshot(), (QVector<double> { 0, 2.5, 5, 7.5, 10, 12.5, 15 }));
        QCOMPARE(series->m_X.Snapshot(), (QVector<double> { 0, 1, 2, 3, 4, 5, 6 }));
        QCOMPARE(data()->GetDataFolderByIndex(2)->GetNumberBranches(), 0);
    }

    // A share file written from one workspace and opened in another enters share-to-compare mode.
    void shareFileFromAnotherWorkspace()
    {
        CDataFolder *run = addRun(QStringLiteral("Theirs"), 5);
        const QString path = pathOf(QStringLiteral("theirs.qvs"));
        m_dialogs->answer(path);
        QCOMPARE(saver()->exportToShareFile(&manager(), QString(), QStringLiteral("Class 7"), run->m_Key), 0);
        manager().setHasDataToSave(false);
        manager().OnNew();
        addRun(QStringLiteral("Mine"));
        manager().setHasDataToSave(false);
        QSignalSpy compare(hub(), &CSorvantaSignals::ShowCompare);

        manager().openFile(path);
        QCOMPARE(compare.size(), 1);
        CDataFolder *shared = loader()->lastShareFolder();
        QVERIFY(shared);
        QCOMPARE(shared->m_ShareName, QStringLiteral("Class 7"));
        QCOMPARE(shared->m_Name, QStringLiteral("Theirs"));
        QCOMPARE(shared->GetDataBranch(0)->m_Y.Snapshot(), (QVector<double> { 0, 2.5, 5, 7.5, 10 }));
    }

    void openAsksTheReadersDialog()
    {
        const QString path = saveTo(QStringLiteral("picked.swk"));
        m_dialogs->m_requests.clear();
        m_dialogs->answer(QString());
        manager().OnOpen();
        QCOMPARE(m_dialogs->m_requests.size(), 1);
        QCOMPARE(m_dialogs->m_requests.first().kind, CFileDialog::OpenName);
        QCOMPARE(m_dialogs->m_requests.first().startPath, folder());
        m_window->setWindowTitle(QStringLiteral("Quvarin"));
        m_dialogs->answer(path);
        // The windows are rebuilt under the wait cursor; the file dialog came before it.
        quvarin::test::WaitCursorProbe<CGraphWindow> probe;
        manager().OnOpen();
        QVERIFY(probe.busyWhileShown());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-picked"));
    }

    // Outside share-to-compare mode: the share question, the running run, the kept own run.
    void shareOutsideCompareMode_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("matchingPlot");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("runsAfter");
        const QStringList friends { QStringLiteral("Friend") };
        const QStringList mine { QStringLiteral("My experiment"), QStringLiteral("Friend") };
        QTest::newRow("saved data, no plot") << false << QMessageBox::NoButton << false << false << 0 << friends;
        QTest::newRow("unsaved, no") << true << QMessageBox::No << false << false << 0 << friends;
        QTest::newRow("unsaved, cancel")
            << true << QMessageBox::Cancel << false << false << -1 << QStringList { QStringLiteral("Run A"), QStringLiteral("Run B") };
        QTest::newRow("run in progress") << false << QMessageBox::NoButton << true << false << 0 << friends;
        QTest::newRow("kept own run") << false << QMessageBox::NoButton << false << true << 0 << mine;
    }
    void shareOutsideCompareMode()
    {
        QFETCH(bool, unsaved);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, running);
        QFETCH(bool, matchingPlot);
        QFETCH(int, result);
        QFETCH(QStringList, runsAfter);
        addRun(QStringLiteral("Run A"));
        CDataFolder *runB = addRun(QStringLiteral("Run B"));
        manager().m_pHistoryWindow->Restore(true);
        manager().setHasDataToSave(unsaved);
        if (answer != QMessageBox::NoButton)
            m_prompt.m_answers = { answer };
        manager().m_runInProgress = running;
        if (matchingPlot) {
            // The share file's first series and this plot's series have the same sensor and
            // measurement (both unknown: -1).
            CDataBranch *series = data()->GetDataBranch(runB->getFirstDataBranchKey());
            series->m_MeasurementIndex = -1;
            CGraphPlot plot;
            plot.m_key = series->m_Key;
            manager().m_pCurrentGraph->AddPlot(plot);
        }
        const QString path = pathOf(QStringLiteral("friend.qvs"));
        QVERIFY(writeAll(path, minimalShareFile()));
        const int graphsBefore = windowsOf<CGraphWindow>(manager()).size();
        QSignalSpy compare(hub(), &CSorvantaSignals::ShowCompare);
        QSignalSpy stop(hub(), &CSorvantaSignals::UserStopRun);

        manager().m_fileToOpen = path;
        QCOMPARE(manager().openShareFile(path), result);
        QCOMPARE(m_prompt.texts(), unsaved ? QStringList { kShareQuestion } : QStringList());
        QCOMPARE(runNames(), runsAfter);
        QCOMPARE(compare.size(), result == 0 ? 1 : 0);
        QCOMPARE(stop.size(), running ? 1 : 0);
        if (matchingPlot) {
            QCOMPARE(runB->m_ShareName, QStringLiteral("My experiment"));
            QVERIFY(manager().m_pHistoryWindow->isEmpty());
            // The kept run's graph, and the shared run's.
            QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), graphsBefore + 2);
        } else if (result == 0) {
            QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), 2);
        }
        manager().m_runInProgress = false;
    }

    // In share-to-compare mode a file of another sensor is asked about first.
    void shareInCompareMode_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("runsAfter");
        QTest::newRow("no keeps the view") << QMessageBox::No << QStringList { QStringLiteral("Compared") };
        QTest::newRow("yes replaces it") << QMessageBox::Yes << QStringList { QStringLiteral("Friend") };
    }
    void shareInCompareMode()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, runsAfter);
        addRun(QStringLiteral("Compared"))->m_ShareName = QStringLiteral("Compared");
        manager().m_compareMode = true;
        m_prompt.m_answers = { answer };
        const QString path = pathOf(QStringLiteral("other.qvs"));
        // Its series has no measurement index: another sensor than the compared run's.
        QVERIFY(writeAll(path, minimalShareFile()));
        manager().m_fileToOpen = path;

        QCOMPARE(manager().openShareFile(path), 0);
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests.first().title, QStringLiteral("Share To Compare"));
        QCOMPARE(m_prompt.m_requests.first().text,
            QStringLiteral("The file you ask to add has different sensor.\n Would you like to change the existing "
                           "view to this file? "));
        QCOMPARE(runNames(), runsAfter);
        QCOMPARE(manager().m_currentFilePath, answer == QMessageBox::Yes ? path : QString());
    }

    // A share file opened over a workspace file empties the workspace or keeps one run of it:
    // what shows is a comparison, no longer that file. The title drops the file's name and
    // File > Save asks for a name, so the file's other runs are not written over.
    void shareFileOverAnOpenFileDropsItsName_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("runsAfter");
        QTest::newRow("workspace emptied") << "emptied" << QStringList { QStringLiteral("Friend") };
        QTest::newRow("own run kept")
            << "kept" << QStringList { QStringLiteral("My experiment"), QStringLiteral("Friend") };
        QTest::newRow("compare mode, view replaced") << "compare" << QStringList { QStringLiteral("Friend") };
    }
    void shareFileOverAnOpenFileDropsItsName()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, runsAfter);
        addRun(QStringLiteral("Run A"));
        addRun(QStringLiteral("Run B"));
        const QString good = saveTo(QStringLiteral("good.swk"));
        QVERIFY(!good.isEmpty());
        manager().openFile(good);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-good"));
        const QByteArray before = readAll(good);
        if (way == QLatin1String("kept")) {
            // The share file's series and this plot's have the same sensor and measurement.
            CDataBranch *series
                = data()->GetDataBranch(data()->GetDataFolderByIndex(1)->getFirstDataBranchKey());
            series->m_MeasurementIndex = -1;
            CGraphPlot plot;
            plot.m_key = series->m_Key;
            QVERIFY(manager().m_pCurrentGraph);
            manager().m_pCurrentGraph->AddPlot(plot);
        } else if (way == QLatin1String("compare")) {
            // Its series is of another sensor than the runs shown: Yes replaces them.
            manager().m_compareMode = true;
            m_prompt.m_answers = { QMessageBox::Yes };
        }
        const QString share = pathOf(QStringLiteral("friend.qvs"));
        QVERIFY(writeAll(share, minimalShareFile()));

        manager().openFile(share);
        QCOMPARE(runNames(), runsAfter);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin"));
        manager().setHasDataToSave(true);
        const int boxes = m_dialogs->m_requests.size();
        const QString comparison = pathOf(QStringLiteral("comparison.swk"));
        m_dialogs->answer(comparison);
        fileMenuAction(MA_SAVE)->trigger();
        QCOMPARE(m_dialogs->m_requests.size(), boxes + 1);
        QCOMPARE(m_dialogs->m_requests.last().kind, CFileDialog::SaveName);
        QCOMPARE(readAll(good), before);
        QVERIFY(QFileInfo(comparison).size() > 0);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quvarin-comparison"));
        manager().openFile(good);
        QCOMPARE(runNames(), (QStringList { QStringLiteral("Run A"), QStringLiteral("Run B") }));
    }

    // The open command sends a share file to the share path, without the save question.
    void openFileSendsShareFilesToTheSharePath()
    {
        addRun(QStringLiteral("Mine"));
        manager().setHasDataToSave(true);
        const QString path = pathOf(QStringLiteral("Friend.QVS"));
        QVERIFY(writeAll(path, "share"));
        m_prompt.m_answers = { QMessageBox::Cancel };
        manager().openFile(path);
        QCOMPARE(m_prompt.texts(), QStringList { kShareQuestion });
        QCOMPARE(runNames(), QStringList { QStringLiteral("Mine") });
    }
};

QUVARIN_TEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
