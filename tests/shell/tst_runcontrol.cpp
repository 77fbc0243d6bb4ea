/*
 * Drives run control from end to end: clicks and logger signals go in through the window manager
 * and the signal hub, and the outcome is read back from the run button, the setup's state, the
 * commands sent, the log and the scripted prompt. The fixture is the shared state; Qt calls init
 * and cleanup around each test function and each data row, so rows do not see one another's
 * changes. Tests adjust the fixture's setup before they start a run, because the checks and the
 * trigger choice happen in OnRun. Sensors and workbooks made on the stack are lent to the setup as
 * raw pointers and must be taken out again before they go out of scope.
 */
#include "runcontrolfixture.h"
#include "testcapturedevices.h"

#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "sensors/sensorinfo.h"
#include "setup/setupdialogs.h"
#include "video/videoanlysiswindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksmanager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using quvarin::test::RunControlFixture;

namespace
{
// The rows pick these lines by index, so their order matters: 0 is the accepted click, 1 the
// confirmed start, 2 the failed start and 3 the lost logger. A new line belongs at the end, and
// stateMachine() will then count it in every row.
const QStringList kRunLines = {
    QStringLiteral("User clicked Run"),
    QStringLiteral("OnRun RunBtnStartPlaying"),
    QStringLiteral("RunBtnPrepare2Run Logger failed to start running"),
    QStringLiteral("Logger disconected"),
};
}

// Lets the enum travel through QVariant, which addColumn and QFETCH use for the "look" column. It
// has to stand at global scope and before the first use of the type in the test class.
Q_DECLARE_METATYPE(CustomRunButton::Look)

class TestRunControl : public QObject
{
    Q_OBJECT

    RunControlFixture f;

