/*
 * Drives the setup window from a plain std::thread standing in for the logger thread, while the
 * test's own thread is the GUI thread. The worker calls go through the DravionWindows interface,
 * and the effects are then checked on the GUI side in the window's timer, the summary table, the
 * request queue and the hub's signals. Those effects appear only once the GUI event loop runs, so
 * each test joins its worker and spins events before its last checks. The fixture is set up and
 * torn down around every test.
 */
#include "setupcontrollerfixture.h"

#include "app/settings.h"
#include "logger/commandparameters.h"
#include "logger/dravionwindows.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using quvarin::test::SetupControllerFixture;

class TestSetupControllerThreads : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;

    CSetupWindow *c() const { return f.setupController(); }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void loggerThreadQueuesWhileTheGuiThreadPolls()
    {
        IDravionWindows *windows = DravionWindows::get();
        QVERIFY(windows);
        QThread *gui = QThread::currentThread();
        int sent = 0;
        int offThread = 0;
        int overfull = 0;
        connect(c(), &CSetupWindow::statusRequest, this, [&] {
            ++sent;
            offThread += QThread::currentThread() != gui;
            overfull += c()->requestsWaiting() > 2;
        });

        // The GUI thread polls, and every other tick the logger answers.
        int ticks = 0;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, this, [&] {
            c()->setupTimout();
            // Ticks 2, 4, 6 and so on bring an answer and odd ticks bring none, so polls also meet
            // a request that is still open. That puts the limit of two waiting requests under
            // pressure.
            if (++ticks % 2 == 0)
                f.hub()->SignalLoggerStatusArrived(0);
            overfull += c()->requestsWaiting() > 2;
        });
        poll.start();

        // Crosses threads, so it is atomic. The plain counters above change only in slots run on
        // the GUI thread.
        std::atomic<bool> done { false };
        std::thread worker([&] {
            for (int i = 0; i < 10000; ++i)
                windows->sendQueuedSetupRequest(CSetupWindow::StatusRequest);
            done = true;
        });
        // Waiting here keeps the event loop turning, so the poll ticks while the worker is still
        // posting. Joining straight away would block the GUI thread and stop the timer.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 120000);
        worker.join();
        poll.stop();
        // Every call the worker posted is carried out.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QCOMPARE(offThread, 0);
        QCOMPARE(overfull, 0);
        QVERIFY(sent > 0);
        QVERIFY(ticks > 0);
        // One Status command must reach the logger for each statusRequest signal, none lost or
        // doubled.
        QCOMPARE(f.sentCount(LoggerCmd::Status), sent);
        QVERIFY(c()->requestsWaiting() <= 2);
    }

    void setupCallsFromALoggerThread()
    {
        IDravionWindows *windows = DravionWindows::get();
        QVERIFY(windows);
        f.report(f.recordWithMeasurements(1), 1);
        QTableWidget *rows = f.summary()->sensorsTable();
        // Emptied first, so that rows found later can only come from the worker's update call.
        rows->setRowCount(0);
        c()->m_pStatusTimer->start();
        std::thread worker([windows] {
            windows->updateMinimalSetupWindow();
            windows->stopSetupTimers(true);
        });
        // The GUI thread is blocked here, so the worker's calls must return without waiting for
        // it, or both would hang.
        worker.join();
        // Both carried out on the GUI thread: the rows rebuilt, the polling stopped.
        QTRY_VERIFY_WITH_TIMEOUT(rows->rowCount() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!c()->m_pStatusTimer->isActive(), 20000);
        QVERIFY(!windows->connectionMessageFlag());
        QVERIFY(windows->connectionText().isEmpty());
    }

    void firmwareCheckFromALoggerThread()
    {
        IDravionWindows *windows = DravionWindows::get();
        QVERIFY(windows);
        QVERIFY(CSettings::m_pSettings);
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.path() + QStringLiteral("/bin")));
        QFile info(program.path() + QStringLiteral("/bin/firmwareInfo.qsf"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // The file gives 3 and 6 for dravion2, which compares as 3.06: the logger at 3.05 is
        // behind and launches an update, the one at 3.06 is level and does not.
        info.write("[Versions]\nfirmware_version_major=2\nfirmware_version_minor=1\nbootloader_version_major=1\n"
                   "bootloader_version_minor=0\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=6\n");
        info.close();
        CSettings::setApplicationPathOverride(program.path());
        // Puts the path back even when a failed check leaves the test early.
        auto restore = qScopeGuard([] { CSettings::setApplicationPathOverride(QString()); });
        QSignalSpy launched(f.hub(), &CSorvantaSignals::LaunchFirmwareUpdate);
        std::thread worker([windows] {
            windows->checkNeedsFirmwareUpdate(3.05);
            windows->checkNeedsFirmwareUpdate(3.06);
        });
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 20000);
        // Gives a wrong second launch the chance to arrive before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(launched.size(), 1);
    }

    void callsAfterTheWindowsWentDoNothing()
    {
        IDravionWindows *windows = DravionWindows::get();
        QVERIFY(windows);
        // The interface pointer was fetched before this, so the worker calls through it with the
        // windows already gone.
        f.tearDown();
        QVERIFY(!DravionWindows::get());
        std::thread worker([windows] {
            windows->sendQueuedSetupRequest(CSetupWindow::StatusRequest);
            windows->stopSetupTimers(false);
            windows->updateMinimalSetupWindow();
            windows->loggerStartedWeatherRun();
        });
        worker.join();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Built again because cleanup() tears the fixture down after this test too.
        f.setUp();
    }
};

QUVARIN_TEST_MAIN(TestSetupControllerThreads)
#include "tst_setupcontroller_threads.moc"
