// The conversion engine: the pipeline steps around the formula, then the per-sensor table
// group by group. Expected values come from the formulas and the catalogue's own numbers
// (resolutions are single precision, hence f()).
#include "core/dataconversion.h"

#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include "calibrationfakehost.h"
#include "fakelogger.h"
#include "testmain.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A double such as 0.012211 and its float form differ by up to about 6 parts in 100 million, which
// is more than the 1e-9 that near() allows by default. Expected values must round the resolution
// the same way.
double f(double v)
{
    return double(float(v));
}

// Equals (raw - zero) x resolution, written as two products. linear(2148, 0.012211, 2048) is 100 x
// 0.012211 = 1.2211.
double linear(double raw, double resolution, int zero)
{
    return raw * f(resolution) + double(-zero) * f(resolution);
}

// The tolerance is relative for expected values above 1 in size and absolute below that. An
// expected 0 therefore still allows 1e-9, where a purely relative test would demand an exact
// match.
bool near(double a, double b, double tolerance = 1e-9)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

// Put into the calibration slot before a conversion; finding it there afterwards shows that
// nothing was captured.
constexpr double kNoPoint = -12345.0;
constexpr int kCalibrationPort = 3;

} // namespace

// Tests the conversion engine at two depths. convert() runs the whole pipeline, with calibration,
// filter, zero and clamping, while formula() calls only the per-sensor step inside it. The engine
// remembers counts, filters, past readings and last temperatures between calls, so the order of
// calls within a test matters. init() builds a new logic manager, and with it a new engine, for
// each test and row.
class TestDataConversion : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    // Its list of selected sensors holds plain pointers into m_sensors, so the sensors have to
    // outlive it.
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    std::vector<std::unique_ptr<CSensorProperties>> m_sensors;
    // Supplies the raw count for a given measured value. It lives as long as the test class, so
    // init() has to empty its table.
    CalibrationFakeHost m_host;
    FakeLogger m_logger;

    CDataConversion &engine() { return m_lm->m_DataManager.m_DataConversion; }
    // Gives write access to the catalogue of the current logic manager. A changed record stays
    // changed until init() loads a new catalogue, so it can't affect another row. The index must
    // name an existing record, as the pointer is used unchecked.
    CSensorParametersInfo &record(int index) { return *m_lm->m_SensorInfo.mutableRecord(index); }

    // Adds a selected sensor of a catalogue record with all its measurements active.
    CSensorProperties *select(int catalogueIndex, int port = 0)
    {
        // The sensor's place in the setup's list is what convert() and formula() take as
        // sensorIndex; the first one selected in a test is 0.
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = catalogueIndex;
        sensor->m_Port = port;
        sensor->m_Channel = port;
        // Comes after the catalogue index is set and before the loop, which can only activate
        // measurements that are already there.
        sensor->setDeafultMeasurements();
        for (CMeasurementSetup *m : sensor->m_Measurements)
            m->m_bActive = true;
        // The plain pointer stays valid after the move below and when the vector grows, since only
        // the unique_ptr moves and not the sensor.
        m_setup->m_SelectedSensors.append(sensor.get());
        m_sensors.push_back(std::move(sensor));
        return m_sensors.back().get();
    }

    // Calibration is requested only for records that have a calibration type. A sensorIndex of -1
    // means that no selected sensor is involved, so rows that depend on a sensor's zero or on its
    // bytes must pass its position.
    double convert(int index, double raw, int m = 0, long sample = 1, bool snapshot = false, int sensorIndex = -1,
                   int channel = 0)
    {
        short range = 7;
        const double y = engine().ConvertDataSample(&m_logger, channel, sensorIndex, index, raw, sample, range,
                                                    short(m), false, snapshot,
                                                    record(index).m_calibrationType != 0);
        return y;
    }

    // Leaves out the steps around the formula, such as clamping: in the weather station record 86
    // gives about 36630 here and 150 through convert(). Some records still apply a calibration
    // inside the formula, as 148, 161 and 195 do.
    double formula(int index, double raw, int m = 0, long sample = 1, bool snapshot = false, int sensorIndex = -1)
    {
        short range = 7;
        int zero = -1;
        const double y = engine().ConvertDefaultSample(&m_logger, 0, sensorIndex, index, raw, sample, range,
                                                       short(m), false, snapshot, zero);
        return y;
    }

    // Shared by the tables that checkRow() reads, so names and order here must match both its
    // QFETCH lines and the rows.
    void rowColumns()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("m");
        QTest::addColumn<double>("raw");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("captures");
    }

    // One row of a table: the formula's value, and whether a calibration run captures it.
    void checkRow()
    {
        QFETCH(int, index);
        QFETCH(int, m);
        QFETCH(double, raw);
        QFETCH(bool, snapshot);
        QFETCH(double, expected);
        QFETCH(bool, captures);
        // A calibration run is switched on for each row, so that a capture can happen at all.
        // Whether it does then depends on the record and on the reading being a snapshot or not.
        m_setup->m_bCalibrationRun = true;
        m_setup->m_CalibrationPort = kCalibrationPort;
        m_setup->m_CalibrationPointValues[kCalibrationPort] = kNoPoint;
        // Position 0 gives access to the setup's calibration pair from init(), gain 2 and offset
        // 10, which the rows for 161 and 195 count on.
        const double y = formula(index, raw, m, 1, snapshot, 0);
        QVERIFY2(near(y, expected, 1e-7), qPrintable(QString("%1 vs %2").arg(y, 0, 'g', 12).arg(expected, 0, 'g', 12)));
        // The slot must hold exactly the value returned, not merely one near it, or else still the
        // mark set above.
        QCOMPARE(m_setup->m_CalibrationPointValues[kCalibrationPort], captures ? y : kNoPoint);
    }

