/*
 * Drives the setup controller through a fixture with a simulated logger, the way the setup windows
 * do when the user picks sensors, measurements, ranges, triggers or axes. A test reports sensors,
 * seeds the state with values that differ from the expected ones, calls one controller method and
 * then checks the setup data, the emitted signals, the commands sent and the settings file.
 * Sensors are addressed by their position in the list of selected sensors, while the file and the
 * stored flags go by channel, so many tests keep the two numbers apart. init() rebuilds the
 * fixture and writes a cleared settings file before each row.
 */
#include "setupcontrollerfixture.h"

#include "app/settings.h"
#include "inireader.h"
#include "logger/commandparameters.h"
#include "sensors/sensorscalibration.h"
#include "setup/fullsetupcells.h"
#include "setup/runbuttons.h"

#include <QComboBox>
#include <QJsonObject>
#include <QSignalSpy>

using quvarin::test::SetupControllerFixture;

class TestSetupSelection : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;

    CSetupWindow *c() const { return f.setupController(); }
    CSettings *settings() const { return &f.controller()->m_Settings; }

    // Reads the file from disk with a separate reader, so a check covers what was really written
    // and not what the settings object holds. A read error is only logged and gives an empty
    // object.
    QJsonObject iniSections()
    {
        QString error;
        const QJsonObject ini = quvarin::test::readIniIndependently(settings()->settingsFile(), &error);
        if (!error.isEmpty())
            qWarning() << error;
        return ini.value(QStringLiteral("sections")).toObject();
    }
    // A missing section or key gives an empty string, which differs from both "true" and "false",
    // so a flag never written fails either comparison.
    QString iniValue(int channel, const QString &key)
    {
        return iniSections()
            .value(QStringLiteral("channel_%1").arg(channel))
            .toObject()
            .value(key)
            .toString();
    }

    // A record whose measurement past the first serves a workbook measurement of its own.
    bool workbookRecord(int *index, int *measurement, WorkbookMeasurement *kind) const
    {
        // Starts at 1 and so passes over record 0, which detectionMode() shows standing for a
        // position without a sensor.
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            for (int j = 1; j < r.usedMeasurements(); ++j) {
                const WorkbookMeasurement wm = r.m_measurements[size_t(j)].m_workbookMeasurement;
                // A kind equal to the record's own is passed over, because such a request is
                // answered with the record's first measurement, as the last test shows.
                if (wm == WM_NA || wm == r.m_workbookMeasurement || r.m_inputType == 153)
                    continue;
                // If an earlier measurement of the record served the same kind, it would not be
                // clear which one the controller has to activate.
                bool earlier = false;
                for (int k = 0; k < j; ++k)
                    earlier = earlier || r.m_measurements[size_t(k)].m_workbookMeasurement == wm;
                if (earlier)
                    continue;
                *index = i;
                *measurement = j;
                *kind = wm;
                return true;
            }
        }
        // The three outputs are left untouched here, so callers must check the result before they
        // use them.
        return false;
    }

    // The measurements the full setup's row shows as chosen; empty without a row.
    QList<bool> fullRowChoice(int row) const
    {
        auto *cell = qobject_cast<FullSetupMeasurementsColumn *>(
            f.full()->sensorsTable()->cellWidget(row, CFullSetupWindow::MeasurementsColumn));
        // Callers that look for a missing true must know that the row exists, since an empty list
        // has none either. They check the row count first.
        return cell ? cell->getSelectedMeasurementsList() : QList<bool>();
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        f.setUp();
        // The clearing has to be saved as well: the tests compare against keys that are already in
        // the file with the value "false".
        settings()->ClearChannels();
        settings()->SaveSettings();
    }
    void cleanup() { f.tearDown(); }

    // --- sensor choice ---------------------------------------------------------------------------

    void sensorChanged_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<bool>("manualChoice");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("writesId");
        QTest::addColumn<int>("setupSent");
        QTest::addColumn<bool>("replaced");
        // The columns after the chosen sensor separate three effects: writing an ID to the logger,
        // sending a new setup, and replacing the sensor's measurements. A manual choice leads to
        // the ID write; the adapter without automatic detection leads to the setup.
        QTest::newRow("Dravion, adapter position") << 70.0 << true << true << 42 << true << 0 << true;
        QTest::newRow("Dravion, own sensor") << 70.0 << true << false << 42 << false << 0 << true;
        QTest::newRow("adapter, automatic detection") << 12.0 << true << false << 42 << false << 0 << true;
        QTest::newRow("adapter, manual detection") << 12.0 << false << false << 42 << false << 1 << true;
        // 5003 is an ISE kind and not a catalogue record, so sensor and measurements stay. At an
        // adapter position the number is still written as an ID.
        QTest::newRow("ISE kind") << 70.0 << true << false << 5003 << false << 0 << false;
        QTest::newRow("ISE kind at an adapter position") << 70.0 << true << true << 5003 << true << 0 << false;
    }
    void sensorChanged()
    {
        QFETCH(double, type);
        QFETCH(bool, autoDetect);
        QFETCH(bool, manualChoice);
        QFETCH(int, chosen);
        QFETCH(bool, writesId);
        QFETCH(int, setupSent);
        QFETCH(bool, replaced);
        f.m_logger->m_type = type;
        f.setup()->m_bAutoDetect = autoDetect;
        f.report(92, 0);
        // Position 1 with channel 9: the two differ, so mixing up list position and port would
        // show in the checks.
        CSensorProperties *sensor = f.report(122, 9);
        sensor->m_bManualChoice = manualChoice;
        // A copy of the pointer list, taken before the call, to tell replaced measurement records
        // from kept ones.
        const QList<CMeasurementSetup *> before = sensor->m_Measurements;
        // Seeded away from the expected results, 8 for the rate code and 0 for the online
        // functions, so that both changes are visible.
        f.setup()->m_RateCode = 6;
        f.setup()->m_NumberOfSamples = 10;
        f.controller()->m_nOnLineFunctions = 3;
        QSignalSpy writeId(f.hub(), &CSorvantaSignals::UserWriteSensorId);
        QSignalSpy listChanged(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        QSignalSpy setupChanged(c(), &CSetupWindow::setupChanged);
        QSignalSpy xAxis(c(), &CSetupWindow::updateXAxis);
        // summaryRebuilt() answers for the time since this mark, so the mark comes after the
        // reports and right before the call.
        f.markSummary();

        c()->sensorChanged(chosen, 1, 9);

        // These two hold in all the rows, even where an ISE kind leaves the sensor as it was.
        QCOMPARE(f.setup()->m_RateCode, 8);
        QCOMPARE(int(f.controller()->m_nOnLineFunctions), 0);
        QCOMPARE(writeId.count(), writesId ? 1 : 0);
        if (writesId) {
            QCOMPARE(int(f.setup()->m_IdWriteValue), chosen);
            QCOMPARE(int(f.setup()->m_IdWritePort), 9);
        }
        QCOMPARE(setupChanged.count(), setupSent);
        if (setupSent)
            QCOMPARE(setupChanged.first().first().toInt(), 9);
        QCOMPARE(xAxis.count(), replaced ? 1 : 0);
        QCOMPARE(listChanged.count(), replaced ? 1 : 0);
        QCOMPARE(f.summaryRebuilt(), replaced);
        // Comparing the lists compares pointers, so this proves that the same record objects are
        // still in place.
        if (!replaced) {
            QCOMPARE(sensor->m_SensorIndex, 122);
            QCOMPARE(sensor->m_Measurements, before);
            return;
        }
        const CSensorParametersInfo &record = f.catalogue()->record(chosen);
        QCOMPARE(sensor->m_SensorIndex, chosen);
        QCOMPARE(sensor->m_Name, record.m_name);
        QCOMPARE(sensor->GetNumMeasurements(), record.usedMeasurements());
        for (int j = 0; j < sensor->GetNumMeasurements(); ++j) {
            const CMeasurementSetup *m = sensor->GetMeasurement(j);
            // The new measurements must be new objects and not the old ones filled again. The cast
            // only fits the list's element type.
            QVERIFY(!before.contains(const_cast<CMeasurementSetup *>(m)));
            QCOMPARE(m->m_bActive, bool(record.m_measurements[size_t(j)].m_defaultActive));
            // The full window has no rows: black and the first line style.
            QCOMPARE(m->m_Color, QColor(0, 0, 0));
            QCOMPARE(m->m_LineStyle, 0);
            QCOMPARE(m->m_ScaleMode, 0);
            QCOMPARE(m->m_Name, record.m_measurements[size_t(j)].m_name);
        }
    }

    void iseKind_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rangeCode");
        // A rangeCode of -1 is never compared: rows with no request leave the test before that
        // check.
        QTest::newRow("no ISE amplifier") << 92 << 2 << 0 << 5003 << 0 << -1;
        QTest::newRow("calcium") << 130 << 2 << 0 << 5003 << 1 << 1;
        QTest::newRow("lead") << 131 << 3 << 5000 << 5006 << 1 << 1;
        // The kind decides the range code: 5003 and 5006 give 1, 5007 gives 0.
        QTest::newRow("nitrate") << 130 << 2 << 5003 << 5007 << 1 << 0;
        // Choosing the kind that is already stored sends nothing, which spares the logger a
        // repeated range command.
        QTest::newRow("same kind again") << 130 << 2 << 5007 << 5007 << 0 << -1;
        // The request still goes out for a channel without a storage place, but the kind is not
        // remembered and reads back as 0.
        QTest::newRow("channel past the store") << 130 << 120 << 0 << 5003 << 1 << 1;
    }
    void iseKind()
    {
        QFETCH(int, record);
        QFETCH(int, channel);
        QFETCH(int, stored);
        QFETCH(int, kind);
        QFETCH(int, requests);
        QFETCH(int, rangeCode);
        f.report(92, 0);
        // Second in the list, so it is position 1 in the call below whatever its channel is.
        f.report(record, channel);
        // The array has IsePortCount places, so channel 120 must not be seeded.
        if (channel < CSetupInfo::IsePortCount)
            f.setup()->m_ISESelections[channel] = stored;
        // 7 is not among the expected codes, so finding it afterwards proves that the range was
        // left alone.
        f.setup()->m_RangeCode = 7;
        QSignalSpy range(c(), &CSetupWindow::requestSetRange);
        QSignalSpy listChanged(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        int before[CSetupInfo::IsePortCount];
        // Copied after the seeding, so that the loop below can tell the one changed port from the
        // untouched ones.
        std::copy(std::begin(f.setup()->m_ISESelections), std::end(f.setup()->m_ISESelections), before);

        c()->subSensorChanged(kind, 1);

        QCOMPARE(range.count(), requests);
        QCOMPARE(f.sentCount(LoggerCmd::SetSensorRange), requests);
        QCOMPARE(listChanged.count(), requests);
        if (!requests) {
            QCOMPARE(int(f.setup()->m_RangeCode), 7);
            return;
        }
        QCOMPARE(int(f.setup()->m_RangeCode), rangeCode);
        QCOMPARE(int(f.setup()->m_RangeSensorIndex), 1);
        // For channel 120 no port matches, and the loop then demands that the whole array is
        // unchanged.
        for (int p = 0; p < CSetupInfo::IsePortCount; ++p)
            QCOMPARE(f.setup()->m_ISESelections[p], p == channel ? kind : before[p]);
        QCOMPARE(f.setup()->iseSelection(channel), channel < CSetupInfo::IsePortCount ? kind : 0);
    }

    void measurementChangedChangesTheListedOnes()
    {
        const int index = f.recordWithMeasurements(3);
        CSensorProperties *sensor = f.report(index, 2);
        for (CMeasurementSetup *m : sensor->m_Measurements)
            m->m_bActive = true;
        sensor->m_bInternalSensor = true;
        QSignalSpy xAxis(c(), &CSetupWindow::updateXAxis);
        f.setup()->m_RateCode = 6;
        f.markSummary();

        // Two flags for a sensor with a third measurement: the missing flag means no change, not
        // off. The 0 is the list position; the file entries are under channel 2.
        c()->measurementChanged({ false, true }, 0);
        QCOMPARE(sensor->m_Measurements.at(0)->m_bActive, false);
        QCOMPARE(sensor->m_Measurements.at(1)->m_bActive, true);
        QCOMPARE(sensor->m_Measurements.at(2)->m_bActive, true);
        QVERIFY(!sensor->m_bInternalSensor);
        QCOMPARE(f.setup()->m_RateCode, 8);
        QCOMPARE(xAxis.count(), 1);
        QVERIFY(f.summaryRebuilt());
        QVERIFY(f.runButton()->isEnabled());
        // Written to the file before the call returned; only the listed flags.
        QCOMPARE(iniValue(2, QStringLiteral("Measurement0Active")), QStringLiteral("false"));
        QCOMPARE(iniValue(2, QStringLiteral("Measurement1Active")), QStringLiteral("true"));
        // The third measurement is active in memory yet false in the file, because init() wrote
        // false and the call stored just the two listed flags.
        QCOMPARE(iniValue(2, QStringLiteral("Measurement2Active")), QStringLiteral("false"));
        QCOMPARE(iniValue(2, QStringLiteral("SensorInfoIndex")), QString::number(index));

        // With these flags off there is nothing left to measure, and the run button has to follow.
        c()->measurementChanged({ false, false, false }, 0);
        QVERIFY(!f.runButton()->isEnabled());
    }

    void rangeChanged()
    {
        f.report(92, 0);
        QSignalSpy xAxis(c(), &CSetupWindow::updateXAxis);
        // Range code first, list position second. One call means one command to the logger and one
        // refresh of the x axis.
        c()->rangeChanged(2, 0);
        QCOMPARE(int(f.setup()->m_RangeCode), 2);
        QCOMPARE(int(f.setup()->m_RangeSensorIndex), 0);
        QCOMPARE(f.sentCount(LoggerCmd::SetSensorRange), 1);
        QCOMPARE(xAxis.count(), 1);
    }

    void triggerChanged_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QList<int>>("fields");
        QTest::newRow("on") << true << QList<int> { 1, 2, 0, 3000 };
        // Switching off does not store the channel, measurement and level that were passed: the
        // references become -1, type and raw level 0.
        QTest::newRow("off") << false << QList<int> { 0, -1, -1, 0 };
    }
    void triggerChanged()
    {
        QFETCH(bool, on);
        QFETCH(QList<int>, fields);
        // Level and delay are not among the arguments, so both must survive switching on as well
        // as off.
        f.setup()->m_TriggerLevel = 4.5;
        f.setup()->m_TriggerDelay = 300;
        f.report(92, 0);
        f.markSummary();
        c()->triggerChanged(on, 2, 0, 3000, 1);
        const CSetupInfo *s = f.setup();
        QCOMPARE((QList<int> { s->m_TriggerType, s->m_TriggerChannel, s->m_TriggerMeasurement, s->m_TriggerRawLevel }),
            fields);
        QCOMPARE(s->m_TriggerLevel, 4.5);
        QCOMPARE(s->m_TriggerDelay, 300);
        QVERIFY(f.summaryRebuilt());
    }

    void measurementEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("rebuilds");
        // Colour and zero rebuild the summary; line style, scale type and scale are stored without
        // a rebuild.
        QTest::newRow("colour") << "colour" << true;
        QTest::newRow("zero") << "zero" << true;
        QTest::newRow("plot style") << "style" << false;
        QTest::newRow("scale type") << "scaletype" << false;
        QTest::newRow("scale") << "scale" << false;
        QTest::newRow("position past the list") << "outside" << true;
    }
    void measurementEdits()
    {
        QFETCH(QString, edit);
        QFETCH(bool, rebuilds);
        const int index = f.recordWithMeasurements(2);
        CSensorProperties *sensor = f.report(index, 1);
        // The second measurement is edited, so that a method which ignores its measurement
        // argument would miss it.
        CMeasurementSetup *m = sensor->m_Measurements.at(1);
        f.markSummary();
        if (edit == QLatin1String("colour")) {
            c()->colorChanged(QColor(10, 20, 30), 0, 1);
            QCOMPARE(m->m_Color, QColor(10, 20, 30));
        } else if (edit == QLatin1String("zero")) {
            c()->zeroChanged(true, 1.25, 0, 1);
            QVERIFY(m->m_bZeroOn);
            QCOMPARE(m->m_ZeroValue, 1.25);
        } else if (edit == QLatin1String("style")) {
            c()->plotStyleChanged(3, 0, 1);
            QCOMPARE(m->m_LineStyle, 3);
        } else if (edit == QLatin1String("scaletype")) {
            c()->scaleTypeChanged(1, 0, 1);
            QCOMPARE(m->m_ScaleMode, 1);
        } else if (edit == QLatin1String("scale")) {
            c()->scaleChanged(-2.0, 7.5, 0, 1);
            QCOMPARE(m->m_ScaleMin, -2.0);
            QCOMPARE(m->m_ScaleMax, 7.5);
        } else {
            // Position 4 is past the single reported sensor and measurement 9 past its list. Both
            // calls must return without touching a measurement, yet the summary is still rebuilt.
            c()->colorChanged(QColor(10, 20, 30), 4, 1);
            c()->zeroChanged(true, 1.0, 0, 9);
            QVERIFY(!m->m_bZeroOn);
        }
        QCOMPARE(f.summaryRebuilt(), rebuilds);
    }

    void calibrationGoesToTheTable()
    {
        int index = -1;
        // The loop ends at the first record with a one-point calibration. The check after it stops
        // the test if the catalogue has none.
        for (int i = 1; i < CSensorInfo::kNumSensors && index < 0; ++i)
            if (f.catalogue()->record(i).m_calibrationType == CalibrationValues::OnePoint)
                index = i;
        QVERIFY(index > 0);
        CalibrationValues values;
        values.m_type = CalibrationValues::OnePoint;
        values.m_realValue1 = 10.0;
        values.m_measuredValue1 = 8.0;
        values.m_catalogueIndex = index;
        f.report(92, 0);
        f.markSummary();
        // No sensor sits at position 99. The values are still stored, because the table is reached
        // through the catalogue index they carry.
        c()->on_calibrationChanged(values, 99);
        const SensorCalibrationInfo record = f.controller()->sensorsCalibration()->record(index);
        QCOMPARE(record.m_realValue1, 10.0);
        QCOMPARE(record.m_measuredValue1, 8.0);
        QVERIFY(f.summaryRebuilt());
        // Marked again, otherwise the rebuild caused by the calibration above would also satisfy
        // the next check.
        f.markSummary();
        c()->on_UseCalibrationChanged(false, 0);
        QVERIFY(f.summaryRebuilt());
    }

    void xAxisChoices()
    {
        XAxisInfo time;
        XAxisInfo ph { 2, 1, 92, 0, false };
        c()->m_xAxisList = { time, ph };
        c()->XAxisChanged(1);
        // A reference into the setup, so the checks further down see what the later calls do to
        // the axis.
        const XAxisInfo &axis = f.setup()->m_XAxis;
        QCOMPARE((QList<int> { axis.m_Port, axis.m_SubIndex, axis.m_SensorIndex, axis.m_Measurement }),
            (QList<int> { 2, 1, 92, 0 }));
        QVERIFY(!axis.m_bTimeAxis);
        // The list has two entries, so 2 is the first index past it. Like -1 it must leave the
        // chosen axis alone.
        c()->XAxisChanged(2);
        c()->XAxisChanged(-1);
        QCOMPARE(axis.m_SensorIndex, 92);

        QComboBox *combo = f.full()->XAxisTypeCombo;
        combo->addItems({ QStringLiteral("Time"), QStringLiteral("pH") });
        c()->setXAxis(1);
        QCOMPARE(combo->currentIndex(), 1);
        c()->setXAxis(2);
        // Qt's combo box takes -1 as no selection, so the index staying at 1 shows that the
        // controller does not hand the value on.
        c()->setXAxis(-1);
        QCOMPARE(combo->currentIndex(), 1);
    }

    void detectionMode()
    {
        f.report(92, 0);
        f.report(92, 1);
        QSignalSpy modeChanged(f.hub(), &CSorvantaSignals::UserDetectionModeChanged);
        f.markSummary();

        // 1 selects manual detection and 0 automatic detection, the mode in force at the start.
        c()->detectionTypeChanged(1);
        QVERIFY(!f.setup()->m_bAutoDetect);
        QVERIFY(!c()->m_newLoggerConnected);
        const CSetupInfo::SensorList &sensors = f.setup()->m_SelectedSensors;
        QCOMPARE(sensors.size(), 8);
        // Manual mode fills the list up to eight positions. The two reported sensors keep their
        // places, and the rest get record 0 with its measurements, so each position can be
        // addressed.
        for (int p = 2; p < 8; ++p) {
            QCOMPARE(sensors.at(p)->m_SensorIndex, 0);
            QCOMPARE(sensors.at(p)->GetNumMeasurements(), f.catalogue()->record(0).usedMeasurements());
        }
        QCOMPARE(sensors.at(1)->m_SensorIndex, 92);
        // The full setup gives every position a row for a hand choice; the summary is rebuilt.
        QCOMPARE(f.full()->sensorsTable()->rowCount(), 8);
        QVERIFY(f.summaryRebuilt());
        QCOMPARE(modeChanged.count(), 1);

        // The mode in force already: nothing at all.
        c()->detectionTypeChanged(1);
        // Repeating a mode must not signal again or append further empty positions.
        QCOMPARE(modeChanged.count(), 1);
        QCOMPARE(sensors.size(), 8);

        c()->detectionTypeChanged(0);
        QVERIFY(f.setup()->m_bAutoDetect);
        QCOMPARE(modeChanged.count(), 2);
        c()->detectionTypeChanged(0);
        QCOMPARE(modeChanged.count(), 2);
    }

    // --- measurement records of reported sensors ----------------------------------------------------

    void reportedSensor_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("manual2");
        QTest::addColumn<int>("scaleType");
        // Channels 3 and 5 follow the stored flag, channels 6 and 150 do not. The stored value is
        // the opposite of the expected one wherever it must be ignored.
        QTest::newRow("own input takes the stored flag") << 92 << 3 << false << false << false << false << 1;
        QTest::newRow("own input, stored active") << 92 << 5 << true << true << false << false << 1;
        QTest::newRow("external input keeps its default") << 92 << 6 << false << true << false << false << 1;
        // The stored true is not applied to the empty adapter: its measurement ends inactive, and
        // both manual choices are opened.
        QTest::newRow("empty adapter with second choice") << 122 << 2 << true << false << true << true << 0;
        QTest::newRow("virtual sensor") << 92 << 150 << false << true << false << false << 1;
    }
    void reportedSensor()
    {
        QFETCH(int, record);
        QFETCH(int, channel);
        QFETCH(bool, stored);
        QFETCH(bool, active);
        QFETCH(bool, manual);
        QFETCH(bool, manual2);
        QFETCH(int, scaleType);
        CSensorProperties *sensor = f.report(record, channel);
        for (CMeasurementSetup *m : sensor->m_Measurements) {
            // Both flags start out true. An inactive result must therefore come from the call, and
            // an active one at channel 6 shows that the stored false was not taken.
            m->m_bActive = true;
            m->m_bZeroOn = true;
        }
        // The store has no row for the virtual sensor's channel, so writing there would run past
        // the array.
        if (channel < CSettings::ChannelCount)
            settings()->m_measurementActive[channel][0] = stored;
        c()->addSensor2ActiveSensorList(record, 0);
        const CMeasurementSetup *first = sensor->GetMeasurement(0);
        QCOMPARE(first->m_bActive, active);
        QCOMPARE(sensor->m_bManualChoice, manual);
        QCOMPARE(sensor->m_bManualChoice2, manual2);
        QCOMPARE(first->m_ScaleMode, scaleType);
        QVERIFY(!first->m_bZeroOn);
        const CSensorMeasuremntInfo &info = f.catalogue()->record(record).m_measurements[0];
        // The scale limits come from the catalogue again, whatever the measurement had before.
        QCOMPARE(first->m_ScaleMax, info.m_max);
        QCOMPARE(first->m_ScaleMin, info.m_min);
    }

    // --- settings memory ------------------------------------------------------------------------------

    void memoryIsWrittenAndRestoredForOwnInputs()
    {
        const int index = f.recordWithMeasurements(2);
        // Writing does not distinguish the inputs: channels 4 and 7 both reach the file. The
        // difference appears when the flags are read back for a reported sensor.
        c()->UpdateSettingsFile(index, 4, 1, true);
        c()->UpdateSettingsFile(index, 7, 1, true);
        QCOMPARE(iniValue(4, QStringLiteral("Measurement1Active")), QStringLiteral("true"));
        QCOMPARE(iniValue(7, QStringLiteral("Measurement1Active")), QStringLiteral("true"));
        QCOMPARE(iniValue(7, QStringLiteral("SensorInfoIndex")), QString::number(index));
        QVERIFY(c()->GetSettingsMeasurmentActive(4, 1));
        QVERIFY(!c()->GetSettingsMeasurmentActive(4, 0));
        // Channel 150 and measurement 25 lie outside the store and read as inactive instead of
        // being used as an index.
        QVERIFY(!c()->GetSettingsMeasurmentActive(150, 1));
        QVERIFY(!c()->GetSettingsMeasurmentActive(4, 25));

        // A later start: a fresh settings object reads the file back.
        CSettings *running = CSettings::m_pSettings;
        {
            CSettings fresh;
            QVERIFY(fresh.m_measurementActive[4][1]);
            QVERIFY(fresh.m_measurementActive[7][1]);
            CSensorProperties *own = f.report(index, 4);
            CSensorProperties *external = f.report(index, 7);
            // Both start inactive, so the flag at channel 4 can only come from the stored value,
            // while channel 7 shows that the store was not consulted.
            for (CSensorProperties *s : { own, external })
                s->m_Measurements.at(1)->m_bActive = false;
            c()->addSensor2ActiveSensorList(index, 0);
            c()->addSensor2ActiveSensorList(index, 1);
            QVERIFY(own->m_Measurements.at(1)->m_bActive);
            QVERIFY(!external->m_Measurements.at(1)->m_bActive);
        }
        CSettings::m_pSettings = running;
    }

    void memoryOutsideTheStoreAddsNoKey_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QList<bool>>("flags");
        QTest::newRow("virtual sensor's channel") << 150 << QList<bool> { true, true };
        // 24 flags against 20 places: indices 0 to 19 are to be stored, 20 to 23 to be dropped.
        QTest::newRow("measurement past the store") << 3 << QVector<bool>(24, true).toList();
    }
    void memoryOutsideTheStoreAddsNoKey()
    {
        QFETCH(int, channel);
        QFETCH(QList<bool>, flags);
        CSensorProperties *sensor = f.report(92, channel);
        const QJsonObject before = iniSections();
        // Two failed reads would both be empty and compare equal, so the snapshot has to hold
        // something.
        QVERIFY(!before.isEmpty());
        c()->measurementChanged(flags, 0);
        // Measurement 22 is outside the store on either channel, so this direct call may not add a
        // key in either row.
        c()->UpdateSettingsFile(92, channel, 22, true);
        QJsonObject after = iniSections();
        if (channel < CSettings::ChannelCount) {
            // The flags inside the store are kept, nothing past it.
            QJsonObject group = after.value(QStringLiteral("channel_%1").arg(channel)).toObject();
            // An equal number of keys shows that the values changed in place; Measurement19Active
            // is the last one that can be kept.
            QCOMPARE(group.keys().size(), before.value(QStringLiteral("channel_%1").arg(channel)).toObject().keys().size());
            QCOMPARE(group.value(QStringLiteral("Measurement19Active")).toString(), QStringLiteral("true"));
            // The group with the expected changes is replaced by its old state, so that the
            // comparison below covers all the other sections.
            after.insert(QStringLiteral("channel_%1").arg(channel), before.value(QStringLiteral("channel_%1").arg(channel)));
        }
        QCOMPARE(after, before);
        // The limits apply to the stored memory. The sensor's own flag is set in both rows.
        QVERIFY(sensor->m_Measurements.first()->m_bActive);
    }

    void clearingAndRefreshingTheSelections()
    {
        const int index = f.recordWithMeasurements(2);
        CSensorProperties *a = f.report(index, 1);
        CSensorProperties *b = f.report(92, 130);
        for (CSensorProperties *s : { a, b })
            for (CMeasurementSetup *m : s->m_Measurements)
                m->m_bActive = true;
        // The full setup's rows, as a hand choice of sensors makes them (found by channel).
        a->m_bManualChoice = true;
        b->m_bManualChoice = true;
        f.full()->manualDetect();
        // Ensures that both rows exist; the later checks for no chosen measurement would also pass
        // on a missing row.
        QCOMPARE(f.full()->sensorsTable()->rowCount(), 2);
        // Carries the flags set directly on the sensors into the file and the table rows, so the
        // clearing has something to undo in both.
        c()->updateFromSetupInfo();
        QCOMPARE(iniValue(1, QStringLiteral("Measurement1Active")), QStringLiteral("true"));
        QCOMPARE(fullRowChoice(0).value(0), true);

        c()->clearSensorsSelections();
        for (CSensorProperties *s : { a, b })
            for (CMeasurementSetup *m : s->m_Measurements)
                QVERIFY(!m->m_bActive);
        QCOMPARE(iniValue(1, QStringLiteral("Measurement0Active")), QStringLiteral("false"));
        QCOMPARE(iniValue(1, QStringLiteral("Measurement1Active")), QStringLiteral("false"));
        QVERIFY(!fullRowChoice(0).contains(true));
        QVERIFY(!fullRowChoice(1).contains(true));
        // Clearing the selections also leaves the setup marked as having received a status.
        QVERIFY(f.setup()->m_bStatusReceived);
    }

    void workbookSelectionNeverDeactivates()
    {
        int index = -1;
        int measurement = -1;
        WorkbookMeasurement kind = WM_NA;
        QVERIFY(workbookRecord(&index, &measurement, &kind));
        f.report(92, 0);
        CSensorProperties *sensor = f.report(index, 2);
        for (CMeasurementSetup *m : sensor->m_Measurements)
            m->m_bActive = false;
        // One other measurement is left active, so the test can see whether the selection switches
        // it off.
        sensor->m_Measurements.first()->m_bActive = true;
        for (CSensorProperties *s : f.setup()->m_SelectedSensors)
            s->m_bManualChoice = true;
        f.full()->manualDetect();
        QCOMPARE(f.full()->sensorsTable()->rowCount(), 2);
        QSignalSpy refreshed(f.hub(), &CSorvantaSignals::sensorListHasChanged);

        // The request names a kind and not a sensor. The controller has to find the sensor at
        // position 1 and the measurement that serves the kind, then store the flag under channel
        // 2.
        c()->selectWorkbookMeasurementSensor(kind);
        QVERIFY(sensor->m_Measurements.at(measurement)->m_bActive);
        QVERIFY(sensor->m_Measurements.first()->m_bActive);
        QCOMPARE(iniValue(2, QStringLiteral("Measurement%1Active").arg(measurement)), QStringLiteral("true"));
        // Only the chosen sensor's row changed.
        QCOMPARE(fullRowChoice(1).value(0), true);
        QVERIFY(!fullRowChoice(0).contains(true));
        QCOMPARE(refreshed.count(), 1);

        // Asked again: it stays active; a kind nobody serves changes nothing.
        c()->selectWorkbookMeasurementSensor(kind);
        QVERIFY(sensor->m_Measurements.at(measurement)->m_bActive);
        // The count is taken again because the repeated request may have signalled too; only the
        // unknown kind is required to stay silent.
        const int before = refreshed.count();
        c()->selectWorkbookMeasurementSensor(WorkbookMeasurement(-12345));
        QCOMPARE(refreshed.count(), before);
    }

    void workbookSelectionTakesTheFirstMeasurementOfAMatchingRecord()
    {
        // Here the kind belongs to the record as a whole, the case workbookRecord() leaves out. It
        // leads to measurement 0.
        const WorkbookMeasurement kind = f.catalogue()->record(92).m_workbookMeasurement;
        QVERIFY(kind != WM_NA);
        CSensorProperties *sensor = f.report(92, 4);
        sensor->m_Measurements.first()->m_bActive = false;
        c()->selectWorkbookMeasurementSensor(kind);
        QVERIFY(sensor->m_Measurements.first()->m_bActive);
        QCOMPARE(iniValue(4, QStringLiteral("Measurement0Active")), QStringLiteral("true"));
        // The sensor's index is stored beside the flag, which ties the remembered choice to that
        // sensor.
        QCOMPARE(iniValue(4, QStringLiteral("SensorInfoIndex")), QStringLiteral("92"));
    }
};

QUVARIN_TEST_MAIN(TestSetupSelection)
#include "tst_setupselection.moc"
