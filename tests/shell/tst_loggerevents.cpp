/*
 * Feeds logger events (run started and ended, samples lost, detection, disconnection, downloads,
 * status) into the signal hub of a run-control fixture and checks what the windows manager, run
 * button, setup, upload queue and log make of them. A test first brings the fixture's controller,
 * setup and fake logger into a known state, then signals the event, then reads the results, mostly
 * with no wait between, so the handlers have to act within the call. Waits appear where a timer, a
 * window or a message box is involved. Tests with several cases take their rows from the matching
 * _data function.
 */
#include "runcontrolfixture.h"

#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "graph/graphwindow.h"
#include "sensors/sensorinfo.h"
#include "setup/setupdialogs.h"
#include "update/updatemanager.h"
#include "ui_firmwaredialog.h"
#include "upload/xmlrpc.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "weather/weatherwindow.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksmanager.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>
#include <vector>

using quvarin::test::RunControlFixture;

namespace
{
// Scans the catalogue from index 0 and gives the first match, so with duplicate ids the lowest
// index wins. It gives -1 when no entry has the id; a caller must check for that before using the
// result as m_SensorIndex.
int catalogueIndexWithLoggerId(int id)
{
    for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
        if (CSensorInfo::getDravionSensorID(i) == id)
            return i;
    return -1;
}
}

// The one fixture member is shared by all the slots and rebuilt between them, so a test must not
// count on state from an earlier one. Tests that need another logger type tear it down and set it
// up again themselves.
class TestLoggerEvents : public QObject
{
    Q_OBJECT

    RunControlFixture f;

    // Makes a run folder and hangs count new branches on it through the data manager, with no
    // sample stored. Callers that ignore the returned folder want only this effect: a run with
    // series now exists, which the start handler can find.
    CDataFolder *runWithSeries(int count)
    {
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        for (int i = 0; i < count; ++i)
            run->AddBranchKey(data->CreateDataBranch(20480, 1.0, 0, 0, -1));
        return run;
    }

