/*
 * Drives CLogicManager through its user requests, with fake loggers and scripted device managers
 * in place of hardware, and checks what reaches which logger. Requests arrive by signal or direct
 * call, go to the logger in m_pActiveLogger and end up in that logger's executed() or sent() list,
 * or as a poll on the adapter manager. Later tests cover the search from a converted value back to
 * a raw reading and the separation of such lookups from a run's conversion state. Time comes from
 * a hand-advanced clock, and init() builds a new setup, clock and manager for each test.
 */
#include "testmain.h"

#include "fakelogger.h"
#include "manualclock.h"

#include "app/sorvantasignals.h"
#include "core/dataconversion.h"
#include "core/logicmanager.h"
#include "core/mainwindowstate.h"
#include "core/setupinfo.h"

#include <cmath>
#include <memory>
#include <type_traits>

namespace
{
// An adapter manager that records how the controller asks it to poll.
class RecordingAdapter : public ScriptedRivIvirManager
{
public:
    using ScriptedRivIvirManager::ScriptedRivIvirManager;
    // Notes the call and then forwards it, so the scripted manager still records its pending
    // command as it would without this class.
    void SendCmdEx(unsigned char command, int periodMs) override
    {
        calls.append(qMakePair(int(command), periodMs));
        ScriptedRivIvirManager::SendCmdEx(command, periodMs);
    }
    QList<QPair<int, int>> calls;
};

// A logger whose rate-code translation is visible, so a test sees it applied.
class TranslatingLogger : public FakeLogger
{
public:
    using FakeLogger::FakeLogger;
    // The offset of 100 makes a translated code differ from the logger's own: 7 must show up as
    // 107.
    int GetUiRateCode(int loggerRate) override { return loggerRate + 100; }
};

// Record 5 ("Light"): raw x 0.03375, clamped to 0-130; 3852 is the first raw reading at 130.
constexpr int kLight = 5;
// 3851 x 0.03375 = 129.97 is still below the clamp; 3852 x 0.03375 = 130.005 is the first product
// past it.
constexpr int kFirstLightAtMaximum = 3852;
// Record 71 ("Pressure") runs through a 20 Hz low-pass filter.
constexpr int kFilteredPressure = 71;

// Names the request that call() makes for a table row. It travels through the test table as an
// int, which needs no metatype of its own.
enum Slot {
    StopRun,
    CalibrationRun,
    Snapshot,
    DetectionMode,
    SensorRange,
    SetSensorId,
    SetCalibration,
    Leds,
    Buzzer,
    Firmware,
    Dfu,
    WriteSensorId,
    SlotCount
};
} // namespace

// The smart pointers own the hub, setup and logic manager, and cleanup() deletes the clock. The
// two device managers are handed to the logic manager, and the fixture keeps plain pointers to
// script and inspect them.
class TestRunControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    ManualClock *m_clock = nullptr;
    ScriptedDravionManager *m_dravion = nullptr;
    RecordingAdapter *m_adapter = nullptr;
    // Both loggers are members and outlive a single test, so init() has to empty their records and
    // stop them.
    FakeLogger m_logger { 70.0 };
    FakeLogger m_adapterLogger { 12.0 };

    // "dravion", "adapter" or "none".
    FakeLogger *activate(const QString &which)
    {
        // A name other than the first two selects no logger, and the returned null tells the test
        // to skip checks on an active one.
        FakeLogger *logger = which == QLatin1String("dravion") ? &m_logger
            : which == QLatin1String("adapter")                ? &m_adapterLogger
                                                               : nullptr;
        m_lm->m_pActiveLogger = logger;
        return logger;
    }
    static std::vector<int> ids(const FakeLogger &logger)
    {
        // Keeps the order of sending, so a comparison with an expected list also catches extra,
        // repeated or misplaced commands.
        std::vector<int> result;
        for (const FakeLogger::Sent &sent : logger.sent())
            result.push_back(sent.cmd.m_CmdId);
        return result;
    }
    // Calls the manager directly, without going through the signal hub, so these rows test the
    // request and not its connection.
    void call(int slot)
    {
        CLogicManager *lm = m_lm.get();
        switch (slot) {
        case StopRun:
            lm->UserStopRun();
            break;
        case CalibrationRun:
            lm->OnStartCalibrationRun();
            break;
        case Snapshot:
            lm->UserSnapshotRequest();
            break;
        case DetectionMode:
            lm->UserDetectionModeChanged();
            break;
        case SensorRange:
            lm->UserSetSensorRange();
            break;
        case SetSensorId:
            lm->UserSetSensorID();
            break;
        case SetCalibration:
            lm->UserSetCalibration();
            break;
        case Leds:
            lm->UserSetDravLeds();
            break;
        case Buzzer:
            lm->UserSetDravBuzzer();
            break;
        case Firmware:
            lm->UserFirmwareUpdate();
            break;
        case Dfu:
            lm->UserStartDFUMode();
            break;
        case WriteSensorId:
            lm->UserWriteSensorId();
            break;
        }
    }
    double convertOnScratch(int catalogueIndex, int raw)
    {
        // Uses the snapshot converter, a separate object from the m_DataConversion of a run, and
        // sample number 0. The range is an output that this helper drops.
        short range = 0;
        return m_lm->m_DataManager.m_SnapshotConversion.ConvertDataSample(
            m_lm->m_pActiveLogger.load(), 0, 0, catalogueIndex, raw, 0, range, 0, false, false, false);
    }

