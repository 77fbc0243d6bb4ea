/*
 * Checks the setup controller: the queue of requests to the logger, the polling timer, the run
 * setup kept in the settings, the reaction to status replies, and the rate and sample-count lists
 * shown in the full and summary windows. The tests call the controller directly, including its
 * timer tick, and emit the hub's signals in the logger's place. Results are read from signal
 * spies, the fixture's count of sent commands, the shared setup model and the widgets of both
 * windows. The fixture is set up anew for each row, and many tests plant a marker value first, so
 * that a value left alone can be told from one written again.
 */
#include "setupcontrollerfixture.h"

#include "app/helpers.h"
#include "app/settings.h"
#include "logger/commandparameters.h"
#include "setup/runbuttons.h"
#include "setup/runsetupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using quvarin::test::SetupControllerFixture;

class TestSetupController : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;

    // Asked of the fixture on each call and not stored, so a test that rebuilds the fixture
    // midway, as listsFollowTheConnectedLogger() does, does not hold on to an old pointer.
    CSetupWindow *c() const { return f.setupController(); }

    // What the controller asked of the logger, one letter per request.
    QString requests(const QSignalSpy &status, const QSignalSpy &snapshot, const QSignalSpy &range) const
    {
        // The text is three counts in the order status, snapshot, set range: "110" means one
        // status request, one snapshot request and no range request.
        return QStringLiteral("%1%2%3").arg(status.count()).arg(snapshot.count()).arg(range.count());
    }