    // The uploader, logged in with live upload on and its worker stopped, so that what the run
    // control asks of it stays in its queue.
    XMLRPC *heldUpload()
    {
        // The worker has to be stopped before the event under test is signalled; otherwise it
        // could take packets off the queue before queuedKinds reads them.
        XMLRPC *upload = f.controller()->m_pXmlRpc;
        upload->Exit();
        upload->m_loggedIn = true;
        upload->m_onlineUpload = true;
        return upload;
    }
    // Lists the kinds of the waiting packets in queue order and removes none, so repeated calls
    // see the queue grow, as from 3, 4 to 3, 4, 5. dataKeys receives the keys of the last Data
    // packet and is left as it was when there is none.
    static QList<int> queuedKinds(XMLRPC *upload, QList<int> *dataKeys = nullptr)
    {
        // Held for the whole walk, since the packets are read through pointers that the queue
        // still owns.
        std::lock_guard<std::mutex> lock(upload->m_queue.m_packetsMutex);
        QList<int> kinds;
        for (XMLPacket *packet : qAsConst(upload->m_queue.m_packets)) {
            kinds << packet->m_kind;
            if (dataKeys && packet->m_kind == XMLPacket::Data)
                *dataKeys = static_cast<XMLDataPacket *>(packet)->m_keys;
        }
        return kinds;
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    // Qt calls init and cleanup around each data row, not just around each function, so a row
    // never meets the button state or queue of the row before.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // --- run started ---------------------------------------------------------------------------

    void startedRun_data()
    {
        // In the rows, state is the run button's m_runState after the start event, uploaded tells
        // whether the live upload queued its packets, and made whether the run's series exist
        // before the event.
        QTest::addColumn<bool>("alreadyRunning");
        QTest::addColumn<bool>("loggerRunning");
        QTest::addColumn<bool>("calibration");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<bool>("made");
        QTest::newRow("logger running") << false << true << false << 0 << 4 << true << true;
        QTest::newRow("answered hello while running") << true << false << false << 0 << 4 << true << true;
        // The whole run arrived before its start was handled: its series make it this run.
        QTest::newRow("over already") << false << false << false << 0 << 4 << true << true;
        // With neither flag set and no series there is nothing to show that a run began, so the
        // button stays at 1, where OnRun put it, and the queue stays empty.
        QTest::newRow("neither, no run made") << false << false << false << 0 << 1 << false << false;
        // The calibration flag outweighs a running logger and existing series: the button stays at
        // 1 and nothing is queued.
        QTest::newRow("calibration run") << false << true << true << 0 << 1 << false << true;
        // Run mode 1 reaches state 4 like a timed run but queues nothing for the live upload.
        QTest::newRow("photogate run") << false << true << false << 1 << 4 << false << true;
    }
    void startedRun()
    {
        QFETCH(bool, alreadyRunning);
        QFETCH(bool, loggerRunning);
        QFETCH(bool, calibration);
        QFETCH(int, runMode);
        QFETCH(int, state);
        QFETCH(bool, uploaded);
        QFETCH(bool, made);
        f.m_window->SetCurrentRunMode(runMode);
        XMLRPC *upload = heldUpload();
        // State 1 is the button's state between the user's request and the logger's start. The
        // event below has to move it on to 4, or leave it there.
        f.manager().OnRun();
        QCOMPARE(f.runButton()->m_runState, 1);
        QList<int> keys;
        if (made) {
            CDataFolder *run = runWithSeries(3);
            for (int i = 0; i < 3; ++i)
                keys << run->m_BranchKeys.GetAt(i);
        }
        f.setup()->m_bLoggerRunning = alreadyRunning;
        f.setup()->m_bCalibrationRun = calibration;
        f.m_logger->m_running = loggerRunning;

        f.hub()->SignalLoggerStartedRun();
        QCOMPARE(f.runButton()->m_runState, state);
        QList<int> dataKeys;
        // The keys are compared over the length of the packet's own list, so they must match the
        // run's branches in order from the first. Where nothing is queued, both sides are empty.
        QCOMPARE(queuedKinds(upload, &dataKeys), uploaded ? (QList<int> { 3, 4 }) : QList<int>());
        QCOMPARE(dataKeys, keys.mid(0, dataKeys.size()));
        // A calibration run must not even reach the handler's log line, and the checks after this
        // block hold for ordinary starts only.
        if (calibration) {
            QCOMPARE(RunControlFixture::logCount(QStringLiteral("loggerStartedRunning")), 0);
            return;
        }
        // The flags are logged as 0 or 1, so the row "logger running" expects "ar 0 isRunning 1".
        // A count of exactly 1 also shows that the start was not handled twice.
        QCOMPARE(RunControlFixture::logCount(
                     QStringLiteral("CWindowsManager::loggerStartedRunning ar %1 isRunning %2")
                         .arg(int(alreadyRunning))
                         .arg(int(loggerRunning))),
            1);
        // The setup shrinks to its minimal window in every row that gets this far, also in the one
        // where no run was made and the button stays at 1.
        QVERIFY(!f.setupController()->m_pMinimalSetupWindow->isHidden());
        QVERIFY(f.setupController()->m_pFullSetupWindow->isHidden());
        // Once the start has been accepted, the protection timer must no longer be running, or it
        // could still act on a run that is under way.
        if (state == 4)
            QVERIFY(!f.manager().m_pLoggerProtectionTimer->isActive());
    }

    void startedRunEndsCompareView_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("lab") << 1;
        QTest::newRow("weather station") << 3;
    }
    void startedRunEndsCompareView()
    {
        QFETCH(int, mode);
        CWindowsManager &m = f.manager();
        f.controller()->m_Settings.m_applicationMode = mode;
        // The size fixes the numbers of the layout check at the end: a graph that starts at x 380
        // is 1200 - 380 = 820 wide and takes the full height of 900.
        m.resize(1200, 900);
        auto *compare = new CCompareWindow(&m, Qt::SubWindow);
        compare->setAttribute(Qt::WA_DeleteOnClose);
        m.addSubWindow(compare);
        compare->show();
        m.m_pCompareWindow = compare;
        m.m_compareMode = true;
        // Hidden first, so that finding it shown afterwards proves that leaving the compare view
        // brought it back.
        m.m_pHistoryWindow->hide();
        // A geometry the lab layout would not give. In mode 1 the event has to change it to (380,
        // 0, 820, 900); in mode 3 it must not become that.
        m.m_pCurrentGraph->setGeometry(0, 0, 100, 100);
        f.m_logger->m_running = true;
        f.hub()->SignalLoggerStartedRun();
        // Closing a window with WA_DeleteOnClose only posts its deletion, which normally waits for
        // the event loop. Sending those events here deletes the window at once, before the pointer
        // is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m.m_compareMode);
        QVERIFY(!m.m_pCompareWindow);
        QVERIFY(!m.m_pHistoryWindow->isHidden());
        // Only the lab layout is arranged again.
        QCOMPARE(m.m_pCurrentGraph->geometry() == QRect(380, 0, 820, 900), mode != 3);
    }

    // --- run ended -------------------------------------------------------------------------------

