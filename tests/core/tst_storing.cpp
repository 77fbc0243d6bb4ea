// Run start and frame storing of the data manager with the real catalogue, setup model and
// controller, and a scripted logger.
#include "core/datamanager.h"

#include "app/paths.h"
#include "app/settings.h"
#include "core/dataconversion.h"

#include "conversionfixture.h"
#include "testmain.h"

#include <QFile>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace {

// Record 46: m0 raw x 0.003125, m1 raw x 0.007907. Record 41: L, L x 10, L x 0.009869.
double o2(double raw, int m)
{
    // Raw 1000 gives 3.125 as measurement 0 and 7.907 as measurement 1; any m other than 0 takes
    // the second factor.
    return m == 0 ? raw * 0.003125 : raw * 0.007907;
}
double pressure(double raw, int m)
{
    // The factor is a float widened to double, so the expected value carries float rounding;
    // written as a double literal it would be a slightly different number. Raw 208 maps to about
    // 0, and raw 1208 to about 178.57 for m 0, 1785.7 for m 1 and 1.762 for m 2.
    const double l = raw * double(0.178571433f) + double(-208) * double(0.178571433f);
    return m == 0 ? l : m == 1 ? l * 10.0 : l * 0.009869;
}

QStringList logLines()
{
    // init() removes this file before each test row, so the lines read here were written during
    // the current row. A file that cannot be opened counts as no lines.
    QFile file(configFolder() + QStringLiteral("/log_file.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The last line's own \r\n would leave an empty string at the end of the list; skipping empty
    // parts keeps the list to real lines.
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QVector<double> ys(CDataBranch *series)
{
    // A null series reads as an empty vector, so a comparison fails with a size mismatch instead
    // of dereferencing null.
    return series ? series->m_Y.Snapshot() : QVector<double>();
}
QVector<double> xs(CDataBranch *series)
{
    return series ? series->m_X.Snapshot() : QVector<double>();
}

bool sameReading(double a, double b)
{
    // NaN is unequal to itself, so two gaps need this check to count as the same reading; a gap
    // against a number is a difference.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The tolerance is 1e-9 for readings up to 1 and grows with the first argument above that: for
    // a = 2000 it is 2e-6.
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(a));
}

} // namespace

// Each test fills a fresh fixture in a fixed order: add sensors, change the setup, open a run with
// CreateDataEntries, feed frames with store, then read the values back through runSeries. Sensors
// and settings have to be in place before CreateDataEntries, because it decides there which series
// the run gets. The run kind passed to it selects the path: 1 and 4 are handled as live, 2 is a
// download and 3 a timing run.
class TestStoring : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    // Declared after m_hub, so it is destroyed before the hub if both are still alive when the
    // test object goes.
    std::unique_ptr<ConversionFixture> m_fx;

    // This looks the manager up through m_fx at every call. Tests that replace m_fx midway
    // therefore get the new fixture's manager, while any series pointer taken from the old one is
    // dead.
    CDataManager &dm() { return m_fx->dm(); }
    CSetupInfo &setup() { return *m_fx->m_setup; }

    // The two sensors of the five-series example: 46 on channel 0, 41 on channel 1.
    void twoSensors()
    {
        // Many tests index runSeries() by the layout this order gives: 0 and 1 are measurements 0
        // and 1 of record 46, and 2 to 4 are measurements 0 to 2 of record 41. Swapping the calls,
        // or the channels, breaks those indexes and the order of the raw values in each frame.
        m_fx->addSensor(46, 0);
        m_fx->addSensor(41, 1);
    }

private slots:
    void initTestCase()
    {
        // One hub serves all tests, while the fixture is made anew for each; the signal spies
        // attach to this hub and count only what is emitted after they are created.
        m_hub = std::make_unique<CSorvantaSignals>();
    }
    void init()
    {
        m_fx = std::make_unique<ConversionFixture>();
        m_fx->m_lm->m_Settings.m_debugMode = true;
        // Without this, lines from earlier rows would be counted too, and the check for exactly
        // one start line in liveRunStart would fail from the second row on.
        QFile::remove(configFolder() + QStringLiteral("/log_file.txt"));
    }
    void cleanup()
    {
        m_fx.reset();
    }

    // ---- Run start ----

    void liveRunStart_data()
    {
        // Both rows share every expectation; the only difference is the run kind each series must
        // carry.
        QTest::addColumn<int>("runKind");
        QTest::newRow("live run") << 1;
        QTest::newRow("download form handled as live") << 4;
    }
    void liveRunStart()
    {
        QFETCH(int, runKind);
        twoSensors();
        // Not stored: a sensor the setup added for itself, and a record that never stores.
        m_fx->addSensor(1, 2)->m_bInternalSensor = true;
        m_fx->addSensor(146, 3);
        // Switching this off before the run leaves record 41 with measurements 0 and 2. That makes
        // four sensor series, and with the function result and the manual X the run has six.
        m_fx->m_sensors[1]->GetMeasurement(1)->m_bActive = false;
        // Manual X is paired with rate code 0 in every test that expects a manual-X series;
        // downloadRunStart sets both as well and must get none.
        setup().m_bManualX = true;
        setup().m_RateCode = 0;
        setup().m_ManualXName = QStringLiteral("Mass");
        setup().m_ManualXUnit = QStringLiteral("g");
        // This is a reference into the controller's table, so the branch and key that
        // CreateDataEntries writes are visible in the checks below.
        OnLineFunctionEntry &entry = m_fx->m_lm->m_OnLineFunctions[0];
        entry.name = QStringLiteral("Twice");
        entry.unit = QStringLiteral("kPa");
        entry.unitPrefix = 1;
        // Channel 1, measurement 2 is the last of the four sensor series, because measurement 1 is
        // switched off; the binding must therefore find series[3] and not count measurements by
        // position.
        entry.g1Input = 1;
        entry.g1Measurement = 2;
        m_fx->m_lm->m_nOnLineFunctions = 1;
        // The spy has to exist before the run starts, or the start signal would be missed.
        QSignalSpy started(m_hub.get(), &CSorvantaSignals::LoggerStartedRun);

        dm().CreateDataEntries(&m_fx->m_logger, (unsigned char)runKind);

        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(6));
        const int sensors[] = {46, 46, 41, 41};
        const int measurements[] = {0, 1, 0, 2};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(series[i]->m_SensorIndex, sensors[i]);
            QCOMPARE(series[i]->m_MeasurementIndex, measurements[i]);
            // The expected sensor IDs are 1000 plus the record number, so 1046 and 1041.
            QCOMPARE(series[i]->m_SensorID, 1000 + sensors[i]);
            QCOMPARE(series[i]->m_RunKind, runKind);
            QCOMPARE(series[i]->m_Interval, 0.1);
        }
        // Function results come after the sensor series and before the manual X, which is last.
        // The result takes its measurement index, 2, from its source.
        QCOMPARE(series[4]->m_SensorIndex, int(CDataManager::OnLineFunctionSensor));
        QCOMPARE(series[4]->m_Name, QStringLiteral("Twice"));
        QCOMPARE(series[4]->m_UnitPrefix, short(1));
        QCOMPARE(series[4]->m_MeasurementIndex, 2);
        // The entry records its source both as a pointer and as a key, and both must name the same
        // series.
        QCOMPARE(entry.g1Branch, series[3]);
        QCOMPARE(entry.g1Key, series[3]->m_Key);
        QCOMPARE(entry.resultBranch, series[4]);
        QCOMPARE(series[5]->m_SensorIndex, int(CDataManager::ManualXSensor));
        QCOMPARE(series[5]->m_Name, QStringLiteral("Mass"));
        QCOMPARE(series[5]->m_Unit, QStringLiteral("g"));

        // Input views: every active measurement of the active list, the internal sensor's too.
        QCOMPARE(int(dm().m_InputViewCount), 4 + 1 + 1);
        // Views 0 and 1 are the two measurements of channel 0, and view 2 is measurement 0 of
        // channel 1. The inactive measurement 1 takes no view, so view 3 is measurement 2.
        QCOMPARE(dm().m_InputViewSensor[3], short(1));
        QCOMPARE(dm().m_InputViewMeasurement[3], short(2));
        QCOMPARE(m_fx->m_lm->m_ExperimentInterval.interval, 0.1);
        QCOMPARE(m_fx->m_logger.m_intervalCalls.size(), size_t(1));
        // The logger is asked for the interval once, with the setup's rate code 0 and the count of
        // all four sensors, including the two that get no series.
        QCOMPARE(m_fx->m_logger.m_intervalCalls[0], std::make_pair(short(0), short(4)));

        QCOMPARE(started.count(), 1);
        QVERIFY(logLines().filter("CDataManager::CreateDataEntries call SignalLoggerStartedRun").size() == 1);
    }

    void onLineBinding()
    {
        twoSensors();
        CLogicManager &lm = *m_fx->m_lm;
        // Bound to one source; the second source has no series in the run.
        lm.m_OnLineFunctions[0].g1Input = 0;
        // Channel 0, measurement 1 is series[1] of the run.
        lm.m_OnLineFunctions[0].g1Measurement = 1;
        lm.m_OnLineFunctions[0].g2Input = 5;
        lm.m_OnLineFunctions[0].g2Measurement = 0;
        // This key and the matched flag are leftovers planted on purpose: the run start has to
        // reset them to -1 and false when the second source finds no series.
        lm.m_OnLineFunctions[0].g2Key = 77;
        lm.m_OnLineFunctions[0].pairMatched = true;
        // Both sources bound: the result takes the second's measurement.
        lm.m_OnLineFunctions[1].g1Input = 0;
        lm.m_OnLineFunctions[1].g1Measurement = 0;
        lm.m_OnLineFunctions[1].g2Input = 1;
        // The sources are series[0] and series[3]. The first has measurement 0 and the second
        // measurement 1, so the index on the result shows which one it came from.
        lm.m_OnLineFunctions[1].g2Measurement = 1;
        // A channel and measurement outside every table.
        lm.m_OnLineFunctions[2].g1Input = 40;
        lm.m_OnLineFunctions[2].g1Measurement = 9;
        lm.m_nOnLineFunctions = 3;

        dm().CreateDataEntries(&m_fx->m_logger, 1);
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        // Five sensor series plus one result for each of the three functions; a function with no
        // bound source still gets its result series.
        QCOMPARE(series.size(), size_t(8));
        const OnLineFunctionEntry &a = lm.m_OnLineFunctions[0];
        QCOMPARE(a.g1Branch, series[1]);
        // The field is one byte wide, so only the low byte of 4096 remains, which is 0.
        QCOMPARE(a.g1SensorKind, uint8_t(4096 & 0xFF));
        QCOMPARE(a.g2Branch, nullptr);
        QCOMPARE(a.g2Key, -1);
        QCOMPARE(a.g1Index, 0);
        // Channel 5 has no series but still gives index 0, whereas channel 40, outside the tables,
        // gives -1 below. The null branch and key -1 are what mark a source as unbound in both
        // cases.
        QCOMPARE(a.g2Index, 0);
        QVERIFY(!a.pairMatched);
        // With only the first source bound, the result falls back to that source's measurement, 1.
        QCOMPARE(a.resultBranch->m_MeasurementIndex, 1);
        const OnLineFunctionEntry &b = lm.m_OnLineFunctions[1];
        QCOMPARE(b.g1Branch, series[0]);
        QCOMPARE(b.g2Branch, series[3]);
        QCOMPARE(b.resultBranch->m_MeasurementIndex, 1);
        const OnLineFunctionEntry &c = lm.m_OnLineFunctions[2];
        QCOMPARE(c.g1Branch, nullptr);
        QCOMPARE(c.g1Key, -1);
        QCOMPARE(c.g1Index, -1);
        QCOMPARE(c.resultBranch, series[7]);
        // The entry without any source is still marked as a function result and sits last, after
        // the results of the two functions before it.
        QCOMPARE(c.resultBranch->m_SensorIndex, int(CDataManager::OnLineFunctionSensor));
    }

    void downloadRunStart()
    {
        m_fx->addSensor(46, 0, true);
        m_fx->addSensor(41, 1, true);
        m_fx->addSensor(8, 2); // active but not part of the download
        // The count matches the two sensors added with the download flag; record 8 stays outside
        // it.
        setup().m_DownloadSensorCount = 2;
        // This differs from the live rate code 0 and the logger's own code 7, so the checks can
        // tell which one ended up on the series.
        setup().m_DownloadRateCode = 9;
        setup().m_bManualX = true;
        setup().m_RateCode = 0;
        m_fx->m_logger.m_sampleRateCode = 7;
        // An on-line function and a manual X are both set up here, yet the run must hold only the
        // five sensor series: a download makes neither extra.
        m_fx->m_lm->m_nOnLineFunctions = 1;
        QSignalSpy started(m_hub.get(), &CSorvantaSignals::LoggerStartedRun);

        dm().CreateDataEntries(&m_fx->m_logger, 2);

        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(5));
        for (CDataBranch *s : series) {
            QCOMPARE(s->m_RateCode, 9);
            QCOMPARE(s->m_RunKind, 2);
        }
        // Two download sensors give two views, although they have five series between them.
        QCOMPARE(int(dm().m_InputViewCount), 2);
        // Last asked: the interval of the logger's rate in use, for the download's entries.
        QCOMPARE(m_fx->m_logger.m_intervalCalls.back(), std::make_pair(short(107), short(2)));
        // A download does not announce itself with LoggerStartedRun, unlike the live kinds 1 and
        // 4.
        QCOMPARE(started.count(), 0);
        QCOMPARE(m_fx->m_lm->m_OnLineFunctions[0].resultBranch, nullptr);
    }

    void timingRunStart_data()
    {
        // m_PhotogateMeasurement chooses which single quantity the timing run stores; the name and
        // unit of its one series follow from it.
        QTest::addColumn<int>("measurement");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("time") << 0 << "Time" << "s";
        QTest::newRow("velocity") << 1 << "Velocity" << "m/s";
        QTest::newRow("acceleration") << 2 << "Acceleration" << QString::fromUtf8("m/s²");
    }
    void timingRunStart()
    {
        QFETCH(int, measurement);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        m_fx->addSensor(180, 0);
        // A second sensor is added to show that a timing run has one series in total, not one per
        // sensor, while the input views still count both.
        m_fx->addSensor(180, 1);
        setup().m_PhotogateMeasurement = measurement;
        dm().CreateDataEntries(&m_fx->m_logger, 3);
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(1));
        QCOMPARE(series[0]->m_SensorIndex, int(CDataManager::TimingSensor));
        QCOMPARE(series[0]->m_Name, name);
        QCOMPARE(series[0]->m_Unit, unit);
        // A timing run has a fixed interval of 1.0 and rate code 0. The logger is not asked for an
        // interval at all, as the empty call list below confirms.
        QCOMPARE(series[0]->m_Interval, 1.0);
        QCOMPARE(series[0]->m_RateCode, 0);
        QCOMPARE(m_fx->m_lm->m_ExperimentInterval.interval, 1.0);
        QCOMPARE(int(dm().m_InputViewCount), 2);
        QVERIFY(m_fx->m_logger.m_intervalCalls.empty());
    }

    void weatherRunStart()
    {
        // Mode 3 is the weather station, and download phase 0 means that no weather download is
        // under way. Both must be set before the run starts.
        m_fx->m_lm->m_Settings.m_applicationMode = 3;
        m_fx->m_lm->m_Settings.m_weatherDownloadPhase = 0;
        twoSensors();
        QSignalSpy started(m_hub.get(), &CSorvantaSignals::LoggerStartedRun);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        CDataFolder *run = dm().GetLastDataFolder();
        // The first run becomes the weather folder. Being the weather station's own run, it sends
        // no start signal and writes no log line about one.
        QCOMPARE(dm().m_pWeatherFolder, run);
        QCOMPARE(run->m_Name, QStringLiteral("Weather"));
        QCOMPARE(started.count(), 0);
        QVERIFY(logLines().filter("SignalLoggerStartedRun").isEmpty());
        // A weather download while none was asked for makes an ordinary run.
        dm().CreateDataEntries(&m_fx->m_logger, 2);
        // The second run gets a folder of its own, and m_pWeatherFolder still points to the first.
        QVERIFY(dm().GetLastDataFolder() != dm().m_pWeatherFolder);
    }

    // A calibration run, of a logger-corrected sensor or of a sensor calibrated in the program,
    // makes no run and leaves the run before it as it ended.
    void calibrationRunLeavesTheRunsAsTheyWere_data()
    {
        // Only record 46 is among the connected sensors; 185 is not, and the outcome must be the
        // same for both.
        QTest::addColumn<int>("calibrated");
        QTest::newRow("logger-corrected CO2") << 185;
        QTest::newRow("oxygen") << 46;
    }
    void calibrationRunLeavesTheRunsAsTheyWere()
    {
        QFETCH(int, calibrated);
        twoSensors();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // One stored frame gives every series a single point at X 0, so any later write shows as a
        // second point or a changed value.
        QVERIFY(!m_fx->store({1000.0, 1208.0}));
        CDataFolder *before = dm().GetLastDataFolder();
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(5));

        // The flag and the sensor ID must be set before CreateDataEntries, which then announces a
        // calibration run instead of creating a folder.
        setup().m_bCalibrationRun = true;
        setup().m_CalibratedSensorId = CSensorInfo::getDravionSensorID(calibrated);
        QSignalSpy started(m_hub.get(), &CSorvantaSignals::LoggerStartedRun);
        QSignalSpy calibrationStarted(m_hub.get(), &CSorvantaSignals::CalibrationRunStarted);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        QCOMPARE(dm().GetNumDataFolders(), 1);
        QCOMPARE(dm().GetLastDataFolder(), before);
        QCOMPARE(started.count(), 0);
        QCOMPARE(calibrationStarted.count(), 1);
        // Three frames with other raw values: had they been stored, each series would hold four
        // points, and series[0] would go on from 3.125 with 6.25.
        for (int i = 0; i < 3; ++i)
            m_fx->store({2000.0, 1308.0});
        QCOMPARE(m_fx->runSeries().size(), size_t(5));
        for (CDataBranch *s : series) {
            QCOMPARE(s->m_Y.GetSize(), 1);
            QCOMPARE(xs(s), QVector<double>({0.0}));
        }
        QCOMPARE(ys(series[0]), QVector<double>({o2(1000.0, 0)}));
    }

    // The frames of a calibration run end before the last run's frame bookkeeping: its X index
    // (what a live upload counts), its manual-X points and a sample the user asked for stay.
    void calibrationFramesLeaveTheLastRunsFrameAlone_data()
    {
        QTest::addColumn<bool>("manualX");
        QTest::newRow("timed run") << false;
        QTest::newRow("manual X with a sample asked") << true;
    }
    void calibrationFramesLeaveTheLastRunsFrameAlone()
    {
        QFETCH(bool, manualX);
        twoSensors();
        if (manualX) {
            setup().m_RateCode = 0;
            setup().m_bManualX = true;
            setup().m_ManualXValue = 2.0;
            // With rate code 0 a frame is stored only while a sample is pending, so this has to be
            // set before the first store.
            dm().m_bManualSample = true;
        }
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0, 1208.0});
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        // The five sensor series, plus the manual-X series in the second row.
        QCOMPARE(series.size(), size_t(manualX ? 6 : 5));
        std::vector<QVector<double>> before;
        // X and Y values are joined into one vector so that a single comparison covers both. They
        // are copied here, before the calibration run begins.
        for (CDataBranch *s : series)
            before.push_back(xs(s) + ys(s));

        setup().m_bCalibrationRun = true;
        setup().m_CalibratedSensorId = CSensorInfo::getDravionSensorID(46);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // The spy is created after the run's own first sample, so the question that sample raised
        // is not counted.
        QSignalSpy asked(m_hub.get(), &CSorvantaSignals::UserAskXvalue);
        if (manualX) {
            setup().m_ManualXValue = 3.0;
            // A new sample is asked for with a new X value of 3.0. The calibration frames must
            // neither store it nor raise the question for the next value.
            dm().m_bManualSample = true;
        }
        for (int i = 0; i < 3; ++i)
            m_fx->store({2000.0, 1308.0});

        // Counter 35 is the frame's X index and stays at 1 after the one stored frame. Counter 32
        // counts manual-X points, so it is 1 only in the manual row.
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[35].load(), 1);
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[32].load(), manualX ? 1 : 0);
        QCOMPARE(asked.count(), 0);
        for (size_t s = 0; s < series.size(); ++s)
            QCOMPARE(xs(series[s]) + ys(series[s]), before[s]);
    }

    void nullLogger()
    {
        twoSensors();
        // Without a logger there are no views to count, and the run start below returns without
        // creating a folder.
        QCOMPARE(dm().GetNumberOfInputViewsEntries(nullptr), 0);
        dm().CreateDataEntries(nullptr, 1);
        QCOMPARE(dm().GetNumDataFolders(), 0);
    }

    // ---- Storing ----

    void fiveSeriesExample()
    {
        twoSensors();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // The manager's time stamp is set before each frame, and each point must keep the one that
        // was current when it was stored.
        dm().m_TimeStamp = 41;
        QVERIFY(!m_fx->store({1000.0, 1208.0}));
        dm().m_TimeStamp = 42;
        QVERIFY(!m_fx->store({2000.0, 1308.0}));
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(5));
        for (int s = 0; s < 5; ++s) {
            // X is the index of the frame in the run, starting at 0, and the same for every
            // series.
            QCOMPARE(xs(series[s]), QVector<double>({0.0, 1.0}));
            QCOMPARE(series[s]->getTimeStamp(0), 41);
            QCOMPARE(series[s]->getTimeStamp(1), 42);
        }
        for (int m = 0; m < 2; ++m)
            QCOMPARE(ys(series[m]), QVector<double>({o2(1000.0, m), o2(2000.0, m)}));
        for (int m = 0; m < 3; ++m)
            QCOMPARE(ys(series[2 + m]), QVector<double>({pressure(1208.0, m), pressure(1308.0, m)}));
        // Counter 35 counts the stored frames, while counters 0 and 1 belong to the two channels;
        // two complete frames leave all three at 2.
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[35].load(), 2);
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[0].load(), 2);
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[1].load(), 2);
    }

    void missingValueKeepsAlignment()
    {
        // Series 0 and 1 belong to record 46, series 2 to record 208, and series 3 to 5 to record
        // 41.
        m_fx->addSensor(46, 0);
        m_fx->addSensor(208, 1); // passes the raw value on: the no-value marker comes through
        m_fx->addSensor(41, 2);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0, 5.0, 1208.0});
        m_fx->store({1000.0, CDataConversion::NoValue, 1308.0});
        m_fx->store({1000.0, 7.0, 1408.0});
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        // The marker is not stored, so this series has one point less. Its X values 0 and 2 still
        // skip the missing frame, which keeps it aligned with the other series at 0, 1, 2.
        QCOMPARE(ys(series[2]), QVector<double>({5.0, 7.0}));
        QCOMPARE(xs(series[2]), QVector<double>({0.0, 2.0}));
        QCOMPARE(ys(series[3]), QVector<double>({pressure(1208.0, 0), pressure(1308.0, 0), pressure(1408.0, 0)}));
        QCOMPARE(xs(series[5]), QVector<double>({0.0, 1.0, 2.0}));
    }

    void sampleLimit()
    {
        twoSensors();
        // Eleven frames against a limit of ten: the eleventh must be dropped for every series.
        setup().m_NumberOfSamples = 10;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        for (int frame = 0; frame < 11; ++frame)
            m_fx->store({1000.0 + frame, 1208.0});
        for (CDataBranch *s : m_fx->runSeries())
            QCOMPARE(s->m_Y.GetSize(), 10);
        // The weather station has no limit.
        m_fx->m_lm->m_Settings.m_applicationMode = 3;
        // The limit of ten is still in the setup here; all eleven frames are kept because the mode
        // is now that of the weather station.
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        for (int frame = 0; frame < 11; ++frame)
            m_fx->store({1000.0 + frame, 1208.0});
        for (CDataBranch *s : m_fx->runSeries())
            QCOMPARE(s->m_Y.GetSize(), 11);
        // Until its storing is blocked.
        dm().m_bWeatherStoreBlocked = true;
        m_fx->store({1000.0, 1208.0});
        for (CDataBranch *s : m_fx->runSeries())
            QCOMPARE(s->m_Y.GetSize(), 11);
    }

    void manualSampling()
    {
        twoSensors();
        // Rate code 0 means sampling on request: frames arrive all the time, but one is stored
        // only when m_bManualSample is set.
        setup().m_RateCode = 0;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0, 1208.0});
        m_fx->store({1000.0, 1208.0});
        for (CDataBranch *s : m_fx->runSeries())
            QCOMPARE(s->m_Y.GetSize(), 0);
        // Frames that are not sampled leave the X index alone; otherwise the first requested
        // sample would not land at X 0.
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[35].load(), 0);
        dm().m_bManualSample = true;
        m_fx->store({2000.0, 1308.0});
        // Storing uses up the request, so the next frame, with raw 3000, is dropped until the flag
        // is set again.
        QVERIFY(!dm().m_bManualSample);
        m_fx->store({3000.0, 1408.0});
        dm().m_bManualSample = true;
        m_fx->store({4000.0, 1508.0});
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(ys(series[0]), QVector<double>({o2(2000.0, 0), o2(4000.0, 0)}));
        // X counts the samples taken, 0 and 1, not the five frames that arrived.
        QCOMPARE(xs(series[0]), QVector<double>({0.0, 1.0}));
    }

    void repeatMarker()
    {
        twoSensors();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // StoreDataSample addresses a series by its position in the manager's list, so the
        // position is looked up from the key.
        const int position = dm().GetBranchPostion(m_fx->runSeries()[1]->m_Key);
        // With nothing stored before it, a repeat marker has no value to repeat and becomes 0.0.
        dm().StoreDataSample(&m_fx->m_logger, CDataManager::RepeatValue, position, 0, 0, false);
        // The X of a point is read from counter 35. It is set by hand here so that the expected X
        // values 4 and 5 cannot be mistaken for a plain point count.
        m_fx->m_logger.m_frame.m_Counters[35] = 4;
        dm().StoreDataSample(&m_fx->m_logger, 12.5, position, 0, 0, false);
        m_fx->m_logger.m_frame.m_Counters[35] = 5;
        dm().StoreDataSample(&m_fx->m_logger, CDataManager::RepeatValue, position, 0, 0, false);
        // The last marker repeats 12.5, the value just before it, with its own X of 5.
        QCOMPARE(ys(m_fx->runSeries()[1]), QVector<double>({0.0, 12.5, 12.5}));
        QCOMPARE(xs(m_fx->runSeries()[1]), QVector<double>({0.0, 4.0, 5.0}));
        // Positions past the list and a null logger drop the value.
        dm().StoreDataSample(&m_fx->m_logger, 1.0, dm().GetNumDataBranches(), 0, 0, false);
        dm().StoreDataSample(nullptr, 1.0, position, 0, 0, false);
        QCOMPARE(m_fx->runSeries()[1]->m_Y.GetSize(), 3);
    }

    // 2.0, then 3.0, then 2.0 again: the third sample replaces the first.
    void manualXReplacement()
    {
        twoSensors();
        setup().m_RateCode = 0;
        setup().m_bManualX = true;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        QSignalSpy asked(m_hub.get(), &CSorvantaSignals::UserAskXvalue);
        const double typed[] = {2.0, 3.0, 2.0};
        const double raws[] = {1000.0, 2000.0, 3000.0};
        // The frames pair X 2.0 with raws 1000 and 1208, X 3.0 with 2000 and 1209, and then X 2.0
        // again with 3000 and 1210. Because 2.0 is already at place 0, the third frame overwrites
        // that place in every series instead of adding a third point.
        for (int i = 0; i < 3; ++i) {
            setup().m_ManualXValue = typed[i];
            dm().m_bManualSample = true;
            m_fx->store({raws[i], 1208.0 + i});
        }
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        CDataBranch *manual = series.back();
        QCOMPARE(manual->m_SensorIndex, int(CDataManager::ManualXSensor));
        QCOMPARE(ys(manual), QVector<double>({2.0, 3.0}));
        // The manual-X series keeps its own X values 0 and 1, since it already held the repeated
        // 2.0.
        QCOMPARE(xs(manual), QVector<double>({0.0, 1.0}));
        QCOMPARE(ys(series[0]), QVector<double>({o2(3000.0, 0), o2(2000.0, 0)}));
        // In the sensor series the replaced point also takes the X of the frame that replaced it,
        // so place 0 reads 2.0 and the X values are no longer ascending.
        QCOMPARE(xs(series[0]), QVector<double>({2.0, 1.0}));
        QCOMPARE(ys(series[4]), QVector<double>({pressure(1210.0, 2), pressure(1209.0, 2)}));
        // Replaced samples are still logged here: three entries for two points.
        QCOMPARE(manual->m_ManualTimes.GetSize(), 3);
        QCOMPARE(manual->m_ManualTimes.GetAt(0), 0.0);
        // Each stored manual sample asks the user for the next X value, a replacing one too.
        QCOMPARE(asked.count(), 3);
        // No manual sample pending: no point, no question.
        m_fx->store({4000.0, 1300.0});
        QCOMPARE(asked.count(), 3);
        QCOMPARE(manual->m_Y.GetSize(), 2);
    }

    void refusals()
    {
        // The preconditions are added one at a time below (sensors, then a folder, then series),
        // so each call stops at the next one that is not met.
        double values[2] = {1000.0, 1208.0};
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, values, 2, 0, true, false)); // no sensors
        twoSensors();
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, values, 2, 0, true, false)); // no run
        // This makes a folder without any series, which is the state between having no run and
        // having a usable one.
        dm().CreateDataFolder();
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, values, 2, 0, true, false)); // no series
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        QVERIFY(!dm().ConvertAndStore(nullptr, values, 2, 0, true, false));
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, nullptr, 2, 0, true, false));
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, values, 2, 0, true, true)); // no download sensors
        // ConvertAndStore also returns false for a frame it does store, as oversizedCount shows,
        // so the empty series are the real evidence that nothing was taken.
        for (CDataBranch *s : m_fx->runSeries())
            QCOMPARE(s->m_Y.GetSize(), 0);
    }

    // Counts from the handler beyond the frame and the run's sensors index nothing.
    void oversizedCount()
    {
        twoSensors();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // The buffer really holds 64 values, so reading them is valid; only two of them have a
        // sensor.
        std::vector<double> values(64, 1208.0);
        values[0] = 1000.0;
        QVERIFY(!dm().ConvertAndStore(&m_fx->m_logger, values.data(), 64, 0, true, false));
        QCOMPARE(m_fx->runSeries()[0]->m_Y.GetSize(), 1);
        // Channel 2 is the first without a sensor, and its counter must not have moved.
        QCOMPARE(m_fx->m_logger.m_frame.m_Counters[2].load(), 0);
    }

    // Weather downloads: entries past the logger's own sensors take the virtual sensors'
    // records; one past the virtual list converts as record 0.
    void weatherDownloadVirtualSensors()
    {
        m_fx->m_lm->m_Settings.m_applicationMode = 3;
        // Phase 2 here, against phase 0 in weatherRunStart, makes run kind 2 a weather download.
        m_fx->m_lm->m_Settings.m_weatherDownloadPhase = 2;
        m_fx->addSensor(46, 0, true);
        m_fx->addSensor(208, 1, true);
        m_fx->addSensor(208, 2, true);
        // The test owns this sensor and the setup's list holds only its raw pointer, so the list
        // is cleared at the end before the sensor is destroyed.
        auto virtualSensor = std::make_unique<CSensorProperties>();
        virtualSensor->m_SensorIndex = 169; // raw x 2
        setup().m_VirtualSensors.append(virtualSensor.get());
        // Only entry 0 counts as the logger's own sensor. Entry 1 maps to virtual sensor 0, and
        // entry 2 to virtual sensor 1, which does not exist.
        setup().m_DownloadSensorCount = 1;
        setup().m_DownloadSampleCount = 100;
        dm().CreateDataEntries(&m_fx->m_logger, 2);
        double values[3] = {1000.0, 30.0, 40.0};
        dm().ConvertAndStore(&m_fx->m_logger, values, 3, 0, true, true);
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(ys(series[0]), QVector<double>({o2(1000.0, 0)}));
        // Entry 1 converts with record 169 rather than its own 208: 30 x 2 = 60.
        QCOMPARE(ys(series[2]), QVector<double>({60.0}));
        // Entry 2 falls past the one virtual sensor and converts as record 0, so 40 becomes 0.0
        // instead of passing through.
        QCOMPARE(ys(series[3]), QVector<double>({0.0}));
        setup().m_VirtualSensors.clear();
    }

    // A series created and another deleted between frames move nothing into the wrong series.
    void storesByKey()
    {
        twoSensors();
        // This series is created before the run's, so deleting it between frames moves the run's
        // series in the list. Storing by a remembered position would then miss them, while storing
        // by key does not.
        const int before = dm().CreateDataBranch(-1, 1.0, -1, -1, -1);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0, 1208.0});
        dm().DeleteDataBranch(before);
        // The new series belongs to no run and must stay empty while the second frame is stored.
        const int other = dm().CreateDataBranch(-1, 1.0, -1, -1, -1);
        m_fx->store({2000.0, 1308.0});
        const std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(ys(series[0]), QVector<double>({o2(1000.0, 0), o2(2000.0, 0)}));
        QCOMPARE(ys(series[4]), QVector<double>({pressure(1208.0, 2), pressure(1308.0, 2)}));
        QCOMPARE(dm().GetDataBranch(other)->m_Y.GetSize(), 0);
        QCOMPARE(dm().GetDataBranch(before), nullptr);
    }

    // A series deleted during the run is never stored into again (a stale series pointer
    // would write into freed memory), the rest carry on; a new run stores into its own series.
    void seriesDeletedDuringRun()
    {
        twoSensors();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0, 1208.0});
        std::vector<CDataBranch *> series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(5));
        // The key is read before the series goes. From here on series[3] is a dangling pointer,
        // and the checks below touch only entries 0, 2 and 4.
        dm().DeleteDataBranch(series[3]->m_Key);
        m_fx->store({2000.0, 1308.0});
        QCOMPARE(ys(series[0]), QVector<double>({o2(1000.0, 0), o2(2000.0, 0)}));
        QCOMPARE(ys(series[4]), QVector<double>({pressure(1208.0, 2), pressure(1308.0, 2)}));
        QCOMPARE(xs(series[2]), QVector<double>({0.0, 1.0}));

        // Without its first series the run goes on with the rest.
        dm().DeleteDataBranch(series[0]->m_Key);
        // The list is read again after two deletions. What remains is 46 measurement 1, then 41
        // measurements 0 and 2, so index 2 is now the series that was index 4.
        series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(3));
        m_fx->store({3000.0, 1408.0});
        QCOMPARE(ys(series[2]), QVector<double>({pressure(1208.0, 2), pressure(1308.0, 2), pressure(1408.0, 2)}));

        // After clearing, a new run must get five series of its own, and one frame must leave one
        // value in each rather than reach any series of the old run.
        dm().ClearAllDataExcept(-1);
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1500.0, 1258.0});
        series = m_fx->runSeries();
        QCOMPARE(series.size(), size_t(5));
        QCOMPARE(ys(series[1]), QVector<double>({o2(1500.0, 1)}));
        QCOMPARE(ys(series[2]), QVector<double>({pressure(1258.0, 0)}));
    }

    void calibrationRunPath()
    {
        m_fx->addSensor(46, 0);
        m_fx->addSensor(41, 1);
        m_fx->addSensor(208, 2);
        // The calibrated sensor is the one on channel 2, past the end of both the one-value and
        // the two-value frame used below.
        setup().m_CalibratedSensorId = CSensorInfo::getDravionSensorID(208);
        QSignalSpy arrived(m_hub.get(), &CSorvantaSignals::CalibrationRunDataArrived);
        double one[1] = {1000.0};
        dm().ConvertAndStoreCalibrationRun(&m_fx->m_logger, one, 1, 0);
        double two[2] = {1000.0, 1208.0};
        dm().ConvertAndStoreCalibrationRun(&m_fx->m_logger, two, 2, 0);
        dm().ConvertAndStoreCalibrationRun(&m_fx->m_logger, one, 1, 0);
        // A frame with a single value gives that value whatever channel the sensor is on. With two
        // values, channel 2 is not among them and 0.0 is entered, so the list still grows by one
        // per frame.
        QCOMPARE(dm().m_CalibrationRunValues.Snapshot(), QVector<double>({1000.0, 0.0, 1000.0}));
        QCOMPARE(arrived.count(), 3);
        // The signal carries the index of the value just added, so the third one reports 2.
        QCOMPARE(arrived.at(0).at(0).toInt(), 0);
        QCOMPARE(arrived.at(2).at(0).toInt(), 2);
        // The calibration table reads them through the controller.
        QCOMPARE(m_fx->m_lm->m_CalibrationHost.calibrationRunCount(), 3);
        QCOMPARE(m_fx->m_lm->m_CalibrationHost.calibrationRunValue(0), 1000.0);
    }

    // A run's total of a counting sensor counts every count its samples report, its first
    // sample's too, and starts afresh with the next run: the same rule for drops, rain and a
    // Geiger-Mueller counter.
    void totalsCountTheFirstSample_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<double>("perCount"); // of the total's series, the run's first
        QTest::newRow("drop counter") << 33 << 1.0;
        QTest::newRow("drop counter, logger's") << 109 << 1.0;
        QTest::newRow("rain gauge") << 47 << 0.2;
        QTest::newRow("rain gauge, logger's") << 152 << 0.2;
        QTest::newRow("Geiger-Mueller counter") << 149 << 1.0;
    }
    void totalsCountTheFirstSample()
    {
        QFETCH(int, record);
        QFETCH(double, perCount);
        m_fx->addSensor(record, 0);
        m_fx->m_logger.m_interval = 0.1;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // The run before counts 14, an amount that would show in the totals below if it carried
        // over.
        m_fx->store({ 7.0 });
        m_fx->store({ 7.0 });
        // The frame's counters belong to the scripted logger, so the test clears them itself
        // before the next run.
        m_fx->m_logger.m_frame.reset();
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // The totals are 3, 3 + 2 = 5, 5 + 4 = 9 and 9 + 1 = 10. At 0.2 per count the rain gauges
        // read 0.6, 1.0, 1.8 and 2.0.
        for (double counts : { 3.0, 2.0, 4.0, 1.0 })
            m_fx->store({ counts });
        const QVector<double> totals = ys(m_fx->runSeries().at(0));
        QCOMPARE(totals.size(), 4);
        const double expected[] = { 3.0, 5.0, 9.0, 10.0 };
        for (int i = 0; i < 4; ++i)
            QVERIFY2(sameReading(totals.at(i), expected[i] * perCount),
                qPrintable(QStringLiteral("sample %1: %2, not %3").arg(i).arg(totals.at(i)).arg(expected[i] * perCount)));
    }

    // A lost sample whose late copy comes after the gap was given up: it is converted with the
    // state of its own place, never as the next sample. Every place of such a run is compared
    // with a run that lost nothing and one that never got the copy: running totals come out as
    // without the loss, the late place and every total after it; any other value that builds
    // on the samples before keeps its gap there, told as a late sample, and the values after
    // it stay as they were.
    void lateFrameKeepsTheRunningState_data()
    {
        // The exact column says whether every series must end up as if nothing had been lost.
        // Where it is false, the late place may stay a gap and the later values must match the run
        // that never got the copy.
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QList<double>>("raws");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("lost");
        // The first sample counts too: a late copy of it adds its counts to every total after it.
        const QList<double> counts { 4, 5, 5, 5, 5, 5, 5, 5 };
        const QList<double> readings { 2100, 2180, 2300, 2250, 2400, 2380, 2500, 2460 };
        // Without a loss the drops total 4, 9, 14, 19 and so on up to 39. With place 2 lost and
        // its copy late, the 5 drops of that place have to be added to every total from place 3
        // on.
        QTest::newRow("drop counter") << QList<int> { 33 } << counts << true << 0.01 << 2;
        QTest::newRow("drop counter, logger's") << QList<int> { 109 } << counts << true << 0.01 << 2;
        QTest::newRow("rain") << QList<int> { 47 } << counts << true << 0.01 << 2;
        QTest::newRow("Geiger-Mueller counter") << QList<int> { 149 } << counts << true << 0.01 << 2;
        QTest::newRow("two counters and a plain sensor")
            << QList<int> { 33, 46, 149 } << counts << true << 0.01 << 2;
        QTest::newRow("plain sensor") << QList<int> { 46 } << readings << true << 0.01 << 2;
        QTest::newRow("pH, low-pass filtered") << QList<int> { 92 } << readings << false << 0.01 << 2;
        QTest::newRow("wind speed") << QList<int> { 34 } << counts << false << 0.01 << 2;
        QTest::newRow("heart rate") << QList<int> { 21 } << readings << false << 0.01 << 2;
        QTest::newRow("sound level") << QList<int> { 100 } << readings << false << 0.01 << 2;
        QTest::newRow("spirometer volume") << QList<int> { 217 } << readings << false << 0.01 << 2;
        QTest::newRow("true RMS voltage") << QList<int> { 121 } << readings << false << 0.01 << 2;
        QTest::newRow("pulley") << QList<int> { 36 } << counts << false << 0.01 << 2;
        QTest::newRow("motion") << QList<int> { 25 } << readings << false << 0.01 << 2;
        QTest::newRow("median distance") << QList<int> { 142 } << readings << false << 0.01 << 2;
        QTest::newRow("rotary motion") << QList<int> { 48 } << readings << false << 0.01 << 2;
        QTest::newRow("dissolved oxygen and its probe")
            << QList<int> { 134, 135 } << readings << false << 0.01 << 2;
        // At one sample a second the temperature and humidity are not filtered.
        QTest::newRow("heat index of the frame's own readings")
            << QList<int> { 144, 143, 191, 192 } << readings << true << 1.0 << 2;
        // The run's first sample lost: nothing of the run before carries over.
        QTest::newRow("drop counter, first sample") << QList<int> { 33 } << counts << true << 0.01 << 0;
        QTest::newRow("Geiger-Mueller counter, first sample")
            << QList<int> { 149 } << counts << true << 0.01 << 0;
        QTest::newRow("wind speed, first sample") << QList<int> { 34 } << counts << false << 0.01 << 0;
    }

    void lateFrameKeepsTheRunningState()
    {
        QFETCH(QList<int>, records);
        QFETCH(QList<double>, raws);
        QFETCH(bool, exact);
        QFETCH(double, interval);
        QFETCH(int, lost);
        // The values and gaps are copied out because the fixture they come from is replaced by the
        // next call of the lambda.
        struct Run {
            std::vector<QVector<double>> values;
            std::vector<CDataManager::SampleGap> gaps;
        };
        // This plays the whole scenario on a new fixture. The first argument drops the frame at
        // the lost place, and the second also delivers it late.
        const auto run = [&](bool loses, bool lateCopy) {
            m_fx = std::make_unique<ConversionFixture>();
            m_fx->m_logger.m_interval = interval;
            m_fx->m_logger.m_running = true;
            for (int k = 0; k < records.size(); ++k)
                m_fx->addSensor(records.at(k), k);
            // A run before, with readings of its own, leaves its state behind.
            dm().CreateDataEntries(&m_fx->m_logger, 1);
            // The earlier run uses raw x 3 + 7, so a count of 4 becomes 19; any state left over
            // from it would shift the readings of the run that follows.
            for (int i = 0; i < 3; ++i)
                m_fx->store(std::vector<double>(size_t(records.size()), raws.at(i) * 3 + 7));
            m_fx->m_logger.m_frame.reset();
            dm().CreateDataEntries(&m_fx->m_logger, 1);
            const auto frame = [&](int i) { return std::vector<double>(size_t(records.size()), raws.at(i)); };
            for (int i = 0; i < raws.size(); ++i) {
                if (loses && i == lost) {
                    // The loss is reported in place of the frame and holds its place, so later
                    // frames keep their index and each series still ends with one entry per raw
                    // value.
                    dm().StoreLostSamples(&m_fx->m_logger, 1);
                    continue;
                }
                m_fx->store(frame(i));
                // The copy comes three frames after the loss: with place 2 lost, frames 3, 4 and 5
                // are already stored when frame 2 arrives.
                if (loses && lateCopy && i == lost + 3) {
                    // Between these two calls a stored frame goes to the given place instead of
                    // the end of the run. The fill has to be closed before the next regular frame
                    // is stored.
                    dm().beginGapFill(lost);
                    m_fx->store(frame(lost));
                    dm().endGapFill();
                }
            }
            Run result;
            for (CDataBranch *series : m_fx->runSeries())
                result.values.push_back(ys(series));
            // The gaps are taken after the last frame, as the run's end would, so a place that was
            // filled meanwhile is no longer told.
            result.gaps = dm().takeRunGaps();
            return result;
        };
        const Run whole = run(false, false);
        const Run lossy = run(true, false);
        const Run late = run(true, true);
        QVERIFY(!whole.values.empty());
        QCOMPARE(late.values.size(), whole.values.size());
        bool kept = false;
        for (size_t s = 0; s < late.values.size(); ++s) {
            QCOMPARE(late.values[s].size(), raws.size());
            for (int i = 0; i < raws.size(); ++i) {
                const double got = late.values[s].at(i);
                const QString where = QStringLiteral("series %1, place %2: %3 (no loss %4, no copy %5)")
                                          .arg(s)
                                          .arg(i)
                                          .arg(got)
                                          .arg(whole.values[s].at(i))
                                          .arg(lossy.values[s].at(i));
                // A late place that is still NaN is accepted only in rows not marked exact; it is
                // remembered because the run must then report it as a late sample.
                if (i == lost && std::isnan(got)) {
                    kept = true;
                    QVERIFY2(!exact, qPrintable(where));
                } else if (i == lost || exact) {
                    // A late place that did get a value must have the right one, so it is compared
                    // with the run without loss even in rows not marked exact.
                    QVERIFY2(sameReading(got, whole.values[s].at(i)), qPrintable(where));
                } else {
                    // For values that build on earlier samples, the late copy must change nothing
                    // after its place, so these match the run that never received it.
                    QVERIFY2(sameReading(got, lossy.values[s].at(i)), qPrintable(where));
                }
            }
        }
        // The run's end tells the place as a late sample where a series kept its gap, else not at all.
        QCOMPARE(lossy.gaps.size(), size_t(1));
        // One series keeping its gap is enough for the place to be told; if all of them took the
        // copy, no gap is left.
        QCOMPARE(late.gaps.size(), size_t(kept ? 1 : 0));
        if (kept) {
            QCOMPARE(late.gaps.front().first, lost);
            QCOMPARE(late.gaps.front().count, 1);
            QVERIFY(late.gaps.front().late);
        }
    }

    // A run whose first samples were lost converts what comes after them the same whatever the
    // run before it measured: its sensors' running state starts with the run.
    void firstSamplesLostCarryNothingOver_data()
    {
        QTest::addColumn<QList<int>>("records");
        QTest::newRow("drop counter") << QList<int> { 33 };
        QTest::newRow("wind speed") << QList<int> { 34 };
        QTest::newRow("pulley") << QList<int> { 36 };
        QTest::newRow("motion") << QList<int> { 25 };
        QTest::newRow("median distance") << QList<int> { 142 };
        QTest::newRow("rotary motion") << QList<int> { 48 };
        QTest::newRow("pH, low-pass filtered") << QList<int> { 92 };
        QTest::newRow("sound level") << QList<int> { 100 };
        QTest::newRow("dissolved oxygen and its probe") << QList<int> { 134, 135 };
        QTest::newRow("salinity and its probe") << QList<int> { 145, 146 };
    }

    void firstSamplesLostCarryNothingOver()
    {
        QFETCH(QList<int>, records);
        const QList<double> readings { 2100, 2180, 2300, 2250, 2400, 2380, 2500, 2460 };
        // The arguments set the level and slope of the run before. Everything after it is
        // identical in both calls, so a difference in the result can only come from state carried
        // over.
        const auto run = [&](double before, double step) {
            m_fx = std::make_unique<ConversionFixture>();
            m_fx->m_logger.m_interval = 0.01;
            m_fx->m_logger.m_running = true;
            for (int k = 0; k < records.size(); ++k)
                m_fx->addSensor(records.at(k), k);
            dm().CreateDataEntries(&m_fx->m_logger, 1);
            for (int i = 0; i < 12; ++i)
                m_fx->store(std::vector<double>(size_t(records.size()), before + step * i));
            m_fx->m_logger.m_frame.reset();
            dm().CreateDataEntries(&m_fx->m_logger, 1);
            // Places 0 and 1 are lost, so the first reading converted in this run is number 2;
            // starting the state afresh cannot depend on having seen sample 0.
            dm().StoreLostSamples(&m_fx->m_logger, 2);
            for (int i = 2; i < readings.size(); ++i)
                m_fx->store(std::vector<double>(size_t(records.size()), readings.at(i)));
            std::vector<QVector<double>> values;
            for (CDataBranch *series : m_fx->runSeries())
                values.push_back(ys(series));
            return values;
        };
        // One earlier run climbs from 700 to 1107 and the other falls from 3300 to 979, so both a
        // remembered level and a remembered direction would show.
        const std::vector<QVector<double>> one = run(700.0, 37.0);
        const std::vector<QVector<double>> other = run(3300.0, -211.0);
        QVERIFY(!one.empty());
        QCOMPARE(other.size(), one.size());
        for (size_t s = 0; s < one.size(); ++s) {
            QCOMPARE(other[s].size(), one[s].size());
            for (int i = 0; i < one[s].size(); ++i)
                QVERIFY2(sameReading(one[s].at(i), other[s].at(i)),
                    qPrintable(QStringLiteral("series %1, place %2: %3 after one run, %4 after another")
                                   .arg(s)
                                   .arg(i)
                                   .arg(one[s].at(i))
                                   .arg(other[s].at(i))));
        }
    }

    // The series the run began with stay known to the conversions that evaluate them at its end
    // (blood pressure), also when its first samples were lost.
    void firstSamplesLostKeepTheRunSeries()
    {
        m_fx->addSensor(33, 0);
        m_fx->m_logger.m_interval = 0.01;
        m_fx->m_logger.m_running = true;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        // InitBeforRun is called directly here, and the pointer taken after it is the reference
        // for the check at the end.
        dm().m_DataConversion.InitBeforRun(&m_fx->m_logger);
        CDataBranch *series = dm().m_DataConversion.m_RunBranches[0];
        QVERIFY(series);
        dm().StoreLostSamples(&m_fx->m_logger, 2);
        m_fx->store({ 2100 });
        // The first frame converted comes after two lost places. Starting the sensors' state at
        // that point must not drop or replace the series noted at the run's start.
        QCOMPARE(dm().m_DataConversion.m_RunBranches[0], series);
    }

    // A late packet fills several places in a row: where a filtered series keeps its gaps, the
    // run's end tells them as one stretch of late samples, as it tells a stretch of lost ones.
    void lateStretchToldAsOne_data()
    {
        QTest::addColumn<int>("filled");
        QTest::addColumn<QList<int>>("expected"); // first, count, late of each gap told
        // Places 2, 3 and 4 are all filled late, which is told as one gap: first 2, count 3, late.
        QTest::newRow("every lost sample came late") << 3 << QList<int> { 2, 3, 1 };
        // Places 2 and 3 come late and place 4 never does. The stretch is split where the kind
        // changes: 2 with count 2, late, then 4 with count 1, lost.
        QTest::newRow("the first two came late") << 2 << QList<int> { 2, 2, 1, 4, 1, 0 };
    }

    void lateStretchToldAsOne()
    {
        QFETCH(int, filled);
        QFETCH(QList<int>, expected);
        const QList<double> readings { 2100, 2180, 2300, 2250, 2400, 2380, 2500, 2460 };
        m_fx->addSensor(92, 0); // pH, low-pass filtered
        m_fx->m_logger.m_interval = 0.01;
        m_fx->m_logger.m_running = true;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({ readings.at(0) });
        m_fx->store({ readings.at(1) });
        // This takes places 2, 3 and 4, so the next frame, reading 5, lands at place 5.
        dm().StoreLostSamples(&m_fx->m_logger, 3);
        m_fx->store({ readings.at(5) });
        // The fill starts at place 2 and each stored frame moves it on by one, so a single begin
        // covers the whole packet.
        dm().beginGapFill(2);
        for (int i = 0; i < filled; ++i)
            m_fx->store({ readings.at(2 + i) });
        dm().endGapFill();
        QList<int> told;
        // Each gap is flattened to three numbers so the whole report compares with the expected
        // list in one step.
        for (const CDataManager::SampleGap &gap : dm().takeRunGaps())
            told << gap.first << gap.count << int(gap.late);
        QCOMPARE(told, expected);
    }

    // Snapshots convert on their own engine: a running conversion's filter goes on.
    void snapshotsLeaveTheRunAlone()
    {
        m_fx->addSensor(73, 0); // 5 Hz cut-off, at 100 samples per second
        m_fx->m_logger.m_interval = 0.01;
        dm().CreateDataEntries(&m_fx->m_logger, 1);
        m_fx->store({1000.0});
        m_fx->store({3000.0});
        // After raws 1000 and 3000 the filter is still on its way up, so this value lies below the
        // plain conversion of 3000.
        const double filtered = m_fx->runSeries()[0]->GetLastYSample();
        short range = 0;
        const double snapshot = dm().ConvertDataSample(&m_fx->m_logger, 0, 0, 73, 3000.0, 0, range, 0, false, true);
        QVERIFY(snapshot > filtered);
        // The snapshot used channel 0 as well, and the run's filter for that channel must still be
        // active after it.
        QVERIFY(dm().m_DataConversion.filterOf(0).isActive());
        m_fx->store({3000.0});
        // Had the snapshot re-initialised the channel, the third sample would come back unfiltered.
        QVERIFY(m_fx->runSeries()[0]->GetLastYSample() < snapshot);
        // The third sample must lie between the second one and the snapshot, which shows that the
        // filter carried on from its earlier state.
        QVERIFY(m_fx->runSeries()[0]->GetLastYSample() > filtered);
    }
};

// The class is declared in this source file and uses Q_OBJECT, so the file that moc generates from
// it has to be included here, after the class definition.
QUVARIN_TEST_MAIN(TestStoring)
#include "tst_storing.moc"
