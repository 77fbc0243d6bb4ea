/*
 * Drives the workspace manager through its modes (workbooks, weather station, research, standard)
 * and through services such as weather settings, sensor IDs and the colorimeter fit. Each case
 * gets a fresh main window with a fake logger from the fixture, then calls the manager or emits a
 * hub signal, as the user interface or the logger would. Results are read from the windows, the
 * run button, the setup, the data manager and the signals sent. Several of these are reached
 * through static pointers, so cases set the values they depend on first.
 */
#include "runcontrolfixture.h"
#include "scriptedfiledialog.h"
#include "workspacewindows.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacesaver.h"
#include "sensors/sensorinfo.h"
#include "graph/graphwindow.h"
#include "research/researchwindow.h"
#include "views/historywindow.h"
#include "views/meterswindow.h"
#include "views/viewwindows.h"
#include "weather/weathersettingsdialog.h"
#include "weather/weatherwindow.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksmanager.h"
#include "workbooks/ui/workbookstranslationview.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QThread>

// Needed for the button type to be a column of test data; it has to stand before the first
// addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using quvarin::test::RunControlFixture;
using quvarin::test::windowsOf;

// The application modes and the setup services of the workspace manager, in the main window
// with a fake logger.
class TestModeCommands : public QObject
{
    Q_OBJECT

    RunControlFixture f;

    CWindowsManager &manager() { return f.manager(); }
    CSettings *settings() { return CSettings::m_pSettings; }
    // A method in spite of its prefix. It makes a function of kind 27 on the series, the kind
    // onCalculateColorimter makes too, so that colorimeterFit can have a second fit that did not
    // come from the command.
    bool m_functionsCopy(int series, int manualX)
    {
        return manager().m_functions.QuickFunctions(
            27, series, false, -1, -1, -1, false, manualX, 1.0, 1.0, 0.0, QString(), QString(), 2);
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void weatherRunStartsOnlyWhileWaiting_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("starts");
        QTest::newRow("waiting for the logger") << 6 << true;
        QTest::newRow("idle") << 0 << false;
        QTest::newRow("running") << 3 << false;
    }
    void weatherRunStartsOnlyWhileWaiting()
    {
        QFETCH(int, state);
        QFETCH(bool, starts);
        manager().onStartWeatherStation();
        QVERIFY(manager().m_pWeatherWindow);
        // Started from the full setup window, so that the change to the minimal one shows that the
        // run really began.
        f.setupController()->displaySetupWindow(SetupWindowFull);
        f.runButton()->m_runState = state;
        // The logger's receiver calls from its own thread.
        QThread *worker = QThread::create([this] { manager().loggerStartedWeatherRun(); });
        worker->start();
        // The main thread is blocked here, so loggerStartedWeatherRun must return without waiting
        // for it. The run button changes afterwards, when the event loop runs in the retry below.
        QVERIFY(worker->wait(10000));
        delete worker;
        if (starts) {
            QTRY_VERIFY_WITH_TIMEOUT(f.runButton()->m_runState != 6, 10000);
            QCOMPARE(f.runButton()->m_look, CustomRunButton::Running);
            QCOMPARE(f.setupController()->m_currentSetupWindow, SetupWindowMinimal);
        } else {
            // Gives work queued by the call time to arrive; checking at once would pass even if
            // the run were about to start.
            QTest::qWait(100);
            QCOMPARE(f.runButton()->m_runState, state);
            QCOMPARE(f.setupController()->m_currentSetupWindow, SetupWindowFull);
        }
    }