    void endedRun_data()
    {
        // Here state is the button's m_runState directly after the end event, and finishes is the
        // number of End packets in the upload queue.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("runMode");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("finishes");
        QTest::newRow("connected") << true << 0 << 6 << 1;
        // Gone, the logger leaves the state to the disconnect, which returns the button to rest.
        QTest::newRow("logger gone") << false << 0 << 4 << 1;
        // Ends in state 6 like the connected timed run, but sends no End packet because mode 1
        // never began a live upload.
        QTest::newRow("photogate") << true << 1 << 6 << 0;
    }
    void endedRun()
    {
        QFETCH(bool, connected);
        QFETCH(int, runMode);
        QFETCH(int, state);
        QFETCH(int, finishes);
        CWindowsManager &m = f.manager();
        f.m_window->SetCurrentRunMode(runMode);
        XMLRPC *upload = heldUpload();
        m.OnRun();
        // The run's series exist, so the live upload begins and has an end to send.
        runWithSeries(2);
        f.m_logger->m_running = true;
        f.hub()->SignalLoggerStartedRun();
        QVERIFY(m.m_runInProgress);
        // The fake logger must already report that it has stopped, and whether it is still
        // connected, when the end event arrives.
        f.m_logger->m_running = false;
        f.m_logger->m_connected = connected;
        f.hub()->SignalLoggerExperimentEnd();
        QVERIFY(!m.m_runInProgress);
        QCOMPARE(f.runButton()->m_runState, state);
        QCOMPARE(queuedKinds(upload).count(XMLPacket::End), finishes);
        // Settling is checked only for a logger that is still there; in the other row the button
        // stays at 4 and no return to rest would follow here.
        if (!connected)
            return;
        // Disabled for the settling time, then stopped with the setup enabled.
        QVERIFY(!f.runButton()->isEnabled());
        QVERIFY(!f.runButton()->m_pManualButton->isEnabled());
        QCOMPARE(f.manager().m_pLoggerProtectionTimer->interval(), m.m_timings.settleMs);
        // The button goes from 6 to 0 when the protection timer, set to settleMs, runs out. The
        // wait of up to 10 s is only a ceiling: the check goes on as soon as the state is 0.
        QTRY_COMPARE_WITH_TIMEOUT(f.runButton()->m_runState, 0, 10000);
        QVERIFY(f.runButton()->isEnabled());
        QCOMPARE(f.runButton()->m_look, CustomRunButton::Stopped);
        QCOMPARE(f.setupState(), QStringLiteral("polling open"));
    }

    // The second OnRun is the user's stop. It must add no packet to the queue; the End packet,
    // kind 5, may come only with the logger's own end event, after the packets 3 and 4 of the
    // start.
    void stopWhileRunningLeavesUploadToTheEnd()
    {
        XMLRPC *upload = heldUpload();
        f.manager().OnRun();
        f.m_logger->m_running = true;
        runWithSeries(2);
        f.hub()->SignalLoggerStartedRun();
        QCOMPARE(queuedKinds(upload), (QList<int> { 3, 4 }));
        // Stopping the run does not cut the upload: what the run stored still goes out, and the
        // logger's end closes the upload with its end call.
        f.manager().OnRun();
        QCOMPARE(queuedKinds(upload), (QList<int> { 3, 4 }));
        // The whole text is compared, so any further command to the logger from the two OnRun
        // calls would fail here.
        QCOMPARE(f.commands(), QStringLiteral("x1 s5"));
        f.hub()->SignalLoggerExperimentEnd();
        QCOMPARE(queuedKinds(upload), (QList<int> { 3, 4, 5 }));
    }

    // --- samples lost for good ------------------------------------------------------------------