    // One user or logger event of a script.
    void step(const QString &event)
    {
        CWindowsManager &m = f.manager();
        if (event == QLatin1String("click")) {
            m.OnRun();
        } else if (event == QLatin1String("started")) {
            // The running flag is set before the signal, since the handlers may look at the logger
            // while they deal with the start. This flag and the data folder are what set "started"
            // apart from "over".
            f.m_logger->m_running = true;
            f.hub()->SignalLoggerStartedRun();
        } else if (event == QLatin1String("over")) {
            // The whole run arrived at once: its series were made and the logger stopped
            // before the start is handled.
            CDataManager::m_pDataManager->CreateDataFolder();
            // The same start signal as in "started", but by now the logger no longer runs. "click
            // ended started" stays in state 4, while "click ended over" goes on to state 6.
            f.m_logger->m_running = false;
            f.hub()->SignalLoggerStartedRun();
        } else if (event == QLatin1String("ended")) {
            // The logger is marked as stopped before the end is announced, so the handlers find
            // both facts in agreement.
            f.m_logger->m_running = false;
            f.hub()->SignalLoggerExperimentEnd();
        } else if (event == QLatin1String("timeout") || event == QLatin1String("settle")) {
            // One timer serves two waits: the time a start has to be confirmed, and the settling
            // after a run's end. It must be active first, or the wait below would pass at once
            // without having tested anything.
            QVERIFY(m.m_pLoggerProtectionTimer->isActive());
            QTRY_VERIFY_WITH_TIMEOUT(!m.m_pLoggerProtectionTimer->isActive(), 10000);
        } else if (event == QLatin1String("delay")) {
            // Checked before waiting, so a row that forgot to set trigger type 5 fails here
            // instead of passing with a delay that never began.
            QVERIFY(f.setupController()->m_pTriggerDelayTimer->isActive());
            QTRY_VERIFY_WITH_TIMEOUT(!f.setupController()->m_pTriggerDelayTimer->isActive(), 10000);
        } else if (event == QLatin1String("play")) {
            f.hub()->SignalSetRunButtonToPlay();
        } else if (event == QLatin1String("lost")) {
            f.hub()->SignalLoggerDisconnected();
        } else {
            // A misspelt event fails the row instead of being skipped. Two spaces in a row in a
            // script end here too, because the split keeps the empty part between them.
            QFAIL(qPrintable(event));
        }
    }

private slots:
    // The devices are set up once for the whole class; the window and its setup are built anew by
    // init for each function and row.
    void initTestCase() { f.setUpDevices(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Each row is a script plus the complete outcome expected after its last event. Traced for
    // "back to idle": the click sends x1 and gives state 1, the start gives 4, the second click
    // sends s5 and gives 2, the end gives 6, and the settling returns to 0 with the setup polled
    // and open again.
    void stateMachine_data()
    {
        // Events for step(), parted by exactly one space and played from left to right.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<CustomRunButton::Look>("look");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("runEnabled");
        QTest::addColumn<bool>("manualEnabled");
        QTest::addColumn<QString>("setupState");
        // How often UserStartedRun is emitted. It can differ from the number of clicks: "click
        // started click" has two clicks and one start, and a click that only arms the time delay
        // has none.
        QTest::addColumn<int>("starts");
        // All commands of the row in the order they were sent, so a repeated or missing one shows
        // up: "x1 s5 s5" is one start and two stops.
        QTest::addColumn<QString>("commands");
        // The run lines expected in the log. A line left out of the list is expected zero times,
        // not ignored.
        QTest::addColumn<QStringList>("logs");
        QTest::addColumn<QStringList>("boxes");

        const auto S = CustomRunButton::Stopped;
        const auto W = CustomRunButton::Waiting;
        const auto R = CustomRunButton::Running;
        // The setup as a run leaves it: locked and not polled while the run lasts, open and
        // polled again once it settled, emptied when the logger is lost.
        const QString started = QStringLiteral("quiet locked");
        // Expected only where the settling has run its course. Rows that stop at state 6 still
        // expect the locked setup.
        const QString settled = QStringLiteral("polling open");
        const QString emptied = QStringLiteral("quiet locked reset");
        const QStringList clicked = { kRunLines[0] };
        const QStringList playing = { kRunLines[0], kRunLines[1] };

        // Normal run.
        QTest::newRow("click") << "click" << 0 << 0 << S << 1 << false << false << started << 1 << "x1"
                               << clicked << QStringList();
        // In state 1 a further click is dropped: no second x1, no s5, and still a single log line
        // for the click.
        QTest::newRow("second click waits") << "click click" << 0 << 0 << S << 1 << false << false << started
                                            << 1 << "x1" << clicked << QStringList();
        // The stop a connection sends is answered after a click made at once: that end is not
        // this run's.
        QTest::newRow("earlier run's end while waiting")
            << "click ended" << 0 << 0 << S << 1 << false << false << started << 1 << "x1" << clicked << QStringList();
        // The early end leaves no trace when the logger is running as the start is handled: the
        // button goes to state 4 as in a plain start, not to 6.
        QTest::newRow("earlier run's end, then the start")
            << "click ended started" << 0 << 0 << R << 4 << true << true << started << 1 << "x1" << playing
            << QStringList();
        QTest::newRow("started") << "click started" << 0 << 0 << R << 4 << true << true << started << 1
                                 << "x1" << playing << QStringList();
        // A run over before its start is handled: accepted, and its end processed whenever it came.
        QTest::newRow("over, end to come") << "click over" << 0 << 0 << R << 4 << true << true << started << 1
                                           << "x1" << playing << QStringList();
        // Together with the next row this fixes that both orders of end and start reach state 6.
        // With the logger already stopped when the start is handled, the earlier end is taken as
        // this run's own.
        QTest::newRow("over, then its end") << "click over ended" << 0 << 0 << R << 6 << false << false
                                            << started << 1 << "x1" << playing << QStringList();
        QTest::newRow("end, then over") << "click ended over" << 0 << 0 << R << 6 << false << false << started
                                        << 1 << "x1" << playing << QStringList();
        QTest::newRow("over settles") << "click ended over settle" << 0 << 0 << S << 0 << true << true
                                      << settled << 1 << "x1" << playing << QStringList();
        // A click while running only asks for the stop. The button keeps its running look in state
        // 2 until the logger reports the end.
        QTest::newRow("stop") << "click started click" << 0 << 0 << R << 2 << true << true << started << 1
                              << "x1 s5" << playing << QStringList();
        // The stop command may get lost, so a click in state 2 sends s5 again rather than being
        // dropped like a second click in state 1.
        QTest::newRow("unanswered stop repeats")
            << "click started click click" << 0 << 0 << R << 2 << true << true << started << 1 << "x1 s5 s5"
            << playing << QStringList();
        // At the end both buttons are off and the setup stays locked: state 6 lasts until the
        // protection timer runs out, so no new run can be started by the button in between.
        QTest::newRow("ended settles") << "click started click ended" << 0 << 0 << R << 6 << false << false
                                       << started << 1 << "x1 s5" << playing << QStringList();
        QTest::newRow("back to idle") << "click started click ended settle" << 0 << 0 << S << 0 << true
                                      << true << settled << 1 << "x1 s5" << playing << QStringList();

        // Level trigger: the run command goes out at once, a click while armed stops.
        QTest::newRow("armed") << "click" << 1 << 0 << W << 7 << true << true << started << 1 << "x1"
                               << clicked << QStringList();
        // Uses trigger type 2 where the neighbouring rows use 1; both are armed in the same way.
        // The waiting look stays after the stop, because the run never started.
        QTest::newRow("armed stop") << "click click" << 2 << 0 << W << 2 << true << true << started << 1
                                    << "x1 s5" << clicked << QStringList();
        QTest::newRow("triggered") << "click started" << 1 << 0 << R << 4 << true << true << started << 1
                                   << "x1" << playing << QStringList();

        // Time delay: nothing is sent until the delay ends.
        QTest::newRow("delay waits") << "click" << 5 << 0 << W << 7 << true << true << started << 0 << ""
                                     << clicked << QStringList();
        // The stop goes out even though no x1 was sent, and UserStartedRun is never emitted for
        // this click.
        QTest::newRow("delay stopped") << "click click" << 5 << 0 << W << 2 << true << true << started
                                       << 0 << "s5" << clicked << QStringList();
        // The end of the delay emits UserStartedRun and sends x1, and the state becomes 1 as after
        // a plain click. The look differs, though: here it is already the running one and both
        // buttons stay on.
        QTest::newRow("delay over") << "click delay" << 5 << 0 << R << 1 << true << true << started << 1
                                    << "x1" << clicked << QStringList();
        QTest::newRow("delayed start") << "click delay started" << 5 << 0 << R << 4 << true << true
                                       << started << 1 << "x1" << playing << QStringList();
        // After the delay the start is protected by the same timer as a plain one. No s5 follows
        // the x1: the logger is treated as lost, so the log holds the click, the failure and the
        // disconnection but no line for a confirmed start.
        QTest::newRow("delayed start never confirmed")
            << "click delay timeout" << 5 << 0 << S << 0 << false << true
            << emptied << 1 << "x1"
            << QStringList { kRunLines[0], kRunLines[2], kRunLines[3] } << QStringList { "Logger" };

        // The logger reports a run in progress, e.g. after a reconnection.
        QTest::newRow("reconnection") << "play" << 0 << 0 << R << 4 << true << true << "quiet open" << 0
                                      << "" << QStringList() << QStringList();

        // A lost logger from every state.
        const QStringList lostLog = { kRunLines[3] };
        // In the "lost" rows the run button goes off with the emptied setup, while the manual
        // button keeps the state it had before: on from idle, running, stopping, armed or delayed,
        // off from waiting and settling.
        QTest::newRow("lost idle") << "lost" << 0 << 0 << S << 0 << false << true << emptied << 0 << ""
                                   << lostLog << QStringList();
        QTest::newRow("lost waiting") << "click lost" << 0 << 0 << S << 0 << false << false << emptied
                                      << 1 << "x1" << (clicked + lostLog) << QStringList();
        QTest::newRow("lost running") << "click started lost" << 0 << 0 << S << 0 << false << true
                                      << emptied << 1 << "x1" << (playing + lostLog) << QStringList();
        QTest::newRow("lost stopping")
            << "click started click lost" << 0 << 0 << S << 0 << false << true << emptied << 1
            << "x1 s5" << (playing + lostLog) << QStringList();
        // The protection timer is still running for the settling when the logger goes. The result
        // must be the emptied setup of a lost logger, not the open and polled one that the
        // settling would leave.
        QTest::newRow("lost settling")
            << "click started click ended lost" << 0 << 0 << S << 0 << false << false << emptied << 1
            << "x1 s5" << (playing + lostLog) << QStringList();
        QTest::newRow("lost armed") << "click lost" << 1 << 0 << S << 0 << false << true << emptied
                                    << 1 << "x1" << (clicked + lostLog) << QStringList();
        QTest::newRow("lost in delay")
            << "click lost" << 5 << 0 << S << 0 << false << true << emptied << 0 << ""
            << (clicked + lostLog) << QStringList();

        // Start failure, and the timing run that waits however long it takes.
        QTest::newRow("start failure")
            << "click timeout" << 0 << 0 << S << 0 << false << true << emptied << 1 << "x1"
            << QStringList { kRunLines[0], kRunLines[2], kRunLines[3] } << QStringList { "Logger" };
        // Run mode 1 sends x15 instead of x1. The timer does run out, as the step demands, but the
        // button stays in state 1, with no warning, no log of a failure and no disconnection.
        QTest::newRow("photogate waits") << "click timeout" << 0 << 1 << S << 1 << false << false << started
                                         << 1 << "x15" << clicked << QStringList();
    }
    // Sets up the trigger and run mode, plays the script and compares everything that can be seen
    // from outside in one go. Comparing all of it in each row catches side effects, such as a
    // command sent by an event that should have been ignored.
    void stateMachine()
    {
        QFETCH(QString, script);
        QFETCH(int, trigger);
        QFETCH(int, runMode);
        QFETCH(CustomRunButton::Look, look);
        QFETCH(int, state);
        QFETCH(bool, runEnabled);
        QFETCH(bool, manualEnabled);
        QFETCH(QString, setupState);
        QFETCH(int, starts);
        QFETCH(QString, commands);
        QFETCH(QStringList, logs);
        QFETCH(QStringList, boxes);

        f.setup()->m_TriggerType = trigger;
        // Kept small so that the rows which wait for the delay finish quickly. It matters only for
        // trigger type 5.
        f.setup()->m_TriggerDelay = 40;
        f.m_window->SetCurrentRunMode(runMode);
        // Watches before the first event, otherwise the start caused by the opening click would be
        // missed.
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        // At the warning the lost logger must already have been handled.
        bool handledBeforeBox = true;
        // Runs at the moment a box would appear. Since the flag begins as true, rows without a box
        // pass the check at the end unchanged.
        f.m_prompt.m_onAsk
            = [&] { handledBeforeBox = !f.runButton()->isEnabled() && !f.manager().m_loggerConnected; };

        // A failed check inside step() only returns from step(), so the loop has to look for a
        // failure itself. Without that the remaining events would run on a broken state and hide
        // the first cause.
        for (const QString &event : script.split(QLatin1Char(' '))) {
            step(event);
            if (QTest::currentTestFailed())
                return;
        }

        CustomRunButton *button = f.runButton();
        QCOMPARE(button->m_look, look);
        QCOMPARE(button->m_runState, state);
        // What the button itself reports. A disabled run button also makes the manual button
        // inside it report disabled, which is why the next comparison asks relative to the parent:
        // in "lost idle" the run button is off while the manual one still counts as on.
        QCOMPARE(button->isEnabled(), runEnabled);
        // The manual-sample button sits on the run button: its own state, apart from its parent's.
        QCOMPARE(button->m_pManualButton->isEnabledTo(button), manualEnabled);
        QCOMPARE(f.setupState(), setupState);
        QCOMPARE(userStarted.count(), starts);
        QCOMPARE(f.commands(), commands);
        // Goes through all four lines and not just the expected ones. For the row "click" this
        // demands one entry for the first line and none for the other three.
        for (const QString &line : kRunLines)
            QCOMPARE(RunControlFixture::logCount(line), logs.count(line));
        QCOMPARE(f.m_prompt.titles(), boxes);
        QVERIFY(handledBeforeBox);
        // The titles were compared just above, and a mismatch returns from the test, so first() is
        // reached only when a request exists.
        if (!boxes.isEmpty()) {
            QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Warning);
            QCOMPARE(f.m_prompt.m_requests.first().text,
                QStringLiteral("Logger failed to start running. Please reconnect the logger."));
            QCOMPARE(f.m_prompt.m_parents.first(), &f.manager());
        }
    }

    // The timer that protected a start the logger lost must not start a run later; the user
    // learns that the run asked for ended with the logger.
    void lostLoggerCancelsPendingTimers()
    {
        // Covers both timers in turn: first the protection timer of a plain start, then the delay
        // timer of trigger type 5, each cut off by a lost logger.
        CWindowsManager &m = f.manager();
        m.OnRun();
        f.hub()->SignalLoggerDisconnected();
        QVERIFY(!m.m_pLoggerProtectionTimer->isActive());
        // Found again, with its sensor.
        f.hub()->SignalLoggerEndDetection(true);
        // Losing the logger emptied the setup, so the sensor must be selected again. Otherwise the
        // next click would be refused for want of a sensor and never reach the delay.
        f.setup()->m_SelectedSensors = { f.m_sensor.get() };
        f.setup()->m_TriggerType = 5;
        f.setup()->m_TriggerDelay = 20;
        m.OnRun();
        // Confirms that the delay is really pending before the logger is lost a second time.
        QCOMPARE(f.runButton()->m_runState, 7);
        f.hub()->SignalLoggerDisconnected();
        QVERIFY(!f.setupController()->m_pTriggerDelayTimer->isActive());
        // Turns the event loop long enough for a leftover start to show itself. State 0 afterwards
        // means that neither timer brought a run to life.
        QTest::qWait(200);
        QCOMPARE(f.runButton()->m_runState, 0);
        const QString lost = QStringLiteral("The logger was disconnected, so the run ended. The data received is kept.");
        // One message for each of the two ended runs, the one waiting for its confirmation and the
        // one still in its delay.
        QCOMPARE(f.m_prompt.texts(), (QStringList { lost, lost }));
    }

    // A logger found again while a start was pending: the old timeout starts nothing.
    void redetectionIgnoresOldTimeout()
    {
        CWindowsManager &m = f.manager();
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        m.OnRun();
        // Finding the logger puts the button back to 0 at once, although the timer of the start
        // before it may still be running.
        f.hub()->SignalLoggerEndDetection(true);
        QCOMPARE(f.runButton()->m_runState, 0);
        // Lets the old timer run out, since its expiry is the event under test. The one start
        // counted below is the click's own, and the missing box shows that the expiry is not
        // reported as a failed start either.
        QTRY_VERIFY_WITH_TIMEOUT(!m.m_pLoggerProtectionTimer->isActive(), 10000);
        QCOMPARE(userStarted.count(), 1);
        QCOMPARE(f.runButton()->m_runState, 0);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    // Rules held by the rows: with a rate other than 0 a run needs at least two samples, so 8 with
    // 1 or 0 is refused and 8 with 2 starts. Rate 0 is exempt, and so is mode 3, which instead
    // needs firmware 5 or above. A kind of -1 means that no box is expected.
    void preStartChecks_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("firmwareMajor");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");

        const QString duration = QStringLiteral("Please set experiment duration.");
        const QString weather = QStringLiteral("Weather Station works only with Dravion firmware version 5.0 "
                                               "and above. Please upgrade your dravion firmware.");
        QTest::newRow("one sample at a rate")
            << 8 << 1 << 1 << 5 << 0 << int(CPrompt::Information) << duration;
        QTest::newRow("no samples at a rate")
            << 8 << 0 << 1 << 5 << 0 << int(CPrompt::Information) << duration;
        QTest::newRow("manual sampling needs none") << 0 << 1 << 1 << 5 << 1 << -1 << QString();
        QTest::newRow("two samples") << 8 << 2 << 1 << 5 << 1 << -1 << QString();
        QTest::newRow("weather ignores duration") << 8 << 1 << 3 << 5 << 1 << -1 << QString();
        // This row and the next differ only in the firmware, 4 against 5, so they pin the limit
        // itself.
        QTest::newRow("weather firmware 4") << 8 << 100 << 3 << 4 << 0 << int(CPrompt::Critical) << weather;
        QTest::newRow("weather firmware 5") << 8 << 100 << 3 << 5 << 1 << -1 << QString();
    }
    void preStartChecks()
    {
        QFETCH(int, rate);
        QFETCH(int, samples);
        QFETCH(int, mode);
        QFETCH(int, firmwareMajor);
        QFETCH(int, starts);
        QFETCH(int, kind);
        QFETCH(QString, text);
        f.setup()->m_RateCode = rate;
        f.setup()->m_NumberOfSamples = samples;
        f.setup()->m_LoggerVersion[0] = firmwareMajor;
        // Mode 3 is the weather station, as the rows' names and messages show. It is set straight
        // in the settings, without opening the weather station's window.
        f.controller()->m_Settings.m_applicationMode = mode;
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        f.manager().OnRun();
        QCOMPARE(userStarted.count(), starts);
        // An accepted run waits for the logger in state 1; a refused one leaves the button as it
        // was.
        QCOMPARE(f.runButton()->m_runState, starts ? 1 : 0);
        if (kind < 0) {
            QVERIFY(f.m_prompt.m_requests.isEmpty());
            return;
        }
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request &box = f.m_prompt.m_requests.first();
        QWidget *boxParent = f.m_prompt.m_parents.first();
        QCOMPARE(int(box.kind), kind);
        QCOMPARE(box.title, QStringLiteral("Quvarin"));
        QCOMPARE(box.text, text);
        QVERIFY(!boxParent);
        // The refusal comes before the setup is locked or its polling stopped, so the user can
        // correct the duration straight away.
        QCOMPARE(f.setupState(), QStringLiteral("polling open"));
    }

    // A run the logger cannot record never starts, whatever asks for it (the logger's own button
    // and the record lock do not go through the run button): it is refused with a word.
    void runWithNothingToRecordIsRefused_data()
    {
        // The word tells the test what to take away from an otherwise runnable setup, so each row
        // lacks one thing only. The weather flag changes the wording for missing sensors.
        QTest::addColumn<QString>("lack");
        QTest::addColumn<bool>("weather");
        QTest::addColumn<QString>("text");
        QTest::newRow("no logger")
            << "logger" << false
            << "No connection to the Logger. Connect the logger by its USB cable or by "
               "Bluetooth, or choose Logger > Connect. Run comes on once the logger is found.";
        QTest::newRow("no sensor reported yet")
            << "sensor" << false
            << "The logger has no sensor to record yet. Select a sensor in the setup, then press Run again.";
        QTest::newRow("no measurement ticked")
            << "measurement" << false
            << "The logger has no sensor to record yet. Select a sensor in the setup, then press Run again.";
        QTest::newRow("no rate for the sensors") << "rate" << false
                                                 << "No sampling rate suits the selected sensors. Change the "
                                                    "sensor selection in the setup, then press Run "
                                                    "again.";
        QTest::newRow("ISE type not chosen") << "ise" << false << "Please select ISE type first.";
        QTest::newRow("manual X without a name")
            << "manualx" << false << "Please enter the name and unit of the X values before you run.";
        // The weather station's screen has no setup to send the user to.
        const QString noWeatherSensor
            = QStringLiteral("The weather station has no weather sensor to record. "
                             "Connect a weather sensor to the logger, then press Run "
                             "again.");
        // The same two lacks as above with another text. A missing logger, in the last row, keeps
        // its general message in this mode as well.
        QTest::newRow("weather station, no sensor") << "sensor" << true << noWeatherSensor;
        QTest::newRow("weather station, no weather sensor") << "measurement" << true << noWeatherSensor;
        QTest::newRow("weather station, no logger")
            << "logger" << true
            << "No connection to the Logger. Connect the logger by its USB cable or by "
               "Bluetooth, or choose Logger > Connect. Run comes on once the logger is found.";
    }
    void runWithNothingToRecordIsRefused()
    {
        QFETCH(QString, lack);
        QFETCH(bool, weather);
        QFETCH(QString, text);
        if (weather)
            f.controller()->m_Settings.m_applicationMode = 3;
        // Built for every row but selected only for "ise". The setup stores its address, so it has
        // to outlive the run attempt.
        CSensorProperties ise;
        ise.m_SensorIndex = 130;
        ise.m_Port = 2;
        ise.setDeafultMeasurements();
        ise.activateSensor();
        if (lack == QLatin1String("logger"))
            f.manager().m_loggerConnected = false;
        else if (lack == QLatin1String("sensor"))
            f.setup()->m_SelectedSensors.clear();
        else if (lack == QLatin1String("measurement"))
            f.m_sensor->GetMeasurement(0)->m_bActive = false;
        else if (lack == QLatin1String("ise"))
            f.setup()->m_SelectedSensors.append(&ise);
        else if (lack == QLatin1String("rate"))
            f.setupController()->m_rateCodes.clear();
        // Set in both directions: on for "manualx" and off for the others, so that no other row is
        // refused for its X values.
        f.setup()->m_bManualX = lack == QLatin1String("manualx");
        // Declared after the sensor and therefore run before the sensor is destroyed, also when a
        // comparison returns early. Where the sensor was never added, removeAll finds nothing and
        // does no harm.
        auto forget = qScopeGuard([&] { f.setup()->m_SelectedSensors.removeAll(&ise); });
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);

        // Calls the manager directly, as the logger's button and the record lock do, so the
        // refusal cannot rely on the run button being disabled.
        f.manager().OnRun();
        QCOMPARE(userStarted.count(), 0);
        QCOMPARE(f.runButton()->m_runState, 0);
        QCOMPARE(f.m_prompt.texts(), QStringList { text });
        QVERIFY(!f.runButton()->isEnabled());
        QCOMPARE(f.runButton()->toolTip(), text); // the grey button says the same on hovering
        QCOMPARE(f.commands(), QString());
        // The setup stays open for what is missing.
        QVERIFY(f.setupState().endsWith(QLatin1String(" open")));
    }

