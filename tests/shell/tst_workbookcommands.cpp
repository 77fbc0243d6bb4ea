/*
 * Checks what the workspace does when a workbook is opened, arranged, attached to research or
 * reached through a login, by reading windows, setup fields, scripted prompts and the log file. A
 * typical test builds a workbook with workbook(), which also makes it the opened one, and then
 * calls openWorkbook(), which takes it from there. Settings, data and workspace are renewed for
 * each test, while the folder with videos and PDF files is made once and shared. Logins run either
 * by sending a status by hand or against a local server whose request log is examined. The
 * research tests use the real database file and pictures below the configuration folder and clear
 * them first.
 */
#include "fakeworkbooksserver.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "videofixture.h"
#include "waitcursorprobe.h"
#include "workspacewindows.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "files/workspacesaver.h"
#include "graph/graphwindow.h"
#include "research/researchwindow.h"
#include "research/saveresearchlabdialog.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"
#include "ui_saveresearchlabdialog.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/meterswindow.h"
#include "views/viewwindows.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooklogindialog.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>

using quvarin::test::windowsOf;
using quvarin::test::writeTestVideo;

namespace
{

// init() removes this file after the workspace has started, so a test reads the lines of its own
// actions and not those of the start.
QString logPath()
{
    return configFolder() + QStringLiteral("/log_file.txt");
}

// A log that is missing or cannot be opened reads as empty text, so searches for expected lines
// fail with the line's name.
QString logText()
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeOnePagePdf(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // The painter stays inactive when the target cannot be opened for writing, and that is how
    // failure is noticed. On success the painter is destroyed before the writer, which completes
    // the file by the time the function returns.
    if (!painter.isActive())
        return false;
    painter.drawText(QPointF(200, 200), QStringLiteral("Workbook"));
    return true;
}

// Runs the sqlite3 command line program, which must be on the path, so that the database is
// checked independently of the application's own access to it. A program that does not start or
// takes over 30 seconds gives an empty string.
QString researchSql(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { configFolder() + QStringLiteral("/Research/research.md"), sql });
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Answers the attach-lab dialog once it is up: the research and the button chosen.
void answerResearchDialog(const QString &research, bool goToResearch)
{
    // Must be called before the command that opens the dialog: that command blocks in the dialog's
    // own event loop, and the queued function runs inside it. The values are captured by copy
    // because this function has returned by then. Without a dialog nothing is clicked.
    QTimer::singleShot(0, [research, goToResearch] {
        auto *dialog = qobject_cast<CSaveResearchLabDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->ui->researchComboBox->setCurrentText(research);
        QTest::mouseClick(goToResearch ? dialog->ui->saveGoResearchButton : dialog->ui->saveContinueButton,
            Qt::LeftButton);
    });
}

QString reviewFolder()
{
    // Relative to the test program and not to the working directory, so the picture lands in the
    // same place however the test is started.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

} // namespace

// Opening a workbook, its layout, the PDF command, the workbooks login outcomes and the
// research picture, on a workspace of its own (no main window).
class TestWorkbookCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Set up by init() and released by cleanup() in reverse order, as the workspace works with the
    // data and the settings.
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    // Made once in initTestCase() and kept through all tests, so tests should not change the files
    // in it that others read.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedPrompt m_prompt;

    CWorkbooksManager *workbooks() const { return m_manager->m_pWorkbooksManager; }
    CSetupInfo *setup() const { return m_manager->m_pSetupWindow->m_pSetupInfo; }
    QString assets() const { return m_dir->filePath(QStringLiteral("assets")); }

    // A workbook of the test folder: videos by name in the assets folder.
    CWorkbook *workbook(int viewTypes, const QStringList &videos, bool document)
    {
        // The workbooks manager creates the workbook and the test does not delete it. Rate code 5
        // and 250 samples differ from the rate code 8 that tests put into the setup beforehand, so
        // it shows whether the workbook's values were written.
        CWorkbook *w = workbooks()->newWorkbook();
        w->m_viewTypes = viewTypes;
        w->m_rateCode = 5;
        w->m_numSamples = 250;
        w->m_assetsFolder = assets();
        for (const QString &name : videos)
            w->m_videos << WorkbookVideo { name, QStringLiteral("Title ") + name };
        if (document)
            w->m_docFile = m_dir->filePath(QStringLiteral("doc.pdf"));
        // openWorkbook() and applyWorkbookSettings() take no argument: they work on the workbook
        // stored here.
        workbooks()->m_pOpenedWorkbook = w;
        return w;
    }
    // The settings name the local workbooks server as both servers.
    bool useServer(quvarin::test::FakeWorkbooksServer &server)
    {
        // The server has to run before its addresses are written down. SaveSettings() comes before
        // writeConfig(), which puts the server entries into that same settings file.
        if (!server.start())
            return false;
        m_settings->Initialize();
        m_settings->SaveSettings();
        quvarin::test::FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), server.tlsPrefix(), server.plainPrefix(), server.caFile());
        return true;
    }
    void workspaceOf(int width, int height)
    {
        // Without a frame the area for windows is exactly width x height, which the pixel
        // positions expected in arrangement() rely on.
        m_manager->setFrameShape(QFrame::NoFrame);
        m_manager->resize(width, height);
        m_manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    }

