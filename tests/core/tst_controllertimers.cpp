/*
 * Checks the timers with which the controller watches a logger: the keep-alive, the battery
 * request, the weather snapshots and the Dravion handler's own worker. Each case gets a fresh
 * controller wired to a manual clock, a scripted Dravion manager and a fake logger that records
 * commands. A keep-alive case moves the clock, calls the tick by hand and reads the signals,
 * counters and command ids that follow. A tick sends id 31 while the silence since the last
 * response is within the limit; beyond it the logger is reported lost and detection starts again,
 * up to three times in a row. The hub and the fake logger outlive the controllers, so their state
 * has to be reset or restored between cases.
 */
#include "testmain.h"

#include "fakelogger.h"
#include "manualclock.h"

#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"

#include <QFile>

#include <memory>

namespace
{
// The log lines holding `containing`, without their time stamps.
QStringList logLines(const QString &containing)
{
    QFile file(configFolder() + QStringLiteral("/log_file.txt"));
    // A log that cannot be opened counts as having no lines, so a case that expects some fails on
    // its comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Each matching line is cut after its first colon and blank, so what is kept starts with the
    // message and can be compared whole.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")))
        if (line.contains(containing))
            lines.append(line.mid(line.indexOf(QStringLiteral(": ")) + 2));
    return lines;
}

// Compared character by character with the log, so the two blanks in the middle and the one at the
// end are part of the text.
const QString kLostLine = QStringLiteral("CLogicManager::RunSendKeepAlive  l disconnected ");

// Raised on the worker's thread and read on the test's thread, hence atomic.
std::atomic<int> g_keepAlivePasses { 0 };
void keepAlivePass(void *)
{
    ++g_keepAlivePasses;
}
} // namespace

class TestControllerTimers : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    std::unique_ptr<ManualClock> m_clock;
    ScriptedDravionManager *m_dravion = nullptr;
    // Shared by all cases. init clears its record and running flag but not its type, so a case
    // that changes the type has to put it back.
    FakeLogger m_logger { 70.0 };

    std::vector<int> sentIds() const
    {
        std::vector<int> result;
        // A command that does not wake the logger leaves −1 behind its id: {31, −1} then differs
        // from the expected {31}, so each comparison of ids checks the wake flag too.
        for (const FakeLogger::Sent &sent : m_logger.sent()) {
            result.push_back(sent.cmd.m_CmdId);
            if (!sent.wake)
                result.push_back(-1); // every timer command wakes the logger
        }
        return result;
    }
    // The keep-alive timer as UserStartedRun or the weather status leave it.
    void startWatching(bool weather, int periodMs)
    {
        m_lm->m_Settings.m_applicationMode = weather ? 3 : 1;
        m_lm->m_KeepAliveTimer.start(periodMs);
        // Takes the present moment as the last response; without it the silence would be counted
        // from an earlier or unset time.
        m_lm->restartLastResponse();
    }
    // One keep-alive tick after `ms` of silence.
    void tickAfter(qint64 ms)
    {
        // Time passes only on the manual clock. The tick is called directly, so no case has to
        // wait for the real timer.
        m_clock->advance(ms);
        m_lm->RunSendKeepAlive();
    }