    // The run button follows the setup as it changes, not only at the updater's next pass: on
    // while there is something to record, off while the logger's sensors are not known (after a
    // connection the end of the stopped run comes before them).
    void runButtonFollowsTheSetup()
    {
        CustomRunButton *button = f.runButton();
        // Changing the list alone tells nobody; the signal on the next line is what makes the
        // button follow. The three parts of this test use different signals, so each of them has
        // to bring the button up to date.
        f.setup()->m_SelectedSensors.clear();
        f.hub()->SignalSetupWindowUpdated();
        QTRY_VERIFY(!button->isEnabled());
        f.setup()->m_SelectedSensors = { f.m_sensor.get() };
        emit f.hub()->sensorListHasChanged();
        QTRY_VERIFY(button->isEnabled());

        // This time the list is emptied without a setup signal. The end of the run must leave the
        // button off by itself when it returns to state 0.
        f.setup()->m_SelectedSensors.clear();
        f.hub()->SignalLoggerExperimentEnd();
        QTRY_COMPARE(button->m_runState, 0);
        QVERIFY(!button->isEnabled());
        f.setup()->m_SelectedSensors = { f.m_sensor.get() };
        f.hub()->SignalLoggerStatusArrived(1);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(f.m_window->m_pExperimentModeButton->isEnabled());
    }