private slots:
    // The devices are set up once for the run; setUp() and tearDown() then frame each data row.
    void initTestCase() { f.setUpDevices(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // --- request queue -------------------------------------------------------------------------

    void pollingTicksWithoutReplies()
    {
        QSignalSpy status(c(), &CSetupWindow::statusRequest);
        QList<int> sent;
        // The tick is called directly, without waiting for the timer. The first sends a request,
        // the next two leave it time for an answer, the fourth gives it up without sending, and
        // the fifth sends again.
        for (int tick = 0; tick < 5; ++tick) {
            c()->setupTimout();
            sent << status.count();
        }
        // Sent, wait, wait, drop, sent.
        QCOMPARE(sent, (QList<int> { 1, 1, 1, 1, 2 }));
        // The signal count alone would miss a broken or doubled connection; this counts the
        // commands that got through to the logger.
        QCOMPARE(f.sentCount(LoggerCmd::Status), 2);
    }

    // The request in flight is a status request in all three rows, so the rows show that any of
    // these signals frees the queue, not just the matching one.
    void endingTheRequestInFlight_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("status reply") << "status";
        QTest::newRow("snapshot arrived") << "snapshot";
        QTest::newRow("range set") << "range";
    }
    void endingTheRequestInFlight()
    {
        QFETCH(QString, ending);
        QSignalSpy status(c(), &CSetupWindow::statusRequest);
        QSignalSpy snapshot(c(), &CSetupWindow::requestSnapshot);
        QSignalSpy range(c(), &CSetupWindow::requestSetRange);
        c()->SendQueuedRequest(CSetupWindow::StatusRequest);
        c()->SendQueuedRequest(CSetupWindow::SnapshotRequest);
        // The first request goes out at once, and the snapshot request waits because one request
        // at a time may be open.
        QCOMPARE(requests(status, snapshot, range), QStringLiteral("100"));

        if (ending == QLatin1String("status"))
            f.hub()->SignalLoggerStatusArrived(0);
        else if (ending == QLatin1String("snapshot"))
            f.hub()->SingnalLoggerSnapShotArrived();
        else
            f.hub()->SignalLoggerSetRangeFinished();
        // The reply frees the queue but sends nothing by itself: the snapshot request is still
        // waiting, and the counts stay at "100".
        QVERIFY(!c()->requestInFlight());
        QCOMPARE(requests(status, snapshot, range), QStringLiteral("100"));

        // The oldest waiting request goes out with the next call, not the new one.
        c()->SendQueuedRequest(CSetupWindow::SetRangeRequest);
        // The waiting snapshot request is sent and the new range request takes its place in the
        // queue, so order is kept and the number waiting stays at one.
        QCOMPARE(requests(status, snapshot, range), QStringLiteral("110"));
        QCOMPARE(c()->requestsWaiting(), 1);
    }

    void connectAndResetEmptyTheQueue_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("connect") << "connect";
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("reset") << "reset";
    }
    void connectAndResetEmptyTheQueue()
    {
        QFETCH(QString, action);
        c()->SendQueuedRequest(CSetupWindow::StatusRequest);
        c()->SendQueuedRequest(CSetupWindow::SnapshotRequest);
        c()->SendQueuedRequest(CSetupWindow::SetRangeRequest);
        // Three requests were handed in, but the one in flight does not count as waiting.
        QCOMPARE(c()->requestsWaiting(), 2);
        if (action == QLatin1String("connect"))
            c()->loggerConnected(true);
        else if (action == QLatin1String("disconnect"))
            c()->loggerConnected(false);
        else
            c()->ResetSetup();
        // Requests meant for the old connection or the old setup must not be sent later on.
        QCOMPARE(c()->requestsWaiting(), 0);
    }

    // --- the run setup kept between sessions ------------------------------------------------

    void keptRunSetupComesBackOncePerConnection_data()
    {
        // The first three columns go into the settings, the next two are the setup's sample count
        // and the application mode at the time of the call, and the last three are the expected
        // outcome. The setup starts at rate code 8, so 8 in the outcome means nothing was
        // restored.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("setupSamples");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("restoredRate");
        QTest::addColumn<int>("restoredSamples");
        // Code 6 is among the offered 4, 6, 7 and 8, and 101 is a valid count, so both replace the
        // setup's values.
        QTest::newRow("offered") << 6 << 101 << false << -1 << 0 << true << 6 << 101;
        QTest::newRow("rate not offered") << 5 << 101 << false << -1 << 0 << false << 8 << -1;
        QTest::newRow("no rate") << 0 << 101 << false << -1 << 0 << false << 8 << -1;
        QTest::newRow("one sample") << 6 << 1 << false << 0 << 0 << false << 8 << 0;
        // A kept count is checked before use: 1 is too few, 800001 is past the maximum, and a
        // negative one is refused as well.
        QTest::newRow("past the maximum") << 6 << 800001 << false << 0 << 0 << false << 8 << 0;
        QTest::newRow("negative") << 6 << -5 << false << 0 << 0 << false << 8 << 0;
        // The setup already holds a count of 300, and that wins over the kept 101.
        QTest::newRow("a duration set since stays") << 6 << 101 << false << 300 << 0 << false << 8 << 300;
        QTest::newRow("weather station") << 6 << 101 << false << 0 << 3 << false << 8 << 0;
        // Manual sampling needs no rate offered; the count is the one "Auto" had.
        QTest::newRow("manual") << 6 << 101 << true << -1 << 0 << true << 0 << 101;
        // Manual sampling is rate code 0, so the kept code 5 is not compared with the offered
        // ones; just the count of 101 is taken over.
        QTest::newRow("manual, rate not offered") << 5 << 101 << true << -1 << 0 << true << 0 << 101;
        // With manual sampling a kept count of 0 is accepted, although timed sampling refuses
        // anything below two.
        QTest::newRow("manual, never timed") << 0 << 0 << true << -1 << 0 << true << 0 << 0;
        QTest::newRow("manual, weather station") << 6 << 101 << true << 0 << 3 << false << 8 << 0;
    }
    void keptRunSetupComesBackOncePerConnection()
    {
        QFETCH(int, rate);
        QFETCH(int, samples);
        QFETCH(bool, manual);
        QFETCH(int, setupSamples);
        QFETCH(int, mode);
        QFETCH(bool, restored);
        QFETCH(int, restoredRate);
        QFETCH(int, restoredSamples);
        CSettings *settings = CSettings::m_pSettings;
        settings->m_runRateCode = rate;
        settings->m_runSamples = samples;
        settings->m_runManualSampling = manual;
        // The connection comes first, then the test puts its own rate list and setup values over
        // whatever it left, so the rows do not depend on what the fixture's logger offers.
        c()->loggerConnected(true);
        c()->m_rateCodes = { 4, 6, 7, 8 };
        f.setup()->m_RateCode = 8;
        f.setup()->m_NumberOfSamples = setupSamples;
        settings->m_applicationMode = mode;
        QCOMPARE(c()->restoreRunSetup(), restored);
        // The mode and the manual flag belong to the settings and not to the setup, so they are
        // set back once the call is done.
        settings->m_applicationMode = 0;
        settings->m_runManualSampling = false;
        QCOMPARE(f.setup()->m_RateCode, restoredRate);
        QCOMPARE(f.setup()->m_NumberOfSamples, restoredSamples);
        f.setup()->m_NumberOfSamples = 0;
        // The second call under the same connection restores nothing.
        QVERIFY(!c()->restoreRunSetup());
    }

    // Closing "Lab Setup" or leaving the lab keeps what is in effect; "Manual" keeps the rate and
    // count of "Auto" for a return to it.
    void labSetupIsRemembered_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("sensors");
        QTest::addColumn<int>("mode");
        // The expected text is read back from the settings as rate, count and sampling type. The
        // settings start at 8, 101 and auto, so "8 101 auto" means that nothing was remembered.
        QTest::addColumn<QString>("kept");
        QTest::newRow("auto") << 7 << 301 << true << 1 << "7 301 auto";
        // Rate code 0 sets the manual flag and is not stored as a rate: 8 stays for a later return
        // to "Auto", while the count of 301 is taken.
        QTest::newRow("manual") << 0 << 301 << true << 1 << "8 301 manual";
        // A count of 0 is not worth keeping, so 101 stays and just the flag changes.
        QTest::newRow("manual without a count") << 0 << 0 << true << 1 << "8 101 manual";
        // After a disconnection the setup is empty: nothing the user chose.
        QTest::newRow("no sensors") << 0 << -1 << false << 1 << "8 101 auto";
        QTest::newRow("weather station") << 0 << 301 << true << 3 << "8 101 auto";
        // A workbook's setup is not the lab's.
        QTest::newRow("workbooks") << 7 << 301 << true << 2 << "8 101 auto";
        QTest::newRow("workbooks, manual") << 0 << 301 << true << 2 << "8 101 auto";
        QTest::newRow("research") << 7 << 301 << true << 4 << "8 101 auto";
        // Mode 0 is treated like the lab, mode 1; modes 2, 3 and 4 leave the settings alone.
        QTest::newRow("no mode chosen yet") << 7 << 301 << true << 0 << "7 301 auto";
    }
    void labSetupIsRemembered()
    {
        QFETCH(int, rate);
        QFETCH(int, samples);
        QFETCH(bool, sensors);
        QFETCH(int, mode);
        QFETCH(QString, kept);
        CSettings *settings = CSettings::m_pSettings;
        settings->m_runRateCode = 8;
        settings->m_runSamples = 101;
        settings->m_runManualSampling = false;
        // Without a reported sensor the setup counts as empty, whatever its rate and count say.
        if (sensors)
            f.report(f.recordWithMeasurements(1), 0);
        f.setup()->m_RateCode = rate;
        f.setup()->m_NumberOfSamples = samples;
        settings->m_applicationMode = mode;
        c()->rememberRunSetup();
        settings->m_applicationMode = 0;
        // The outcome is copied into a string before the flag is cleared and the comparison comes
        // last, so a failed row cannot leave the manual flag set for the next one.
        const QString remembered = QStringLiteral("%1 %2 %3")
                                       .arg(settings->m_runRateCode.load())
                                       .arg(settings->m_runSamples.load())
                                       .arg(settings->m_runManualSampling ? "manual" : "auto");
        settings->m_runManualSampling = false;
        QCOMPARE(remembered, kept);
    }

    // --- polling -------------------------------------------------------------------------------

    void pollingGates_data()
    {
        // The first four columns are the gates, the last one says whether a tick sends a status
        // request.
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<bool>("disabledByRun");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("loggerRunning");
        QTest::addColumn<bool>("polls");
        QTest::newRow("idle, connected") << true << false << true << false << true;
        QTest::newRow("manual detection") << false << false << true << false << false;
        QTest::newRow("run in progress") << true << true << true << false << false;
        QTest::newRow("not connected") << true << false << false << false << false;
        // The tick that finds the logger running still sends its request, and the setup is then
        // closed to the user as for a run started here.
        QTest::newRow("logger reports a run") << true << false << true << true << true;
    }
    void pollingGates()
    {
        QFETCH(bool, autoDetect);
        QFETCH(bool, disabledByRun);
        QFETCH(bool, connected);
        QFETCH(bool, loggerRunning);
        QFETCH(bool, polls);
        f.setup()->m_bAutoDetect = autoDetect;
        f.manager().m_loggerConnected = connected;
        f.setup()->m_bLoggerRunning = loggerRunning;
        // The timer is started by hand so that its being stopped can be seen. disableSetup(true)
        // has to come after this, or the start would undo its effect.
        c()->m_pStatusTimer->start();
        if (disabledByRun)
            c()->disableSetup(true);
        QSignalSpy status(c(), &CSetupWindow::statusRequest);
        c()->setupTimout();
        QCOMPARE(status.count(), polls ? 1 : 0);
        // A logger that reports a run takes the setup away from the user.
        QCOMPARE(c()->m_setupDisabledByRun, disabledByRun || loggerRunning);
        // Manual detection or a missing connection skips the request but leaves the timer going,
        // so a later tick can look at the gates again. A run stops the timer itself.
        QCOMPARE(c()->m_pStatusTimer->isActive(), !(disabledByRun || loggerRunning));
        if (loggerRunning)
            QVERIFY(!f.summary()->FullSetupButton->isEnabled());
    }

    void pollingReachesTheLoggerOnce()
    {
        // A second initWindow makes no second set of connections.
        c()->initWindow();
        c()->initWindow();
        c()->setupTimout();
        // A doubled connection would send the command twice for this single tick.
        QCOMPARE(f.sentCount(LoggerCmd::Status), 1);
        QSignalSpy snapshotCalls(f.hub(), &CSorvantaSignals::LoggerSnapShotArrived);
        f.hub()->SingnalLoggerSnapShotArrived();
        // The same check for the incoming side: the slot writes one log line per call, so one line
        // means it is connected once.
        QCOMPARE(f.logCount(QStringLiteral("CFullSetupWindow SnapShotArrived count")), 1);
    }

    void pollingRunsEverySecondWhileConnected()
    {
        // A short interval makes several polls fit into the test; the normal one is put back at
        // the end.
        c()->m_pStatusTimer->setInterval(20);
        c()->loggerConnected(true);
        QVERIFY(c()->m_pStatusTimer->isActive());
        // Each poll is answered, so each one reaches the logger.
        connect(c(), &CSetupWindow::statusRequest, c(), [this] { f.hub()->SignalLoggerStatusArrived(0); });
        // Without the answers above, one tick in four would send a request, as
        // pollingTicksWithoutReplies() shows.
        QTRY_VERIFY_WITH_TIMEOUT(f.sentCount(LoggerCmd::Status) >= 3, 20000);
        c()->m_pStatusTimer->setInterval(CSetupWindow::StatusIntervalMs);
    }

    // --- connect, disconnect, run start and end --------------------------------------------------

    // Steps: connect, lost, run (disableSetup(true)), init (disableSetup(false)), end
    // (enableSetup), stop and start (stopTimers), manual (the logger is in manual detection),
    // nologger (the active logger goes).
    void lifecycle_data()
    {
        // The steps are words carried out from left to right; the other columns are the state
        // after the last of them.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("polling");
        QTest::addColumn<bool>("byRun");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<int>("trigger");
        // The full setup's detection choice: fixed for the Dravion logger once one connects.
        QTest::addColumn<bool>("detectionFixed");
        // Both windows' rows stay; a disconnect empties them.
        QTest::addColumn<bool>("rowsKept");
        QTest::newRow("connect") << "connect" << true << false << true << true << 0 << true << true;
        // The logger's own detection mode is taken over at the connection, so the setup stays at
        // manual detection here, while the trigger type is reset as in the row above.
        QTest::newRow("connect, logger in manual detection")
            << "manual connect" << true << false << true << false << 0 << true << true;
        // With no active logger the user still gets the controls, but there is nothing to poll and
        // no reason to fix the detection choice.
        QTest::newRow("connect without a logger") << "nologger connect" << false << false << true << false << 0
                                                  << false << true;
        QTest::newRow("disconnect") << "lost" << false << false << false << true << 0 << false << false;
        // A run must not lose the user's choices: the trigger type stays 5 and the rows stay,
        // while polling and the controls go off.
        QTest::newRow("run start") << "run" << false << true << false << false << 5 << false << true;
        // The end of a run gives back the controls and automatic detection. The timers are
        // restarted as a step of their own.
        QTest::newRow("run end, Dravion") << "run end start" << true << false << true << true << 5 << false << true;
        // If the logger has gone during the run, its end changes nothing: the setup stays closed
        // and the restart starts no timer.
        QTest::newRow("run end without a logger") << "run nologger end start" << false << false << false << false
                                                  << 5 << false << true;
        // Initialisation takes the controls away without marking a run, and polling goes on.
        QTest::newRow("initialisation") << "init" << true << false << false << false << 5 << false << true;
        QTest::newRow("timers stopped") << "stop" << false << false << true << false << 5 << false << true;
        QTest::newRow("timers restarted") << "stop start" << true << false << true << false << 5 << false << true;
        QTest::newRow("timers without a logger") << "nologger stop start" << false << false << true << false << 5
                                                 << false << true;
    }
    void lifecycle()
    {
        QFETCH(QString, steps);
        QFETCH(bool, polling);
        QFETCH(bool, byRun);
        QFETCH(bool, controls);
        QFETCH(bool, autoDetect);
        QFETCH(int, trigger);
        QFETCH(bool, detectionFixed);
        QFETCH(bool, rowsKept);
        QComboBox *detection = f.full()->findChild<QComboBox *>(QStringLiteral("DetectionModeCombo"));
        QVERIFY(detection);
        // The start state is the opposite of what a connection or a reset leaves: detection
        // selectable, one row in each window, detection manual, trigger type 5. Each value that
        // has changed at the end was therefore changed by the steps.
        detection->setEnabled(true);
        f.full()->sensorsTable()->setRowCount(1);
        f.summary()->sensorsTable()->setRowCount(1);
        f.summary()->enableSetup(true);
        f.setup()->m_bAutoDetect = false;
        f.setup()->m_TriggerType = 5;
        // A word that matches no branch is passed over in silence, so a new step needs its branch
        // here as well as its place in the rows.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("connect"))
                c()->loggerConnected(true);
            else if (step == QLatin1String("lost"))
                c()->loggerConnected(false);
            else if (step == QLatin1String("run"))
                c()->disableSetup(true);
            else if (step == QLatin1String("init"))
                c()->disableSetup(false);
            else if (step == QLatin1String("end"))
                c()->enableSetup();
            else if (step == QLatin1String("stop"))
                c()->stopTimers(true);
            else if (step == QLatin1String("start"))
                c()->stopTimers(false);
            else if (step == QLatin1String("manual"))
                f.m_logger->m_autoDetect = false;
            else if (step == QLatin1String("nologger")) {
                // Both the active pointer and the logger's own flag are cleared, without any
                // signal, so the controller has to notice the absence by itself in the next step.
                f.controller()->m_pActiveLogger = nullptr;
                f.m_logger->m_connected = false;
            }
        }
        QCOMPARE(c()->m_pStatusTimer->isActive(), polling);
        QCOMPARE(c()->m_setupDisabledByRun, byRun);
        QCOMPARE(f.summary()->FullSetupButton->isEnabled(), controls);
        // A disconnect resets the whole setup.
        QCOMPARE(f.setup()->m_bAutoDetect, autoDetect);
        QCOMPARE(f.setup()->m_TriggerType, trigger);
        // The combo box was enabled above, so finding it disabled means that the controller fixed
        // the choice.
        QCOMPARE(!detection->isEnabled(), detectionFixed);
        QCOMPARE(f.full()->sensorsTable()->rowCount(), rowsKept ? 1 : 0);
        QCOMPARE(f.summary()->sensorsTable()->rowCount(), rowsKept ? 1 : 0);
    }

    void runEndOnTheDravionLoggerClosesTheDialogFirst()
    {
        // A "Lab Setup" left open through the run is closed, then the setup is open again.
        c()->disableSetup(true);
        CRunSetupDialog *labSetup = f.summary()->m_pRunSetupDialog;
        QVERIFY(labSetup);
        // show() does not block, unlike a modal exec(), so the run can end while the dialog is
        // open.
        labSetup->show();
        c()->enableSetup();
        // An open dialog would otherwise go on offering values from before the end of the run.
        QVERIFY(!labSetup->isVisible());
        QVERIFY(f.summary()->FullSetupButton->isEnabled());
    }

    void setupTimersFromALoggerThread()
    {
        // A QTimer may be stopped from its own thread alone, so a call from elsewhere has to be
        // passed on to the GUI thread.
        c()->m_pStatusTimer->start();
        QThread worker;
        QObject runner;
        // The runner lives in the worker thread, so the lambda is run there by that thread's event
        // loop. The blocking call waits for it to finish.
        runner.moveToThread(&worker);
        worker.start();
        QMetaObject::invokeMethod(&runner, [this] { c()->stopTimers(true); }, Qt::BlockingQueuedConnection);
        worker.quit();
        // The thread must have ended before the runner and the QThread go out of scope; destroying
        // a running QThread aborts the program.
        worker.wait();
        // Carried out on the GUI thread, after the call returned.
        QTRY_VERIFY_WITH_TIMEOUT(!c()->m_pStatusTimer->isActive(), 10000);
    }

    void summaryChanged_data()
    {
        QTest::addColumn<bool>("fromWorkbook");
        QTest::addColumn<bool>("withLogger");
        QTest::newRow("with a logger") << false << true;
        QTest::newRow("from a workbook") << true << true;
        QTest::newRow("without a logger") << false << false;
        QTest::newRow("from a workbook without a logger") << true << false;
    }
    void summaryChanged()
    {
        QFETCH(bool, fromWorkbook);
        QFETCH(bool, withLogger);
        CSensorProperties *sensor = f.report(f.recordWithMeasurements(1), 1);
        // The one sensor's first measurement is switched off, so the run button, enabled below,
        // has a reason to be disabled again.
        sensor->m_Measurements.first()->m_bActive = false;
        if (!withLogger) {
            f.controller()->m_pActiveLogger = nullptr;
            f.m_logger->m_connected = false;
        }
        f.setup()->m_RateCode = 6;
        f.setup()->m_NumberOfSamples = 100;
        f.controller()->m_nOnLineFunctions = 2;
        // The codes are cleared and the box gets a single "old" entry, so a refill shows in both.
        // Likewise the rate code 6, the function count 2 and the enabled button are there to be
        // changed or left.
        c()->m_rateCodes.clear();
        f.full()->RateComboBox->clear();
        f.full()->RateComboBox->addItem(QStringLiteral("old"));
        f.runButton()->setEnabled(true);
        QSignalSpy xAxis(c(), &CSetupWindow::updateXAxis);
        QSignalSpy listChanged(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        if (fromWorkbook)
            c()->OnSetupSummaryChangedFromWorkbook();
        else
            c()->OnSetupSummaryChanged();
        // Without a logger the call must do nothing at all, whichever of the two entry points was
        // used: all markers are still in place.
        if (!withLogger) {
            QCOMPARE(xAxis.count(), 0);
            QCOMPARE(f.setup()->m_RateCode, 6);
            QCOMPARE(int(f.controller()->m_nOnLineFunctions), 2);
            QVERIFY(c()->RatesListEmpty());
            QCOMPARE(f.full()->RateComboBox->itemText(0), QStringLiteral("old"));
            return;
        }
        QCOMPARE(xAxis.count(), 1);
        QCOMPARE(listChanged.count(), 1);
        // A workbook's rate stays; otherwise the rate returns to 25 a second.
        QCOMPARE(f.setup()->m_RateCode, fromWorkbook ? 6 : 8);
        // Functions set up for the former sensors are dropped, so the count of 2 returns to 0.
        QCOMPARE(int(f.controller()->m_nOnLineFunctions), 0);
        QVERIFY(!c()->RatesListEmpty());
        QVERIFY(!f.runButton()->isEnabled()); // nothing active
        // The full setup's sampling panel was filled again.
        QCOMPARE(f.full()->RateComboBox->count(), c()->m_rateNames.size());
        QCOMPARE(f.full()->RateComboBox->itemText(0), c()->m_rateNames.first());
    }

    // --- status replies --------------------------------------------------------------------------

    void sameSensorsRebuildNothing()
    {
        // Right after a connection the first status with sensors rebuilds in any case, so the flag
        // is cleared to test the comparison of sensors alone.
        c()->m_newLoggerConnected = false;
        f.report(92, 0);
        // The present list becomes the previous one, against which the next status is compared.
        f.setup()->BackupSensorsToPrev();
        f.markSummary();
        f.hub()->SignalLoggerStatusArrived(0);
        QVERIFY(!f.summaryRebuilt());
    }

    void changeAtAManualChoiceRebuildsNothing()
    {
        c()->m_newLoggerConnected = false;
        f.report(92, 0);
        f.report(122, 1);
        f.setup()->BackupSensorsToPrev();
        CSensorProperties *adapter = f.setup()->m_SelectedSensors.at(1);
        adapter->m_bManualChoice = true;
        // report() appends the sensor it returns, so the list briefly has three entries. The new
        // one also takes position 1, and removeLast() drops the duplicate, leaving records 92 and
        // 42 where the previous list has 92 and 122.
        f.setup()->m_SelectedSensors[1] = f.report(42, 1);
        f.setup()->m_SelectedSensors.removeLast();
        // The choice is marked as manual on the old sensor and on the new one, and the difference
        // at that position must then not replace what the user chose.
        f.setup()->m_SelectedSensors.at(1)->m_bManualChoice = true;
        f.markSummary();
        f.hub()->SignalLoggerStatusArrived(0);
        QVERIFY(!f.summaryRebuilt());
    }

    void elevenSensors()
    {
        // Right after the connect every position is rebuilt.
        QVERIFY(c()->m_newLoggerConnected);
        for (int i = 0; i < 11; ++i)
            f.report(92, 6 + i);
        // The zero flag serves as the marker: a rebuilt position comes out with it cleared, one
        // that was left alone still has it.
        const auto markAll = [this] {
            for (CSensorProperties *sensor : f.setup()->m_SelectedSensors)
                sensor->m_Measurements.first()->m_bZeroOn = true;
        };
        markAll();
        // A selection other than 0 shows whether the connection clears the adapter choices of the
        // former logger.
        f.setup()->m_AdapterSelections[3] = 7;
        QSignalSpy updated(f.hub(), &CSorvantaSignals::SetupWindowUpdated);
        f.hub()->SignalLoggerStatusArrived(0);
        for (CSensorProperties *sensor : f.setup()->m_SelectedSensors)
            QVERIFY(!sensor->m_Measurements.first()->m_bZeroOn);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(f.setup()->m_AdapterSelections[3], 0);
        // The first status with sensors uses up the pending connection, which decides how the next
        // status is handled.
        QVERIFY(!c()->m_newLoggerConnected);

        // A later change while idle rebuilds the first eight positions only.
        f.report(92, 17);
        markAll();
        f.markSummary();
        f.hub()->SignalLoggerStatusArrived(0);
        const CSetupInfo::SensorList &sensors = f.setup()->m_SelectedSensors;
        // There are now twelve sensors, so positions 0 to 7 lose their marker and 8 to 11 keep it.
        for (int i = 0; i < sensors.size(); ++i)
            QCOMPARE(sensors.at(i)->m_Measurements.first()->m_bZeroOn, i >= 8);
        QVERIFY(f.summaryRebuilt());
        // SetupWindowUpdated belongs to the connection and is not repeated for a later change.
        QCOMPARE(updated.count(), 1);
    }

    void firstStatusWithoutSensorsKeepsTheConnectPending()
    {
        QVERIFY(c()->m_newLoggerConnected);
        QSignalSpy updated(f.hub(), &CSorvantaSignals::SetupWindowUpdated);
        f.hub()->SignalLoggerStatusArrived(0);
        // A status without sensors must not use up the pending connection, or the sensors arriving
        // next would be handled as a small change and the old adapter choices would stay.
        QVERIFY(c()->m_newLoggerConnected);
        QCOMPARE(updated.count(), 0);
        f.report(92, 0);
        f.setup()->m_AdapterSelections[0] = 5;
        f.hub()->SignalLoggerStatusArrived(0);
        QVERIFY(!c()->m_newLoggerConnected);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(f.setup()->m_AdapterSelections[0], 0);
    }

    void reconnectAfterAnUnplugRebuilds()
    {
        f.report(92, 0);
        f.hub()->SignalLoggerStatusArrived(0);
        QVERIFY(!c()->m_newLoggerConnected);
        QSignalSpy updated(f.hub(), &CSorvantaSignals::SetupWindowUpdated);
        QVERIFY(f.summary()->sensorsTable()->rowCount() > 0);
        // The full window gets a row by hand, so that its being emptied can be seen too.
        f.full()->sensorsTable()->setRowCount(1);

        // Both windows lose their rows with the logger.
        f.manager().loggerDisconnected();
        QVERIFY(!c()->m_pStatusTimer->isActive());
        QVERIFY(!f.summary()->FullSetupButton->isEnabled());
        QCOMPARE(f.full()->sensorsTable()->rowCount(), 0);
        QCOMPARE(f.summary()->sensorsTable()->rowCount(), 0);
        // The unplug empties the model's lists; the logger comes back with the same sensor.
        f.setup()->ResetSensors();
        // The end of detection is what marks the logger as newly connected again.
        f.hub()->SignalLoggerEndDetection(true);
        // The setup's list holds plain pointers, and the fixture still owns this sensor, so it can
        // be added again after ResetSensors().
        f.setup()->m_SelectedSensors.append(f.m_sensors.front().get());
        f.hub()->SignalLoggerStatusArrived(0);
        // The sensor is the same as before the unplug, yet the windows are filled again, because
        // the new connection counts and not just a difference between the lists.
        QCOMPARE(updated.count(), 1);
    }

    void snapshotCadence_data()
    {
        // The type tells the loggers apart: 70 for the Dravion, 12 for the adapter. A status reply
        // is followed by a snapshot request just for the Dravion and with the full window current.
        QTest::addColumn<double>("type");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("snapshots");
        QTest::newRow("summary window current") << 70.0 << int(SetupWindowMinimal) << 0;
        QTest::newRow("full window, adapter") << 12.0 << int(SetupWindowFull) << 0;
        QTest::newRow("full window, Dravion") << 70.0 << int(SetupWindowFull) << 1;
    }
    void snapshotCadence()
    {
        QFETCH(double, type);
        QFETCH(int, window);
        QFETCH(int, snapshots);
        f.m_logger->m_type = type;
        c()->m_currentSetupWindow = SetupWindowType(window);
        c()->m_snapshotSpacingMs = 0;
        QSignalSpy snapshot(c(), &CSetupWindow::requestSnapshot);
        // With a spacing of 0, a few milliseconds are enough for the next snapshot to be due.
        QTest::qWait(5);
        f.hub()->SignalLoggerStatusArrived(0);
        QCOMPARE(snapshot.count(), snapshots);
        // Never closer than the spacing.
        c()->m_snapshotSpacingMs = 60 * 60 * 1000;
        c()->ApproveSendingRequest();
        // The spacing is now an hour, so a second status right after the first adds no snapshot
        // request, even in the row that sent one before.
        f.hub()->SignalLoggerStatusArrived(0);
        QCOMPARE(snapshot.count(), snapshots);
        c()->m_currentSetupWindow = SetupWindowMinimal;
    }

    // --- rate and sample-count lists ---------------------------------------------------------------

    void listsFollowTheConnectedLogger_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<int>("lastCount");
        QTest::addColumn<int>("lastRate");
        // Both lists end elsewhere for each logger type: the Dravion goes up to 250000 samples and
        // rate code 14, the adapter to 32000 and 13.
        QTest::newRow("Dravion") << 70.0 << 250000 << 14;
        QTest::newRow("adapter") << 12.0 << 32000 << 13;
    }
    void listsFollowTheConnectedLogger()
    {
        QFETCH(double, type);
        QFETCH(int, lastCount);
        QFETCH(int, lastRate);
        // The fixture is built again with the row's logger type but not yet connected, so the
        // lists can be seen empty first.
        f.tearDown();
        f.setUp(type, false);
        QVERIFY(c()->RatesListEmpty());
        QVERIFY(c()->m_sampleCounts.isEmpty());
        f.controller()->m_pLoggers[2] = f.m_logger.get();
        f.controller()->m_pActiveLogger = f.m_logger.get();
        // The logger is registered and made active before the signal, since the lists are chosen
        // by the active logger's type.
        f.hub()->SignalLoggerEndDetection(true);
        QVERIFY(!c()->RatesListEmpty());
        QCOMPARE(c()->m_rateCodes.last(), lastRate);
        QCOMPARE(c()->m_sampleCounts.last(), lastCount);
        // Counts are written as plain digits with no grouping, for example 250000 and not 250,000.
        QCOMPARE(c()->m_sampleNames.last(), QString::number(lastCount));
        QCOMPARE(c()->m_rateNames.size(), c()->m_rateCodes.size());

        // rateChanged() takes a position in the list, not a code, and stores the code found there
        // in the setup.
        QCOMPARE(c()->rateChanged(3), c()->m_rateCodes.at(3));
        QCOMPARE(f.setup()->m_RateCode, c()->m_rateCodes.at(3));
    }

    void manualSampling_data()
    {
        // The manual button is offered in a lab run alone; the timing run and the weather station
        // switch to manual sampling without it.
        QTest::addColumn<int>("runMode");
        QTest::addColumn<int>("appMode");
        QTest::addColumn<bool>("buttonShown");
        QTest::newRow("lab") << 0 << 1 << true;
        QTest::newRow("timing run") << 1 << 1 << false;
        QTest::newRow("weather station") << 0 << 3 << false;
    }
    void manualSampling()
    {
        QFETCH(int, runMode);
        QFETCH(int, appMode);
        QFETCH(bool, buttonShown);
        f.m_window->m_currentRunMode = runMode;
        f.controller()->m_Settings.m_applicationMode = appMode;
        // The button starts hidden, so it is visible afterwards only if the call showed it.
        f.runButton()->ShowManualButton(false);
        c()->samplingTypeChanged(0);
        // Both modes are put back before the first comparison, as a failure there would otherwise
        // leave them changed.
        f.controller()->m_Settings.m_applicationMode = 1;
        f.m_window->m_currentRunMode = 0;
        QCOMPARE(!f.runButton()->m_pManualButton->isHidden(), buttonShown);
        // Rate code 0 is how the setup records manual sampling, in the timing run and the weather
        // station too.
        QCOMPARE(f.setup()->m_RateCode, 0);
        CFullSetupWindow *full = f.full();
        QVERIFY(!full->RateComboBox->isEnabled());
        // Entering values by hand makes sense without a rate, so this box is the one sampling
        // control that is enabled here, while rate and duration are locked.
        QVERIFY(full->manualValuesCheckbox->isEnabled());
        QVERIFY(!full->hoursSpinBox->isEnabled());
        QVERIFY(!full->minutesSpinBox->isEnabled());
        QVERIFY(!full->secondsSpinBox->isEnabled());
        // The X axis counts samples, and no duration or rate is shown.
        QCOMPARE(full->XAxisTypeCombo->itemText(0), QStringLiteral("Sample"));
        QCOMPARE(f.summary()->rateLabel()->text(), QStringLiteral("Manual"));
        QCOMPARE(f.summary()->durationLabel()->text(), QString());
    }

    void timedSamplingWithoutARateKeepsTheRate()
    {
        f.setup()->m_RateCode = 0;
        // An empty rate list leaves timed sampling without a code to take, which is the case under
        // test.
        f.full()->RateComboBox->clear();
        f.full()->XAxisTypeCombo->clear();
        f.full()->XAxisTypeCombo->addItem(QStringLiteral("old"));
        // The button is shown first, because leaving manual sampling must hide it even when no
        // rate can be set.
        f.runButton()->ShowManualButton(true);
        c()->samplingTypeChanged(1);
        QVERIFY(f.runButton()->m_pManualButton->isHidden());
        // The setup stays at 0 and no code is made up for it.
        QCOMPARE(f.setup()->m_RateCode, 0);
        // Nothing else changes: the X axis list is not rebuilt.
        QCOMPARE(f.full()->XAxisTypeCombo->itemText(0), QStringLiteral("old"));
    }

    void rateLabelFollowsTheFullWindowsRate()
    {
        f.full()->RateComboBox->clear();
        f.full()->RateComboBox->addItems(c()->m_rateNames);
        // Filling an empty box selects its first entry, so moving to 5 is a real change and the
        // summary's label is updated by its signal.
        f.full()->RateComboBox->setCurrentIndex(5);
        QCOMPARE(f.summary()->rateLabel()->text(), c()->m_rateNames.at(5));
        // Position 5 is used for the name and the code alike, so both lists must be kept in the
        // same order and length.
        QCOMPARE(f.full()->getCurrentRate(), c()->m_rateCodes.at(5));
    }
};

QUVARIN_TEST_MAIN(TestSetupController)
#include "tst_setupcontroller.moc"