    // A run that lost samples for good: where one of its series totals counts (drops, rain, a
    // Geiger-Mueller counter's total), its end tells that those totals leave out the missing
    // samples' counts; a run whose series total nothing says nothing of totals.
    void lostSamplesTellTheShortTotals_data()
    {
        // The records are catalogue indexes, used as m_SensorIndex, and text is the complete
        // message expected at the run's end.
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QList<int>>("measurements"); // ticked, of every sensor; empty: all
        QTest::addColumn<bool>("twoGaps");
        QTest::addColumn<QString>("text");
        // Samples are numbered from 1. The test stores two frames and then loses three, so the gap
        // runs from sample 3 to sample 5.
        const QString lost = QStringLiteral("3 samples of the run did not arrive from the logger (sample 3 to "
                                            "sample 5). The run shows a gap there; every other sample is at "
                                            "its own time.");
        QTest::newRow("drop counter") << QList<int> { 109 } << QList<int>() << false
                                      << lost + " The running totals (Drop Counter, Volume) after the gap leave "
                                                "out the counts of the missing samples, which are not known.";
        QTest::newRow("rain gauge") << QList<int> { 152 } << QList<int>() << false
                                    << lost + " The running totals (Rain) after the gap leave out the counts of "
                                              "the missing samples, which are not known.";
        QTest::newRow("Geiger-Mueller counter")
            << QList<int> { 149 } << QList<int>() << false
            << lost + " The running totals (Total Counts) after the gap leave out the counts of the missing "
                      "samples, which are not known.";
        // The pulley adds a spoke's length to its distance for each sample with a pulse.
        QTest::newRow("smart pulley") << QList<int> { 110 } << QList<int>() << false
                                      << lost + " The running totals (Distance) after the gap leave out the counts "
                                                "of the missing samples, which are not known.";
        // Its rates are of each sample alone: nothing after the gap is short.
        QTest::newRow("Geiger-Mueller counter's rates only") << QList<int> { 149 } << QList<int> { 1, 2 } << false
                                                             << lost;
        // A pressure series adds nothing up, so the message ends after the gap.
        QTest::newRow("pressure") << QList<int> { 1 } << QList<int>() << false << lost;
        // Frames 1 and 2 are stored, 3 to 5 lost, 6 and 7 stored, 8 lost, 9 and 10 stored: 3 + 1 =
        // 4 missing. The totals are named in the order of the sensors, pressure adds no name, and
        // a lone sample is given as "sample 8" rather than as a range.
        QTest::newRow("pressure and the three counters, two gaps")
            << QList<int> { 1, 109, 152, 149 } << QList<int>() << true
            << "4 samples of the run did not arrive from the logger (sample 3 to sample 5, sample 8). The run "
               "shows a gap there; every other sample is at its own time. The running totals (Drop Counter, "
               "Volume, Rain, Total Counts) after the first gap leave out the counts of the missing samples, "
               "which are not known.";
    }
    void lostSamplesTellTheShortTotals()
    {
        QFETCH(QList<int>, records);
        QFETCH(QList<int>, measurements);
        QFETCH(bool, twoGaps);
        QFETCH(QString, text);
        CSetupInfo *info = f.setup();
        // This vector owns the sensors; list and the setup's two lists hold bare pointers to them.
        std::vector<std::unique_ptr<CSensorProperties>> sensors;
        QList<CSensorProperties *> list;
        for (int k = 0; k < records.size(); ++k) {
            auto sensor = std::make_unique<CSensorProperties>();
            sensor->m_SensorIndex = records.at(k);
            sensor->m_Port = k;
            sensor->m_Channel = k;
            sensor->setDeafultMeasurements();
            // Done after setDeafultMeasurements, so that the row's choice replaces the default
            // ticks. With measurements 1 and 2 only, the Geiger-Mueller counter's total is not
            // ticked and the message must not name it.
            for (int j = 0; j < sensor->GetNumMeasurements(); ++j)
                sensor->GetMeasurement(j)->m_bActive = measurements.isEmpty() || measurements.contains(j);
            list << sensor.get();
            sensors.push_back(std::move(sensor));
        }
        // A failed check returns from the function at once, so the setup's lists are emptied by a
        // guard and not by a last line. Declared after sensors, the guard runs before them on the
        // way out, and the setup never keeps pointers to deleted sensors.
        const auto forget = qScopeGuard([&] {
            info->m_SelectedSensors.clear();
            info->m_ActiveSensors.clear();
        });
        info->m_SelectedSensors = list;
        info->m_ActiveSensors = list;
        CWindowsManager &m = f.manager();
        CDataManager *data = CDataManager::m_pDataManager;
        FakeLogger *logger = f.m_logger.get();
        m.OnRun();
        f.m_logger->m_running = true;
        data->CreateDataEntries(logger, 1);
        QVERIFY(m.m_runInProgress);
        // One value for each sensor in every frame. The value is 2.0 throughout, since only the
        // text of the message is checked, not the stored totals.
        std::vector<double> counts(size_t(records.size()), 2.0);
        const auto store = [&](int frames) {
            for (int i = 0; i < frames; ++i)
                data->ConvertAndStore(logger, counts.data(), int(counts.size()), 0, true, false);
        };
        store(2);
        data->StoreLostSamples(logger, 3);
        store(2);
        if (twoGaps)
            data->StoreLostSamples(logger, 1);
        store(2);
        f.m_logger->m_running = false;
        f.hub()->SignalLoggerExperimentEnd();
        // The list must hold exactly this one text, so a second message at the run's end would
        // fail too. The check polls because the message need not be up when the event call
        // returns.
        QTRY_COMPARE_WITH_TIMEOUT(f.m_prompt.texts(), QStringList { text }, 5000);
    }