    // The adapter refuses a fast run right after a stop: the click is dropped without a word.
    void refusedStartIsSilent()
    {
        // init has already built the fixture with its default logger, so it is torn down and built
        // again as an adapter. cleanup later takes down this second one.
        f.tearDown();
        f.setUp(CLogicManager::AdapterType);
        f.setup()->m_RateCode = 13;
        // The clock is fixed at 1500 and the last stop is put at 1000, so the click comes exactly
        // 500 after the stop, however slow the machine is.
        f.controller()->setMonotonicClock([] { return qint64(1500); });
        f.controller()->m_pRivIvirManager->m_StopTime = 1000;
        // Makes sure the refusal is really in force; otherwise the checks below could hold for
        // some other reason.
        QVERIFY(!f.controller()->IsLoggerAllowToRun());
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        f.manager().OnRun();
        QCOMPARE(userStarted.count(), 0);
        QCOMPARE(f.runButton()->m_runState, 0);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        // The click is dropped before it is even logged, unlike a click in stateMachine(), which
        // logs this line once.
        QCOMPARE(RunControlFixture::logCount(kRunLines[0]), 0);
    }

    // "covered" tells whether the selected sensors can serve all the measurements a workbook asks
    // for. A workbook that asks for nothing counts as covered.
    void workbookSensors_data()
    {
        QTest::addColumn<QList<int>>("measurements");
        QTest::addColumn<bool>("covered");
        QTest::newRow("no measurements") << QList<int>() << true;
        QTest::newRow("temperature selected") << QList<int> { WM_TEMPERATURE } << true;
        QTest::newRow("force missing") << QList<int> { WM_TEMPERATURE, WM_FORCE } << false;
    }
    void workbookSensors()
    {
        QFETCH(QList<int>, measurements);
        QFETCH(bool, covered);
        // One selected, active temperature sensor.
        const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
        // Takes the first catalogue entry that serves temperature and not force. A sensor serving
        // both would cover the "force missing" row and spoil it. The search starts at 1, so -1
        // still means that nothing was found.
        int temperature = -1;
        for (int i = 1; i < CSensorInfo::kNumSensors && temperature < 0; ++i)
            if (CSensorInfo::isTemperatureSensor(i)
                && CSensorInfo::recordServes(catalogue->record(i), WM_TEMPERATURE)
                && !CSensorInfo::recordServes(catalogue->record(i), WM_FORCE))
                temperature = i;
        QVERIFY(temperature > 0);
        CSensorProperties sensor;
        sensor.m_SensorIndex = temperature;
        sensor.setDeafultMeasurements();
        sensor.activateSensor();
        f.setup()->m_SelectedSensors.append(&sensor);
        // The setup holds the address of a local sensor, so the list is emptied when the test
        // leaves, by whichever return.
        auto forget = qScopeGuard([&] { f.setup()->m_SelectedSensors.clear(); });

        CWorkbook workbook;
        for (int m : measurements)
            workbook.m_measurements << WorkbookMeasurement(m);
        QCOMPARE(f.manager().verifyWorkbookSensors(&workbook), covered);

        // The run starts either way; a missing sensor only informs.
        f.manager().m_pWorkbooksManager->m_pOpenedWorkbook = &workbook;
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        f.manager().OnRun();
        // Taken back right after the run and before the comparisons, because a failing comparison
        // returns at once and would leave the manager pointing to a destroyed local workbook.
        f.manager().m_pWorkbooksManager->m_pOpenedWorkbook = nullptr;
        QCOMPARE(userStarted.count(), 1);
        QCOMPARE(f.m_prompt.m_requests.size(), covered ? 0 : 1);
        if (!covered) {
            const CPrompt::Request &box = f.m_prompt.m_requests.first();
            QWidget *boxParent = f.m_prompt.m_parents.first();
            QCOMPARE(box.kind, CPrompt::Information);
            QCOMPARE(box.title, QStringLiteral("Quvarin"));
            QVERIFY(!boxParent);
            // The list of sensors is taken from the workbook itself, so this comparison fixes the
            // wording around it and not its contents.
            QCOMPARE(box.text,
                QStringLiteral("<font size=4>The experiment is set for measuring:\r\n\r\n<br>")
                    + workbook.getRequieredSensorsString(true)
                    + QStringLiteral("\r\n\r\n<br>It is recommended to connect the required sensors that "
                                     "are listed in the activity. </font>"));
            // The fixed text has no comma followed by a space, so the match must come from the
            // sensor list: both measurements are named, not just one.
            QVERIFY(box.text.contains(QStringLiteral(", ")));
        }
    }

