/*
 * Checks how CSensorsCalibration turns entered calibration points into gains, offsets, factors and
 * logger commands. Before each test a new table and a new fake host are built, while one loaded
 * catalogue is shared and left unchanged. A typical test fills the host's raw or run values,
 * passes a CalibrationValues to setSensorCalibrationValues, then compares the record with what the
 * host was asked and told. Data-driven tests take their cases from the matching _data function.
 * The last tests cover the log output, the controller's own table and the passing of values
 * between threads.
 */
#include "testmain.h"

#include "calibrationfakehost.h"

#include "app/paths.h"
#include "app/settings.h"
#include "core/logicmanager.h"
#include "sensors/sensorinfo.h"
#include "sensors/sensorscalibration.h"

#include <QThread>

#include <memory>

// The calibration table against the real catalogue, with a recording fake standing in for the
// controller's raw-value search, the data manager's calibration-run values and the logger link.

namespace
{

// Catalogue records the tests lean on, by their calibration kind.
constexpr int kDropCounter = 33; // type 3
constexpr int kForce = 38; // type 2, raw-based
constexpr int kRotary48 = 48; // type 4, single-precision factor
constexpr int kPressure49 = 49; // type 0, factor 1.0 after a reset
constexpr int kCO2 = 52; // type 1
constexpr int kPerMeasurement = 71; // type 5
// Type 5 like kPerMeasurement, but with the same starting factor 0.04 as the type 3 drop counter.
constexpr int kDropCounter109 = 109;
// Type 4 with the double factor 0.025, the counterpart of kRotary48.
constexpr int kRotary127 = 127;
// Type 2 in the catalogue, but its points go through the ISE calculation, which also needs an ISE
// kind such as 5007.
constexpr int kISE = 130;
constexpr int kEthanol = 150; // type 2 on converted values
constexpr int kSmartPulley = 181; // type 6
constexpr int kNdir = 185; // type 7, embedded, offset factor 4

// Builds the input for one or two points. The second point defaults to -1, which is also what an
// unset field holds in a new table. The type is left at its default, logged as type 0, so a test
// that needs another type sets it afterwards.
CalibrationValues points(
    double real1, double measured1, int raw1, double real2 = -1.0, double measured2 = -1.0, int raw2 = -1)
{
    CalibrationValues v;
    v.m_realValue1 = real1;
    v.m_measuredValue1 = measured1;
    v.m_raw1 = raw1;
    v.m_realValue2 = real2;
    v.m_measuredValue2 = measured2;
    v.m_raw2 = raw2;
    v.m_time = QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12, 13));
    // The expected commands carry this port, as in "set 3 1 25" and "reset 3".
    v.m_port = 3;
    v.m_measurement = 1;
    return v;
}

// Compares with plain ==, so doubles must match exactly, where QCOMPARE accepts a tiny relative
// difference. Tests use it to show that a record was left alone. A field that is not listed goes
// unchecked, so a new record field has to be added here too.
bool sameRecord(const SensorCalibrationInfo &a, const SensorCalibrationInfo &b)
{
    return a.m_type == b.m_type && a.m_realValue1 == b.m_realValue1
        && a.m_measuredValue1 == b.m_measuredValue1 && a.m_raw1 == b.m_raw1
        && a.m_realValue2 == b.m_realValue2 && a.m_measuredValue2 == b.m_measuredValue2
        && a.m_raw2 == b.m_raw2 && a.m_time == b.m_time && a.m_iseIndex == b.m_iseIndex
        && a.m_rawMeasured1 == b.m_rawMeasured1 && a.m_rawMeasured2 == b.m_rawMeasured2
        && a.m_rawReal1 == b.m_rawReal1 && a.m_rawReal2 == b.m_rawReal2 && a.m_port == b.m_port
        && a.m_measurement == b.m_measurement && a.m_restoreDefault == b.m_restoreDefault
        && a.m_valid == b.m_valid && a.m_catalogueIndex == b.m_catalogueIndex && a.m_factor == b.m_factor
        && a.m_valueGain == b.m_valueGain && a.m_valueOffset == b.m_valueOffset && a.m_rawGain == b.m_rawGain
        && a.m_rawOffset == b.m_rawOffset;
}

// Returns the text of the log entries in file order, without time stamp and line end. A file that
// cannot be opened gives an empty list, so a missing log and an empty one look the same to a test.
QStringList logLines()
{
    QFile file(configFolder() + QStringLiteral("/log_file.txt"));
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // The prefix is 10 + 1 + 12 + 2 = 25 characters. Anything not longer than that is dropped,
    // which also removes the empty piece that split leaves after the last LF.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // "dd.MM.yyyy hh:mm:ss.zzz: " before the text, CR before the LF.
        if (line.size() > 25)
            lines << QString::fromUtf8(line.mid(25)).remove(QLatin1Char('\r'));
    }
    return lines;
}

// Lets a test compare the whole log with an exact list, free of entries from earlier tests. The
// result of the removal is ignored, as there may be no file yet.
void clearLog()
{
    QFile::remove(configFolder() + QStringLiteral("/log_file.txt"));
}

// Sends one CalibrationValues across threads the way the calibration dialogs do.
class CalibrationSender : public QObject
{
    Q_OBJECT
signals:
    // Passed by value: a queued connection stores a copy of the argument in an event, and needs
    // the type to be registered to do so.
    void calibrated(CalibrationValues values);
};

// Keeps what arrived and where it arrived, so that a test can check the content and the thread
// separately.
class CalibrationReceiver : public QObject
{
    Q_OBJECT
public:
    QList<CalibrationValues> m_received;
    // Thread the slot last ran in. With a queued connection it is the receiver's thread, with a
    // direct one it would be the thread that emitted.
    QThread *m_thread = nullptr;
public slots:
    void onCalibrated(CalibrationValues values)
    {
        m_received << values;
        m_thread = QThread::currentThread();
    }
};

} // namespace

// Owns catalogue, table and host, and gives the table plain pointers to the other two. Both
// therefore have to exist for as long as the table makes use of them.
class TestCalibration : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSensorInfo> m_catalogue;
    std::unique_ptr<CSensorsCalibration> m_table;
    std::unique_ptr<CalibrationFakeHost> m_host;