    // --- logger found or not ---------------------------------------------------------------------

    void detection()
    {
        // init has already set the fixture up with its defaults, so that one is torn down before
        // another is made with other arguments; cleanup then takes down the second.
        f.tearDown();
        f.setUp(CLogicManager::DravionType, false);
        CWindowsManager &m = f.manager();
        QSignalSpy messages(f.hub(), &CSorvantaSignals::GuiModallessMsg);

        // First failure since start-up: the composed message, with a Close button and no OK.
        f.hub()->SignalLoggerEndDetection(false);
        QVERIFY(m.m_detectionFailed);
        QCOMPARE(m.m_loggerType, 0.0);
        QCOMPARE(messages.count(), 1);
        const QList<QVariant> args = messages.first();
        QCOMPARE(args.at(0).toString(), QStringLiteral("Quvarin"));
        const QString text = args.at(1).toString();
        // Only the start of the text and its closing blank line are pinned; what stands between
        // the Bluetooth hint and the end is left open.
        QVERIFY(text.startsWith(QStringLiteral("No connection to the Logger.\n\n") + m.m_connectionHelpText
            + QStringLiteral(
                "Also,\nIf you want to work with bluetooth (and not via USB cable) you must add the "
                "Dravion to your bluetooth devices in:\n")));
        QVERIFY(text.endsWith(QStringLiteral("\n\n")));
        QVERIFY(m.m_connectionHelpText.startsWith(
            QStringLiteral("Make sure that the light in the Logger blinks.\n\n")));
        QCOMPARE(args.at(2).toBool(), false);
        QCOMPARE(args.at(3).toBool(), true);
        // The setup is no longer polled, is closed to the user and has been emptied.
        QCOMPARE(f.setupState(), QStringLiteral("quiet locked reset"));
        QMessageBox *box = f.m_window->m_pModelessMsgBox;
        QVERIFY(!box->isHidden());
        QCOMPARE(box->text(), text);
        QVERIFY(f.m_window->m_pModelessMsgCloseButton);
        QVERIFY(!box->button(QMessageBox::Ok));
        // A run request hides it.
        emit f.hub()->UserStartedRun();
        QVERIFY(box->isHidden());
        QVERIFY(m.m_runInProgress);

        // Found: setup told, type stored, failure forgotten, an opened workbook applied later.
        CWorkbook workbook;
        // The manager gets the address of a local object, so the pointer has to be taken back
        // below before the workbook goes out of scope.
        m.m_pWorkbooksManager->m_pOpenedWorkbook = &workbook;
        f.controller()->m_pLoggers[2] = f.m_logger.get();
        f.controller()->m_pActiveLogger = f.m_logger.get();
        // Puts the button in its look and state of a running run, so that the return to 0 and
        // Stopped can only come from the successful detection.
        f.runButton()->m_runState = 4;
        f.runButton()->Play();
        f.hub()->SignalLoggerEndDetection(true);
        m.m_pWorkbooksManager->m_pOpenedWorkbook = nullptr;
        QVERIFY(m.m_loggerConnected);
        QCOMPARE(m.m_loggerType, CLogicManager::DravionType);
        QVERIFY(!m.m_detectionFailed);
        QCOMPARE(f.runButton()->m_runState, 0);
        QCOMPARE(f.runButton()->m_look, CustomRunButton::Stopped);
        // Polled and open again; the failure before emptied the setup.
        QCOMPARE(f.setupState(), QStringLiteral("polling open reset"));

        // Later failures are silent.
        f.hub()->SignalLoggerEndDetection(false);
        // The count stays at 1 although the success in between cleared m_detectionFailed: finding
        // a logger does not bring the message back for the next failure.
        QCOMPARE(messages.count(), 1);
        QVERIFY(!m.m_loggerConnected);
    }

    // --- logger lost ---------------------------------------------------------------------------------