    // A manual-X run opens the X-value dialog as it starts.
    void manualXRunOpensDialog()
    {
        // Rate 0 with manual X needs both a name and a unit, or the run would be refused as in the
        // "manualx" row. The label is then made from the name: "Volume" gives "Enter next Volume
        // value".
        f.setup()->m_RateCode = 0;
        f.setup()->m_bManualX = true;
        f.setup()->m_ManualXName = QStringLiteral("Volume");
        f.setup()->m_ManualXUnit = QStringLiteral("ml");
        f.manager().OnRun();
        QVERIFY(f.manager().m_pManualXDialog);
        QVERIFY(f.manager().m_pManualXDialog->isVisible());
        QCOMPARE(f.manager().m_pManualXDialog->findChild<QLabel *>(QStringLiteral("nextvalueLabel"))->text(),
            QStringLiteral("Enter next Volume value"));
        QCOMPARE(f.runButton()->m_runState, 1);
    }

    // For the adapter each manual sample is also a command, s17 after the run's x1. For the logger
    // the request shows in the data manager's flag alone.
    void manualSampling_data()
    {
        QTest::addColumn<double>("loggerType");
        QTest::addColumn<QString>("commands");
        QTest::newRow("logger") << CLogicManager::DravionType << "x1";
        QTest::newRow("adapter") << CLogicManager::AdapterType << "x1 s17";
    }
    void manualSampling()
    {
        QFETCH(double, loggerType);
        QFETCH(QString, commands);
        // Rebuilds what init made, now with the logger type of the row.
        f.tearDown();
        f.setUp(loggerType);
        CWindowsManager &m = f.manager();
        f.setup()->m_RateCode = 0;
        CDataManager *data = CDataManager::m_pDataManager;

        // Idle: the first press opens the dialog, the second (dialog open) starts the run.
        m.OnManual();
        QVERIFY(m.m_pManualXDialog && m.m_pManualXDialog->isVisible());
        QCOMPARE(f.runButton()->m_runState, 0);
        m.OnManual();
        QCOMPARE(f.runButton()->m_runState, 1);
        // The press that starts the run does not ask for a sample as well.
        QVERIFY(!data->m_bManualSample);

        // Running: each press asks for a manual sample.
        m.OnManual();
        QVERIFY(data->m_bManualSample.load());
        QCOMPARE(f.commands(), commands);
        // Puts the request back by hand, so nothing is left waiting for a sample when the dialog
        // is closed and reopened.
        data->m_bManualSample = false;

        // The dialog deletes itself on close: the manager must not keep a dangling pointer.
        m.m_pManualXDialog->setAttribute(Qt::WA_DeleteOnClose);
        m.m_pManualXDialog->close();
        // Closing only schedules the deletion. Delivering the deferred deletes here destroys the
        // dialog within the test, so the next line can see whether the manager's pointer was
        // cleared; the call after that must then make a new dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m.m_pManualXDialog);
        QVERIFY(m.showXManualDialog());
    }