    // Either flag alone is enough to lock the rate choice. The two free rows differ in how the
    // dialog is closed, whose result must come back to the caller unchanged.
    void weatherSettingsLockDuringRuns_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("loggerWasRunning");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("accept");
        QTest::newRow("free") << false << false << false << true;
        QTest::newRow("free, cancelled") << false << false << false << false;
        QTest::newRow("run in progress") << true << false << true << true;
        QTest::newRow("logger was running") << false << true << true << true;
    }
    void weatherSettingsLockDuringRuns()
    {
        QFETCH(bool, running);
        QFETCH(bool, loggerWasRunning);
        QFETCH(bool, locked);
        QFETCH(bool, accept);
        manager().onStartWeatherStation();
        manager().m_runInProgress = running;
        f.setup()->m_bLoggerRunning = loggerWasRunning;
        bool comboEnabled = false;
        // Starts with the value that fails below, so a dialog that was not found cannot pass.
        bool helpHint = true;
        // showWeatherSettings returns after the dialog is closed, so the look at the dialog is
        // queued beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CWeatherSettingsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            comboEnabled = dialog->findChild<QComboBox *>(QStringLiteral("ratesComboBox"))->isEnabled();
            helpHint = dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        QCOMPARE(manager().showWeatherSettings(), int(accept ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(comboEnabled, !locked);
        QVERIFY(!helpHint);
        // Put back by hand, so that the window is not taken down in the middle of a pretended run.
        manager().m_runInProgress = false;
        f.setup()->m_bLoggerRunning = false;
    }

    void workbookSetupFollowsALoggerFoundLater()
    {
        // Opened without a logger: the setup is left alone.
        f.tearDown();
        // init() has already made a window with a logger, which is why that one is taken down
        // first and replaced by one without.
        f.setUp(CLogicManager::DravionType, false);
        CWorkbooksManager *workbooks = manager().m_pWorkbooksManager;
        CWorkbook *w = workbooks->newWorkbook();
        w->m_viewTypes = 1;
        w->m_rateCode = 5;
        w->m_numSamples = 250;
        workbooks->m_pOpenedWorkbook = w;
        // Rate code 8 stands for the user's setup and 5 for the workbook's, so the value tells
        // which of them was written last.
        f.setup()->m_RateCode = 8;
        manager().openWorkbook();
        QCOMPARE(f.setup()->m_RateCode, 8);

        // Found: at its first status after the delay the workbook's setup is written, once.
        f.controller()->m_pLoggers[2] = f.m_logger.get();
        // The controller is given a borrowed pointer; the logger still belongs to the fixture.
        f.controller()->m_pActiveLogger = f.m_logger.get();
        f.hub()->SignalLoggerEndDetection(true);
        QTRY_VERIFY_WITH_TIMEOUT(manager().m_applyWorkbookPending, 10000);
        // Detection alone just sets the pending flag. The setup stays at 8 until a status arrives.
        QCOMPARE(f.setup()->m_RateCode, 8);
        emit f.hub()->LoggerStatusArrived(0);
        QCOMPARE(f.setup()->m_RateCode, 5);
        QVERIFY(!manager().m_applyWorkbookPending);
        // A second status must leave a later change alone: with the pending flag cleared, 8 stays
        // and does not go back to 5.
        f.setup()->m_RateCode = 8;
        emit f.hub()->LoggerStatusArrived(0);
        QCOMPARE(f.setup()->m_RateCode, 8);
    }

    void setSensorIdReachesTheLogger()
    {
        f.m_logger->clear();
        emit f.hub()->SetSensorID(2, 6401);
        CSetupInfo *info = f.setup();
        QCOMPARE(info->m_SetIdPort, 2);
        // The ID goes into the first of the eight record entries, and the others must be zero, so
        // that nothing from an earlier request goes along.
        QCOMPARE(info->m_SetIdRecord[0], 6401);
        for (int i = 1; i < 8; ++i)
            QCOMPARE(info->m_SetIdRecord[i], 0);
        // Compared as whole words, so a longer command such as s281 would not pass for s28.
        QVERIFY2(f.commands().split(' ').contains(QStringLiteral("s28")), qPrintable(f.commands()));
    }

    // Both ways into a mode must end alike with this logger type: one request for standard mode,
    // one toast, and no window made.
    void adapterRefusesWorkbooksAndWeather_data()
    {
        QTest::addColumn<bool>("weather");
        QTest::newRow("workbooks") << false;
        QTest::newRow("weather station") << true;
    }
    void adapterRefusesWorkbooksAndWeather()
    {
        QFETCH(bool, weather);
        manager().m_loggerType = CLogicManager::AdapterType;
        manager().m_loggerConnected = true;
        QSignalSpy standard(f.hub(), &CSorvantaSignals::StartStandardMode);
        QSignalSpy toast(f.hub(), &CSorvantaSignals::ShowToast);
        if (weather)
            manager().onStartWeatherStation();
        else
            manager().onShowWorkbooks();
        QCOMPARE(standard.count(), 1);
        QCOMPARE(toast.count(), 1);
        // Just the common start is compared, since the rest of the text may name the mode.
        QVERIFY(toast.at(0).at(0).toString().startsWith(QStringLiteral("VESKLink cannot be used in ")));
        QCOMPARE(toast.at(0).at(1).toInt(), 10000);
        QVERIFY(!manager().m_pWorkbooksDialog);
        QVERIFY(!manager().m_pWeatherWindow);
    }

    void workbooksModeShowsTheBrowserOnce()
    {
        manager().m_loggerConnected = false;
        CWorkbooksManager *workbooks = manager().m_pWorkbooksManager;
        workbooks->m_currentUser.clear();
        // A leftover ID without a user name: showing the browser has to reset it to 0, the
        // guest's.
        workbooks->m_userId = QStringLiteral("7");
        // The small state is set first, so that the 1 found after the call is known to come from
        // it.
        f.m_window->m_aiBotButtonState = 0;
        f.m_window->repositionAIBot();
        manager().onShowWorkbooks();
        // Nobody logged in: a guest.
        QVERIFY(workbooks->m_currentUser.isEmpty());
        QCOMPARE(workbooks->m_userId, QStringLiteral("0"));
        QCOMPARE(settings()->m_applicationMode.load(), 2);
        QPointer<CWorkbooksDialog> dialog = manager().m_pWorkbooksDialog;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        // Below the menu bar, which stays in reach.
        const QRect area = f.m_window->researchArea();
        QCOMPARE(dialog->pos(), f.m_window->mapToGlobal(area.topLeft()));
        QVERIFY(dialog->pos().y() >= f.m_window->mapToGlobal(f.m_window->m_menuBar.geometry().bottomLeft()).y());
        QCOMPARE(f.m_window->m_aiBotButtonState, 1);
        // The assistant button takes its place a second later, not at once.
        auto *reposition = f.m_window->findChild<QTimer *>(
            QStringLiteral("aiBotRepositionTimer"), Qt::FindDirectChildrenOnly);
        // The timer is looked up by name among the window's direct children, so its name and its
        // parent are part of what this case relies on.
        QVERIFY(reposition && reposition->isActive());
        QCOMPARE(reposition->interval(), 1000);
        QVERIFY(f.m_window->m_pAIBotButton->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(f.m_window->m_pAIBotButton->isVisible(), 10000);

        // Shown again: the filters are back to "all" and laid out anew.
        QListWidget *topics = dialog->m_pTopicsList;
        QVERIFY(topics && topics->count() >= 2);
        // Entry 0 is "all" and entry 1 a single topic. The two are swapped by hand, and the second
        // showing must swap them back in the same dialog.
        topics->item(0)->setCheckState(Qt::Unchecked);
        topics->item(1)->setCheckState(Qt::Checked);
        // A width the layout would not choose; finding FilterPanelWidth again proves that the
        // panel was laid out anew. That may happen later, hence the retry.
        dialog->m_pFilterPanel->setFixedWidth(10);
        manager().onShowWorkbooks();
        QCOMPARE(manager().m_pWorkbooksDialog.data(), dialog.data());
        QCOMPARE(topics->item(0)->checkState(), Qt::Checked);
        QCOMPARE(topics->item(1)->checkState(), Qt::Unchecked);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->m_pFilterPanel->width(), int(CWorkbooksDialog::FilterPanelWidth), 10000);
        // After an offline login the browser shows it.
        manager().m_pWorkbooksManager->m_loginStatus = CWorkbooksManager::OfflineMode;
        manager().onWorkbooks();
        QVERIFY(dialog->m_offline);
    }

    // The "translating" overlay comes only on a first showing, in a language other than English,
    // outside a workgroup.
    void translationOverlay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("overlay");
        QTest::newRow("German, first showing") << "de" << "" << false << true;
        QTest::newRow("English") << "en" << "" << false << false;
        QTest::newRow("no language") << "" << "" << false << false;
        QTest::newRow("in a workgroup") << "de" << "Klasse 7b" << false << false;
        QTest::newRow("browser already shown") << "de" << "" << true << false;
    }
    void translationOverlay()
    {
        QFETCH(QString, language);
        QFETCH(QString, workgroup);
        QFETCH(bool, shownBefore);
        QFETCH(bool, overlay);
        manager().m_loggerConnected = false;
        // An earlier showing is made in English, which brings no overlay but uses up the first
        // showing. The language under test is set afterwards.
        settings()->m_workbooksLanguage = QStringLiteral("en");
        if (shownBefore)
            manager().onShowWorkbooks();
        settings()->m_workbooksLanguage = language;
        manager().m_pWorkbooksManager->m_workgroup = workgroup;
        manager().onShowWorkbooks();
        const CWorkbooksTranslationView *view = manager().m_pWorkbooksDialog->m_pTranslationView;
        QCOMPARE(view->isVisible(), overlay);
        // The welcome in the chosen language, not the notice of a change.
        QVERIFY(!view->m_languageChanged);
        // The settings are reached through a static pointer, so the language is cleared for
        // whatever uses them next.
        settings()->m_workbooksLanguage = QString();
    }

    // Unsaved work before a workbook opens: the main window's question decides.
    void openWorkbookAfterTheSaveQuestion_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("texts");
        const QString question = QStringLiteral("Do you want to save your changes?");
        QTest::newRow("no") << QMessageBox::No << QString() << true << QStringList { question };
        QTest::newRow("yes, saved") << QMessageBox::Yes << QStringLiteral("kept.swk") << true
                                    << QStringList { question };
        QTest::newRow("yes, save cancelled") << QMessageBox::Yes << QString() << false << QStringList { question };
        QTest::newRow("yes, save failed")
            << QMessageBox::Yes << QStringLiteral("/proc/no-such-folder/lab.swk") << false
            << QStringList { question,
                   QStringLiteral("Save failed\n/proc/no-such-folder/lab.swk\n"
                                  "No such file or directory") };
        QTest::newRow("cancel") << QMessageBox::Cancel << QString() << false << QStringList { question };
    }
    void openWorkbookAfterTheSaveQuestion()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, opened);
        QFETCH(QStringList, texts);
        QTemporaryDir dir;
        ScriptedFileDialog files;
        // Never saved before: a save asks for its file.
        CWorkspaceSaver::getInstance()->m_CurrentFilePath.clear();
        manager().m_currentFilePath.clear();
        // An absolute name is kept as it is: no file can be made below /proc/no-such-folder, so
        // that save fails. An empty name becomes an empty answer, which is a cancelled file
        // dialog.
        const QString path = saveAs.startsWith(QLatin1Char('/')) ? saveAs : dir.filePath(saveAs);
        files.answer(saveAs.isEmpty() ? QString() : path);
        f.m_prompt.m_answers = { answer };

        CDataManager *data = CDataManager::m_pDataManager;
        // A run with four samples, 0, 2.5, 5 and 7.5, and a table window are the old workspace.
        // Whether they are still there afterwards tells if the workbook replaced them.
        CDataFolder *run = data->CreateDataFolder();
        const int series = data->CreateDataBranch(-1, 0.5, 0, 0, run->m_Key);
        run->AddBranchKey(series);
        for (int i = 0; i < 4; ++i)
            data->GetDataBranch(series)->AddSample(i, i * 2.5);
        manager().ShowTableWindow();
        manager().setHasDataToSave(true);
        CWorkbooksManager *workbooks = manager().m_pWorkbooksManager;
        CWorkbook *w = workbooks->newWorkbook();
        // View type 4 is the meter: an opened workbook shows one meters window and logs it, where
        // the old workspace had a table.
        w->m_viewTypes = 4;
        w->m_numSamples = 250;
        workbooks->m_pOpenedWorkbook = w;

        manager().openWorkbook();
        QCOMPARE(f.m_prompt.texts(), texts);
        // One question: Yes has saved already, nothing is saved a second time.
        QCOMPARE(files.m_requests.size(), answer == QMessageBox::Yes ? 1 : 0);
        if (answer == QMessageBox::Yes && opened)
            QVERIFY(QFileInfo(path).size() > 0);
        // These checks mirror each other. Opened means one meters window, no table, no run and
        // nothing left to save; refused means the table, the run and the unsaved mark are all
        // untouched.
        QCOMPARE(windowsOf<CMetersWindow>(manager()).size(), opened ? 1 : 0);
        QCOMPARE(windowsOf<CTableWindow>(manager()).size(), opened ? 0 : 1);
        QCOMPARE(data->GetNumDataFolders(), opened ? 0 : 1);
        QCOMPARE(manager().hasDataToSave(), !opened);
        QCOMPARE(RunControlFixture::logCount(QStringLiteral("openWorkbook meter")), opened ? 1 : 0);
    }

    void weatherStationThenStandardMode()
    {
        manager().m_loggerConnected = false;
        // Starts from another mode, so that the weather station is entered by a real change.
        settings()->m_applicationMode = 3;
        manager().ShowTableWindow();
        // The logger's port is closed: the views are not bound.
        f.m_logger->m_connected = false;
        manager().onStartWeatherStation();
        QPointer<CWeatherWindow> weather = manager().m_pWeatherWindow;
        QVERIFY(weather);
        QCOMPARE(weather->m_viewLinks, 0);
        QCOMPARE(weather->m_sensorListChanges, 0);
        f.m_logger->m_connected = true;
        // Windows closed with deleteLater would still be counted below, so their deletion is run
        // now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(settings()->m_weatherDownloadPhase.load(), 1);
        QCOMPARE(weather->x(), 0);
        QCOMPARE(weather->y(), manager().contentsRect().top());
        QCOMPARE(windowsOf<CTableWindow>(manager()).size(), 0);
        // An x of 10000 parks a window far outside the visible area without destroying it;
        // onDebugShowSetup later brings the same windows back to (0, 0).
        QCOMPARE(f.setupController()->m_pMinimalSetupWindow->x(), 10000);
        QCOMPARE(manager().m_pHistoryWindow->x(), 10000);
        // Shown again with the port open: made once, its views bound now.
        const int sensorListChanges = weather->m_sensorListChanges;
        manager().onStartWeatherStation();
        QCOMPARE(manager().m_pWeatherWindow.data(), weather.data());
        QCOMPARE(weather->m_viewLinks, 1);
        QVERIFY(weather->m_sensorListChanges > sensorListChanges);

        manager().onDebugShowSetup();
        QCOMPARE(f.setupController()->m_pMinimalSetupWindow->pos(), QPoint(0, 0));
        QCOMPARE(f.setupController()->m_pFullSetupWindow->pos(), QPoint(0, 0));
        QCOMPARE(manager().m_pHistoryWindow->pos(), QPoint(0, 0));

        QSignalSpy stop(f.hub(), &CSorvantaSignals::UserStopRun);
        manager().onStartStandardMode();
        QCOMPARE(stop.count(), 1);
        // The workspace was cleaned: the weather window went with it.
        QVERIFY(!weather);
        QCOMPARE(f.m_window->m_aiBotButtonState, 1);
        QCOMPARE(windowsOf<CGraphWindow>(manager()).size(), 1);
    }

    void colorimeterFit()
    {
        CDataManager *data = CDataManager::m_pDataManager;
        QVERIFY(data && CSensorInfo::p_sensorInfo);
        int colorimeter = -1;
        // Takes the first colorimeter in the catalogue, whatever its place, so the case does not
        // depend on the order of the sensors.
        for (int i = 0; CSensorInfo::isCatalogueIndex(i) && colorimeter < 0; ++i) {
            if (CSensorInfo::isColorimeter(CSensorInfo::getDravionSensorID(i)))
                colorimeter = i;
        }
        QVERIFY(colorimeter >= 0);
        QSignalSpy deleted(f.hub(), &CSorvantaSignals::dataKeyIsDeleted);
        QSignalSpy added(f.hub(), &CSorvantaSignals::newFunctionData);

        // No run: nothing, and no crash.
        data->ClearAllData();
        manager().onCalculateColorimter();
        QCOMPARE(added.count(), 0);

        CDataFolder *run = data->CreateDataFolder();
        const int series = data->CreateDataBranch(colorimeter, 1, 0, 0, run->m_Key);
        const int other = data->CreateDataBranch(0, 1, 1, 0, run->m_Key);
        // The run must list its series' keys as well; CreateDataBranch is given the run's key, but
        // the lists are filled here by hand.
        run->m_BranchKeys.Add(series);
        run->m_BranchKeys.Add(other);
        for (int i = 0; i < 4; ++i) {
            data->GetDataBranch(series)->AddSample(i, 0.5 + 2.0 * i);
            data->GetDataBranch(other)->AddSample(i, i);
        }
        // No manual X values: no fit.
        manager().onCalculateColorimter();
        QCOMPARE(added.count(), 0);

        // The manual X values 0, 10, 20 and 30 belong to the readings 0.5, 2.5, 4.5 and 6.5, so
        // the points lie on y = 0.5 + 0.2 x.
        const int manualX = data->CreateDataBranch(CDataManager::ManualXSensor, 1, -1, -1, run->m_Key);
        run->m_BranchKeys.Add(manualX);
        for (int i = 0; i < 4; ++i)
            data->GetDataBranch(manualX)->AddSample(i, 10.0 * i);
        manager().onCalculateColorimter();
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(1).toInt(), series);
        // The signal carries the new function's key first and the key of its source series second.
        const int firstFit = added.at(0).at(0).toInt();
        QCOMPARE(data->GetDataBranch(firstFit)->m_FunctionKind, 27);

        // A second fit, made by hand, beside the first: repeating replaces both with one.
        QVERIFY(m_functionsCopy(series, manualX));
        // Counted anew, because the fit made by hand may have sent the signal too.
        const int before = added.count();
        manager().onCalculateColorimter();
        // This spy has been listening since before the data was cleared, so a total of 2 means the
        // two old fits and nothing else.
        QCOMPARE(deleted.count(), 2);
        QCOMPARE(added.count(), before + 1);
        int fits = 0;
        CDataBranch *source = data->GetDataBranch(series);
        for (int i = 0; i < source->m_ChildKeys.GetSize(); ++i) {
            // A child key may have no series behind it; such a child counts as no fit.
            CDataBranch *child = data->GetDataBranch(source->m_ChildKeys.GetAt(i));
            fits += child && child->m_FunctionKind == 27 ? 1 : 0;
        }
        QCOMPARE(fits, 1);
        QVERIFY(!data->GetDataBranch(firstFit));
        // The second series of the run is not from the colorimeter found above and must stay
        // without a function.
        QCOMPARE(data->GetDataBranch(other)->m_ChildKeys.GetSize(), 0);
    }

    void researchMode()
    {
        manager().ShowTableWindow();
        manager().m_loggerConnected = false;
        manager().onShowWorkbooks();
        CWorkbooksManager *workbooks = manager().m_pWorkbooksManager;
        // Logged in by hand after the browser is shown, so that the empty name below proves the
        // logout.
        workbooks->m_currentUser = QStringLiteral("anna");
        f.m_window->m_aiBotButtonState = 0;
        manager().onStartResearch();
        // The mode's epilogue: browser hidden, user logged out, assistant button large.
        QVERIFY(manager().m_pWorkbooksDialog->isHidden());
        QVERIFY(workbooks->m_currentUser.isEmpty());
        QCOMPARE(f.m_window->m_aiBotButtonState, 1);
        QPointer<CResearchWindow> research = manager().m_pResearchWindow;
        QVERIFY(research);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(research->parentWidget(), f.m_window.get());
        // The main window below its menu bar, which stays the way back.
        const QMenuBar *menu = &f.m_window->m_menuBar;
        const int below = menu->mapTo(f.m_window.get(), QPoint(0, menu->height())).y();
        QVERIFY(below > 0);
        // (As wide as the pages' least width allows.)
        const auto area = [&] {
            return QRect(0, below, std::max(f.m_window->width(), research->minimumWidth()), f.m_window->height() - below);
        };
        QCOMPARE(research->geometry(), area());
        // It follows the window's size.
        f.m_window->resize(f.m_window->width(), f.m_window->height() - 40);
        // Compared without a retry: the research window has to take its new size during the resize
        // itself.
        QCOMPARE(research->geometry(), area());
        QCOMPARE(windowsOf<CTableWindow>(manager()).size(), 0);
        QCOMPARE(f.setupController()->m_pFullSetupWindow->x(), 10000);
        manager().onStartResearch();
        QCOMPARE(manager().m_pResearchWindow.data(), research.data());

        settings()->m_applicationMode = 1;
        manager().onStartStandardMode();
        // Hidden but still alive, unlike the weather window, which is destroyed on the way back to
        // standard mode.
        QVERIFY(research->isHidden());
        QCOMPARE(f.setupController()->m_pMinimalSetupWindow->pos(), QPoint(0, 0));
    }
};

QUVARIN_TEST_MAIN(TestModeCommands)
#include "tst_modecommands.moc"