    void disconnection()
    {
        CWindowsManager &m = f.manager();
        QVERIFY(m.m_loggerConnected);
        // The values set from here on are the opposite of what the disconnect should leave behind,
        // so each check after the event shows a real change.
        f.controller()->m_nOnLineFunctions = 3;
        f.setup()->m_bStatusReceived = true;
        f.controller()->m_Settings.m_detectionAfterPause = false;
        // Midnight stands in as an old stamp; the handler has to replace it with the present time,
        // which is then allowed to differ by less than a minute.
        f.controller()->m_Settings.m_lastDisconnectTime = QTime(0, 0);
        m.m_runInProgress = true;
        QSignalSpy connected(f.hub(), &CSorvantaSignals::LoggerConnected);
        const QTime before = QTime::currentTime();

        f.hub()->SignalLoggerDisconnected();
        QVERIFY(!m.m_loggerConnected);
        QVERIFY(!m.m_runInProgress);
        QCOMPARE(m.m_loggerType, 0.0);
        QVERIFY(!f.runButton()->isEnabled());
        QCOMPARE(f.controller()->m_nOnLineFunctions, short(0));
        // LoggerConnected is sent on a loss as well, exactly once, so its listeners cannot take
        // the signal alone as news of a logger.
        QCOMPARE(connected.count(), 1);
        QCOMPARE(connected.first().first().toString(), QString());
        QVERIFY(!f.setup()->m_bStatusReceived);
        QVERIFY(f.controller()->m_Settings.m_detectionAfterPause.load());
        const QTime stamp = f.controller()->m_Settings.m_lastDisconnectTime;
        QVERIFY(qAbs(before.msecsTo(stamp)) < 60000);
        QCOMPARE(RunControlFixture::logCount(QStringLiteral("Logger disconected")), 1);
    }

    void connectRequest_data()
    {
        QTest::addColumn<bool>("loggerConnected");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("searches");
        QTest::newRow("no logger") << false << false << true;
        QTest::newRow("logger connected") << true << false << false;
        QTest::newRow("Ctrl forces") << true << true << true;
    }
    void connectRequest()
    {
        QFETCH(bool, loggerConnected);
        QFETCH(bool, ctrl);
        QFETCH(bool, searches);
        f.m_logger->m_connected = loggerConnected;
        // The modifier state comes from this function instead of the real keyboard. It captures
        // ctrl by value because the manager keeps the function after this body has returned.
        f.manager().m_keyboardModifiers = [ctrl] { return ctrl ? Qt::ControlModifier : Qt::NoModifier; };
        QSignalSpy search(f.hub(), &CSorvantaSignals::LoggerStartDetection);
        emit f.hub()->ConnectLogger();
        QCOMPARE(search.count(), searches ? 1 : 0);
        // A request that searches starts a real detection. It is stopped and waited for here, so
        // that no background enumeration outlives the fixture.
        f.controller()->StopLoggerDetection();
        f.controller()->m_EnumerationWatcher.waitForFinished();
    }

    // --- downloads -------------------------------------------------------------------------------

    void download_data()
    {
        // Two and three announced samples lie on either side of the limit from which a download
        // shows its progress box.
        QTest::addColumn<int>("announced");
        QTest::addColumn<bool>("shown");
        QTest::newRow("two samples") << 2 << false;
        QTest::newRow("three samples") << 3 << true;
    }
    void download()
    {
        QFETCH(int, announced);
        QFETCH(bool, shown);
        CWindowsManager &m = f.manager();
        QProgressDialog *dialog = m.m_pDownloadProgress;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Quvarin"));
        QCOMPARE(dialog->width(), 600);
        QCOMPARE(dialog->height(), 100);
        QVERIFY(dialog->isHidden());

        emit f.hub()->InvokeDownload();
        QCOMPARE(f.commands(), QStringLiteral("s4"));

        f.setup()->m_DownloadSampleCount = announced;
        f.hub()->SignalLoggerDownloadStarted();
        QCOMPARE(f.setupState(), QStringLiteral("quiet open"));
        QCOMPARE(dialog->isVisible(), shown);
        QCOMPARE(dialog->maximum(), 100);
        QCOMPARE(dialog->labelText(), QStringLiteral("Downloading..."));
        // The fraction is cut off, not rounded: 42.9 shows as 42. A box that was never shown
        // ignores the progress and keeps -1, the value of a progress dialog that has not started.
        f.hub()->SignalLoggerDownloadProgress(42.9);
        QCOMPARE(dialog->value(), shown ? 42 : -1);
        f.hub()->SignalLoggerDownloadFinshed(true);
        QVERIFY(dialog->isHidden());
        QCOMPARE(f.setupState(), QStringLiteral("polling open"));
        QCOMPARE(
            RunControlFixture::logCount(QStringLiteral("CWindowsManager::LoggerDownloadStarted con on")), 1);
    }