    // The logger's own button runs or samples by the rate.
    void loggerButtonRoutesByRate()
    {
        CWindowsManager &m = f.manager();
        // At rate 0 the first press of the logger's button opens the dialog and starts nothing,
        // just like the first press in manualSampling().
        f.setup()->m_RateCode = 0;
        f.hub()->SignalDravButtonPressed();
        QVERIFY(m.m_pManualXDialog && m.m_pManualXDialog->isVisible());
        QCOMPARE(f.runButton()->m_runState, 0);
        // With the dialog open a manual press would start a run too. Hiding it leaves the rate of
        // 8 as the reason why the next press does.
        m.m_pManualXDialog->hide();
        f.setup()->m_RateCode = 8;
        f.hub()->SignalDravButtonPressed();
        QCOMPARE(f.runButton()->m_runState, 1);
    }

    void manualDialogShowsSampleCount()
    {
        // Builds a run with seven samples before the dialog is asked for, so there is a count for
        // it to pick up as it opens.
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        const int key = data->CreateDataBranch(20484, 1.0, 0, 0, -1);
        run->AddBranchKey(key);
        for (int i = 0; i < 7; ++i)
            data->GetDataBranch(key)->AddSample(i, i);
        // "Caluclate" follows the count once a colorimeter is active.
        CSensorProperties colorimeter;
        colorimeter.m_SensorID = 6560;
        f.setup()->m_ActiveSensors.append(&colorimeter);
        // Removes the local colorimeter before it is destroyed; the list keeps only its address.
        auto forget = qScopeGuard([&] { f.setup()->m_ActiveSensors.removeAll(&colorimeter); });
        emit f.hub()->UserAskXvalue();
        QVERIFY(f.manager().m_pManualXDialog->findChild<QPushButton *>(QStringLiteral("caluclateButton"))->isEnabled());
    }