private slots:
    // Runs once, before all tests. The expected numbers below hold only for these calibration
    // kinds, so a changed catalogue record shows up here first: Qt Test runs no test function once
    // initTestCase has failed.
    void initTestCase()
    {
        m_catalogue = std::make_unique<CSensorInfo>();
        m_catalogue->LoadSensorInfo();
        // The calibration kinds the tests rely on.
        const QList<QPair<int, int>> kinds
            = { { kDropCounter, 3 }, { kForce, 2 }, { kRotary48, 4 }, { kPressure49, 0 }, { kCO2, 1 },
                  { kPerMeasurement, 5 }, { kDropCounter109, 5 }, { kRotary127, 4 }, { kISE, 2 },
                  { kEthanol, 2 }, { kSmartPulley, 6 }, { kNdir, 7 }, { 225, 11 }, { 228, 11 } };
        for (const auto &kind : kinds)
            QCOMPARE(m_catalogue->record(kind.first).m_calibrationType, kind.second);
        QVERIFY(m_catalogue->record(kEthanol).m_calibrateConverted);
        QVERIFY(!m_catalogue->record(kForce).m_calibrateConverted);
        QVERIFY(m_catalogue->record(kNdir).m_embeddedCalibration);
        QCOMPARE(m_catalogue->record(kNdir).m_embeddedOffsetFactor, 4.0);
    }

    // Runs before each test function and again before each data row, so neither calibrations nor
    // recorded calls carry over. The host is set before any calibration, because without it no raw
    // equivalents are found and the raw offset stays 0.0, as withoutHost shows.
    void init()
    {
        m_host = std::make_unique<CalibrationFakeHost>();
        m_table = std::make_unique<CSensorsCalibration>(m_catalogue.get());
        m_table->setHost(m_host.get());
    }

    void constructedTable()
    {
        // These values hold for the whole table whatever the calibration kind. The factor is the
        // exception, as it depends on the catalogue record, and is checked below for single
        // records.
        for (int i = 0; i < CSensorsCalibration::kNumRecords; ++i) {
            const SensorCalibrationInfo r = m_table->record(i);
            QCOMPARE(r.m_type, CalibrationValues::None);
            QCOMPARE(r.m_realValue1, -1.0);
            QCOMPARE(r.m_measuredValue2, -1.0);
            QCOMPARE(r.m_raw1, -1);
            QVERIFY(r.m_time.isNull());
            QCOMPARE(r.m_valueGain, 1.0);
            QCOMPARE(r.m_rawGain, 1.0);
            QCOMPARE(r.m_rawOffset, 0.0);
            QVERIFY(!r.m_valid);
            QCOMPARE(r.m_iseIndex, 0);
        }
        QCOMPARE(m_table->record(kDropCounter).m_factor, 0.04);
        QCOMPARE(m_table->record(kDropCounter109).m_factor, 0.04);
        // Exact: the single-precision factor of 48 is not the double 0.025.
        QVERIFY(m_table->record(kRotary48).m_factor == 0.02500000037252903);
        QVERIFY(m_table->record(kRotary127).m_factor == 0.025);
        QCOMPARE(m_table->record(kPressure49).m_factor, 1.0);
        // A new two-point record starts with factor 0.0, while RestoreSensorDefault gives it 1.0.
        // A record that was reset is thus not identical to one just constructed.
        QCOMPARE(m_table->record(kForce).m_factor, 0.0);
        QCOMPARE(m_table->recordCount(), 232);

        // The file only has a path; nothing creates it.
        QCOMPARE(m_table->calibrationFile(), configFolder() + QStringLiteral("/SV4Calibration.ini"));
        // Saving, initialising and switching the calibration on are each called once to show that
        // none of them writes the file.
        m_table->SaveSensorsCalibrationInfo();
        m_table->init();
        m_table->setUseCalibration(true, kForce);
        QVERIFY(!QFile::exists(m_table->calibrationFile()));
    }

    // valuesType is the type passed in, recordType the one expected in the record. For a catalogue
    // type such as 1 the passed 0 is replaced. For catalogue type 5 the passed type decides.
    void onePoint_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("valuesType");
        QTest::addColumn<int>("recordType");
        QTest::newRow("catalogue type 1") << kCO2 << 0 << 1;
        // Types 8 and 10 derive the same offsets as type 1, but the record keeps the number it was
        // given.
        QTest::newRow("per measurement, 8") << kPerMeasurement << 8 << 8;
        QTest::newRow("per measurement, 10") << kPerMeasurement << 10 << 10;
    }

    void onePoint()
    {
        QFETCH(int, index);
        QFETCH(int, valuesType);
        QFETCH(int, recordType);
        // Raw readings the fake host answers with, keyed by sensor value.
        m_host->m_rawByValue = { { 23.0, 1000 }, { 25.0, 1100 } };
        CalibrationValues values = points(25.0, 23.0, 1000);
        values.m_type = CalibrationValues::Type(valuesType);
        m_table->setSensorCalibrationValues(values, index);

        const SensorCalibrationInfo r = m_table->record(index);
        QCOMPARE(int(r.m_type), recordType);
        // One point shifts the values and does not scale them: the offset is 25.0 - 23.0 = 2.0 and
        // the gain stays 1. The raw side works the same way, with 1100 for the true value and 1000
        // for the measured one, so its offset is 100.
        QCOMPARE(r.m_valueOffset, 2.0);
        QCOMPARE(r.m_valueGain, 1.0);
        QCOMPARE(r.m_rawMeasured1, 1000);
        QCOMPARE(r.m_rawReal1, 1100);
        QCOMPARE(r.m_rawOffset, 100.0);
        QCOMPARE(r.m_rawGain, 1.0);
        QVERIFY(r.m_valid);
        QCOMPARE(r.m_time, values.m_time);
        QCOMPARE(r.m_realValue1, 25.0);
        // The list also fixes the order of the searches: the measured value first, then the true
        // one.
        QCOMPARE(m_host->rawLookups(),
            QStringList(
                { QStringLiteral("raw %1 1 23").arg(index), QStringLiteral("raw %1 1 25").arg(index) }));
        QVERIFY(m_host->commands().isEmpty());
    }

    // Each row gives two results: the value line, from the entered points, and the raw line, from
    // the raw equivalents the host finds for the true and the measured values.
    void twoPoint_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("valuesType");
        QTest::addColumn<int>("measuredRaw2");
        QTest::addColumn<double>("valueGain");
        QTest::addColumn<double>("valueOffset");
        QTest::addColumn<double>("rawGain");
        QTest::addColumn<double>("rawOffset");
        // Points (0, 1, 1000) and (10, 9, 3000); raw equivalents 1000 and 3100 for the true
        // values, 1100 and measuredRaw2 for the measured ones.
        QTest::newRow("raw-based") << kForce << 0 << 2900 << 0.005 << -5.0 << 2100.0 / 1800.0
                                   << 1000.0 - 2100.0 / 1800.0 * 1100.0;
        // Here the value line runs through the measured values: 10 / (9 - 1) = 1.25 and 0 - 1.25 x
        // 1 = -1.25. A raw-based sensor uses the raw readings instead: 10 / (3000 - 1000) = 0.005
        // and 0 - 0.005 x 1000 = -5. The raw gain and offset are the same either way.
        QTest::newRow("converted-based")
            << kEthanol << 0 << 2900 << 1.25 << -1.25 << 2100.0 / 1800.0 << 1000.0 - 2100.0 / 1800.0 * 1100.0;
        // Both measured values map to raw 1100, so the raw gain would divide by zero. It stays at
        // 1 and only the offset 1000 - 1100 = -100 is taken. The value line comes from the entered
        // readings 1000 and 3000, so the record is still valid.
        QTest::newRow("equal raw equivalents")
            << kForce << 0 << 1100 << 0.005 << -5.0 << 1.0 << 1000.0 - 1100.0;
        // Type 5 with a passed type of 2 is worked out like a raw-based catalogue type 2.
        QTest::newRow("per measurement, 2") << kPerMeasurement << 2 << 2900 << 0.005 << -5.0
                                            << 2100.0 / 1800.0 << 1000.0 - 2100.0 / 1800.0 * 1100.0;
    }

    void twoPoint()
    {
        QFETCH(int, index);
        QFETCH(int, valuesType);
        QFETCH(int, measuredRaw2);
        QFETCH(double, valueGain);
        QFETCH(double, valueOffset);
        QFETCH(double, rawGain);
        QFETCH(double, rawOffset);
        m_host->m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, measuredRaw2 }, { 10.0, 3100 } };
        CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
        values.m_type = CalibrationValues::Type(valuesType);
        m_table->setSensorCalibrationValues(values, index);

        const SensorCalibrationInfo r = m_table->record(index);
        QCOMPARE(r.m_type, CalibrationValues::TwoPoint);
        QCOMPARE(r.m_valueGain, valueGain);
        QCOMPARE(r.m_valueOffset, valueOffset);
        QCOMPARE(r.m_rawMeasured1, 1100);
        QCOMPARE(r.m_rawReal1, 1000);
        QCOMPARE(r.m_rawMeasured2, measuredRaw2);
        QCOMPARE(r.m_rawReal2, 3100);
        QCOMPARE(r.m_rawGain, rawGain);
        QCOMPARE(r.m_rawOffset, rawOffset);
        QVERIFY(r.m_valid);
        // Two searches for each point, one for the true value and one for the measured value.
        QCOMPARE(m_host->rawLookups().size(), 4);
        QVERIFY(m_host->commands().isEmpty());
    }

    // Two points that define no line leave the record with its points but no calibration, not
    // even an earlier one: a record without a type reads as uncalibrated everywhere.
    void twoPointWithoutLine_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("raw2");
        QTest::addColumn<double>("measured2");
        QTest::newRow("equal raw readings") << kForce << 1000 << 9.0;
        // The measured values 1 and 9 would give a line, but equal raw readings rule the
        // calibration out for a converted-based sensor as well.
        QTest::newRow("equal raw readings, converted-based") << kEthanol << 1000 << 9.0;
        // The opposite case: the raw readings differ, but 9 - 1 has become 1 - 1, so the value
        // gain would divide by zero.
        QTest::newRow("equal measured values, converted-based") << kEthanol << 3000 << 1.0;
    }

    void twoPointWithoutLine()
    {
        QFETCH(int, index);
        QFETCH(int, raw2);
        QFETCH(double, measured2);
        m_host->m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, 2900 }, { 10.0, 3100 } };
        // A good calibration comes first, so that the checks below can tell a cleared record from
        // one that was never calibrated.
        m_table->setSensorCalibrationValues(points(0.0, 1.0, 1000, 10.0, 9.0, 3000), index);
        QVERIFY(m_table->record(index).m_valid);
        // Forgets the searches of the first calibration. The empty list at the end then shows that
        // the second one gives up before it asks the host for raw equivalents.
        m_host->clearLogs();
        m_table->setSensorCalibrationValues(points(0.0, 1.0, 1000, 10.0, measured2, raw2), index);

        const SensorCalibrationInfo r = m_table->record(index);
        QCOMPARE(r.m_type, CalibrationValues::None);
        // The new second point is stored although no line came out of it, while gains and offset
        // are back at 1 and 0.
        QCOMPARE(r.m_realValue2, 10.0);
        QCOMPARE(r.m_raw2, raw2);
        QCOMPARE(r.m_valueGain, 1.0);
        QCOMPARE(r.m_valueOffset, 0.0);
        QCOMPARE(r.m_rawGain, 1.0);
        QVERIFY(!r.m_valid);
        QVERIFY(m_host->rawLookups().isEmpty());
    }

    // The record takes the type; nothing is derived and nothing is sent.
    void typesThatDeriveNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("valuesType");
        QTest::addColumn<int>("recordType");
        QTest::newRow("drop counter") << kDropCounter << 0 << 3;
        QTest::newRow("rotary") << kRotary48 << 0 << 4;
        // The passed type 2 has no effect here, because the catalogue's type 0 takes precedence.
        QTest::newRow("no calibration") << kPressure49 << 2 << 0;
        // From here on the sensors have catalogue type 5, so the record takes over the passed
        // number, including 0.
        QTest::newRow("per measurement, 3") << kDropCounter109 << 3 << 3;
        QTest::newRow("per measurement, 4") << kPerMeasurement << 4 << 4;
        QTest::newRow("per measurement, 5") << kPerMeasurement << 5 << 5;
        QTest::newRow("per measurement, 9") << kPerMeasurement << 9 << 9;
        QTest::newRow("per measurement, 0") << kPerMeasurement << 0 << 0;
    }

    void typesThatDeriveNothing()
    {
        QFETCH(int, index);
        QFETCH(int, valuesType);
        QFETCH(int, recordType);
        // A factor that no default uses, so the check below shows that these types leave the
        // factor alone.
        m_table->setFactor(index, 0.5);
        m_host->m_rawByValue = { { 1.0, 1100 }, { 10.0, 3100 } };
        // These two points would make a valid line, so gains of 1 and offsets of 0 show that no
        // calculation took place, not that it failed.
        CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
        values.m_type = CalibrationValues::Type(valuesType);
        m_table->setSensorCalibrationValues(values, index);

        const SensorCalibrationInfo r = m_table->record(index);
        QCOMPARE(int(r.m_type), recordType);
        QCOMPARE(r.m_measuredValue2, 9.0);
        QCOMPARE(r.m_factor, 0.5);
        QCOMPARE(r.m_valueGain, 1.0);
        QCOMPARE(r.m_valueOffset, 0.0);
        QCOMPARE(r.m_rawOffset, 0.0);
        QVERIFY(!r.m_valid);
        QVERIFY(m_host->rawLookups().isEmpty());
        QVERIFY(m_host->commands().isEmpty());
    }

    // One call sets both type and factor. setFactor changes the factor without giving the record a
    // type, and this difference decides whether LoadSensorsCalibrationInfo keeps the factor.
    void dropCounterDialogWritesTheRecord()
    {
        m_table->setDropCounterFactor(kDropCounter, 0.05);
        QCOMPARE(m_table->record(kDropCounter).m_type, CalibrationValues::DropCounter);
        QCOMPARE(m_table->record(kDropCounter).m_factor, 0.05);
    }

    void wheelSizeSetsTheFactor()
    {
        // A different factor is set first, so that the 1.0 below must come from the calibration.
        m_table->setFactor(kSmartPulley, 3.0);
        m_table->setSensorCalibrationValues(points(1.0, 1.0, 10), kSmartPulley);
        QCOMPARE(m_table->record(kSmartPulley).m_type, CalibrationValues::WheelSize);
        QCOMPARE(m_table->record(kSmartPulley).m_factor, 1.0);
    }

    // Sensors that keep their calibration are sent the new one, or told to return to their own.
    void embeddedSensors_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("restoreDefault");
        QTest::addColumn<QString>("command");
        // One point: raw offset 1100 - 1000 = 100. Two points: raw gain 2100/1800, raw offset
        // 1000 - 1100 x 2100/1800 = -283.333...; offsets go out divided by the factor 4.
        QTest::newRow("one point") << kCO2 << false << QStringLiteral("set 3 1 25");
        QTest::newRow("one point, restore") << kCO2 << true << QStringLiteral("reset 3");
        QTest::newRow("two points") << kForce << false
                                    << QStringLiteral("set 3 1.16666666667 -70.8333333333");
        QTest::newRow("two points, restore") << kForce << true << QStringLiteral("reset 3");
        // A restore is sent for catalogue type 0 too, as long as the record keeps its own
        // calibration.
        QTest::newRow("no calibration, restore") << kPressure49 << true << QStringLiteral("reset 3");
    }

    // The commands use the raw gain and offset, not the value line: 100 / 4 = 25 for one point,
    // -283.333 / 4 = -70.8333 for two. The gain goes out undivided.
    void embeddedSensors()
    {
        QFETCH(int, index);
        QFETCH(bool, restoreDefault);
        QFETCH(QString, command);
        // A test copy of the catalogue in which the record keeps its calibration itself.
        CSensorInfo catalogue;
        catalogue.LoadSensorInfo();
        // The change is made in a local catalogue, since the shared one would pass it on to the
        // tests that follow.
        catalogue.mutableRecord(index)->m_embeddedCalibration = true;
        catalogue.mutableRecord(index)->m_embeddedOffsetFactor = 4.0;
        CSensorsCalibration table(&catalogue);
        table.setHost(m_host.get());

        m_host->m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, 2900 }, { 10.0, 3100 } };
        CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
        // The one-point sensor gets a true value of 1.0 (raw 1100) against a measured 0.0 (raw
        // 1000), which gives the raw offset of 100 used in the expected command.
        if (index == kCO2)
            values = points(1.0, 0.0, 1000);
        values.m_restoreDefault = restoreDefault;
        table.setSensorCalibrationValues(values, index);
        QCOMPARE(m_host->commands(), QStringList(command));
        // A sensor told to return to its own calibration is no longer calibrated here either.
        const SensorCalibrationInfo r = table.record(index);
        // Without a restore, one and two points leave a valid record, while type 0 never becomes
        // valid.
        QCOMPARE(r.m_valid, index != kPressure49 && !restoreDefault);
        if (restoreDefault)
            QCOMPARE(r.m_type, CalibrationValues::None);
    }

    // The same restore request as in embeddedSensors, but with the catalogue unchanged. These two
    // records do not keep their own calibration, so there is nothing in the logger to reset.
    void restoreWithoutEmbeddedCalibrationSendsNothing()
    {
        CalibrationValues values = points(1.0, 0.0, 1000);
        values.m_restoreDefault = true;
        m_table->setSensorCalibrationValues(values, kCO2);
        m_table->setSensorCalibrationValues(values, kPressure49);
        QVERIFY(m_host->commands().isEmpty());
    }

    void iseAmplifier_data()
    {
        QTest::addColumn<double>("concentration1");
        QTest::addColumn<double>("concentration2");
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("offset");
        const double k = 0.147923372;
        // The raw readings are 2000 and 2400. The first gives 2000 x 0.147923372 - 302.873 =
        // -7.026256 mV. The slope is 400 x 0.147923372 over log10(100) - log10(10) = 1, so
        // 59.1693488. The offset is -7.026256 - 59.1693488 x 1 = -66.1956048.
        QTest::newRow("worked example") << 10.0 << 100.0 << 59.1693488 << -66.1956048;
        // 0 and below count as 0.001 (log10 = -3).
        QTest::newRow("floor") << 0.0 << 0.1 << 400 * k / 2 << 2000 * k - 302.873 + 3 * 400 * k / 2;
        QTest::newRow("below the floor")
            << -5.0 << 0.1 << 400 * k / 2 << 2000 * k - 302.873 + 3 * 400 * k / 2;
    }

    // The calibration is a line of millivolts over log10 of the concentration. In the floor rows
    // the logarithms are -3 and -1, so the slope is halved and the offset is the first millivolt
    // value plus three slopes.
    void iseAmplifier()
    {
        QFETCH(double, concentration1);
        QFETCH(double, concentration2);
        QFETCH(double, slope);
        QFETCH(double, offset);
        // The expected results are built on these two numbers, so they are checked before use.
        const ISEInfo nitrate = m_catalogue->getISEInfo(5007);
        QCOMPARE(nitrate.m_mVPerCount, 0.147923372);
        QCOMPARE(nitrate.m_mVOffset, -302.873);

        CalibrationValues values = points(concentration1, 0.0, 2000, concentration2, 0.0, 2400);
        values.m_iseIndex = 5007;
        m_table->setSensorCalibrationValues(values, kISE);
        const SensorCalibrationInfo r = m_table->record(kISE);
        QCOMPARE(r.m_type, CalibrationValues::TwoPoint);
        // An absolute tolerance, as the logarithms and the rounded figures of the worked example
        // do not match bit for bit.
        QVERIFY(qAbs(r.m_valueGain - slope) < 1e-6);
        QVERIFY(qAbs(r.m_valueOffset - offset) < 1e-6);
        // The record keeps the concentration as it was entered, even -5.0. The floor applies only
        // inside the calculation.
        QCOMPARE(r.m_realValue1, concentration1);
        // No raw equivalents for an ISE amplifier.
        QVERIFY(m_host->rawLookups().isEmpty());
    }

    // A calibration that yields no usable slope leaves the record exactly as it was: the
    // conversion would otherwise take the old or default gain as the electrode slope.
    void iseAmplifierWithoutSlope_data()
    {
        QTest::addColumn<double>("concentration1");
        QTest::addColumn<double>("concentration2");
        QTest::addColumn<int>("iseIndex");
        QTest::addColumn<int>("raw2");
        QTest::newRow("equal concentrations") << 10.0 << 10.0 << 5007 << 3000;
        // 0.0 and -1.0 both count as 0.001, so the two logarithms are equal although the entries
        // differ.
        QTest::newRow("equal after the floor") << 0.0 << -1.0 << 5007 << 3000;
        QTest::newRow("no ISE kind chosen") << 10.0 << 100.0 << 0 << 3000;
        // The kinds just outside the range are refused: 4999 lies below kind 5000, and 5010 lies
        // above it.
        QTest::newRow("below the ISE kinds") << 10.0 << 100.0 << 4999 << 3000;
        QTest::newRow("above the ISE kinds") << 10.0 << 100.0 << 5010 << 3000;
        // Both readings are 1000, so the millivolt difference and with it the slope would be 0.
        QTest::newRow("equal readings") << 10.0 << 100.0 << 5007 << 1000;
    }

    void iseAmplifierWithoutSlope()
    {
        QFETCH(double, concentration1);
        QFETCH(double, concentration2);
        QFETCH(int, iseIndex);
        QFETCH(int, raw2);
        // A good calibration to be preserved. The values sent later differ from it in raw readings
        // and time, so even a partly overwritten record would fail the comparison.
        CalibrationValues first = points(10.0, 0.0, 2000, 100.0, 0.0, 2400);
        first.m_iseIndex = 5007;
        m_table->setSensorCalibrationValues(first, kISE);
        const SensorCalibrationInfo before = m_table->record(kISE);

        CalibrationValues values = points(concentration1, 0.0, 1000, concentration2, 0.0, raw2);
        values.m_iseIndex = iseIndex;
        values.m_time = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
        m_table->setSensorCalibrationValues(values, kISE);
        QVERIFY(sameRecord(m_table->record(kISE), before));
        // This call works on the points already stored. A kind out of range is refused. With 5007
        // the result is worked out again from the same points and comes out the same.
        m_table->setISECalibration(kISE, iseIndex);
        QVERIFY(sameRecord(m_table->record(kISE), before));
    }

    // setISECalibration derives the line again from the stored concentrations and raw readings, so
    // choosing another ISE kind needs no new measurement.
    void iseCalibrationOfAStoredRecord()
    {
        CalibrationValues values = points(10.0, 0.0, 2000, 100.0, 0.0, 2400);
        values.m_iseIndex = 5007;
        m_table->setSensorCalibrationValues(values, kISE);
        // The same points with another kind's millivolt scale.
        const ISEInfo ammonium = m_catalogue->getISEInfo(5000);
        m_table->setISECalibration(kISE, 5000);
        const SensorCalibrationInfo r = m_table->record(kISE);
        QCOMPARE(r.m_valueGain, 400 * ammonium.m_mVPerCount);
        // The first concentration is 10, whose logarithm is 1, so exactly one slope is taken off
        // the first millivolt value.
        QCOMPARE(r.m_valueOffset, 2000 * ammonium.m_mVPerCount + ammonium.m_mVOffset - r.m_valueGain);
        QCOMPARE(r.m_iseIndex, 0); // the kind is not kept in the record
    }

    void ndirCarbonDioxide_data()
    {
        QTest::addColumn<int>("runValues");
        QTest::addColumn<bool>("restoreDefault");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<double>("rawOffset");
        // Expected reads are the count first, then the last 25 values in rising order: indexes 5
        // to 29 of 30, and 0 to 24 of 25. Older values are not fetched.
        QStringList lastOf30 = { QStringLiteral("count") };
        for (int i = 5; i < 30; ++i)
            lastOf30 << QStringLiteral("value %1").arg(i);
        QStringList lastOf25 = { QStringLiteral("count") };
        for (int i = 0; i < 25; ++i)
            lastOf25 << QStringLiteral("value %1").arg(i);
        // Run value i is i + 1.25: the mean of the last 25 of 30 is 18.25, of 25 it is 13.25.
        // An earlier calibration left the raw offset at 400.
        QTest::newRow("too few") << 24 << false << QStringList(QStringLiteral("count")) << QStringList()
                                 << 400.0;
        // The offset is 420 minus the mean: 420 - 13.25 = 406.75. It replaces the earlier 400
        // instead of adding to it, and it is sent undivided although this record has an offset
        // factor of 4.
        QTest::newRow("exactly 25") << 25 << false << lastOf25
                                    << QStringList(QStringLiteral("offset 3 406.75")) << 406.75;
        QTest::newRow("last 25 of 30")
            << 30 << false << lastOf30 << QStringList(QStringLiteral("offset 3 401.75")) << 401.75;
        // A reset in the logger leaves nothing in the record that reads as calibrated.
        QTest::newRow("restore") << 30 << true << QStringList() << QStringList(QStringLiteral("reset 3"))
                                 << 0.0;
    }

    // With fewer than 25 values only the count is read. The record still takes its type, but the
    // old offset stays and nothing is sent. A restore does not look at the run at all.
    void ndirCarbonDioxide()
    {
        QFETCH(int, runValues);
        QFETCH(bool, restoreDefault);
        QFETCH(QStringList, reads);
        QFETCH(QStringList, commands);
        QFETCH(double, rawOffset);
        // A run with a mean of 20 gives the earlier offset: 420 - 20 = 400.
        m_host->setRunValues(QVector<double>(25, 20.0));
        m_table->setSensorCalibrationValues(points(-1.0, -1.0, -1), kNdir);
        QCOMPARE(m_table->record(kNdir).m_rawOffset, 400.0);

        QVector<double> run;
        for (int i = 0; i < runValues; ++i)
            run << i + 1.25;
        m_host->setRunValues(run);
        // Removes the reads and the command of the first calibration, so that the lists hold only
        // those of the second.
        m_host->clearLogs();
        CalibrationValues values = points(-1.0, -1.0, -1);
        values.m_restoreDefault = restoreDefault;
        m_table->setSensorCalibrationValues(values, kNdir);

        const SensorCalibrationInfo r = m_table->record(kNdir);
        QCOMPARE(r.m_type, restoreDefault ? CalibrationValues::None : CalibrationValues::CarbonDioxideRun);
        QCOMPARE(m_host->runReads(), reads);
        QCOMPARE(m_host->commands(), commands);
        QCOMPARE(r.m_rawOffset, rawOffset);
        QCOMPARE(r.m_rawGain, 1.0);
        // This type never marks the record as valid here, even when an offset was found and sent.
        QVERIFY(!r.m_valid);
        QVERIFY(m_host->rawLookups().isEmpty());
    }

    // The records 225 to 228 share one calibration, so a change sent for one of them has to reach
    // all four. The neighbours 224 and 229 are checked to show where the group ends.
    void colorimeter()
    {
        CalibrationValues values = points(-1.0, -1.0, -1);
        m_table->setSensorCalibrationValues(values, 227);
        for (int i = 225; i <= 228; ++i)
            QVERIFY(m_table->record(i).m_valid);
        QVERIFY(!m_table->record(224).m_valid);
        QVERIFY(!m_table->record(229).m_valid);
        // Every colour shows the one calibration, whichever record it was sent for.
        for (int i = 225; i <= 228; ++i)
            QCOMPARE(m_table->record(i).m_type, CalibrationValues::Colorimeter);

        // A reset leaves no colour that still reads as calibrated, the one it was sent for too.
        values.m_restoreDefault = true;
        // The reset goes to another record than the calibration did, which shows that any member
        // can clear the group.
        m_table->setSensorCalibrationValues(values, 225);
        for (int i = 225; i <= 228; ++i) {
            QVERIFY(!m_table->record(i).m_valid);
            QCOMPARE(m_table->record(i).m_type, CalibrationValues::None);
        }
        QVERIFY(m_host->commands().isEmpty());
    }

    void restoreSensorDefault_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("factor");
        QTest::newRow("drop counter") << kDropCounter << 0.04;
        QTest::newRow("drop counter 109") << kDropCounter109 << 0.04;
        QTest::newRow("rotary 48, single precision") << kRotary48 << 0.02500000037252903;
        QTest::newRow("rotary 127, double") << kRotary127 << 0.025;
        // The factor of a two-point sensor is reset to 1.0, not to the 0.0 it had after
        // construction.
        QTest::newRow("two-point sensor") << kForce << 1.0;
    }

    // The record is given points and a factor of 7.0 first, so a field that the reset forgets
    // differs from the defaults in expected.
    void restoreSensorDefault()
    {
        QFETCH(int, index);
        QFETCH(double, factor);
        m_host->m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, 2900 }, { 10.0, 3100 } };
        CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
        values.m_type = CalibrationValues::TwoPoint;
        m_table->setSensorCalibrationValues(values, index);
        m_table->setFactor(index, 7.0);
        m_table->RestoreSensorDefault(index);

        SensorCalibrationInfo expected;
        expected.m_factor = factor;
        SensorCalibrationInfo r = m_table->record(index);
        // Fields the reset does not touch.
        expected.m_rawMeasured1 = r.m_rawMeasured1;
        expected.m_rawMeasured2 = r.m_rawMeasured2;
        expected.m_rawReal1 = r.m_rawReal1;
        expected.m_rawReal2 = r.m_rawReal2;
        QVERIFY(sameRecord(r, expected));
    }

    // RestoreSensorDefault for one record does nothing when the catalogue type is 0, so even a
    // changed factor stays. RestoreDefaults, which covers the table, does put that factor back to
    // 1.0.
    void restoreSensorDefaultLeavesUncalibratableRecords()
    {
        m_table->setFactor(kPressure49, 7.0);
        m_table->setSensorCalibrationValues(points(1.0, 2.0, 3), kPressure49);
        const SensorCalibrationInfo before = m_table->record(kPressure49);
        m_table->RestoreSensorDefault(kPressure49);
        QVERIFY(sameRecord(m_table->record(kPressure49), before));
        m_table->RestoreDefaults();
        QCOMPARE(m_table->record(kPressure49).m_factor, 1.0);
    }

    // A logger found again: a calibration made here stays whole, so its readings, its tick and
    // its dialog (stored points, Reset) agree after a replug as before it.
    void restoreDefaultsKeepsCalibrations_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::newRow("one-point") << kCO2 << int(CalibrationValues::OnePoint);
        QTest::newRow("two-point") << kForce << int(CalibrationValues::TwoPoint);
        QTest::newRow("two-point on converted values") << kEthanol << int(CalibrationValues::TwoPoint);
        // For catalogue type 5 the type in the record decides whether the calibration is kept, so
        // both line types are tried.
        QTest::newRow("per measurement, two-point") << kPerMeasurement << int(CalibrationValues::TwoPoint);
        QTest::newRow("per measurement, one-point") << kPerMeasurement << int(CalibrationValues::OnePoint);
        QTest::newRow("drop counter") << kDropCounter << int(CalibrationValues::DropCounter);
    }

    void restoreDefaultsKeepsCalibrations()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        m_host->m_rawByValue = { { 0.0, 1000 }, { 1.0, 1100 }, { 9.0, 2900 }, { 10.0, 3100 } };
        // A drop counter is calibrated by its factor and not by points, and its record does not
        // become valid. It is kept because it has a type.
        if (type == CalibrationValues::DropCounter) {
            m_table->setDropCounterFactor(index, 0.05);
        } else {
            CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
            values.m_type = CalibrationValues::Type(type);
            m_table->setSensorCalibrationValues(values, index);
            QVERIFY(m_table->record(index).m_valid);
        }
        const SensorCalibrationInfo calibrated = m_table->record(index);
        QCOMPARE(int(calibrated.m_type), type);

        // LoadSensorsCalibrationInfo is the call under test. The exact comparison covers points,
        // time and raw equivalents as well as gains and offsets.
        m_table->LoadSensorsCalibrationInfo();
        QVERIFY(sameRecord(m_table->record(index), calibrated));
    }

    // What the logger keeps itself it reports again when found, and a record without a
    // calibration returns to its defaults.
    void restoreDefaultsResetsTheRest()
    {
        // A mean of 400 gives the offset 420 - 400 = 20, which must be gone after the reload.
        m_host->setRunValues(QVector<double>(25, 400.0));
        m_table->setSensorCalibrationValues(points(-1.0, -1.0, -1), kNdir);
        QCOMPARE(m_table->record(kNdir).m_rawOffset, 20.0);
        // setFactor leaves these three records without a type, so their changed factors do not
        // count as calibrations and return to the defaults.
        m_table->setFactor(kRotary48, 0.07);
        m_table->setFactor(kPressure49, 0.07);
        m_table->setFactor(kDropCounter109, 0.07);

        m_table->LoadSensorsCalibrationInfo();
        SensorCalibrationInfo ndir;
        QVERIFY(sameRecord(m_table->record(kNdir), ndir));
        // The single-precision 0.025 widened to double, which is the same number as the
        // 0.02500000037252903 used in the other tests.
        QVERIFY(m_table->record(kRotary48).m_factor == double(0.025f));
        QCOMPARE(m_table->record(kPressure49).m_factor, 1.0);
        QCOMPARE(m_table->record(kDropCounter109).m_factor, 0.04);
        QCOMPARE(m_table->record(kDropCounter109).m_type, CalibrationValues::None);
    }

    void indexOutsideTheTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        // The first index past the end, as the valid ones run from 0 to 231.
        QTest::newRow("232") << 232;
        QTest::newRow("large") << 100000;
    }

    // Each setter must ignore a bad index without touching another record, and reading one gives a
    // record with default values.
    void indexOutsideTheTable()
    {
        QFETCH(int, index);
        QList<SensorCalibrationInfo> before;
        for (int i = 0; i < CSensorsCalibration::kNumRecords; ++i)
            before << m_table->record(i);
        clearLog();
        CalibrationValues values = points(0.0, 1.0, 1000, 10.0, 9.0, 3000);
        // The colorimeter type is the one that writes to several records, so it is tried with a
        // bad index too.
        values.m_type = CalibrationValues::Colorimeter;
        m_table->setSensorCalibrationValues(values, index);
        m_table->RestoreSensorDefault(index);
        m_table->setISECalibration(index, 5007);
        m_table->setFactor(index, 2.0);
        m_table->setDropCounterFactor(index, 2.0);
        for (int i = 0; i < CSensorsCalibration::kNumRecords; ++i)
            QVERIFY(sameRecord(m_table->record(i), before[i]));
        QVERIFY(sameRecord(m_table->record(index), SensorCalibrationInfo()));
        // The passed type is logged even though the index is refused. The other four calls add no
        // line.
        QCOMPARE(
            logLines(), QStringList(QStringLiteral("CSensorsCalibration::setCalibrationValues type 11")));
        QVERIFY(m_host->rawLookups().isEmpty());
    }

    // Without a host the value offset can still be worked out from the points, so the record is
    // valid, but the raw offset stays 0.0. The run-based sensor has no values to average and keeps
    // its offset too.
    void withoutHost()
    {
        CSensorsCalibration table(m_catalogue.get());
        table.setSensorCalibrationValues(points(25.0, 23.0, 1000), kCO2);
        QCOMPARE(table.record(kCO2).m_rawOffset, 0.0);
        QVERIFY(table.record(kCO2).m_valid);
        table.setSensorCalibrationValues(points(-1.0, -1.0, -1), kNdir);
        QCOMPARE(table.record(kNdir).m_rawOffset, 0.0);
    }

    // Four calibrations in a row give one list, which fixes the text and the order of the lines.
    // Each call logs the passed type first, then the type that applies after the catalogue was
    // consulted.
    void logLinesInDebugMode()
    {
        CSettings settings;
        settings.m_debugMode = true;
        clearLog();
        // The mean has more digits than the log shows: 420 - 17.123456789 = 402.876543211 appears
        // as 402.877, and the mean as 17.1235.
        m_host->setRunValues(QVector<double>(25, 17.123456789));
        CalibrationValues values = points(10.0, 0.0, 2000, 100.0, 0.0, 2400);
        // A type that differs from the catalogue's, so that the first two lines read type 1 and
        // then type 2.
        values.m_type = CalibrationValues::OnePoint;
        values.m_iseIndex = 5007;
        m_table->setSensorCalibrationValues(values, kISE);
        // Both raw readings are 5, so no line can be drawn, and the log of this call ends after
        // the TwoPoint entry.
        m_table->setSensorCalibrationValues(points(1.0, 1.0, 5, 2.0, 2.0, 5), kForce);
        m_table->setSensorCalibrationValues(points(-1.0, -1.0, -1), kNdir);
        m_table->setSensorCalibrationValues(points(-1.0, -1.0, -1), kPressure49);
        QCOMPARE(logLines(),
            QStringList({
                "CSensorsCalibration::setCalibrationValues type 1",
                "CSensorsCalibration::setCalibrationValues type 2",
                "CSensorsCalibration::setCalibrationValues TwoPoint SensorInfoIndex 130",
                "CSensorsCalibration::setISECalibration 1 subSensor 5007",
                "CSensorsCalibration::setISECalibration 2",
                "CSensorsCalibration::setISECalibration 3",
                "CSensorsCalibration::setISECalibration 4",
                "CSensorsCalibration::setISECalibration 5",
                "CSensorsCalibration::setCalibrationValues type 0",
                "CSensorsCalibration::setCalibrationValues type 2",
                "CSensorsCalibration::setCalibrationValues TwoPoint SensorInfoIndex 38",
                "CSensorsCalibration::setCalibrationValues type 0",
                "CSensorsCalibration::setCalibrationValues type 7",
                "setCalibrationValues NDIR_CO2",
                "setCalibrationValues NDIR_CO2 offset 402.877 Avg: 17.1235",
                "CSensorsCalibration::setCalibrationValues type 0",
                "CSensorsCalibration::setCalibrationValues type 0",
                "CSensorsCalibration::setCalibrationValues None",
            }));
    }

    // The controller owns the table, which reads the controller's own catalogue.
    void controllerHoldsTheTable()
    {
        CLogicManager controller;
        controller.sensorInfo()->LoadSensorInfo();
        controller.InitLogicManager();
        CSensorsCalibration *table = controller.sensorsCalibration();
        QVERIFY(table);
        // Only the value offset is checked, 25.0 - 23.0 = 2.0, because it follows from the points
        // alone and needs no raw search.
        table->setSensorCalibrationValues(points(25.0, 23.0, 1000), kCO2);
        QCOMPARE(table->record(kCO2).m_type, CalibrationValues::OnePoint);
        QCOMPARE(table->record(kCO2).m_valueOffset, 2.0);
    }

    void valuesCrossThreadsInAQueuedSignal()
    {
        // A queued connection looks its argument up by type name. Without the registration Qt
        // could not copy the value into the event, and the connection would fail.
        QVERIFY(QMetaType::type("CalibrationValues") != QMetaType::UnknownType);
        // The numbers differ from each other, and the flags are set to true, so a field that is
        // lost or mixed up on the way shows in the comparison.
        CalibrationValues sent = points(1.5, 2.5, 300, 4.5, 5.5, 600);
        sent.m_type = CalibrationValues::Colorimeter;
        sent.m_iseIndex = 5003;
        sent.m_rawMeasured1 = 11;
        sent.m_rawMeasured2 = 12;
        sent.m_rawReal1 = 13;
        sent.m_rawReal2 = 14;
        sent.m_port = 9;
        sent.m_measurement = 2;
        sent.m_restoreDefault = true;
        sent.m_valid = true;
        sent.m_catalogueIndex = 227;

        CalibrationSender sender;
        CalibrationReceiver receiver;
        // By name, as the hub connects, so the registered name is what carries the value.
        QVERIFY(QObject::connect(&sender, SIGNAL(calibrated(CalibrationValues)), &receiver,
            SLOT(onCalibrated(CalibrationValues)), Qt::QueuedConnection));
        // The lambda copies the values but refers to the sender, which has to outlive the thread.
        // The wait below makes sure that the signal was sent before the test goes on.
        std::unique_ptr<QThread> thread(QThread::create([&sender, sent] { emit sender.calibrated(sent); }));
        thread->start();
        QVERIFY(thread->wait(30000));
        // The slot cannot run until this thread handles events, which QTRY_COMPARE does while it
        // waits.
        QTRY_COMPARE(receiver.m_received.size(), 1);
        // The signal was emitted in the worker thread, so arriving in this one shows that the call
        // was really queued.
        QCOMPARE(receiver.m_thread, QThread::currentThread());

        // sameRecord takes full records, so both values are copied into the base part of a default
        // record. The remaining fields are equal in both, and only the transported ones can
        // differ.
        SensorCalibrationInfo a;
        SensorCalibrationInfo b;
        static_cast<CalibrationValues &>(a) = sent;
        static_cast<CalibrationValues &>(b) = receiver.m_received.first();
        QVERIFY(sameRecord(a, b));
    }
};

// The moc output is included after the classes because they use Q_OBJECT inside a .cpp file, and
// the generated code needs their full definitions.
QUVARIN_TEST_MAIN(TestCalibration)
#include "tst_calibration.moc"