    // The box's own show-after-delay timer, which a download's first progress starts, must not
    // bring it back once the download has ended: left up, it has no Cancel and blocks the window.
    void downloadBoxStaysClosed()
    {
        // Runs two downloads through the same dialog, then waits longer than its delay timer could
        // take and checks that it is still hidden.
        QProgressDialog *dialog = f.manager().m_pDownloadProgress;
        f.setup()->m_DownloadSampleCount = 50;
        // A whole download, then one that ends early.
        for (double last : { 100.0, 8.0 }) {
            f.hub()->SignalLoggerDownloadStarted();
            QVERIFY(dialog->isVisible());
            f.hub()->SignalLoggerDownloadProgress(0.0);
            // 100.0 reaches the dialog's maximum and 8.0 does not, so both a dialog that completed
            // and one cut short are tried.
            f.hub()->SignalLoggerDownloadProgress(last);
            f.hub()->SignalLoggerDownloadFinshed(true);
            QVERIFY(dialog->isHidden());
        }
        QTest::qWait(dialog->minimumDuration() + 1000);
        QVERIFY(dialog->isHidden());
    }

    // The logger cannot be told to stop a download: Escape and a close from outside (the
    // title bar's, a session's logout) leave its box up and its progress running, so nobody
    // takes the download for stopped; the download's end closes it.
    void downloadBoxOutlastsEscape()
    {
        QProgressDialog *dialog = f.manager().m_pDownloadProgress;
        f.setup()->m_DownloadSampleCount = 50;
        f.hub()->SignalLoggerDownloadStarted();
        QVERIFY(dialog->isVisible());
        QSignalSpy canceled(dialog, &QProgressDialog::canceled);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // QWindow's close returns false when the window refuses to close, which is what is wanted
        // here.
        QVERIFY(dialog->windowHandle() && !dialog->windowHandle()->close());
        // Gives a hide that was only posted the time to take effect before visibility is checked.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QVERIFY(canceled.isEmpty());
        f.hub()->SignalLoggerDownloadProgress(60.0);
        QCOMPARE(dialog->value(), 60);
        f.hub()->SignalLoggerDownloadFinshed(false);
        QVERIFY(dialog->isHidden());
    }