    void experimentMode()
    {
        // Opens the dialog three times, to leave it by cancel, by OK and by closing the window.
        // After each of them the manager must have dropped its pointer.
        CWindowsManager &m = f.manager();
        f.setup()->m_PhotogateMeasurement = 1;
        f.setup()->m_PhotogateMethod = 1;
        f.setup()->m_FlagWidth = 2.5;
        f.setup()->m_GateDistance = 15.0;
        m.OnExperimentModeButton();
        // A QPointer turns null when its object is destroyed, which lets the test tell a dialog
        // that was merely hidden from one that was deleted.
        QPointer<CExperimentModeDialog> dialog = m.m_pExperimentModeDialog;
        QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
        QCOMPARE(dialog->m_measurement, 1);
        QCOMPARE(dialog->m_method, 1);
        QCOMPARE(dialog->m_width, 2.5f);
        QCOMPARE(dialog->m_distance, 15.0f);
        QCOMPARE(dialog->m_mainWindow, f.m_window.get());

        // Cancel copies nothing back.
        dialog->m_method = 3;
        dialog->reject();
        QCOMPARE(f.setup()->m_PhotogateMethod, 1);
        // The manager forgets the dialog at once, while the object itself lives on until the
        // deferred delete is delivered on the next line.
        QVERIFY(!m.m_pExperimentModeDialog);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);

        // OK copies back and sets the run mode; closing forgets the dialog too.
        m.OnExperimentModeButton();
        dialog = m.m_pExperimentModeDialog;
        dialog->m_method = 3;
        dialog->m_distance = 30.5f;
        dialog->m_runMode = 1;
        dialog->accept();
        QCOMPARE(f.setup()->m_PhotogateMethod, 3);
        // The dialog keeps floats and the setup is compared as a double. 30.5 is exact in both, so
        // the way back does not change it.
        QCOMPARE(f.setup()->m_GateDistance, 30.5);
        QCOMPARE(f.m_window->m_currentRunMode, 1);
        QVERIFY(!m.m_pExperimentModeDialog);