private slots:
    void initTestCase()
    {
        // Created once for the whole class, so it is in place before init() builds the first logic
        // manager.
        m_hub = std::make_unique<CSorvantaSignals>();
    }

    void init()
    {
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        // The catalogue is loaded before the calibrations that refer to its records, and the host
        // is set before the calibration info is loaded. Keep this order.
        m_lm->m_SensorInfo.LoadSensorInfo();
        m_lm->m_SensorsCalibration.setHost(&m_host);
        m_lm->m_SensorsCalibration.LoadSensorsCalibrationInfo();
        // Ten samples per second unless a test sets another interval; the filter, counter and wind
        // tests depend on it.
        m_lm->m_ExperimentInterval.interval = 0.1;
        m_host.m_rawByValue.clear();
        std::fill(std::begin(m_logger.m_version), std::end(m_logger.m_version), 0);
        m_logger.m_type = 70.0;
        // Position 0 of the setup's calibration entries: gain 2, offset 10.
        m_setup->m_CalibrationEntries[0].m_Gain = 2.0f;
        m_setup->m_CalibrationEntries[0].m_Offset = 10.0f;
    }

    void cleanup()
    {
        // The manager goes first, then the setup with its plain sensor pointers, and the sensors
        // themselves last.
        m_lm.reset();
        m_setup.reset();
        m_sensors.clear();
    }

    // ---- Pipeline ----

    void pipeline_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<double>("expected");
        // This is 610.4377 - 200 = 410.4377, the value before the correction that the embedded row
        // takes off.
        const double co2 = 1000.0 * 1000.0 * 0.0006104377463 - 200.0;
        QTest::newRow("raw mode") << "rawMode" << 1234.5;
        // The offset of 10 is scaled by 4 and added to the raw count: 1000 + 10 x 4 = 1040. The
        // gain plays no part in type 1.
        QTest::newRow("setup calibration type 1: offset x offset scale") << "setupType1"
                                                                         << 1040.0 * 1040.0 * 0.0031049599 - 2067.0;
        // Gain and offset both act on the raw count before the formula: 800 x 2 + 10 = 1610.
        QTest::newRow("setup calibration type 2: raw x gain + offset") << "setupType2"
                                                                       << 1610.0 * 1610.0 * 0.0031049599 - 2067.0;
        QTest::newRow("before the formula: offset on the raw value") << "rawOffset" << linear(150.0, 0.0879099965, 0);
        QTest::newRow("after-formula byte set: offset on the result") << "valueOffset"
                                                                      << linear(100.0, 0.0879099965, 0) + 5.0;
        QTest::newRow("after the formula, type 2") << "valueGain" << 2.0 * linear(2148.0, 0.012211, 2048) + 1.0;
        // The samples 9 and 25 add up to 34, and 0.04 x 34 = 1.36. The formula alone gives 0.2 x
        // 34 = 6.8, as counters() shows, so the calibration step brings in a further factor of
        // 0.2.
        QTest::newRow("drop counter, type 3") << "dropCounter" << 0.04 * 34.0;
        QTest::newRow("CO2 corrected in the logger, type 7") << "embedded" << co2 - 272.0;
        QTest::newRow("type 7 during a calibration run") << "embeddedCalibrationRun" << co2;
        QTest::newRow("zero") << "zero" << linear(2148.0, 0.012211, 2048) - 1.0;
        // A raw 0 gives -2048 x 0.012211, about -25.008, just under the minimum of -25. The
        // snapshot row below uses the same input and keeps the -25.008.
        QTest::newRow("clamped to the minimum") << "clampMin" << -25.0;
        QTest::newRow("snapshot unclamped") << "snapshotUnclamped" << linear(0.0, 0.012211, 2048);
        // 1.5 is the number of samples per second for the interval set in this scenario. The
        // result is about 754.9.
        QTest::newRow("counter not clamped to its maximum") << "counterMax"
                                                            << 100.0 * f(1.0058) * 1.5 * f(5.0037785);
        QTest::newRow("no-value marker never clamped") << "noValueMarker" << -9999999.0;
    }
    void pipeline()
    {
        QFETCH(QString, scenario);
        QFETCH(double, expected);
        double y = 0.0;
        if (scenario == "rawMode") {
            m_lm->m_Settings.m_rawMode = true;
            y = convert(1, 1234.5);
        } else if (scenario == "setupType1" || scenario == "setupType2") {
            // The NDIR records correct inside the logger; a record of the group with type 1 or 2
            // takes the setup's pair at the sensor's position.
            record(200).m_calibrationType = scenario == "setupType1" ? 1 : 2;
            // The raw inputs differ so that each type has its own traceable count: 1000 becomes
            // 1040 and 800 becomes 1610.
            y = convert(200, scenario == "setupType1" ? 1000.0 : 800.0, 0, 1, false, 0);
        } else if (scenario == "rawOffset" || scenario == "valueOffset") {
            // One-point calibration: measured 5 (raw 100) should read 10 (raw 150).
            m_host.m_rawByValue = {{5.0, 100}, {10.0, 150}};
            // The flag decides where the same one-point calibration acts. Unset, the shift is in
            // raw counts, 150 - 100 = 50, so raw 100 converts as 150. Set, the shift is in the
            // measured unit, 10 - 5 = 5, and is added to the result.
            record(35).m_calibrateConverted = scenario == "valueOffset";
            CalibrationValues values;
            values.m_type = CalibrationValues::OnePoint;
            values.m_measuredValue1 = 5.0;
            values.m_realValue1 = 10.0;
            m_lm->m_SensorsCalibration.setSensorCalibrationValues(values, 35);
            y = convert(35, 100.0);
        } else if (scenario == "valueGain") {
            // The points 0 to 1 and 10 to 21 give a gain of (21 - 1) / (10 - 0) = 2 and an offset
            // of 1. The formula's 1.2211 then becomes 2 x 1.2211 + 1 = 3.4422.
            record(1).m_calibrateConverted = true;
            CalibrationValues values;
            values.m_type = CalibrationValues::TwoPoint;
            values.m_measuredValue1 = 0.0;
            values.m_realValue1 = 1.0;
            values.m_measuredValue2 = 10.0;
            values.m_realValue2 = 21.0;
            values.m_raw1 = 2048;
            values.m_raw2 = 2867;
            m_lm->m_SensorsCalibration.setSensorCalibrationValues(values, 1);
            y = convert(1, 2148.0);
        } else if (scenario == "dropCounter") {
            // The first two calls build up the count through measurement 0. The third asks for
            // measurement 1 of the same sample number, so its 25 isn't added again.
            convert(33, 9.0, 0, 0);
            convert(33, 25.0, 0, 1);
            y = convert(33, 25.0, 1, 1);
        } else if (scenario.startsWith("embedded")) {
            CSensorProperties *sensor = select(185);
            sensor->m_GainByte = 0x41;
            sensor->m_OffsetByte = 0x10;
            // During a calibration run the correction by the sensor's two bytes is left out, so
            // the plain 410.4377 comes back instead of 138.4377.
            m_setup->m_bCalibrationRun = scenario == "embeddedCalibrationRun";
            y = convert(185, 1000.0, 0, 3, false, 0);
        } else if (scenario == "zero") {
            CSensorProperties *sensor = select(1);
            // The zero belongs to the selected sensor's measurement, so it takes effect only
            // because position 0 is passed to convert() below.
            sensor->GetMeasurement(0)->m_bZeroOn = true;
            sensor->GetMeasurement(0)->m_ZeroValue = 1.0;
            y = convert(1, 2148.0, 0, 1, false, 0);
        } else if (scenario == "clampMin") {
            y = convert(1, 0.0);
        } else if (scenario == "snapshotUnclamped") {
            y = convert(1, 0.0, 0, 0, true);
        } else if (scenario == "counterMax") {
            m_lm->m_ExperimentInterval.interval = 1.0 / 1.5;
            y = convert(147, 100.0, 0, 0);
        } else if (scenario == "noValueMarker") {
            y = convert(208, -9999999.0);
        }
        QVERIFY2(near(y, expected, 1e-9), qPrintable(QString("%1 vs %2").arg(y, 0, 'g', 12).arg(expected, 0, 'g', 12)));
    }

    // A filter runs when its cut-off is at most half the sampling rate. 150 Hz needs 300 samples
    // per second, so 100 is too slow and 1000 is enough; 5 Hz at 10 per second meets the limit
    // exactly and still counts as active.
    void filterActivity_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("interval");
        QTest::addColumn<bool>("active");
        QTest::newRow("no cut-off") << 1 << 0.1 << false;
        QTest::newRow("150 Hz at 100/s") << 86 << 0.01 << false;
        QTest::newRow("150 Hz at 1000/s") << 86 << 0.001 << true;
        QTest::newRow("5 Hz at 10/s, exactly half") << 73 << 0.1 << true;
        QTest::newRow("5 Hz at 5/s") << 73 << 0.2 << false;
    }
    void filterActivity()
    {
        QFETCH(int, index);
        QFETCH(double, interval);
        QFETCH(bool, active);
        m_lm->m_ExperimentInterval.interval = interval;
        // Channel 2's filter has to be idle beforehand, so that its state after one sample
        // numbered 0 is due to that sample alone.
        QVERIFY(!engine().filterOf(2).isActive());
        convert(index, 1000.0, 0, 0, false, -1, 2);
        QCOMPARE(engine().filterOf(2).isActive(), active);
    }

    // A running filter smooths the samples of a run; a snapshot converts its raw value as it is.
    void filterNeverOnSnapshots()
    {
        // About 11.09 for raw 1000 and 80.87 for raw 3000. The smoothed value has to lie strictly
        // between them.
        const double low = linear(1000.0, 0.0348857492, 682);
        const double high = linear(3000.0, 0.0348857492, 682);
        // Sample 0 comes through unchanged and gives the filter its starting point. The interval
        // from init() is slow enough to matter but just meets the limit for this record's 5 Hz.
        QVERIFY(near(convert(73, 1000.0, 0, 0), low));
        const double smoothed = convert(73, 3000.0, 0, 1);
        QVERIFY(smoothed > low && smoothed < high);
        QVERIFY(near(convert(73, 3000.0, 0, 0, true), std::min(high, 100.0)));
    }

    // The CO2 correction logs its numbers on every tenth sample only.
    void embeddedCorrectionLog()
    {
        m_lm->m_Settings.m_debugMode = true;
        CSensorProperties *sensor = select(200);
        sensor->m_GainByte = 0x41;
        sensor->m_OffsetByte = 0x10;
        const QString path = configFolder() + QStringLiteral("/log_file.txt");
        // The log file outlives a test run, and older lines would add to the count below.
        QFile::remove(path);
        for (long sample = 9; sample <= 21; ++sample)
            convert(200, 1000.0, 0, sample, false, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        const QStringList co2 = lines.filter("CO2 calc val");
        // Of the samples 9 to 21 only 10 and 20 are multiples of ten.
        QCOMPARE(co2.size(), 2);
        // 1000 x 1000 x 0.0031049599 - 2067 = 1037.96, and with the offset of -272 it becomes
        // 765.96. The bytes 0x41 and 0x10 appear in decimal as 65 and 16.
        QVERIFY2(co2.first().endsWith(": CDataConversion::ConvertDataSample CO2 calc val 1000 trueval 1037.96 ofst "
                                      "-272 after 765.96 egain 65 eofst 16"),
                 qPrintable(co2.first()));
    }

    void outsideInputsHaveNoValue()
    {
        // Each call has one input out of range: the channel 32, the catalogue index 232, and a
        // measurement 1 that record 1 doesn't have. All three must be refused before a table is
        // indexed with them.
        short range = 0;
        QCOMPARE(engine().ConvertDataSample(&m_logger, 32, -1, 1, 100.0, 1, range, 0, false, false, true),
                 CDataConversion::NoValue);
        QCOMPARE(engine().ConvertDataSample(&m_logger, 0, -1, 232, 100.0, 1, range, 0, false, false, true),
                 CDataConversion::NoValue);
        QCOMPARE(engine().ConvertDataSample(&m_logger, 0, -1, 1, 100.0, 1, range, 1, false, false, true),
                 CDataConversion::NoValue);
    }

    // ---- Per-sensor table ----

    void linearRows_data()
    {
        // Each expected value is the count above the record's zero times its resolution, followed
        // by a unit factor where the measurement has one. The zero can be read off the row: for
        // 14, raw 1624 leaves 1000 counts, so it is 624, and 1000 x 0.04 = 40 C gives 104 F.
        rowColumns();
        // A: the record's linear formula.
        QTest::newRow("1 at its zero") << 1 << 0 << 2048.0 << false << 0.0 << true;
        QTest::newRow("1 full scale 24.996 V") << 1 << 0 << 4095.0 << false << 2047.0 * f(0.012211) << true;
        QTest::newRow("14 in F") << 14 << 1 << 1624.0 << false << 1000.0 * f(0.04) * f(1.8) + 32.0 << true;
        QTest::newRow("9 snapshot, no capture") << 9 << 0 << 3048.0 << true << 1000.0 * f(0.004875) << false;
        // Same input and value as the snapshot row above it; only the capture differs, since
        // snapshots don't write the calibration point.
        QTest::newRow("9 in a run") << 9 << 0 << 3048.0 << false << 1000.0 * f(0.004875) << true;
        // B: a factor per measurement.
        QTest::newRow("4 / 1000") << 4 << 0 << 4048.0 << false << 2000.0 * f(0.024375) / 1000.0 << true;
        QTest::newRow("5 W/m2") << 5 << 1 << 1000.0 << false << 1000.0 * f(0.03375) / 0.683 << true;
        // A snapshot skips the unit factor of this record: 33.75 instead of 33.75 / 0.683, about
        // 49.41.
        QTest::newRow("5 snapshot gives L") << 5 << 1 << 1000.0 << true << 1000.0 * f(0.03375) << false;
        QTest::newRow("39 gauss") << 39 << 1 << 3041.0 << false << 1000.0 * f(-0.0049) * 10.0 << true;
        // 1208 is 1000 counts above a zero of 208; 178.57 kPa x 0.009869 is about 1.76 atm.
        QTest::newRow("41 atm") << 41 << 2 << 1208.0 << false << 1000.0 * f(0.178571433) * 0.009869 << true;
        QTest::newRow("49 litres from the factor")
            << 49 << 4 << 1124.0 << false << M_PI * 1.0 * (1000.0 * f(0.0025) * 10.19784) / 4000.0 << true;
        QTest::newRow("38 is -L") << 38 << 0 << 3048.0 << false << -1000.0 * f(0.00595) << true;
        QTest::newRow("38 snapshot, same value, no capture") << 38 << 0 << 3048.0 << true << -1000.0 * f(0.00595)
                                                             << false;
        QTest::newRow("42 snapshot gives L") << 42 << 0 << 3048.0 << true << 1000.0 * f(0.0295833331) << false;
        QTest::newRow("98 grams never negative, L < 0")
            << 98 << 3 << 1000.0 << false << std::fabs(-1048.0 * f(0.00499650231) * -101.97) << true;
        QTest::newRow("98 grams never negative, L > 0")
            << 98 << 3 << 3000.0 << false << std::fabs(952.0 * f(0.00499650231) * -101.97) << true;
        QTest::newRow("160 second measurement -L") << 160 << 1 << 3048.0 << false << -1000.0 * f(0.0295) << true;
        QTest::newRow("91 %") << 91 << 1 << 1000.0 << false << 7.925 << true;
        // Worked backwards from the wanted L of 907.25, which gives a fractional count of about
        // 3338.7 that no logger would send but that lands on exactly one atmosphere.
        const double raw23 = 907.25 / f(0.27174);
        QTest::newRow("23 L 907.25 gives 1013.25 mbar") << 23 << 0 << raw23 << false << 1013.25 << true;
        QTest::newRow("23 gives 1.0 atm") << 23 << 1 << raw23 << false << 1.0 << true;
        QTest::newRow("23 snapshot gives P") << 23 << 1 << raw23 << true << 1013.25 << false;
    }
    void linearRows() { checkRow(); }

    void fixedRows_data()
    {
        // Here the factors are part of the formula itself, so the expected values are written as
        // plain doubles; f() appears only where a row still uses a catalogue resolution.
        rowColumns();
        QTest::newRow("8 m/s2") << 8 << 1 << 3048.0 << false << 1000.0 * 108.0 / 28.0 / 10.0 / 100.0 * 9.81 << true;
        QTest::newRow("28") << 28 << 0 << 100.0 << false << 6.125 << true;
        QTest::newRow("46 %") << 46 << 1 << 1000.0 << false << 7.907 << true;
        QTest::newRow("51 snapshot") << 51 << 0 << 1000.0 << true << 122.1 << false;
        QTest::newRow("82 atm") << 82 << 2 << 100.0 << false << 134.48 / 9.91 * 0.009869 << true;
        QTest::newRow("89") << 89 << 0 << 4096.0 << false << 1.5 << true;
        QTest::newRow("106") << 106 << 0 << 0.0 << false << -7.5 << true;
        // A two-level reading: one count decides between 0 and 3.0, and 2048 itself belongs to the
        // upper level.
        QTest::newRow("111 below the threshold") << 111 << 0 << 2047.0 << false << 0.0 << true;
        QTest::newRow("111 at the threshold") << 111 << 0 << 2048.0 << false << 3.0 << true;
        // The raw value is 4096 + 2148 = 6244. Masked to 12 bits it is 2148, which is 100 above
        // the zero of 2048 and gives about 1.221; the upper bits must not reach the formula.
        QTest::newRow("123 low 12 bits only") << 123 << 0 << double(0x1000 + 2148) << false
                                              << 100.0 * f(0.0122100124) << true;
        QTest::newRow("143") << 143 << 0 << 2048.0 << false << 56.5 << true;
        QTest::newRow("154 snapshot") << 154 << 0 << 1000.0 << true << 123.0 << false;
        QTest::newRow("163") << 163 << 0 << 3048.0 << false << 0.227 << true;
        QTest::newRow("161 with the setup's pair")
            << 161 << 0 << 2048.0 << false << (10.0 * 3.3 / 3094.77376 * -20.0) * 2.0 << true;
        // The count is turned round first, 4095 - 2047 = 2048, which is the raw value of the 161
        // row. Both rows therefore end at the same result, about -0.4265.
        QTest::newRow("195 reversed count")
            << 195 << 0 << 2047.0 << false << ((4095.0 - 2047.0 + 10.0 - 2048.0) * 3.3 / 3094.77376 * -20.0) * 2.0
            << true;
        // Half of 65536 gives 0.5 x 175.72 - 46.85 = 41.01 C, and 314.16 K.
        QTest::newRow("167 K") << 167 << 2 << 32768.0 << false << 0.5 * 175.72 - 46.85 + 273.15 << true;
        QTest::newRow("168 Pa") << 168 << 1 << 3200.0 << false << 10.0 << true;
        QTest::newRow("169") << 169 << 0 << 12.0 << false << 24.0 << true;
        QTest::newRow("170") << 170 << 0 << 32768.0 << false << 0.0 << true;
        QTest::newRow("173") << 173 << 0 << 65536.0 << false << 16.0 << true;
        QTest::newRow("177 second unit") << 177 << 1 << 76.0 << false << 2.0 << true;
        QTest::newRow("207 third unit") << 207 << 2 << 4095.0 << false << 150000.0 / 74.0 << true;
        QTest::newRow("208 unchanged") << 208 << 0 << 17.5 << false << 17.5 << true;
        QTest::newRow("215") << 215 << 0 << 33000.0 << false << 1.0 << true;
        QTest::newRow("219") << 219 << 0 << 100.0 << false << 3.0 << true;
        QTest::newRow("220") << 220 << 0 << 2063.0 << false << 2063.0 * 0.09863 - 203.5 << true;
        QTest::newRow("221") << 221 << 0 << 4095.0 << false << 5.0 << true;
        QTest::newRow("229") << 229 << 0 << 10.0 << false << 3.8144 << true;
        QTest::newRow("230") << 230 << 0 << 4095.0 << false << 1600.0 << true;
        QTest::newRow("231") << 231 << 0 << 1000.0 << false << 39.2 << true;
        // This holds for the logger type 70 from init(). With type 12 the same record uses another
        // formula, which weatherAndVersionRows() checks.
        QTest::newRow("22 on a Dravion logger") << 22 << 0 << 4095.0 << false << 5.0 << true;
        QTest::newRow("86 outside the weather station") << 86 << 0 << 1000.0 << false
                                                        << 1000.0 * f(0.0366300382) << true;
        QTest::newRow("148 wind direction") << 148 << 0 << 100.0 << false << 100.0 * f(0.0879099965) << true;
        QTest::newRow("223 km/h") << 223 << 1 << 1000.0 << false << (1000.0 * 3.3 * 45.0 / 4095.0 - 1.5) * 3.6 << true;
        // 40 counts give 40 x 148.5 / 4095 - 1.5, about -0.05 m/s. Anything under 0.2 m/s is shown
        // as 0, so a negative speed can't appear.
        QTest::newRow("223 under 0.2 m/s") << 223 << 3 << 40.0 << false << 0.0 << true;
        // 835 counts are half a turn. The two rows below leave the scale at its ends, and the
        // result stops at 0 and at 360 instead of wrapping round.
        QTest::newRow("224 half turn") << 224 << 0 << 835.0 << false << 180.0 << true;
        QTest::newRow("224 below its zero") << 224 << 0 << 30.0 << false << 0.0 << true;
        QTest::newRow("224 above the top") << 224 << 0 << 1700.0 << false << 360.0 << true;
        QTest::newRow("62 zero from the logger") << 62 << 0 << 100.0 << false << 100.0 * f(9.77443633e-05) << true;
        QTest::newRow("62 snapshot") << 62 << 0 << 100.0 << true << 100.0 * f(9.77443633e-05) << false;
    }
    void fixedRows() { checkRow(); }

    void noConversionRows_data()
    {
        // Two kinds of record without a formula: the first three give 0.0, which a calibration run
        // does capture, and the last two pass the raw count through and leave the calibration
        // point alone.
        rowColumns();
        QTest::newRow("0 empty") << 0 << 0 << 123.0 << false << 0.0 << true;
        QTest::newRow("206 location") << 206 << 0 << 123.0 << false << 0.0 << true;
        QTest::newRow("189 heart rate") << 189 << 0 << 123.0 << false << 0.0 << true;
        QTest::newRow("80 raw, no capture") << 80 << 0 << 123.0 << false << 123.0 << false;
        QTest::newRow("122 raw, no capture") << 122 << 0 << 123.0 << false << 123.0 << false;
    }
    void noConversionRows() { checkRow(); }

    void weatherAndVersionRows()
    {
        // 86 reads thousands of lux in the weather station; its catalogue range still holds.
        m_lm->m_Settings.m_applicationMode = 3;
        // 1000 x 0.03663 = 36.63 becomes 36630 in mode 3. The pipeline still applies the
        // catalogue's maximum of 150, as the next line shows.
        QVERIFY(near(formula(86, 1000.0), 1000.0 * 1000.0 * f(0.0366300382)));
        QCOMPARE(convert(86, 1000.0), 150.0);
        // Back to mode 1, so that the checks below don't run as a weather station.
        m_lm->m_Settings.m_applicationMode = 1;
        // 73 adds 12 % on loggers whose fourth version number is 1.
        const double l73 = linear(2000.0, 0.0348857492, 682);
        QVERIFY(near(formula(73, 2000.0), l73));
        m_logger.m_version[3] = 1;
        QVERIFY(near(formula(73, 2000.0), l73 + 12.0));
        // 22 on the adapter: L per second of the run.
        m_logger.m_type = 12.0;
        // 1000 x 0.00725 = 7.25 over half a second makes 14.5 per second.
        m_lm->m_ExperimentInterval.interval = 0.5;
        QVERIFY(near(formula(22, 1000.0), 1000.0 * f(0.00725) / 0.5));
    }

    void windDirectionOffset()
    {
        // A calibration offset that turns the direction negative wraps it into 0..360.
        CalibrationValues values;
        // A reading of 20 that should be 0 gives an offset of -20. At raw 100 that is 8.79 - 20 =
        // -11.21, wrapped to 348.79; at raw 1000 it is 87.91 - 20 = 67.91 and nothing wraps. The
        // offset acts inside the formula, which is why formula() is enough to see it.
        values.m_type = CalibrationValues::OnePoint;
        values.m_measuredValue1 = 20.0;
        values.m_realValue1 = 0.0;
        m_lm->m_SensorsCalibration.setSensorCalibrationValues(values, 148);
        QVERIFY(near(formula(148, 100.0), 100.0 * f(0.0879099965) - 20.0 + 360.0));
        QVERIFY(near(formula(148, 1000.0), 1000.0 * f(0.0879099965) - 20.0));
    }

    // E: a sample number adds its raw count once, whatever the number of measurements.
    void counters_data()
    {
        // A factor of -1.0 marks a record with one measurement, and counters() then skips the
        // second reading.
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("m0Factor");
        QTest::addColumn<double>("m1Factor");
        QTest::newRow("33 drops") << 33 << 1.0 << 0.2;
        QTest::newRow("109 drops, the calibration factor") << 109 << 1.0 << 0.04;
        QTest::newRow("47 rain") << 47 << 0.2 << -1.0;
        QTest::newRow("152 rain") << 152 << 0.2 << -1.0;
    }
    void counters()
    {
        QFETCH(int, index);
        QFETCH(double, m0Factor);
        QFETCH(double, m1Factor);
        const bool two = m1Factor >= 0.0;
        struct Step { long sample; double raw; double count; };
        // Sample 0 starts the run's count with its own.
        const Step steps[] = {{0, 5.0, 5.0}, {1, 3.0, 8.0}, {1, 3.0, 8.0}, {2, 4.0, 12.0}, {2, 9.0, 12.0},
                              {3, 1.0, 13.0}, {0, 2.0, 2.0}, {1, 6.0, 8.0}};
        // The running count goes 5, 8, 8, 12, 12, 13, then sample 0 restarts it at 2, then 8. A
        // repeated sample number adds nothing even if its raw value changes, as with the 9 at
        // sample 2, so reading the second measurement doesn't count the drops twice.
        for (const Step &step : steps) {
            QVERIFY(near(formula(index, step.raw, 0, step.sample), step.count * m0Factor));
            if (two)
                QVERIFY(near(formula(index, step.raw, 1, step.sample), step.count * m1Factor));
        }
    }

    void uvIndexHoldsOnOverflow()
    {
        // 0.7679 + 2.643 = 3.4109. The displayed value rounds this to 3.4 and halves it to 1.7.
        const double u = 10000.0 * 7.679e-05 + 1e8 * 2.643e-08;
        QVERIFY(near(formula(176, 10000.0), std::round(u * 10.0) / 10.0 * 0.5));
        // On an overflowing count the previous u comes back as it was, 3.4109, neither rounded nor
        // halved. Each measurement holds its own last value: the one for measurement 1 is 5.0
        // below.
        QVERIFY(near(formula(176, 70000.0), u));
        QVERIFY(near(formula(176, 880.0, 1), std::round(5.0 * 10.0) / 10.0 * 0.5));
        QVERIFY(near(formula(176, 70000.0, 1), 5.0));
        // Half away from zero: u = 0.25 shows 0.3 x 0.5.
        QVERIFY(near(formula(176, 44.0, 1), 0.15));
        // A negative count gives 0 and not a negative index.
        QCOMPARE(formula(176, -100.0, 1), 0.0);
    }

    void ndirCarbonDioxide()
    {
        QVERIFY(near(formula(185, 1000.0), 1000.0 * 1000.0 * 0.0006104377463 - 200.0));
        // 100 x 100 x 0.00061 is about 6.1, and less 200 it is negative, so the concentration is
        // held at 0.
        QCOMPARE(formula(185, 100.0), 0.0);
        QVERIFY(near(formula(202, 1000.0), 1e6 * 0.006232738777956334 - 4517.0));
        m_lm->m_Settings.m_debugMode = true;
        // In debug mode record 185 returns its raw count, while 200 goes on converting.
        QCOMPARE(formula(185, 1234.0), 1234.0);
        QVERIFY(near(formula(200, 1000.0), 1e6 * 0.0031049599 - 2067.0));
        // Snapshots average the last ten readings of the channel.
        auto c = [](double raw) { return std::max(0.0, raw * raw * 0.006232738777956334 - 4517.0); };
        double expected = 0.0;
        for (int i = 1; i <= 12; ++i) {
            const double raw = 900.0 + 10.0 * i;
            const double got = formula(201, raw, 0, 0, true);
            double sum = 0.0;
            int n = 0;
            // Repeats the ten-reading average independently: at i = 12 it covers readings 3 to 12,
            // and before the tenth it divides by however many there are. The average is taken over
            // converted values, not over raw counts.
            for (int k = std::max(1, i - 9); k <= i; ++k, ++n)
                sum += c(900.0 + 10.0 * k);
            expected = sum / n;
            QVERIFY2(near(got, expected), qPrintable(QString::number(i)));
        }
        // A run's sample is not averaged.
        QVERIFY(near(formula(201, 1000.0, 0, 5), c(1000.0)));
    }

    // A colour's % is its reading against its reference: without one (or with a reference of
    // no light) there is no value, never the raw count clipped to 100 %.
    void colorimeterReference()
    {
        // Neither a high nor a low count may give a result without a reference, be it a run's
        // sample, a snapshot or the full pipeline.
        for (const double raw : { 3000.0, 1000.0 }) {
            QCOMPARE(formula(225, raw), CDataConversion::NoValue);
            QCOMPARE(formula(225, raw, 0, 0, true), CDataConversion::NoValue);
            QCOMPARE(convert(225, raw), CDataConversion::NoValue); // not clamped to 100
        }
        // Only measurement 0 of a colour record depends on a reference. Measurement 1 doesn't, and
        // neither does record 46, which isn't a colour of the colorimeter.
        QVERIFY(m_setup->colourNeedsCalibration(225, 0));
        QVERIFY(!m_setup->colourNeedsCalibration(225, 1));
        QVERIFY(!m_setup->colourNeedsCalibration(46, 0));
        // Place 2 belongs to record 227 and place 0 to 225. A reference of 0 would be a division
        // by zero, so it is treated like the unset value -1.
        m_setup->m_ColorimeterReference[2] = 0.0;
        QCOMPARE(formula(227, 500.0), CDataConversion::NoValue);
        QVERIFY(m_setup->colourNeedsCalibration(227, 0));
        m_setup->m_ColorimeterReference[2] = -1.0;

        m_setup->m_bCalibrationRun = true;
        m_setup->m_CalibratedSensorId = 6400;
        // While the colorimeter is being calibrated the reading is reported as 0 and its raw
        // count, 2000, is stored as the reference.
        QCOMPARE(formula(225, 2000.0), 0.0);
        QCOMPARE(m_setup->m_ColorimeterReference[0].load(), 2000.0);
        // Another sensor's calibration run leaves the colorimeter's calibration alone.
        m_setup->m_CalibratedSensorId = m_lm->m_SensorInfo.getDravionSensorID(185);
        QCOMPARE(formula(225, 3000.0), 0.0);
        QCOMPARE(m_setup->m_ColorimeterReference[0].load(), 2000.0);
        m_setup->m_bCalibrationRun = false;
        // From here on 2000 counts are 100 %, so 500 counts are 25 %.
        QVERIFY(near(formula(225, 2000.0), 100.0));
        QVERIFY(near(formula(225, 500.0), 25.0));
        QVERIFY(!m_setup->colourNeedsCalibration(225, 0));
        // The setup's current reading is read against the same reference.
        QVERIFY(near(formula(225, 500.0, 0, 0, true), 25.0));
        // The reference for 225 doesn't help 227, whose own place is unset again.
        QCOMPARE(formula(227, 500.0), CDataConversion::NoValue);
    }

    void iseAmplifier()
    {
        // The port matters: the electrode chosen below is stored at place 2, the port given here.
        // Until one is chosen the formula returns 0.
        select(130, 2);
        QCOMPARE(formula(130, 2500.0, 0, 1, false, 0), 0.0);
        m_setup->m_ISESelections[2] = 5003;
        const ISEInfo ion = m_lm->m_SensorInfo.getISEInfo(5003);
        // The slope is the divisor in the next line, so a missing record for this ion has to fail
        // here.
        QVERIFY(ion.m_slope != 0.0);
        // The electrode's voltage follows e0 + slope x log10(concentration); solved for the
        // concentration this is 10 to the power of (mV - e0) / slope.
        const double expected = std::pow(10.0, (2500.0 * ion.m_mVPerCount + ion.m_mVOffset - ion.m_e0) / ion.m_slope);
        QVERIFY(near(formula(130, 2500.0, 0, 1, false, 0), expected));
    }

    void oxygenUsesLastTemperature()
    {
        // 0.931740614334471 is 273 / 293, so before a temperature is known the formula works as if
        // it were 20 C.
        const double noTemperature = (1000.0 * 0.006229 / 100.0) * (1.0 / 1.4) * 0.931740614334471 * 10.0;
        QVERIFY(near(formula(186, 1000.0, 2), noTemperature));
        // Measurement 1 is 1000 x 0.006229 and doesn't depend on the temperature.
        QVERIFY(near(formula(186, 1000.0, 1), 6.229));
        formula(144, 1092.0 + 20.0 / f(0.0429003909)); // 20 C
        QVERIFY(near(formula(186, 1000.0, 2), (1000.0 * 0.006229 / 100.0) * (1.0 / 1.4) * (273.0 / 293.0) * 10.0,
                     1e-9));
        // After the reset the value without a temperature is expected again.
        engine().ResetVar();
        QVERIFY(near(formula(186, 1000.0, 2), noTemperature));
    }

    void dewPointAndHeatIndexRows()
    {
        // Built-in pair: 167 temperature, 166 humidity. The outside pair: 144 and 143.
        // 144 and 143 also set the last pair, so they come first.
        formula(144, 1092.0 + 35.0 / f(0.0429003909));
        // The count is worked backwards for 60 % humidity: this formula gives raw x 125 / 4096
        // less 6, as its row in fixedRows shows with 62.5 - 6 = 56.5, so 66 is put in.
        formula(143, 66.0 * 4096.0 / 125.0);
        formula(167, (20.0 + 46.85) / 175.72 * 65536.0);
        formula(166, 56.0 / 125.0 * 65536.0);
        // The raw 0.0 is only a placeholder; the result comes from the stored pairs. 192 and 191
        // use 20 C from record 167 with 166, while 194 and 193 use 35 C and 60 % from 144 and 143.
        QVERIFY(std::fabs(formula(192, 0.0) - 9.27) < 0.01);
        QVERIFY(std::fabs(formula(191, 0.0) - 19.36) < 0.01);
        QVERIFY(std::fabs(formula(194, 0.0) - 26.06) < 0.01);
        QVERIFY(std::fabs(formula(193, 0.0) - 45.05) < 0.01);
    }

    void windRows()
    {
        // In a run at 10 samples per second the anemometer waits for a full window.
        m_lm->m_ExperimentInterval.interval = 0.1;
        // Samples 0 to 9 only fill the window of one second. Sample 10 is the first with a full
        // one: 2 counts at 10 samples per second, times both factors, is about 100.66.
        for (long n = 0; n < 10; ++n)
            QCOMPARE(formula(34, 2.0, 0, n), 0.0);
        QVERIFY(near(formula(34, 2.0, 0, 10), 2.0 * f(1.0058) * f(10.0) * f(5.0037785), 1e-5));
        // A 147 snapshot counts one sample per second.
        QVERIFY(near(formula(147, 3.0, 2, 0, true), 3.0 * f(1.0058) * f(2.7018178), 1e-6));
        // A 34 snapshot at 0.5 s starts a fresh two-sample window: nothing yet.
        m_lm->m_ExperimentInterval.interval = 0.5;
        QCOMPARE(formula(34, 3.0, 0, 0, true), 0.0);
    }

    // The helpers the motion formulas use.
    void functionAverage_data()
    {
        // The mean is taken over the values the window really covers. At position 0 a window of 5
        // reaches only 1, 2 and 3 and gives 2.0; dividing by 5 would give 1.2. A window with no
        // values gives 0 instead of dividing by zero.
        QTest::addColumn<long>("position");
        QTest::addColumn<long>("window");
        QTest::addColumn<double>("expected");
        QTest::newRow("centred") << 2L << 3L << 3.0;
        QTest::newRow("one value") << 2L << 1L << 3.0;
        QTest::newRow("stops at the start") << 0L << 5L << 2.0;
        QTest::newRow("stops at the end") << 4L << 5L << 4.0;
        QTest::newRow("covers nothing") << 10L << 1L << 0.0;
    }
    void functionAverage()
    {
        QFETCH(long, position);
        QFETCH(long, window);
        QFETCH(double, expected);
        CSafeArray<double> values;
        for (double v : {1.0, 2.0, 3.0, 4.0, 5.0})
            values.Add(v);
        QCOMPARE(CDataConversion::FunctionAverage(&values, position, window), expected);
    }

    void tableLookups()
    {
        const int table[] = {10, 20, 30};
        // The forward search gives the last entry not above the value, so 25 finds the 20 at
        // position 1. Values below the table stay at 0 and values above it at the last position.
        QCOMPARE(CDataConversion::FindArrayPosition(table, 3, 5.0), 0);
        QCOMPARE(CDataConversion::FindArrayPosition(table, 3, 20.0), 1);
        QCOMPARE(CDataConversion::FindArrayPosition(table, 3, 25.0), 1);
        QCOMPARE(CDataConversion::FindArrayPosition(table, 3, 35.0), 2);
        // The reverse search gets the highest position to look at, not the number of entries, and
        // gives the upper neighbour: 25 lies under the 30 at position 2. A value above that entry
        // returns 0, so 0 here doesn't mean that the first entry matched.
        QCOMPARE(CDataConversion::ReverseFindArrayPosition(table, 2, 25.0), 2);
        QCOMPARE(CDataConversion::ReverseFindArrayPosition(table, 1, 15.0), 1);
        QCOMPARE(CDataConversion::ReverseFindArrayPosition(table, 2, 35.0), 0);
        // The last argument picks the catalogue record whose resolution is used: (4095 - 2048) x
        // 0.012211, about 24.996.
        QVERIFY(near(engine().GetTrueVal(4095.0, 2048, 1), 2047.0 * f(0.012211)));
    }
};

QUVARIN_TEST_MAIN(TestDataConversion)
#include "tst_dataconversion.moc"