    // The logger's own button during a download neither starts a run nor takes a sample, as the
    // run button under the download's box cannot; once the download is over it does again.
    void loggerButtonWaitsForTheDownload_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::newRow("timed run") << 8;
        QTest::newRow("manual sampling") << 0;
    }
    void loggerButtonWaitsForTheDownload()
    {
        QFETCH(int, rateCode);
        CWindowsManager &m = f.manager();
        f.setup()->m_RateCode = rateCode;
        f.setup()->m_DownloadSampleCount = 50;
        // What counts as a reaction depends on the row: with rate code 0 the press opens the
        // manual sampling dialog, otherwise it moves the run button away from state 0.
        const auto acted = [&] {
            return rateCode == 0 ? m.m_pManualXDialog && m.m_pManualXDialog->isVisible()
                                 : f.runButton()->m_runState != 0;
        };
        f.hub()->SignalLoggerDownloadStarted();
        f.hub()->SignalDravButtonPressed();
        QVERIFY(!acted());
        QCOMPARE(f.commands(), QString());
        f.hub()->SignalLoggerDownloadFinshed(false);
        // The same press as before, now with the download over, has to act. This also shows that
        // the earlier silence came from the download and not from the row's setup.
        f.hub()->SignalDravButtonPressed();
        QVERIFY(acted());
    }

    // The end of a download with no logger connected has to start a search. The spy is made after
    // the disconnect, so only a search begun by the download's end is counted.
    void downloadWithoutLoggerSearches()
    {
        f.hub()->SignalLoggerDisconnected();
        QSignalSpy search(f.hub(), &CSorvantaSignals::LoggerStartDetection);
        f.hub()->SignalLoggerDownloadFinshed(false);
        QCOMPARE(search.count(), 1);
        f.controller()->StopLoggerDetection();
        f.controller()->m_EnumerationWatcher.waitForFinished();
    }

    // --- status ------------------------------------------------------------------------------------

    void statusCountsTimingSensors_data()
    {
        // The count column leaves out what the sensor at catalogue index 2 adds with a DravionType
        // logger, because that depends on its logger id; the test adds it further down.
        QTest::addColumn<double>("type");
        QTest::addColumn<bool>("activeGate");
        QTest::addColumn<int>("count");
        QTest::newRow("logger, active gates") << CLogicManager::DravionType << true << 2;
        QTest::newRow("logger, inactive gate") << CLogicManager::DravionType << false << 1;
        QTest::newRow("adapter counts index 2") << CLogicManager::AdapterType << false << 1;
    }
    void statusCountsTimingSensors()
    {
        QFETCH(double, type);
        QFETCH(bool, activeGate);
        QFETCH(int, count);
        f.tearDown();
        f.setUp(type);
        const int gate76 = catalogueIndexWithLoggerId(76);
        const int gate97 = catalogueIndexWithLoggerId(97);
        QVERIFY(gate76 >= 0 && gate97 >= 0);
        CSensorProperties a, b, c;
        a.m_SensorIndex = gate76;
        b.m_SensorIndex = gate97;
        c.m_SensorIndex = 2;
        for (CSensorProperties *s : { &a, &b, &c }) {
            s->setDeafultMeasurements();
            s->activateSensor();
        }
        // Unticks the second gate's first measurement, so a status with this row must count one
        // gate fewer: 1 instead of 2.
        if (!activeGate)
            b.GetMeasurement(0)->m_bActive = false;
        // With a DravionType logger the sensor at index 2 counts as well if its logger id is 74:
        // two active gates then give 2 + 1 = 3. The adapter row expects 1 in any case, for index 2
        // alone.
        const bool indexTwoCounts = CSensorInfo::getDravionSensorID(2) == 74;
        f.setup()->m_SelectedSensors = { &a, &b, &c };
        auto forget = qScopeGuard([&] { f.setup()->m_SelectedSensors.clear(); });
        const int expected = type == CLogicManager::AdapterType ? count : count + (indexTwoCounts ? 1 : 0);

        CWindowsManager &m = f.manager();
        auto *firmware = new CFirmwareDialog(&m);
        m.m_pFirmwareDialog = firmware;
        // As the logger reports them: firmware, model pair, boot loader.
        const int version[6] = { 5, 12, 2, 1, 1, 7 };
        // The first two numbers must appear as "Version 5.12" in the firmware dialog, and the last
        // two, 1 and 7, as boot loader version 107.
        std::copy(std::begin(version), std::end(version), f.setup()->m_LoggerVersion);
        // The experiment-mode dialog hears the count only while it is the active window.
        m.OnExperimentModeButton();
        CExperimentModeDialog *dialog = m.m_pExperimentModeDialog;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QApplication::setActiveWindow(dialog);
        QVERIFY(dialog->isActiveWindow());
        // The button path counts without the active test.
        QCOMPARE(
            dialog->m_timingSensorCount, type == CLogicManager::AdapterType ? 1 : 2 + (indexTwoCounts ? 1 : 0));
        // A count no event could produce, so the value checked after the status must have come
        // from that status and not from the button.
        dialog->m_timingSensorCount = -1;

        f.m_window->SetCurrentRunMode(1);
        f.setup()->m_bStatusReceived = false;
        f.hub()->SignalLoggerStatusArrived(1);
        QCOMPARE(dialog->m_timingSensorCount, expected);
        QCOMPARE(f.m_window->m_currentRunMode, 1);
        QVERIFY(f.setup()->m_bStatusReceived);
        if (type == CLogicManager::DravionType) {
            QVERIFY(firmware->ui->connection_status_text->text().contains(QStringLiteral("Version 5.12")));
            QCOMPARE(firmware->m_loggerBlVersion, 107);
        } else
            QVERIFY(!firmware->ui->connection_status_text->text().contains(QStringLiteral("Version")));
        dialog->reject();
    }

    // No timing sensor is selected here, so the status takes the window from run mode 1 back to 0.
    // In the test above, the selected gates keep it at 1.
    void statusWithoutTimingSensorEndsTimingRun()
    {
        f.m_window->SetCurrentRunMode(1);
        f.hub()->SignalLoggerStatusArrived(1);
        QCOMPARE(f.m_window->m_currentRunMode, 0);
    }

    // Two statuses arrive but only the first, which finds m_bStatusReceived false, may refresh the
    // weather window's sensor list and view links; the second must leave both counters at 1.
    void statusOnceInWeatherMode()
    {
        CWindowsManager &m = f.manager();
        f.controller()->m_Settings.m_applicationMode = 3;
        m.ShowWeatherWindow();
        f.setup()->m_bStatusReceived = false;
        m.m_applyWorkbookPending = true;
        f.hub()->SignalLoggerStatusArrived(1);
        f.hub()->SignalLoggerStatusArrived(1);
        QVERIFY(!m.m_applyWorkbookPending);
        QCOMPARE(m.m_pWeatherWindow->m_sensorListChanges, 1);
        QCOMPARE(m.m_pWeatherWindow->m_viewLinks, 1);
        QVERIFY(f.setup()->m_bStatusReceived);
    }

    // Polling stops but the setup stays open and keeps its contents, unlike after a failed
    // detection, which locks and empties it.
    void bootLoaderStopsPolling()
    {
        f.hub()->SignalLoggerEnteredBootLoaderMode();
        QCOMPARE(f.setupState(), QStringLiteral("quiet open"));
    }
};

// The class has Q_OBJECT but is declared in a source file, so its moc output must be included
// here, after the class.
QUVARIN_TEST_MAIN(TestLoggerEvents)
#include "tst_loggerevents.moc"