        m.OnExperimentModeButton();
        dialog = m.m_pExperimentModeDialog;
        dialog->close();
        QVERIFY(!m.m_pExperimentModeDialog);
    }

    // --- video recording locked to the run ---------------------------------------------------

    void recordWithoutVideoWindowDoesNothing()
    {
        // Without a video window the request ends quietly, with no box, whereas a missing audio
        // input is reported.
        QSignalSpy start(f.hub(), &CSorvantaSignals::VideoRecordStart);
        f.manager().OnVideoRecord();
        QCOMPARE(start.count(), 0);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
    }

    void recordWithoutAudioInput()
    {
        // Installs a device list without any audio input for the length of this test.
        quvarin::test::ScopedTestDevices noAudioInput;
        CWindowsManager &m = f.manager();
        m.ShowVideoWindow(true);
        m.m_pCurrentVideo = m.m_pVideoWindow;
        // The lock ties a recording to a run. It is switched on so that the count of started runs
        // below proves something: a recording that cannot begin must not start a run either.
        m.OnVideoLock();
        QSignalSpy start(f.hub(), &CSorvantaSignals::VideoRecordStart);
        QSignalSpy userStarted(f.hub(), &CSorvantaSignals::UserStartedRun);
        m.OnVideoRecord();
        QCOMPARE(start.count(), 0);
        QCOMPARE(userStarted.count(), 0);
        QVERIFY(!m.m_videoRecording);
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(f.m_prompt.m_requests.first().title, QString());
        QCOMPARE(f.m_prompt.m_requests.first().text,
            QStringLiteral("Quvarin cannot detect any audio input. Please check your video setup."));
    }

    // Two presses in a row count as one: the second comes before the button is ready again and
    // must not stop the recording. Once the ready flag is back, the third press does stop it.
    void recordButtonDebounce()
    {
        // An audio input makes recording possible; without a camera nothing records.
        quvarin::test::ScopedTestDevices devices;
        devices->audio = { { 0, QStringLiteral("Mic") } };
        CWindowsManager &m = f.manager();
        m.ShowVideoWindow(true);
        m.m_pCurrentVideo = m.m_pVideoWindow;
        QSignalSpy start(f.hub(), &CSorvantaSignals::VideoRecordStart);
        QSignalSpy stop(f.hub(), &CSorvantaSignals::VideoRecordStop);
        m.OnVideoRecordButton();
        m.OnVideoRecordButton();
        QCOMPARE(start.count(), 1);
        QCOMPARE(stop.count(), 0);
        // Clicks on a checkable button can flip its mark, so the mark is compared with the
        // recording: still on after the ignored press, off after the stop.
        QVERIFY(f.m_window->m_pRecordButton->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(m.m_videoRecordButtonReady, 10000);
        m.OnVideoRecordButton();
        QCOMPARE(stop.count(), 1);
        QVERIFY(!m.m_videoRecording);
        QVERIFY(!f.m_window->m_pRecordButton->isChecked());
    }

    // With the lock on the recording and the run follow each other.
    void videoLock_data()
    {
        // The row chooses which side the user starts, the recording or the run; the other side has
        // to follow.
        QTest::addColumn<bool>("runFirst");
        QTest::newRow("record first") << false;
        QTest::newRow("run first") << true;
    }
    void videoLock()
    {
        QFETCH(bool, runFirst);
        // An audio input makes recording possible; without a camera nothing records.
        quvarin::test::ScopedTestDevices devices;
        devices->audio = { { 0, QStringLiteral("Mic") } };
        CWindowsManager &m = f.manager();
        m.ShowVideoWindow(true);
        m.m_pCurrentVideo = m.m_pVideoWindow;
        m.OnVideoLock();
        QVERIFY(m.m_videoLock);

        // Declared before the context object, and so destroyed after it. The connections die with
        // the context, hence no late signal can write to a list that is gone.
        QStringList order;
        QObject context;
        CSorvantaSignals *hub = f.hub();
        connect(hub, &CSorvantaSignals::VideoStopAllStreams, &context, [&] { order << "streams"; });
        connect(hub, &CSorvantaSignals::VideoRecordStart, &context, [&] { order << "record"; });
        connect(hub, &CSorvantaSignals::VideoRecordStop, &context, [&] { order << "record stop"; });
        connect(hub, &CSorvantaSignals::UserStartedRun, &context, [&] { order << "run"; });
        if (runFirst)
            m.OnRun();
        else
            m.OnVideoRecord();
        // The order is the same from either side: the streams are stopped, the recording begins
        // and the run comes last, so the film already covers the run's first moment. Each entry
        // appears once, which shows that the two sides do not keep starting each other.
        QCOMPARE(order, (QStringList { "streams", "record", "run" }));
        QVERIFY(m.m_videoRecording);
        QCOMPARE(f.runButton()->m_runState, 1);

        // The run ends: the recording stops after the settling.
        step("started");
        // The button is in state 4 by now, so this click is the request to stop and not a second
        // start.
        step("click");
        step("ended");
        step("settle");
        QCOMPARE(order.last(), QStringLiteral("record stop"));
        QVERIFY(!m.m_videoRecording);
        QCOMPARE(f.runButton()->m_runState, 0);
    }

    // --- waits -----------------------------------------------------------------------------------

    void waitsKeepDeliveringEvents()
    {
        // Checks three waits: each must let events through where it should, and end on its
        // condition or on its time limit.
        CWindowsManager &m = f.manager();
        bool delivered = false;
        // A zero timer fires only when the event loop turns, so it shows whether the wait
        // processes events or just blocks.
        QTimer::singleShot(0, &m, [&] { delivered = true; });
        m.WaitHere(20);
        QVERIFY(delivered);

        // The status arrives during the wait and ends it.
        f.setup()->m_bStatusReceived = false;
        QTimer::singleShot(10, &m, [&] { f.hub()->SignalLoggerStatusArrived(0); });
        QElapsedTimer clock;
        clock.start();
        m.WaitConnection(60000);
        QVERIFY(f.setup()->m_bStatusReceived);
        // The limit was 60000 ms and the status came after about 10. Staying under half the limit
        // proves that the status ended the wait, with room to spare on a slow machine.
        QVERIFY(clock.elapsed() < 30000);

        // Without unsaved data no event is processed at all.
        bool ran = false;
        // Left pending on purpose. It must not have fired after the first WaitSaveData, which
        // returns at once without data to save, and it does fire in the second one, where the loop
        // turns.
        QTimer::singleShot(0, &m, [&] { ran = true; });
        m.setHasDataToSave(false);
        m.WaitSaveData(60000);
        QVERIFY(!ran);
        // With unsaved data it waits until a save clears the flag.
        m.setHasDataToSave(true);
        QTimer::singleShot(10, &m, [&] { m.onNoMoredataToSave(); });
        m.WaitSaveData(60000);
        QVERIFY(ran);
        QVERIFY(!m.hasDataToSave());
        // And gives up after its time.
        m.setHasDataToSave(true);
        // Running out of time does not count as a save: the flag stays set, so the caller can
        // still tell that there is unsaved data.
        m.WaitSaveData(20);
        QVERIFY(m.hasDataToSave());
    }
};

// Supplies the program's entry point for this class. The generated file included after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QUVARIN_TEST_MAIN(TestRunControl)
#include "tst_runcontrol.moc"