private slots:
    // One hub serves the whole class: it exists before the first logic manager and its signals
    // reach whichever manager init() made for the current test.
    void initTestCase() { m_hub = std::make_unique<CSorvantaSignals>(); }
    void init()
    {
        // The setup is created before the manager and is not passed to it, yet the tests change it
        // through m_setup and expect the manager to follow.
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_clock = new ManualClock;
        // Both time sources come from the same manual clock, so time stands still unless a test
        // advances it.
        m_lm->setMonotonicClock(m_clock->monotonic());
        m_lm->setTimeOfDay(m_clock->timeOfDay());
        m_dravion = new ScriptedDravionManager(m_lm.get());
        m_adapter = new RecordingAdapter(m_lm.get());
        // From here on the manager talks to the scripted devices, which m_dravion and m_adapter
        // keep within reach of the tests.
        m_lm->m_pDravionManager = m_dravion;
        m_lm->m_pRivIvirManager = m_adapter;
        m_logger.clear();
        m_adapterLogger.clear();
        m_logger.m_running = m_adapterLogger.m_running = false;
        // requestsReachTheActiveLogger() writes a version into this shared logger; zeroing it
        // keeps that version out of later tests.
        std::fill(std::begin(m_logger.m_version), std::end(m_logger.m_version), 0);
        // An empty reader removes the one that userStartedRun() installs, so its run mode does not
        // carry over to the next test.
        CMainWindowState::setRunModeReader({});
    }
    void cleanup()
    {
        // The logic manager goes first: it was given time functions taken from the clock and works
        // with the setup, so both must still exist while it is destroyed.
        m_lm.reset();
        m_setup.reset();
        delete m_clock;
        m_clock = nullptr;
        CMainWindowState::setRunModeReader({});
    }

    // In run mode 0 the command is 1, or 37 for a Dravion with new firmware, and the keep-alive
    // runs only for a Dravion on Bluetooth. In mode 1 a Dravion gets 15 with a 1 s keep-alive on
    // either link, while the adapter gets plain 1. Other modes send nothing. The battery timer
    // depends on mode 0 alone, with or without a logger.
    void userStartedRun_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<bool>("newFirmware");
        QTest::addColumn<bool>("bluetooth");
        QTest::addColumn<QString>("logger");
        QTest::addColumn<int>("command"); // -1: nothing sent
        QTest::addColumn<int>("keepAliveMs"); // 0: keep-alive timer not started
        QTest::addColumn<bool>("battery");
        QTest::newRow("normal, Dravion, USB") << 0 << false << false << "dravion" << 1 << 0 << true;
        QTest::newRow("normal, new firmware, USB") << 0 << true << false << "dravion" << 37 << 0 << true;
        QTest::newRow("normal, Bluetooth") << 0 << false << true << "dravion" << 1 << 2000 << true;
        QTest::newRow("normal, new firmware, Bluetooth")
            << 0 << true << true << "dravion" << 37 << 2000 << true;
        QTest::newRow("normal, adapter") << 0 << false << false << "adapter" << 1 << 0 << true;
        // The flag and link of an earlier Dravion logger neither make a new run nor a watch.
        QTest::newRow("normal, adapter, stale Dravion flags")
            << 0 << true << true << "adapter" << 1 << 0 << true;
        QTest::newRow("normal, no logger") << 0 << true << true << "none" << -1 << 0 << true;
        QTest::newRow("timing, Dravion, USB") << 1 << false << false << "dravion" << 15 << 1000 << false;
        QTest::newRow("timing, Dravion, Bluetooth, new firmware")
            << 1 << true << true << "dravion" << 15 << 1000 << false;
        QTest::newRow("timing, adapter") << 1 << true << true << "adapter" << 1 << 0 << false;
        QTest::newRow("timing, no logger") << 1 << false << false << "none" << -1 << 0 << false;
        QTest::newRow("other mode, Dravion") << 2 << true << true << "dravion" << -1 << 0 << false;
        QTest::newRow("other mode, no logger") << 2 << false << false << "none" << -1 << 0 << false;
    }
    void userStartedRun()
    {
        QFETCH(int, runMode);
        QFETCH(bool, newFirmware);
        QFETCH(bool, bluetooth);
        QFETCH(QString, logger);
        QFETCH(int, command);
        QFETCH(int, keepAliveMs);
        QFETCH(bool, battery);
        // The lambda holds its own copy of the mode, because the reader stays installed after this
        // function returns, until cleanup().
        CMainWindowState::setRunModeReader([runMode] { return runMode; });
        // The Dravion flags are set whichever logger is active; this is how the adapter rows get
        // their stale flags.
        m_dravion->m_bNewFirmware = newFirmware;
        m_dravion->m_bBluetoothLink = bluetooth;
        FakeLogger *active = activate(logger);
        // Moves the clock off its start, so the response stamp of 5000 below can only come from
        // this run.
        m_clock->advance(5000);

        // Sent as a signal, so the test also covers the connection between hub and manager.
        emit m_hub->UserStartedRun();

        // A command of -1 becomes an empty list, which also stands in for the result when no
        // logger is active.
        const std::vector<short> expected
            = command < 0 ? std::vector<short> {} : std::vector<short> { short(command) };
        QCOMPARE(active ? active->executed() : std::vector<short> {}, expected);
        // Run commands go through the execute path; nothing may appear among the sent records of
        // either logger.
        QVERIFY(m_logger.sent().empty() && m_adapterLogger.sent().empty());
        QCOMPARE(m_lm->m_KeepAliveTimer.isActive(), keepAliveMs != 0);
        if (keepAliveMs) {
            QCOMPARE(m_lm->m_KeepAliveTimer.interval(), keepAliveMs);
            // Starting the timer also stamps the current time as the last response, so the silence
            // is measured from the start of the run. Without a keep-alive the stamp stays invalid.
            QCOMPARE(m_lm->m_LastResponseTime.stamp(), qint64(5000));
        } else {
            QVERIFY(!m_lm->m_LastResponseTime.isValid());
        }
        QCOMPARE(m_lm->m_BatteryTimer.isActive(), battery);
        if (battery)
            QCOMPARE(m_lm->m_BatteryTimer.interval(), 30000);
    }

    // Every request goes to the active logger only, woken, and nowhere without one.
    void requestsReachTheActiveLogger_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("logger");
        QTest::addColumn<int>("executed"); // -1: none
        QTest::addColumn<int>("sent"); // -1: none
        const struct {
            Slot slot;
            const char *name;
            int executed;
            int sent;
        } rows[] = { { StopRun, "stop", 5, -1 }, { CalibrationRun, "calibration run", 1, -1 },
            { Snapshot, "snapshot", -1, 18 }, { DetectionMode, "detection mode", -1, 19 },
            { SensorRange, "sensor range", -1, 25 }, { SetSensorId, "set id", -1, 28 },
            { SetCalibration, "calibration", -1, 26 }, { Leds, "LEDs", -1, 33 }, { Buzzer, "buzzer", -1, 34 },
            { Firmware, "firmware", -1, 21 }, { Dfu, "DFU", -1, 35 }, { WriteSensorId, "write id", -1, 27 } };
        // Each of the twelve requests gives three rows, so it is tried with each logger and with
        // none.
        for (const auto &s : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Dravion").arg(QLatin1String(s.name))))
                << int(s.slot) << "dravion" << s.executed << s.sent;
            // The adapter writes no sensor ids.
            const int adapterSent = s.slot == WriteSensorId ? -1 : s.sent;
            QTest::newRow(qPrintable(QStringLiteral("%1, adapter").arg(QLatin1String(s.name))))
                << int(s.slot) << "adapter" << s.executed << adapterSent;
            QTest::newRow(qPrintable(QStringLiteral("%1, no logger").arg(QLatin1String(s.name))))
                << int(s.slot) << "none" << -1 << -1;
        }
    }
    void requestsReachTheActiveLogger()
    {
        QFETCH(int, slot);
        QFETCH(QString, logger);
        QFETCH(int, executed);
        QFETCH(int, sent);
        // Both loggers are connected, so a request that went to every connected logger and not
        // just the active one would show up on the idle one.
        m_lm->m_pLoggers[0] = &m_logger;
        m_lm->m_pLoggers[1] = &m_adapterLogger;
        // Both loggers report version 1.8, which leaves their type and the choice of active logger
        // as the differences between rows.
        m_logger.m_version[0] = 1;
        m_logger.m_version[1] = 8;
        m_adapterLogger.m_version[0] = 1;
        m_adapterLogger.m_version[1] = 8;
        // Turned off so that the detection mode record has a definite value to carry, checked as
        // m_AutoDetect = 0 below.
        m_setup->m_bAutoDetect = false;
        FakeLogger *active = activate(logger);

        call(slot);

        // With no active logger this picks m_logger, which is why the adapter logger gets its own
        // check in the branch below.
        FakeLogger *idle = active == &m_logger ? &m_adapterLogger : &m_logger;
        QVERIFY(idle->sent().empty() && idle->executed().empty());
        if (!active) {
            QVERIFY(m_adapterLogger.sent().empty() && m_adapterLogger.executed().empty());
        } else {
            // Exact lists on both paths: a request that is executed must not be sent as well, and
            // a single request must not go out twice.
            QCOMPARE(active->executed(),
                executed < 0 ? std::vector<short> {} : std::vector<short> { short(executed) });
            QCOMPARE(ids(*active), sent < 0 ? std::vector<int> {} : std::vector<int> { sent });
            for (const FakeLogger::Sent &record : active->sent())
                QVERIFY(record.wake);
            if (slot == DetectionMode)
                QCOMPARE(active->sent().front().cmd.m_AutoDetect, uint8_t(0));
        }
        // The calibration-run flag is set even when no logger takes the run.
        QCOMPARE(m_setup->m_bCalibrationRun, slot == CalibrationRun);
    }

    void userStatusRequest_data()
    {
        QTest::addColumn<QString>("logger");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<qint64>("sinceStop"); // -1: never stopped
        QTest::addColumn<bool>("sent");
        QTest::newRow("no logger") << "none" << false << 5 << qint64(-1) << false;
        // Rate code 15 and a stop 500 ms ago would hold back an adapter, but a Dravion answers at
        // once, even during a run.
        QTest::newRow("Dravion") << "dravion" << false << 15 << qint64(500) << true;
        QTest::newRow("Dravion running") << "dravion" << true << 5 << qint64(-1) << true;
        QTest::newRow("adapter idle") << "adapter" << false << 5 << qint64(-1) << true;
        QTest::newRow("adapter running") << "adapter" << true << 5 << qint64(-1) << false;
        // The pause after a fast run lasts 1000 ms: 500 ms is too early, and exactly 1000 ms in
        // the next row is enough.
        QTest::newRow("adapter just stopped a fast run") << "adapter" << false << 15 << qint64(500) << false;
        QTest::newRow("adapter after the pause") << "adapter" << false << 15 << qint64(1000) << true;
    }
    void userStatusRequest()
    {
        QFETCH(QString, logger);
        QFETCH(bool, running);
        QFETCH(int, rateCode);
        QFETCH(qint64, sinceStop);
        QFETCH(bool, sent);
        FakeLogger *active = activate(logger);
        if (active)
            active->m_running = running;
        m_setup->m_RateCode = rateCode;
        // Puts the clock far enough ahead that a stop time in the past stays positive: 10000 - 500
        // = 9500.
        m_clock->advance(10000);
        if (sinceStop >= 0)
            m_adapter->m_StopTime = m_clock->now() - sinceStop;

        m_lm->UserStatusRequest(-1);

        // Without a logger the test is that the call returns normally; there is no list to
        // compare.
        if (!active)
            return;
        // The status request has command id 0, so it is the empty list and not a zero that means
        // nothing was sent.
        QCOMPARE(ids(*active), sent ? std::vector<int> { 0 } : std::vector<int> {});
        if (sent)
            QVERIFY(active->sent().front().wake);
    }

    // The wait applies to the adapter at codes 13 and 15, for 1 to 999 ms after a stop. Codes 12,
    // 14 and 29 are free at 500 ms, so the rule is not a simple threshold on the code.
    void isLoggerAllowToRun_data()
    {
        QTest::addColumn<QString>("logger");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<qint64>("sinceStop"); // -1: never stopped
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no logger") << "none" << 15 << qint64(500) << true;
        QTest::newRow("Dravion at 15") << "dravion" << 15 << qint64(500) << true;
        QTest::newRow("adapter at 14") << "adapter" << 14 << qint64(500) << true;
        QTest::newRow("adapter at 12") << "adapter" << 12 << qint64(500) << true;
        QTest::newRow("adapter at 29") << "adapter" << 29 << qint64(500) << true;
        QTest::newRow("adapter at 13, never stopped") << "adapter" << 13 << qint64(-1) << true;
        // A stop at this very millisecond does not block a run; the refusal begins at 1 ms and
        // ends at 1000 ms.
        QTest::newRow("adapter at 13, 0 ms") << "adapter" << 13 << qint64(0) << true;
        QTest::newRow("adapter at 13, 1 ms") << "adapter" << 13 << qint64(1) << false;
        QTest::newRow("adapter at 13, 999 ms") << "adapter" << 13 << qint64(999) << false;
        QTest::newRow("adapter at 13, 1000 ms") << "adapter" << 13 << qint64(1000) << true;
        QTest::newRow("adapter at 15, 500 ms") << "adapter" << 15 << qint64(500) << false;
        QTest::newRow("adapter at 15, 5 s") << "adapter" << 15 << qint64(5000) << true;
    }
    void isLoggerAllowToRun()
    {
        QFETCH(QString, logger);
        QFETCH(int, rateCode);
        QFETCH(qint64, sinceStop);
        activate(logger);
        m_setup->m_RateCode = rateCode;
        // An hour on the clock keeps even the stop 5 s ago well above zero.
        m_clock->advance(3600 * 1000);
        // With -1 the stop time is left as the new manager has it, which is the never stopped
        // case.
        if (sinceStop >= 0)
            m_adapter->m_StopTime = m_clock->now() - sinceStop;
        QTEST(m_lm->IsLoggerAllowToRun(), "allowed");
    }

    void setupGoesToTheAdapterOnly_data()
    {
        QTest::addColumn<QString>("logger");
        QTest::addColumn<bool>("polled");
        QTest::newRow("adapter") << "adapter" << true;
        QTest::newRow("Dravion") << "dravion" << false;
        QTest::newRow("no logger") << "none" << false;
    }
    void setupGoesToTheAdapterOnly()
    {
        QFETCH(QString, logger);
        QFETCH(bool, polled);
        FakeLogger *active = activate(logger);

        // A changed setup makes the manager poll the adapter with command 3 every 250 ms instead
        // of sending the setup at once.
        m_lm->UserSetupModified(2);

        const QList<QPair<int, int>> expected
            = polled ? QList<QPair<int, int>> { { 3, 250 } } : QList<QPair<int, int>> {};
        QCOMPARE(m_adapter->calls, expected);
        // The pending command is kept by the scripted base class, so this shows that the recorded
        // call was forwarded too. It stays 0 when no poll was asked for.
        QCOMPARE(m_adapter->m_PendingCommand.load(), polled ? 3 : 0);
        // The setup itself goes out only once the adapter answers its status.
        if (active)
            QVERIFY(active->sent().empty() && active->executed().empty());
    }

    void setupFromTheLogger()
    {
        TranslatingLogger logger(70.0);
        logger.m_sampleRateCode = 7;
        logger.m_numberOfSamples = 1200;
        logger.m_autoDetect = false;
        // The six numbers all differ, so a swapped or skipped version field would be noticed.
        const int version[6] = { 4, 12, 1, 2, 3, 9 };
        std::copy(std::begin(version), std::end(version), logger.m_version);
        // Starts opposite to the logger's value, so the false found afterwards must have been
        // copied.
        m_setup->m_bAutoDetect = true;

        m_lm->UpdateSetupInfoFromCore(&logger);

        QCOMPARE(m_setup->m_RateCode, 107);
        QCOMPARE(m_setup->m_NumberOfSamples, 1200);
        QVERIFY(!m_setup->m_bAutoDetect);
        QVERIFY(std::equal(std::begin(version), std::end(version), m_setup->m_LoggerVersion));

        // A null logger is ignored and the values taken over before remain.
        m_lm->UpdateSetupInfoFromCore(nullptr);
        QCOMPARE(m_setup->m_RateCode, 107);
    }

    // Raw mode makes the conversion the identity, so the search itself shows.
    void findRawValueSearch_data()
    {
        // The search tries raw readings from 0 up to 4095, or to 65535 for a 16-bit record, and
        // keeps the one whose converted value lies nearest the target. A reading has to be
        // strictly nearer than the best so far, and the first distance to beat is |2 x maximum -
        // target|.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("target");
        QTest::addColumn<int>("raw");
        QTest::newRow("exact") << false << 100.0 << 1234.0 << 1234;
        QTest::newRow("nearer the upper") << false << 100.0 << 1234.6 << 1235;
        // 1234 and 1235 are both 0.5 away, and an equal distance does not replace the reading
        // found first.
        QTest::newRow("midway keeps the lower") << false << 100.0 << 1234.5 << 1234;
        QTest::newRow("below every reading") << false << 100.0 << -40.0 << 0;
        // The start distance is |8000 - 5000| = 3000, and 4095 is only 905 away, so the last
        // reading wins.
        QTest::newRow("above every 12-bit reading") << false << 4000.0 << 5000.0 << 4095;
        QTest::newRow("16-bit record") << true << 40000.0 << 60000.0 << 60000;
        QTest::newRow("above every 16-bit reading") << true << 40000.0 << 70000.0 << 65535;
        // The start distance is |2 x maximum - target|: nothing nearer leaves 0.
        QTest::newRow("target at twice the maximum") << false << 5000.0 << 10000.0 << 0;
        // The start distance is |5000 - 6000| = 1000, while 4095 is 1905 away. No reading beats it
        // and the result stays 0.
        QTest::newRow("start distance nearer than 4095") << false << 2500.0 << 6000.0 << 0;
        // The same target with a maximum of 5000 starts at |10000 - 6000| = 4000, which 4095 beats
        // with 1905.
        QTest::newRow("4095 nearer than the start distance") << false << 5000.0 << 6000.0 << 4095;
    }
    void findRawValueSearch()
    {
        QFETCH(bool, wide);
        QFETCH(double, maximum);
        QFETCH(double, target);
        m_lm->m_Settings.m_rawMode = true;
        // Changes the manager's own copy of the record; init() builds a new manager for the next
        // test, so the edit does not spread.
        CSensorParametersInfo *record = m_lm->m_SensorInfo.mutableRecord(kLight);
        record->m_raw16Bit = wide;
        record->m_measurements[0].m_max = maximum;
        QTEST(m_lm->findRawValue(kLight, 0, target), "raw");
    }

    void findRawValueFollowsTheCatalogueFlag()
    {
        m_lm->m_SensorInfo.LoadSensorInfo();
        m_lm->m_Settings.m_rawMode = true;
        int wide = -1;
        // Takes the first 16-bit record of the loaded catalogue, so the test does not depend on a
        // fixed index. The check below fails if there is none.
        for (int i = 0; i < CSensorInfo::kNumSensors && wide < 0; ++i)
            if (m_lm->m_SensorInfo.record(i).m_raw16Bit)
                wide = i;
        QVERIFY(wide >= 0);
        QCOMPARE(m_lm->findRawValue(wide, 0, 50000.0), 50000);
        // Same target on a 12-bit record: the start distance |260 - 50000| = 49740 loses to 4095
        // at 45905, so the search ends at its upper limit.
        QCOMPARE(m_lm->findRawValue(kLight, 0, 50000.0), 4095);
    }

    void findRawValueConverts()
    {
        // Raw mode is off here, so the search needs the real catalogue record to convert with.
        m_lm->m_SensorInfo.LoadSensorInfo();
        activate(QStringLiteral("dravion"));
        // A converted reading finds its raw reading back.
        for (int raw : { 0, 1, 777, 3000 })
            QCOMPARE(m_lm->findRawValue(kLight, 0, convertOnScratch(kLight, raw)), raw);
        // Above every converted value: the first raw reading that reaches the clamped top.
        QCOMPARE(convertOnScratch(kLight, kFirstLightAtMaximum - 1) < 130.0, true);
        // The start distance is |260 - 180| = 80 and the clamped top is 50 away, so 3852 is taken;
        // later readings also give 130 and do not replace it. For 200 the distances are 60 and 70,
        // and the start wins.
        QCOMPARE(m_lm->findRawValue(kLight, 0, 180.0), kFirstLightAtMaximum);
        QCOMPARE(m_lm->findRawValue(kLight, 0, 130.0), kFirstLightAtMaximum);
        // Too far above: twice the maximum (260) lies nearer than any reading.
        QCOMPARE(m_lm->findRawValue(kLight, 0, 200.0), 0);
        // A measurement the record does not have converts to nothing.
        QCOMPARE(m_lm->findRawValue(kLight, 5, 50.0), 0);
        // An index outside 0 to kNumSensors - 1 gives 0, checked just below the first record and
        // just past the last.
        QCOMPARE(m_lm->findRawValue(-1, 0, 50.0), 0);
        QCOMPARE(m_lm->findRawValue(CSensorInfo::kNumSensors, 0, 50.0), 0);
        // The calibration table reaches the same search.
        QCOMPARE(m_lm->m_CalibrationHost.findRawValue(kLight, 0, 180.0), kFirstLightAtMaximum);
    }

    void convertDataSampleNarrowsASnapshotReading()
    {
        // Fixes the return type at compile time; the comparisons with float below would mean
        // little if the function returned a double.
        static_assert(std::is_same_v<decltype(m_lm->ConvertDataSample(0, 0, 0, 0, 0)), float>);
        m_lm->m_SensorInfo.LoadSensorInfo();
        activate(QStringLiteral("dravion"));
        short range = 0;
        const double exact
            = m_lm->m_DataManager.ConvertDataSample(&m_logger, 2, 2, kLight, 1001, 0, range, 0, false, true);
        // The raw reading comes last here, after the measurement, whereas the data manager takes
        // it right after the catalogue index.
        const float value = m_lm->ConvertDataSample(2, 2, kLight, 0, 1001);
        QCOMPARE(value, float(exact));
        // Guards the test itself: 1001 x 0.03375 = 33.78375 has no exact float, so a loss of
        // digits must be visible.
        QVERIFY(double(value) != exact);
        QVERIFY(std::abs(value - 1001 * 0.03375) < 1e-4);
        // A snapshot is shown as read: not clamped to the range.
        QVERIFY(m_lm->ConvertDataSample(2, 2, kLight, 0, 4095) > 138.0f);
    }

    // The lookups use their own conversion state: a run's filter on the same channel goes on.
    void lookupsLeaveTheRunsConversionAlone()
    {
        m_lm->m_SensorInfo.LoadSensorInfo();
        activate(QStringLiteral("dravion"));
        // The low-pass filter works on a time base, so the run needs a sample interval: 0.01 s, or
        // 100 samples a second.
        m_lm->m_ExperimentInterval.interval = 0.01;
        CDataConversion &run = m_lm->m_DataManager.m_DataConversion;
        // The raw value steps from 1000 to 3000 at sample 10, which leaves the filter settling
        // over the second half of the run.
        const auto convert = [&](long n) {
            short range = 0;
            const double raw = n < 10 ? 1000.0 : 3000.0;
            return run.ConvertDataSample(
                &m_logger, 0, 0, kFilteredPressure, raw, n, range, 0, false, false, false);
        };
        // First an undisturbed run. The second one uses the same converter and must start afresh
        // at sample 0 for the two to match.
        std::vector<double> reference;
        for (long n = 0; n < 20; ++n)
            reference.push_back(convert(n));
        QVERIFY(reference[12] != reference[19]); // the filter is still settling

        std::vector<double> interrupted;
        for (long n = 0; n < 20; ++n) {
            // Interrupts at the step itself and again while the filter is settling, when a change
            // to its state would alter the following samples.
            if (n == 10 || n == 15) {
                // Both lookups use the run's own record and channel 0, so any state shared with
                // the run would be hit.
                m_lm->findRawValue(kFilteredPressure, 0, 150.0);
                m_lm->ConvertDataSample(0, 0, kFilteredPressure, 0, 4095);
            }
            interrupted.push_back(convert(n));
        }
        // Compares all twenty samples, so a disturbance that fades out before the end is still
        // caught.
        QCOMPARE(interrupted, reference);
    }
};

QUVARIN_TEST_MAIN(TestRunControl)
#include "tst_runcontrol.moc"