private slots:
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }
    void init()
    {
        // The setup exists before the controller is built, and cleanup takes the two down in the
        // opposite order.
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_lm->m_Settings.m_debugMode = true;
        m_clock = std::make_unique<ManualClock>();
        // Both clocks are replaced before a case starts a watch: the monotonic one measures
        // silence, the time of day goes into the log line.
        m_lm->setMonotonicClock(m_clock->monotonic());
        m_lm->setTimeOfDay(m_clock->timeOfDay(QTime(9, 30)));
        m_dravion = new ScriptedDravionManager(m_lm.get());
        m_lm->m_pDravionManager = m_dravion;
        m_lm->m_pDeviceDetection = new CDeviceDetectionManager(m_lm.get());
        m_logger.clear();
        m_logger.m_running = false;
        m_lm->m_pActiveLogger = &m_logger;
    }
    void cleanup()
    {
        m_lm.reset();
        m_setup.reset();
        // The cases count log lines, so lines left by an earlier case would spoil the numbers.
        QFile::remove(configFolder() + QStringLiteral("/log_file.txt"));
    }

    void silenceLimit_data()
    {
        QTest::addColumn<bool>("weather");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<bool>("lost");
        QTest::newRow("lab, at once") << false << 0 << false;
        // The limit itself still passes: 6000 ms is on time and 6001 ms is lost.
        QTest::newRow("lab, 6000 ms") << false << 6000 << false;
        QTest::newRow("lab, 6001 ms") << false << 6001 << true;
        QTest::newRow("weather, one missed answer") << true << 11000 << false;
        // Weather mode has a limit of its own, 22000 ms or two periods of 11000, so a silence that
        // loses a lab logger does no harm here.
        QTest::newRow("weather, 6001 ms") << true << 6001 << false;
        QTest::newRow("weather, 22000 ms") << true << 22000 << false;
        QTest::newRow("weather, 22001 ms") << true << 22001 << true;
    }
    void silenceLimit()
    {
        QFETCH(bool, weather);
        QFETCH(int, silenceMs);
        QFETCH(bool, lost);
        QSignalSpy disconnected(m_hub.get(), &CSorvantaSignals::LoggerDisconnected);
        QSignalSpy detection(m_hub.get(), &CSorvantaSignals::LoggerStartDetection);
        startWatching(weather, weather ? 11000 : 2000);
        m_lm->m_RedetectionCount = 0;

        tickAfter(silenceMs);

        // A tick does one thing or the other: it sends the keep-alive, or it reports the loss and
        // sends nothing.
        QCOMPARE(sentIds(), lost ? std::vector<int> {} : std::vector<int> { 31 });
        QCOMPARE(disconnected.count(), lost ? 1 : 0);
        QCOMPARE(detection.count(), lost ? 1 : 0);
        QCOMPARE(m_lm->m_RedetectionCount, lost ? 1 : 0);
        // A re-detection starts the next silence afresh.
        QCOMPARE(m_lm->m_LastResponseTime.stamp(), lost ? m_clock->now() : qint64(0));
        // A first loss does not end the watch; the timer has to run on so that the re-detection is
        // watched as well.
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
    }

    void answeringLoggerIsNeverLost_data()
    {
        QTest::addColumn<bool>("weather");
        QTest::addColumn<int>("periodMs");
        QTest::newRow("timing run") << false << 1000;
        QTest::newRow("Bluetooth run") << false << 2000;
        QTest::newRow("weather") << true << 11000;
    }
    void answeringLoggerIsNeverLost()
    {
        QFETCH(bool, weather);
        QFETCH(int, periodMs);
        QSignalSpy disconnected(m_hub.get(), &CSorvantaSignals::LoggerDisconnected);
        startWatching(weather, periodMs);
        for (int tick = 0; tick < 40; ++tick) {
            tickAfter(periodMs);
            // The answer comes 30 ms after the tick and restarts the count, so the silence at each
            // tick is exactly one period. Over 40 ticks the total is far beyond the limit, yet no
            // loss may be reported.
            m_clock->advance(30);
            m_lm->restartLastResponse(); // the logger's answer
        }
        QCOMPARE(int(m_logger.sent().size()), 40);
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(m_lm->m_RedetectionCount, 0);
    }

    // Three re-detections, then the watch ends with the message and nothing more goes out.
    void silentLoggerIsGivenUp()
    {
        QSignalSpy disconnected(m_hub.get(), &CSorvantaSignals::LoggerDisconnected);
        QSignalSpy detection(m_hub.get(), &CSorvantaSignals::LoggerStartDetection);
        QSignalSpy message(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);
        startWatching(false, 2000);

        // Ticks at 2000, 4000 and 6000 ms are within the limit and send a keep-alive each; the one
        // at 8000 ms reports the loss. Three rounds make nine keep-alives.
        for (int silence = 1; silence <= 3; ++silence) {
            tickAfter(2000);
            tickAfter(2000);
            tickAfter(2000);
            QCOMPARE(disconnected.count(), silence - 1);
            tickAfter(2000); // 8000 ms of silence
            QCOMPARE(disconnected.count(), silence);
            QCOMPARE(detection.count(), silence);
            QCOMPARE(m_lm->m_RedetectionCount, silence);
            QVERIFY(m_lm->m_KeepAliveTimer.isActive());
            QVERIFY(message.isEmpty());
        }
        // The keep-alives sent within each silence do not count as answers.
        QCOMPARE(int(m_logger.sent().size()), 9);
        m_logger.clear();
        tickAfter(6001);

        // The fourth loss is still signalled and logged, but no detection follows, because all
        // three are used up. The timer stops and the message appears instead.
        QCOMPARE(disconnected.count(), 4);
        QCOMPARE(detection.count(), 3);
        QVERIFY(!m_lm->m_KeepAliveTimer.isActive());
        QCOMPARE(message.count(), 1);
        QVERIFY(message.at(0).at(0).toString().isEmpty());
        QVERIFY(message.at(0).at(1).toString().startsWith(QStringLiteral("Logger is disconnected.")));
        QCOMPARE(message.at(0).at(2).toBool(), true);
        QCOMPARE(message.at(0).at(3).toBool(), false);
        QVERIFY(m_logger.sent().empty());
        QCOMPARE(logLines(kLostLine).size(), 4);
    }

    // A watch that gave up leaves no count behind for the next one.
    void newWatchStartsAfresh_data()
    {
        QTest::addColumn<bool>("weather");
        QTest::newRow("Bluetooth run") << false;
        QTest::newRow("weather run") << true;
    }
    void newWatchStartsAfresh()
    {
        QFETCH(bool, weather);
        QSignalSpy message(m_hub.get(), &CSorvantaSignals::GuiModallessMsg);
        startWatching(weather, 2000);
        // 30000 ms is over both limits, 6000 and 22000, so four ticks use up the three
        // re-detections and end the watch in either mode.
        for (int i = 0; i < 4; ++i)
            tickAfter(30000);
        QVERIFY(!m_lm->m_KeepAliveTimer.isActive());
        QCOMPARE(message.count(), 1);

        m_dravion->m_bBluetoothLink = true;
        m_clock->advance(1000);
        // The new watch is started through the signals and not through startWatching, because it
        // is their handlers that have to clear the old count.
        if (weather)
            emit m_hub->StartWeatherKeepAlive();
        else
            emit m_hub->UserStartedRun();
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        QCOMPARE(m_lm->m_RedetectionCount, 0);
        // From a cleared count this is a first loss: the count is 1 and the watch goes on. A count
        // left over would end the watch and bring a second message.
        tickAfter(30000);
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        QCOMPARE(m_lm->m_RedetectionCount, 1);
        QCOMPARE(message.count(), 1);
    }

    void keepAliveOnTimeResetsTheCount_data()
    {
        QTest::addColumn<bool>("withLogger");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("count");
        QTest::newRow("logger answered") << true << true << 0;
        QTest::newRow("logger silent since the re-detection") << true << false << 2;
        QTest::newRow("no logger: nothing sent, count reset") << false << false << 0;
    }
    void keepAliveOnTimeResetsTheCount()
    {
        QFETCH(bool, withLogger);
        QFETCH(bool, answered);
        startWatching(false, 2000);
        // Two losses in a row bring the count to 2, and each of them also restarts the silence.
        tickAfter(6001);
        tickAfter(6001);
        QCOMPARE(m_lm->m_RedetectionCount, 2);
        if (!withLogger)
            m_lm->m_pActiveLogger = nullptr;
        if (answered)
            m_lm->restartLastResponse();

        // 1000 ms is within the limit in all three rows. With a logger present the count falls
        // only if an answer came since the re-detection; a keep-alive sent on time is not enough.
        tickAfter(1000);
        QTEST(m_lm->m_RedetectionCount, "count");
        QCOMPARE(sentIds(), withLogger ? std::vector<int> { 31 } : std::vector<int> {});
    }

    void disconnectionLogLine_data()
    {
        QTest::addColumn<bool>("bluetooth");
        QTest::addColumn<QString>("link");
        QTest::newRow("USB") << false << "USB";
        QTest::newRow("BLE") << true << "BLE";
    }
    void disconnectionLogLine()
    {
        QFETCH(bool, bluetooth);
        QFETCH(QString, link);
        m_dravion->m_bBluetoothLink = bluetooth;
        m_clock->advance(14 * 1000);
        startWatching(false, 2000); // last response at 09:30:14
        // 6.5 s after 09:30:14 is 09:30:20.5, and the log line shows it cut to whole seconds,
        // 09:30:20.
        tickAfter(6500);
        QCOMPARE(logLines(kLostLine), QStringList { kLostLine + QStringLiteral("09:30:14 09:30:20") + link });
    }

    // Silence is measured on the monotonic clock, not on the time of day.
    void midnightAndClockChanges()
    {
        QSignalSpy disconnected(m_hub.get(), &CSorvantaSignals::LoggerDisconnected);
        m_lm->setTimeOfDay(m_clock->timeOfDay(QTime(23, 59, 57)));
        startWatching(false, 2000);
        // A silence taken from the time of day would run from 23:59:57 to 00:00:03 and come out
        // negative, so the loss would go unseen.
        tickAfter(6001); // 00:00:03 the next day
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(logLines(kLostLine), QStringList { kLostLine + QStringLiteral("23:59:57 00:00:03USB") });

        // The clock set back or forward by an hour fakes no silence.
        m_logger.clear();
        QTime wall(10, 0);
        m_lm->setTimeOfDay([&wall] { return wall; });
        m_lm->restartLastResponse();
        // The time of day jumps to 11:00 and then to 9:00 while the monotonic clock moves by 1000
        // ms for each tick, so both ticks still send id 31.
        wall = QTime(11, 0);
        tickAfter(1000);
        wall = QTime(9, 0);
        tickAfter(1000);
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(sentIds(), (std::vector<int> { 31, 31 }));
    }

    void weatherKeepAlive()
    {
        m_lm->m_Settings.m_applicationMode = 3;
        // Moves the clock off zero, so the stamp of 777 can only come from the moment the watch
        // was started.
        m_clock->advance(777);
        emit m_hub->StartWeatherKeepAlive();
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        QCOMPARE(m_lm->m_KeepAliveTimer.interval(), 11000);
        QCOMPARE(m_lm->m_LastResponseTime.stamp(), qint64(777));
        QCOMPARE(m_lm->m_LastResponseTime.timeOfDay(), QTime(9, 30).addMSecs(777));

        // A stop in weather mode leaves the watch on; the end of the logger's experiment stops it.
        m_lm->m_BatteryTimer.start(30000);
        m_lm->SendStopCmd(&m_logger, true);
        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        // The battery timer must stop where the keep-alive does not, which shows that the stop
        // command was handled and not simply ignored.
        QVERIFY(!m_lm->m_BatteryTimer.isActive());
        m_lm->stopKeepAliveTimer();
        QVERIFY(!m_lm->m_KeepAliveTimer.isActive());
    }

    void batteryTick_data()
    {
        QTest::addColumn<bool>("withLogger");
        QTest::newRow("logger") << true;
        QTest::newRow("no logger") << false;
    }
    void batteryTick()
    {
        QFETCH(bool, withLogger);
        if (!withLogger)
            m_lm->m_pActiveLogger = nullptr;
        m_lm->m_BatteryTimer.start(30000);
        // QTimer's timeout is a private signal that cannot be emitted from here. Invoked by name
        // it runs the connected slots at once, without a wait of 30 s.
        QMetaObject::invokeMethod(&m_lm->m_BatteryTimer, "timeout");
        QCOMPARE(sentIds(), withLogger ? std::vector<int> { 41 } : std::vector<int> {});
    }

    void weatherSnapshotTimer_data()
    {
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("firmwareMajor");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("interval");
        QTest::newRow("start, weather, firmware 5") << true << 3 << 5 << false << true << 3200;
        // A refused start also ends a timer that is running: in lab mode or with firmware 4 the
        // timer goes from active to stopped.
        QTest::newRow("start, lab") << true << 1 << 5 << true << false << 0;
        QTest::newRow("start, firmware 4") << true << 3 << 4 << true << false << 0;
        // Already running: not started again (the marker interval stays).
        QTest::newRow("start twice") << true << 3 << 9 << true << true << 99999;
        QTest::newRow("stop") << false << 3 << 5 << true << false << 0;
        QTest::newRow("stop, not running") << false << 3 << 5 << false << false << 0;
    }
    void weatherSnapshotTimer()
    {
        QFETCH(bool, start);
        QFETCH(int, mode);
        QFETCH(int, firmwareMajor);
        QFETCH(bool, running);
        QFETCH(bool, active);
        QFETCH(int, interval);
        m_lm->m_Settings.m_applicationMode = mode;
        m_dravion->m_VersionBytes[0] = firmwareMajor;
        if (running)
            m_lm->m_pWeatherSnapshotTimer->start(99999);

        emit m_hub->StartSnapshotTimer(start);

        QCOMPARE(m_lm->m_pWeatherSnapshotTimer->isActive(), active);
        // An inactive timer has no interval worth checking, so the 0 in those rows is not
        // compared.
        if (active)
            QCOMPARE(m_lm->m_pWeatherSnapshotTimer->interval(), interval);
    }

    void weatherSnapshotTick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loggerRunning");
        QTest::addColumn<bool>("snapshot");
        // A snapshot, id 18, needs both conditions, weather mode and an idle logger; each of the
        // other two rows breaks one of them.
        QTest::newRow("weather, logger idle") << 3 << false << true;
        QTest::newRow("weather run going on") << 3 << true << false;
        QTest::newRow("lab") << 1 << false << false;
    }
    void weatherSnapshotTick()
    {
        QFETCH(int, mode);
        QFETCH(bool, loggerRunning);
        QFETCH(bool, snapshot);
        m_lm->m_Settings.m_applicationMode = mode;
        m_logger.m_running = loggerRunning;
        m_lm->m_pLoggers[0] = &m_logger;
        QMetaObject::invokeMethod(m_lm->m_pWeatherSnapshotTimer, "timeout");
        QCOMPARE(sentIds(), snapshot ? std::vector<int> { 18 } : std::vector<int> {});
    }

    // Only the Dravion handler's worker stops; the controller's own watch goes on.
    void stopKeepAlive_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("Dravion") << 70.0 << true;
        QTest::newRow("adapter") << 12.0 << false;
    }
    void stopKeepAlive()
    {
        QFETCH(double, type);
        QFETCH(bool, stopped);
        m_logger.m_type = type;
        CThreadWorker &worker = m_dravion->m_KeepAliveWorker;
        QCOMPARE(worker.m_Name, QStringLiteral("Dravion m_KeepAliveThread"));
        worker.InitProc(&keepAlivePass, nullptr);
        g_keepAlivePasses = 0;
        worker.StartWork(5);
        // Waits for a first pass, so that the signal below meets a worker that is really running.
        QTRY_VERIFY(g_keepAlivePasses.load() > 0);
        m_lm->m_KeepAliveTimer.start(2000);

        emit m_hub->UserStopKeepAlive();

        QVERIFY(m_lm->m_KeepAliveTimer.isActive());
        if (stopped) {
            QTRY_VERIFY(!worker.IsWorking());
        } else {
            // More than two further passes are asked for, so one that was already under way when
            // the signal came cannot be taken for continued work.
            const int passes = g_keepAlivePasses.load();
            QTRY_VERIFY(g_keepAlivePasses.load() > passes + 2);
            QVERIFY(worker.IsWorking());
            // The signal left this worker running, so the case stops it and waits for the end
            // before cleanup takes the controller down.
            worker.StopWork();
            QTRY_VERIFY(!worker.IsWorking());
        }
        // The fake logger lives on into later cases, and init does not set its type back.
        m_logger.m_type = 70.0;
    }
};

QUVARIN_TEST_MAIN(TestControllerTimers)
#include "tst_controllertimers.moc"