private slots:
    void initTestCase()
    {
        // Draws Qt Quick content without graphics hardware. Qt requires this choice before the
        // first Quick window is created, hence here and not in a test.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(assets()));
        for (const QString &name : { "a.avi", "b.avi", "c.avi", "d.avi", "e.avi" })
            QVERIFY(writeTestVideo(QDir(assets()).filePath(name), 5, 320, 240));
        // A real file one folder up: a name leading there leaves the assets folder.
        QVERIFY(writeTestVideo(m_dir->filePath(QStringLiteral("outside.avi")), 5, 320, 240));
        QVERIFY(writeOnePagePdf(m_dir->filePath(QStringLiteral("doc.pdf"))));
        // The upper-case ending is deliberate: documentFromDataFile() checks that such a data file
        // is still taken for a PDF.
        QVERIFY(writeOnePagePdf(m_dir->filePath(QStringLiteral("data.PDF"))));
    }
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_settings->m_debugMode = true;
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        // Opening a workbook lays out its windows after this delay. A short one keeps the wait in
        // the tests small.
        m_manager->m_timings.arrangeWorkbookMs = 50;
        m_prompt.reset();
        CPrompt::setBackend(&m_prompt);
        // Last, so that lines written while the workspace was starting are removed too.
        QFile::remove(logPath());
    }
    void cleanup()
    {
        // A null backend takes the scripted prompt out again before the workspace is destroyed.
        CPrompt::setBackend(nullptr);
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
        // Checked after the workspace is gone: a remaining count would lower the number of videos
        // the next test can open.
        QCOMPARE(CVideoAnlysisWindow::currentVideoWindowsCounter, 0);
    }

    void opensWindowsVideosAndDocumentWithoutLogger()
    {
        workspaceOf(1280, 800);
        // "gone.avi" does not exist, whereas "../outside.avi" does. The second can therefore be
        // refused for leaving the assets folder and not for being absent.
        workbook(1 | 2 | 4, { "a.avi", "gone.avi", "../outside.avi", "b.avi" }, true);
        // Differs from the workbook's rate code 5. With no logger connected it must survive the
        // opening.
        setup()->m_RateCode = 8;
        m_manager->openWorkbook();

        // The graph before the table, then the meters.
        QList<QMdiSubWindow *> kinds;
        for (QMdiSubWindow *sub : m_manager->subWindowList(QMdiArea::CreationOrder)) {
            if (qobject_cast<CGraphWindow *>(sub) || qobject_cast<CTableWindow *>(sub)
                || qobject_cast<CMetersWindow *>(sub))
                kinds << sub;
        }
        QCOMPARE(kinds.size(), 3);
        QVERIFY(qobject_cast<CGraphWindow *>(kinds.at(0)));
        QVERIFY(qobject_cast<CTableWindow *>(kinds.at(1)));
        QVERIFY(qobject_cast<CMetersWindow *>(kinds.at(2)));
        const auto videos = windowsOf<CVideoAnlysisWindow>(*m_manager);
        // The missing name and the one leaving the assets folder are passed over.
        QCOMPARE(videos.size(), 2);
        QCOMPARE(videos.at(0)->windowTitle(), QStringLiteral("Title a.avi"));
        QCOMPARE(videos.at(1)->windowTitle(), QStringLiteral("Title b.avi"));
        for (CVideoAnlysisWindow *video : videos) {
            // The videos stay hidden until the delayed layout has given them their places.
            QVERIFY(video->isHidden());
            QVERIFY(video->m_simplePlayerMode);
        }
        QVERIFY(m_manager->m_pWorkbookWindow);
        QCOMPARE(m_manager->m_pWorkbookWindow->m_pdfPath, m_dir->filePath(QStringLiteral("doc.pdf")));
        // No logger: only the number of samples is written.
        QCOMPARE(setup()->m_RateCode, 8);
        QCOMPARE(setup()->m_NumberOfSamples, 250);

        // The canonical path has symbolic links resolved. A temporary folder can lie behind such a
        // link, so this text may differ from the plain path in the line before it.
        const QString canonical = QFileInfo(QDir(assets()).filePath("a.avi")).canonicalFilePath();
        const QStringList expected { "openWorkbook", "openWorkbook meter", "openWorkbook open videos",
            "openWorkbook open video file: " + assets() + "/a.avi", "openWorkbook open video file canon: " + canonical,
            "openWorkbook open call LoadVideoFileDeffered", "openWorkbook open video end ",
            "openWorkbook open PDF file: ", "openWorkbook END open workbook " };
        const QString log = logText();
        // The search position moves behind each match, so the lines must appear in this order.
        // That matters because "openWorkbook" is also the start of all the other lines.
        int at = 0;
        for (const QString &line : expected) {
            const int found = log.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line));
            at = found + line.size();
        }
        QVERIFY(!log.contains(QStringLiteral("outside.avi")));
        QVERIFY(!log.contains(QStringLiteral("open  set rate")));

        // Laid out after the arrangement delay: the videos are shown.
        QTRY_VERIFY_WITH_TIMEOUT(videos.at(1)->isVisible(), 10000);
        QVERIFY(videos.at(0)->isVisible());
        // Saves a picture of the finished layout for a person to look at. Its content is not
        // compared, but failing to save it fails the test.
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(m_manager->grab().save(reviewFolder() + QStringLiteral("/workbook_opened.png")));
    }

    void browserAndResearchWindowMakeWay()
    {
        workspaceOf(1000, 700);
        workbook(1, {}, false);
        m_manager->onStartResearch();
        QVERIFY(m_manager->m_pResearchWindow && m_manager->m_pResearchWindow->isVisible());
        m_manager->onWorkbooks();
        QVERIFY(m_manager->m_pWorkbooksDialog && m_manager->m_pWorkbooksDialog->isVisible());
        // Counts how the browser goes away: it has to be rejected as a dialog, exactly once, and
        // not merely hidden.
        QSignalSpy rejected(m_manager->m_pWorkbooksDialog.data(), &QDialog::rejected);
        m_manager->openWorkbook();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!m_manager->m_pWorkbooksDialog->isVisible());
        // The research window is hidden and not destroyed, so its pointer remains valid after the
        // workbook is open.
        QVERIFY(m_manager->m_pResearchWindow->isHidden());
    }

    void fiveVideosGiveFourWindows()
    {
        workbook(1, { "a.avi", "b.avi", "c.avi", "d.avi", "e.avi" }, false);
        m_manager->openWorkbook();
        const auto videos = windowsOf<CVideoAnlysisWindow>(*m_manager);
        QCOMPARE(videos.size(), 4);
        // The fifth video finds no free place and goes into the window created last, so the fourth
        // window shows "e.avi" in place of "d.avi".
        QCOMPARE(videos.at(3)->windowTitle(), QStringLiteral("Title e.avi"));
    }

    void documentFromDataFile()
    {
        // This workbook has no document of its own, so the PDF named as its data file is shown
        // instead.
        CWorkbook *w = workbook(1, {}, false);
        w->m_dataFile = m_dir->filePath(QStringLiteral("data.PDF"));
        m_manager->openWorkbook();
        QVERIFY(m_manager->m_pWorkbookWindow);
        QCOMPARE(m_manager->m_pWorkbookWindow->m_pdfPath, w->m_dataFile);
    }

    void setupWrittenWithLogger_data()
    {
        QTest::addColumn<int>("samplingType");
        QTest::addColumn<int>("xAxis");
        QTest::addColumn<int>("rate");
        // Manual sampling has no rate, so 0 is written even though the workbook says 5. An X axis
        // of -1 means the workbook chooses none; 0 and above is an index into the list of choices.
        QTest::newRow("timed") << 0 << -1 << 5;
        QTest::newRow("manual sampling") << 1 << -1 << 0;
        QTest::newRow("X axis chosen") << 0 << 1 << 5;
    }
    void setupWrittenWithLogger()
    {
        QFETCH(int, samplingType);
        QFETCH(int, xAxis);
        QFETCH(int, rate);
        CWorkbook *w = workbook(1, {}, false);
        w->m_samplingType = samplingType;
        w->m_xAxisSensor = xAxis;
        // The flag alone is enough to take the path with a logger; no device is needed.
        m_manager->m_loggerConnected = true;
        setup()->m_RateCode = 8;
        XAxisInfo &axis = setup()->m_XAxis;
        // Values that occur in neither choice, so it can be told whether the X axis was left alone
        // or replaced.
        axis.m_SensorIndex = 77;
        axis.m_Port = 3;
        axis.m_SubIndex = 2;
        // The X-axis choices: time, then a sensor's measurement.
        CSetupWindow *controller = m_manager->m_pSetupWindow;
        XAxisInfo sensor;
        sensor.m_Port = 2;
        sensor.m_SubIndex = 1;
        sensor.m_SensorIndex = 71;
        sensor.m_Measurement = 0;
        sensor.m_bTimeAxis = false;
        // The list and the combo box must agree in order, because the workbook's index is used for
        // both: index 1 is the sensor in each.
        controller->m_xAxisList = { XAxisInfo(), sensor };
        QComboBox *choices = controller->m_pFullSetupWindow->XAxisTypeCombo;
        choices->clear();
        choices->addItems({ QStringLiteral("Time"), QStringLiteral("Sensor") });
        m_manager->openWorkbook();
        QCOMPARE(setup()->m_RateCode, rate);
        QCOMPARE(setup()->m_NumberOfSamples, 250);
        // The setup's log lines, in order.
        const QString log = logText();
        int at = 0;
        // "set samples" is listed twice and needs two separate matches, one before and one after
        // the sensors begin. The line break after "set sensors" keeps that entry from matching the
        // END line.
        for (const char *line : { "openWorkbook open  set rate", "openWorkbook open  set samples",
                 "openWorkbook open  set sensors\r\n", "openWorkbook open  set samples",
                 "openWorkbook open  set sensors END", "openWorkbook END open workbook " }) {
            const int found = log.indexOf(QLatin1String(line), at);
            QVERIFY2(found >= 0, line);
            at = found + int(qstrlen(line));
        }
        const int end = log.indexOf("openWorkbook open  set sensors END");
        // Without a chosen X axis there must be no log line for it, and the marker values are
        // still in place.
        if (xAxis < 0) {
            QVERIFY(!log.contains("set X axis"));
            QCOMPARE(axis.m_SensorIndex, 77);
            QCOMPARE(axis.m_Port, 3);
            return;
        }
        // The X axis can refer to a sensor, so it is set after the sensors are complete.
        QVERIFY(log.indexOf("openWorkbook open  set X axis  ") > end);
        // The choice must reach both places: the combo box shows the index, and the setup holds
        // the fields of the list entry behind it, sensor 71 on port 2.
        QCOMPARE(choices->currentIndex(), xAxis);
        QCOMPARE(axis.m_SensorIndex, 71);
        QCOMPARE(axis.m_Port, 2);
        QCOMPARE(axis.m_SubIndex, 1);
        QCOMPARE(axis.m_Measurement, 0);
        QVERIFY(!axis.m_bTimeAxis);
    }

    void unsavedDataWithoutAnswerStays()
    {
        workbook(1 | 2, { "a.avi" }, true);
        // The prompt has been given no answer, which must count as staying. openWorkbook() then
        // stops before it opens anything, and the data remains marked as unsaved.
        m_manager->m_hasDataToSave = true;
        m_manager->openWorkbook();
        QCOMPARE(windowsOf<CTableWindow>(*m_manager).size(), 0);
        QCOMPARE(windowsOf<CVideoAnlysisWindow>(*m_manager).size(), 0);
        QVERIFY(m_manager->m_hasDataToSave);
    }

    void applyWorkbookSettingsNeedsWorkbook()
    {
        // With no opened workbook the call has to do nothing and leave 8 in place.
        setup()->m_RateCode = 8;
        m_manager->applyWorkbookSettings();
        QCOMPARE(setup()->m_RateCode, 8);
        workbook(1, {}, false);
        // No logger is connected here either, yet the values are written. The condition on the
        // logger belongs to openWorkbook() and not to this method.
        m_manager->applyWorkbookSettings();
        QCOMPARE(setup()->m_RateCode, 5);
        QCOMPARE(setup()->m_NumberOfSamples, 250);
    }

    void arrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("videos");
        QTest::addColumn<bool>("document");
        QTest::newRow("1280, two videos and a document") << 1280 << 2 << true;
        // Narrow enough for the rule that applies up to 1024, where the left column shrinks to a
        // third of the width: 1000 / 3 = 333.
        QTest::newRow("1000, two videos and a document") << 1000 << 2 << true;
        QTest::newRow("1280, document only") << 1280 << 0 << true;
        QTest::newRow("1280, neither") << 1280 << 0 << false;
    }
    void arrangement()
    {
        QFETCH(int, width);
        QFETCH(int, videos);
        QFETCH(bool, document);
        const int height = 800;
        workspaceOf(width, height);
        // Brings up the left column first, since the arrangement of the workbook is measured from
        // its width.
        m_manager->InitWindowsArrangement();
        QStringList names;
        for (int i = 0; i < videos; ++i)
            names << QStringList { "a.avi", "b.avi" }.at(i);
        workbook(1, names, document);
        m_manager->openWorkbook();
        // The arrangement's trace goes to the log file, not to the console.
        QStringList printed;
        // The first call returns the handler in use so that it can be restored. A handler is a
        // plain function, so the lambda cannot capture anything and reaches the local list through
        // a static pointer.
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        static QStringList *sink = nullptr;
        sink = &printed;
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (sink)
                sink->append(text);
        });
        // Called directly instead of waiting for the delay, so that its output falls between
        // installing and restoring the handler.
        m_manager->arrangeWorkbookWindows();
        qInstallMessageHandler(previous);
        // The list is local to this run of the test, so the static pointer must not keep its
        // address.
        sink = nullptr;
        QCOMPARE(printed, QStringList());

        CMinimalSetupWindow *minimal = m_manager->m_pSetupWindow->m_pMinimalSetupWindow;
        if (width <= 1024) {
            QCOMPARE(minimal->width(), width / 3);
            QCOMPARE(m_manager->m_pHistoryWindow->width(), width / 3);
        }
        const int S = minimal->width();
        const auto windows = windowsOf<CVideoAnlysisWindow>(*m_manager);
        // The videos share one width, that of the widest at half the workspace height. With no
        // videos it stays 0.
        int M = 0;
        for (CVideoAnlysisWindow *video : windows)
            M = qMax(M, video->FitWindowToHeight(height / 2));
        int X = 0;
        for (int i = 0; i < windows.size(); ++i) {
            // With a width of 1280 and M = 500 the first video starts at x = 1280 - 1 - 500 = 779
            // and y = 800 - 1 - 400 = 399. The second is shifted by 15 both ways, to 794 and 414.
            X = width - 1 - M;
            QCOMPARE(windows.at(i)->geometry(), QRect(X + 15 * i, height - 1 - height / 2 + 15 * i, M, height / 2));
            QVERIFY(windows.at(i)->isVisible());
        }
        if (document) {
            // Between the column and the videos if there are any. A QRect made of two points
            // includes both, so with S = 380 and M = 500 the document runs from 380 to 779, a
            // width of 400. Without videos it takes a third: 1280 / 3 = 426.
            const QRect doc = m_manager->m_pWorkbookWindow->geometry();
            if (videos)
                QCOMPARE(doc, QRect(QPoint(S, 0), QPoint(width - M - 1, height - 1)));
            else
                QCOMPARE(doc, QRect(S, 0, width / 3, height));
            if (!videos)
                X = S + width / 3;
        }
        // Videos fill the lower half, so the graph keeps the upper one; otherwise it has the full
        // height. It starts where the videos or the document leave off, and with neither X is
        // still 0 and it fills the whole workspace.
        const int g = videos ? height / 2 : height;
        QCOMPARE(m_manager->GetLastGraphWindow()->geometry(), QRect(QPoint(X, 0), QPoint(width - 1, g - 1)));
    }

    void pdfCommand()
    {
        ScriptedFileDialog files;
        // An empty file name is what a cancelled dialog returns. It must open nothing and must not
        // mark the workspace as having data to save.
        files.answer(QString());
        m_manager->onPDF();
        QCOMPARE(files.m_requests.size(), 1);
        QCOMPARE(files.m_requests.at(0).caption, QStringLiteral("Open PDF File"));
        QCOMPARE(files.m_requests.at(0).filter, QStringLiteral("PDF Files (*.pdf)"));
        QVERIFY(!m_manager->m_pWorkbookWindow);
        QVERIFY(!m_manager->m_hasDataToSave);

        files.answer(m_dir->filePath(QStringLiteral("doc.pdf")));
        // Created before the command, so that it is watching when the window appears. The wait
        // cursor has to be up at that moment, as loading a document can take a while.
        quvarin::test::WaitCursorProbe<CWorkbookWindow> probe;
        m_manager->onPDF();
        QVERIFY(probe.busyWhileShown());
        QCOMPARE(windowsOf<CWorkbookWindow>(*m_manager).size(), 1);
        // The title is the file name without its folder, while the window keeps the full path.
        QCOMPARE(m_manager->m_pWorkbookWindow->windowTitle(), QStringLiteral("doc.pdf"));
        QCOMPARE(m_manager->m_pWorkbookWindow->m_pdfPath, m_dir->filePath(QStringLiteral("doc.pdf")));
        QVERIFY(!m_manager->m_pWorkbookWindow->isHidden());
        // Opening a document counts as a change to the workspace, unlike the cancelled dialog
        // above.
        QVERIFY(m_manager->m_hasDataToSave);
    }

    void loginOutcomes()
    {
        // Failed.
        workbooks()->m_loginStatus = CWorkbooksManager::LoggedInOnline;
        // Starts from a logged-in state so that the failure has something to reset, in the
        // workbooks manager as well as in the settings.
        m_settings->m_workbooksLoggedIn = true;
        m_manager->onWorkbooksLoginStatus(CWorkbooksManager::StatusLoginFailed);
        QCOMPARE(m_prompt.texts(), QStringList { "Login Failed!" });
        QCOMPARE(workbooks()->m_loginStatus, int(CWorkbooksManager::NotLoggedIn));
        QVERIFY(!m_settings->m_workbooksLoggedIn);

        // Logged out.
        workbooks()->m_workgroup = QStringLiteral("wg");
        workbooks()->m_currentUser = QStringLiteral("anna");
        // Logging out must also forget who was logged in, so that neither name is left for the
        // next user.
        m_manager->onWorkbooksLoginStatus(CWorkbooksManager::StatusLoggedOut);
        QVERIFY(workbooks()->m_workgroup.isEmpty());
        QVERIFY(workbooks()->m_currentUser.isEmpty());
    }

    // Non-modal, over everything, closed by any login outcome.
    void loginDialogClosesOnEveryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("logged in") << int(CWorkbooksManager::StatusLoggedIn);
        QTest::newRow("failed") << int(CWorkbooksManager::StatusLoginFailed);
        QTest::newRow("logged out") << int(CWorkbooksManager::StatusLoggedOut);
        QTest::newRow("offline") << int(CWorkbooksManager::StatusOffline);
    }
    void loginDialogClosesOnEveryStatus()
    {
        QFETCH(int, status);
        m_manager->onWorkbooksLogin();
        // A guarded pointer turns null if the dialog is deleted. The check after the status thus
        // shows that the dialog was hidden and still exists.
        QPointer<WorkbookLoginDialog> dialog = m_manager->m_pWorkbookLoginDialog.data();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parent(), m_manager.get());
        // With the customize flag the title bar gets just the parts named, so no close button is
        // asked for. The stay-on-top flag matters because the dialog does not block the windows
        // below it.
        QCOMPARE(dialog->windowFlags(),
            Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
        QCOMPARE(dialog->m_pSettings, m_settings.get());
        QCOMPARE(dialog->m_pSignals, m_manager->m_pSignals);

        // Sent as a signal and not by calling the handler, so that the connection is tested along
        // with the closing.
        emit m_manager->m_pSignals->WorkbooksLoginStatus(status);
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        // Each login makes a dialog of its own.
        m_manager->onWorkbooksLogin();
        QVERIFY(m_manager->m_pWorkbookLoginDialog.data() != dialog.data());
    }

    // The workgroup connection and an aborted login, against the local workbooks server.
    void workgroupConnectAndAbortedLogin()
    {
        quvarin::test::FakeWorkbooksServer server;
        QVERIFY(useServer(server));

        // On the server asked for: the workgroup, the default date, nothing deleted, no search.
        workbooks()->setServer(0);
        emit m_manager->m_pSignals->WorkgroupStartConnect(1, QStringLiteral("Klasse 7b"));
        QCOMPARE(workbooks()->m_server, 1);
        QJsonArray log;
        // The lambda fetches the log and tests it in one go while events keep being handled, which
        // the request needs in order to leave. The log is then known to be filled below.
        QVERIFY(QTest::qWaitFor([&] { return !(log = server.log()).isEmpty(); }, 60000));
        // One request and no more: connecting to a workgroup must not start a search by itself.
        QCOMPARE(log.size(), 1);
        const QJsonObject request = log.at(0).toObject();
        QCOMPARE(request.value("path").toString(), QStringLiteral("/api/v1/getWorkgroup.json"));
        QCOMPARE(request.value("server").toInt(), 1);
        const QJsonObject body = QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
        QCOMPARE(body.value("workgroup_id").toString(), QStringLiteral("Klasse 7b"));
        QCOMPARE(body.value("deleted").toString(), QStringLiteral("false"));
        QCOMPARE(body.value("from_date").toString(), QStringLiteral("2019-06-01 12:00:00"));

        // A login the server would accept, a minute late: the abort ends it as failed at once.
        server.reset();
        server.script(QStringLiteral("/api/v1/logins.json"),
            { quvarin::test::FakeWorkbooksServer::reply("{\"data\":{}}", 200, 60) });
        // Marks a creation as waiting for the login, so that it can be seen whether the abort
        // drops it.
        workbooks()->m_pendingCreate = true;
        QSignalSpy status(m_manager->m_pSignals, &CSorvantaSignals::WorkbooksLoginStatus);
        emit m_manager->m_pSignals->WorkbooksStartLogin(0);
        // Waits until the server has the request. An abort sent earlier would not test the ending
        // of a login that is under way.
        QVERIFY(QTest::qWaitFor([&] { return !server.log().isEmpty(); }, 60000));
        emit m_manager->m_pSignals->WorkbooksAbortLogin();
        // The waiting creation is dropped during the abort itself, while the failed status is
        // allowed to arrive later.
        QVERIFY(!workbooks()->m_pendingCreate);
        // Well before the server would answer or the request would stall out.
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 10000);
        QCOMPARE(status.at(0).at(0).toInt(), int(CWorkbooksManager::StatusLoginFailed));
        // The user's own cancel has no cause to name.
        QCOMPARE(workbooks()->m_pAPI->loginFailureCause(), QString());
    }

    void loginWithStoredUserReachesTheServer()
    {
        quvarin::test::FakeWorkbooksServer server;
        QVERIFY(useServer(server));
        // With a stored user and hash, the login must use them without asking. The hash goes out
        // as the password exactly as stored.
        m_settings->m_workbookLastUser = QStringLiteral("anna");
        m_settings->m_workbookLPH = QStringLiteral("0123456789abcdef0123456789abcdef");
        QSignalSpy status(m_manager->m_pSignals, &CSorvantaSignals::WorkbooksLoginStatus);
        emit m_manager->m_pSignals->WorkbooksStartLogin(0);
        QJsonArray log;
        // Up to 600 rounds of 100 ms, about a minute. The wait in each round also lets the
        // application handle its network events.
        for (int i = 0; i < 600 && log.isEmpty(); ++i) {
            log = server.log();
            if (log.isEmpty())
                QTest::qWait(100);
        }
        QCOMPARE(log.size(), 1);
        const QJsonObject body
            = QJsonDocument::fromJson(log.at(0).toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(body.value("username").toString(), QStringLiteral("anna"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
        // The stored hash is never written to the log file.
        QVERIFY(!logText().contains(QStringLiteral("0123456789abcdef0123456789abcdef")));
        // The server's own outcome has to arrive before a status is sent by hand. Coming later, it
        // could change the login state while it is being checked.
        QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 60000);

        // An online login shows the browser under the user's name.
        emit m_manager->m_pSignals->WorkbooksLoginStatus(CWorkbooksManager::StatusLoggedIn);
        QVERIFY(m_settings->m_workbooksLoggedIn);
        QCOMPARE(workbooks()->m_loginStatus, int(CWorkbooksManager::LoggedInOnline));
        QVERIFY(m_manager->m_pWorkbooksDialog && m_manager->m_pWorkbooksDialog->isVisible());
        QVERIFY(!m_manager->m_pWorkbooksDialog->m_offline);
    }

    void offlineLogin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        // The names are looked up below the WB0 folder. "../anna" would lead to a folder that the
        // test creates on purpose, and "x/../anna" names the existing store once simplified, so a
        // plain check for existence is not enough to refuse them.
        QTest::newRow("user with a store folder") << "anna" << true;
        QTest::newRow("user without one") << "bert" << false;
        QTest::newRow("a name climbing out of the store") << "../anna" << false;
        QTest::newRow("a name with a slash") << "x/../anna" << false;
        QTest::newRow("no dialog") << "" << false;
    }
    void offlineLogin()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        const QString root = configFolder() + QStringLiteral("/WB0");
        // Clears what an earlier run may have left, so that "anna" is the one user with a store.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/anna/workbooks")));
        // A folder of that name one level up, outside the store.
        QVERIFY(QDir().mkpath(configFolder() + QStringLiteral("/anna/workbooks")));
        if (!typed.isEmpty()) {
            m_manager->onWorkbooksLogin();
            QVERIFY(m_manager->m_pWorkbookLoginDialog);
            // The user name is read from the dialog's field at the moment the offline status
            // arrives, so typing it there is all the preparation needed.
            auto *edit = m_manager->m_pWorkbookLoginDialog->findChild<QLineEdit *>(QStringLiteral("userNameEdit"));
            QVERIFY(edit);
            edit->setText(typed);
        }
        m_manager->onWorkbooksLoginStatus(CWorkbooksManager::StatusOffline);
        // In the row without a dialog this pointer is null; the offline status then has no name to
        // work with and must end as not found.
        if (m_manager->m_pWorkbookLoginDialog)
            QVERIFY(!m_manager->m_pWorkbookLoginDialog->isVisible());
        if (found) {
            QCOMPARE(workbooks()->m_loginStatus, int(CWorkbooksManager::OfflineMode));
            QVERIFY(m_manager->m_pWorkbooksDialog);
            QVERIFY(m_prompt.m_requests.isEmpty());
        } else {
            QCOMPARE(workbooks()->m_loginStatus, int(CWorkbooksManager::NotLoggedIn));
            QCOMPARE(m_prompt.texts().size(), 1);
            QVERIFY(m_prompt.texts().at(0).startsWith(QStringLiteral("The user name was not found.")));
        }
        // The folder outside the store serves this test alone and should not stay behind in the
        // configuration folder.
        QDir(configFolder() + QStringLiteral("/anna")).removeRecursively();
    }

    // The workbooks view lies over the main window below its menu bar: the File menu, whose
    // Exit leads back to the landing page and so to the Lab, stays in reach, and the Lab
    // hides the view again.
    void workbooksViewLeavesTheMenuBarInReach()
    {
        // The logger search of the main window sees empty device folders: no real port.
        QTemporaryDir devices;
        // Set before the main window exists, because its search for a logger reads them. The
        // folder is declared first and therefore outlives the window.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(devices.path()));
        // The main window brings a workspace of its own, so the one from init() goes first. The
        // later reset in cleanup() then finds an empty pointer, which does no harm.
        m_manager.reset();
        MainWindow window;
        window.init();
        window.resize(1100, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.m_windowsManager.onWorkbooks();
        CWorkbooksDialog *browser = window.m_windowsManager.m_pWorkbooksDialog;
        QVERIFY(browser && browser->isVisible());
        // The browser is a window of its own with screen coordinates, so the menu bar is converted
        // to these before the two are compared.
        const QRect menu(window.m_menuBar.mapToGlobal(QPoint()), window.m_menuBar.size());
        QVERIFY(menu.height() > 0);
        QVERIFY2(!browser->geometry().intersects(menu),
            qPrintable(QStringLiteral("view %1,%2 %3x%4, menu bar ends at %5")
                           .arg(browser->x())
                           .arg(browser->y())
                           .arg(browser->width())
                           .arg(browser->height())
                           .arg(menu.bottom())));
        QCOMPARE(browser->x(), window.geometry().x());
        // The bottom of a QRect is its last row, so the view starts one further down: a menu bar
        // at y = 100 with a height of 25 ends at 124 and the view begins at 125.
        QCOMPARE(browser->y(), menu.bottom() + 1);
        QVERIFY(window.m_pFileMenu->actions().contains(window.m_pExitAction));
        QCOMPARE(window.m_pExitAction->text(), QStringLiteral("Exit"));
        window.m_windowsManager.onStartStandardMode();
        QVERIFY(!browser->isVisible());
    }

    void attachLabToResearch()
    {
        workspaceOf(1000, 700);
        // The database is built from scratch, so the table can be created without a clash and the
        // list of experiments is known to start empty.
        QDir(configFolder() + QStringLiteral("/Research")).removeRecursively();
        QVERIFY(QDir().mkpath(configFolder() + QStringLiteral("/Research")));
        researchSql(QStringLiteral("CREATE TABLE researches (research_name TEXT PRIMARY KEY, school TEXT, class TEXT, "
                                   "student_name TEXT, research_question TEXT, scientific_background TEXT, "
                                   "hypothesis TEXT, research_title TEXT, experiments TEXT);"
                                   "INSERT INTO researches (research_name, experiments) VALUES ('Rain', '[]');"));
        const QString lab = m_dir->filePath(QStringLiteral("lab.swk"));
        QFile file(lab);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("lab");
        // Closing writes the content out, so the file is complete when the attachment looks for
        // it.
        file.close();

        // Save and continue: filed in the research's list, no window.
        m_manager->m_currentFilePath = lab;
        // Queued first, since OnResearch() does not return until the dialog has been answered.
        answerResearchDialog(QStringLiteral("Rain"), false);
        m_manager->OnResearch();
        // The experiments are stored as JSON text in one column. Had the query failed, its empty
        // result would parse to an empty array and the size check would catch it.
        const QJsonArray entries = QJsonDocument::fromJson(
            researchSql(QStringLiteral("SELECT experiments FROM researches WHERE research_name='Rain'")).toUtf8())
                                       .array();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("lab.swk"));
        QVERIFY(m_prompt.m_requests.isEmpty());
        QVERIFY(!m_manager->m_pResearchWindow);

        // A lab file that is not there: the attachment's own reason in a warning.
        m_manager->m_currentFilePath = m_dir->filePath(QStringLiteral("missing.swk"));
        answerResearchDialog(QStringLiteral("Rain"), false);
        m_manager->OnResearch();
        // This is the first prompt in the test, as the attachment before it went through without
        // one.
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests.at(0).title, QStringLiteral("Quvarin"));
        QVERIFY(!m_prompt.m_requests.at(0).text.isEmpty());

        // Save and go to the research: the research window, made once, shows it.
        m_manager->m_currentFilePath = lab;
        answerResearchDialog(QStringLiteral("Rain"), true);
        m_manager->OnResearch();
        QVERIFY(m_manager->m_pResearchWindow);
        QVERIFY(m_manager->m_pResearchWindow->isVisible());
        // Still the one warning from the missing file: attaching the same lab a second time raises
        // no further message.
        QCOMPARE(m_prompt.m_requests.size(), 1);
    }

    void researchPicture()
    {
        const QString folder = configFolder() + QStringLiteral("/Research/LabImages/");
        // The folder is removed, so the first save has to create it as well.
        QDir(folder).removeRecursively();
        // The picture is named after the current lab file. With several dots in the name, just the
        // last ending is replaced: "my.lab.v2.swk" becomes "my.lab.v2.png".
        CWorkspaceSaver::getInstance()->m_CurrentFilePath = m_dir->filePath(QStringLiteral("my.lab.v2.swk"));
        m_manager->m_pCurrentGraph->resize(400, 300);
        m_manager->SaveGraphForResearch();
        const QString picture = folder + QStringLiteral("my.lab.v2.png");
        QImageReader first(picture);
        QVERIFY(first.canRead());
        QVERIFY(!first.read().isNull());
        // A second save replaces it.
        QFile::resize(picture, 10);
        m_manager->SaveGraphForResearch();
        QVERIFY(!QImageReader(picture).read().isNull());
        // Without a current graph, nothing.
        QFile::remove(picture);
        // A null current graph is a normal state once the last graph has closed, so the save must
        // return without writing a file.
        m_manager->m_pCurrentGraph = nullptr;
        m_manager->SaveGraphForResearch();
        QVERIFY(!QFile::exists(picture));
    }
};

QUVARIN_TEST_MAIN(TestWorkbookCommands)
#include "tst_workbookcommands.moc"
