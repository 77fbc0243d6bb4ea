/*
 * Checks the rules behind the calibration dialogs directly, with no dialog, logger or thread:
 * reading and writing numbers by locale, run progress, the checks on typed and measured points,
 * and the two state machines that decide what a button press or a run end means. Where a test has
 * a twin ending in _data, Qt Test runs it once for each row the twin adds. The state tests feed
 * events by hand in the order a run would bring them, and compare both the decision returned and
 * the state left behind. The default locale is process-wide, so it has to be put back between
 * tests.
 */
#include "testmain.h"

#include "setup/calibrationrules.h"

#include <QLocale>

using namespace calibration;

class TestCalibrationRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so a German locale set by one
    // row cannot change how the next one parses or formats.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void typedNumbers_data()
    {
        // The value column is compared for refused text too, so these rows also fix that a failed
        // parse returns 0.0 and not a leftover number.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("C, point") << "C"
                                  << "0.05" << true << 0.05;
        QTest::newRow("C, comma is no number") << "C"
                                               << "0,05" << false << 0.0;
        QTest::newRow("German, comma") << "de_DE"
                                       << "0,05" << true << 0.05;
        // In German the point is the group separator, yet "0.05" must still give 0.05 and not 5.
        // The leniency goes one way: under the C locale "0,05" is refused.
        QTest::newRow("German, point still read") << "de_DE"
                                                  << "0.05" << true << 0.05;
        QTest::newRow("German, negative") << "de_DE"
                                          << "-1,5" << true << -1.5;
        QTest::newRow("empty") << "de_DE"
                               << "" << false << 0.0;
        QTest::newRow("letters") << "C"
                                 << "abc" << false << 0.0;
    }
    void typedNumbers()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QLocale::setDefault(QLocale(language));
        // Starts as the opposite of what is expected, so a parseNumber that leaves the flag
        // untouched fails the comparison below for accepted and refused text alike.
        bool parsed = !ok;
        QCOMPARE(parseNumber(text, &parsed), value);
        QCOMPARE(parsed, ok);
    }

    void shownNumbersReadBack()
    {
        // A shown number is later read back as text, so formatting and parsing must agree under
        // the same locale: 0.04 becomes "0,04" and has to come back as 0.04.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(formatNumber(0.04), QStringLiteral("0,04"));
        bool ok = false;
        QCOMPARE(parseNumber(formatNumber(0.04), &ok), 0.04);
        QVERIFY(ok);
    }

    void progress_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("percent");
        QTest::newRow("half") << 50 << 100 << 50;
        // 2 of 3 is 66.67 percent and the expected result is 66: the fraction is cut off, not
        // rounded up to 67.
        QTest::newRow("truncated") << 2 << 3 << 66;
        // A count of zero or below gives 0 percent, so a caller may pass a sample count that is
        // not set yet without dividing by it.
        QTest::newRow("zero count") << 7 << 0 << 0;
        QTest::newRow("negative count") << 7 << -4 << 0;
        // An index beyond the count is capped: 250 of 100 would be 250 percent, and 100 is
        // expected.
        QTest::newRow("past the end") << 250 << 100 << 100;
        // 30000000 * 100 is 3000000000, above the int limit of 2147483647, so the product needs a
        // wider type to arrive at 75.
        QTest::newRow("large, no int overflow") << 30000000 << 40000000 << 75;
    }
    void progress()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, percent);
        QCOMPARE(progressPercent(index, count), percent);
    }

    void points_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<int>("measurementType");
        QTest::addColumn<QString>("real1");
        QTest::addColumn<QString>("measured1");
        QTest::addColumn<QString>("real2");
        QTest::addColumn<QString>("measured2");
        QTest::addColumn<double>("minimum");
        // An empty error means that the entry is accepted. The expected type equals the
        // measurement type in each row, also where the record type differs from it.
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("type");
        QTest::newRow("one point, point 2 zero") << 1 << 1 << "5"
                                                 << "4.500"
                                                 << ""
                                                 << "" << 0.0 << "" << 1;
        QTest::newRow("two points") << 2 << 2 << "1"
                                    << "0.900"
                                    << "9"
                                    << "8.800" << 0.0 << "" << 2;
        QTest::newRow("two points, equal readings")
            << 2 << 2 << "1"
            << "0.900"
            << "9"
            << "0.900" << 0.0 << "The measured values cannot be the same." << 2;
        // The record type is 5 but the measurement type is 2. The measurement type decides, so the
        // equal readings are refused just as in the row above.
        QTest::newRow("per measurement, its two-point type checked")
            << 5 << 2 << "1"
            << "0.900"
            << "9"
            << "0.900" << 0.0 << "The measured values cannot be the same." << 2;
        // A point the type needs may not be blank: the empty first reading is refused here, while
        // the one-point rows leave all of point 2 empty and pass.
        QTest::newRow("empty reading") << 2 << 2 << "1"
                                       << ""
                                       << "9"
                                       << "8" << 0.0 << "Illegal values." << 2;
        QTest::newRow("negative, range from 0")
            << 1 << 1 << "-1"
            << "0.5"
            << ""
            << "" << 0.0 << "The real values cannot be negative for this sensor." << 1;
        // Same entry as the row before except for the minimum. A negative real value is refused
        // when the range starts at 0 and accepted when it starts at -10.
        QTest::newRow("negative, range below 0") << 1 << 1 << "-1"
                                                 << "0.5"
                                                 << ""
                                                 << "" << -10.0 << "" << 1;
        // Type 4 needs no points at all, so four empty fields are accepted where the two-point
        // type would report illegal values.
        QTest::newRow("wheel without values") << 4 << 4 << ""
                                              << ""
                                              << ""
                                              << "" << 0.0 << "" << 4;
    }
    void points()
    {
        QFETCH(int, recordType);
        QFETCH(int, measurementType);
        QFETCH(QString, real1);
        QFETCH(QString, measured1);
        QFETCH(QString, real2);
        QFETCH(QString, measured2);
        QFETCH(double, minimum);
        QFETCH(QString, error);
        QFETCH(int, type);
        // Filled by position, so the order here must follow the field order of PointEntry. Most
        // fields are strings, and swapping two of them would still compile.
        PointEntry entry { recordType, measurementType, real1, measured1, real2, measured2, minimum };
        CalibrationValues values;
        QCOMPARE(assemblePoints(entry, values), error);
        // Type and time are expected in rows with an error as well, so a caller has to go by the
        // returned text and not by whether the values look filled in.
        QCOMPARE(int(values.m_type), type);
        QVERIFY(values.m_time.isValid());
        // Point 2 was left blank in the accepted one-point rows, and it must come out as 0.0 and
        // not as whatever the record held before.
        if (error.isEmpty() && type == 1) {
            QCOMPARE(values.m_realValue2, 0.0);
            QCOMPARE(values.m_measuredValue2, 0.0);
        }
    }

    void runPoints()
    {
        CalibrationValues values;
        // Both types in the entry are 9, so the checks can only follow the run type passed as the
        // first argument.
        PointEntry entry { 9, 9, "3", "2.5", "7", "2.5", 0.0 };
        QCOMPARE(assembleRunPoints(CalibrationValues::TwoPointRun, entry, values),
            QStringLiteral("The measured values cannot be the same."));
        entry.measured2 = "x"; // does not parse: counts as 0
        // 2.5 against 0 are different readings, so the two-point check passes now. Only an empty
        // reading stops a run's points, as the end of this test shows; text that does not parse
        // goes through as 0.
        QCOMPARE(assembleRunPoints(CalibrationValues::TwoPointRun, entry, values), QString());
        QCOMPARE(values.m_measuredValue2, 0.0);
        QCOMPARE(values.m_realValue2, 7.0);
        entry.real1 = "-2";
        QCOMPARE(assembleRunPoints(CalibrationValues::OnePointRun, entry, values),
            QStringLiteral("The real values cannot be negative for this sensor."));

        // A run that gave no reading leaves its measured field empty: nothing is calibrated.
        const QString noReading = QStringLiteral("The calibration run gave no reading, so the sensor was not "
                                                 "calibrated. Run the calibration again.");
        PointEntry unread { 9, 9, "3", "", "7", "", 0.0 };
        QCOMPARE(assembleRunPoints(CalibrationValues::OnePointRun, unread, values), noReading);
        // With the first reading present and the second still empty, the same entry fails as a
        // two-point run and passes as a one-point run, because the second reading counts only for
        // two points.
        unread.measured1 = "2.5";
        QCOMPARE(assembleRunPoints(CalibrationValues::TwoPointRun, unread, values), noReading);
        QCOMPARE(assembleRunPoints(CalibrationValues::OnePointRun, unread, values), QString());
    }

    void runRecords()
    {
        // A run record says which sensor was calibrated and where, but carries no points: the
        // real, measured and raw fields checked here hold -1 in their place.
        const CalibrationValues r = runRecord(CalibrationValues::Colorimeter, 3, 226, true, true);
        QCOMPARE(int(r.m_type), 11);
        QCOMPARE(r.m_realValue1, -1.0);
        QCOMPARE(r.m_measuredValue2, -1.0);
        QCOMPARE(r.m_raw1, -1);
        QCOMPARE(r.m_raw2, -1);
        QCOMPARE(r.m_port, 3);
        QCOMPARE(r.m_catalogueIndex, 226);
        QVERIFY(r.m_restoreDefault);
        QVERIFY(r.m_time.isValid());
        // With both flags false the time stays null, so a null time tells this record from the one
        // above.
        QVERIFY(runRecord(CalibrationValues::CarbonDioxideRun, 0, 1, false, false).m_time.isNull());
    }

    void carbonDioxideRun()
    {
        RunStates s(CalibrationValues::CarbonDioxideRun);
        // One button has three meanings over a run: start it, stop it while it runs, close once
        // calibrated. startPressed only gives the answer; the run calls that follow it are what
        // move the state on.
        QCOMPARE(s.startPressed(), RunStates::Press::Start);
        s.runRequested();
        s.runStarted();
        QCOMPARE(s.startPressed(), RunStates::Press::Stop);
        QCOMPARE(s.runFinished(true), RunStates::Finish::Calibrated);
        QVERIFY(s.calibrated());
        QCOMPARE(s.startPressed(), RunStates::Press::Close);

        // A run without enough values calibrates nothing: Calibrate runs it again.
        RunStates cut(CalibrationValues::CarbonDioxideRun);
        cut.runRequested();
        cut.runStarted();
        // The argument tells whether the run gathered enough values. With false the state returns
        // to startable and keeps a note, tooShort, which is gone again once the next run has
        // started.
        QCOMPARE(cut.runFinished(false), RunStates::Finish::TooShort);
        QVERIFY(!cut.calibrated() && cut.tooShort());
        QCOMPARE(cut.startPressed(), RunStates::Press::Start);
        cut.runRequested();
        cut.runStarted();
        QVERIFY(!cut.tooShort());
        QCOMPARE(cut.runFinished(true), RunStates::Finish::Calibrated);
        QVERIFY(cut.calibrated());

        RunStates cancelled(CalibrationValues::CarbonDioxideRun);
        cancelled.runRequested();
        cancelled.runStarted();
        // A requested stop changes what the run end means: the same false that gave TooShort above
        // now gives Close, so a user who cancels is not told that the run was too short.
        cancelled.stopRequested();
        QCOMPARE(cancelled.runFinished(false), RunStates::Finish::Close);
        QVERIFY(!cancelled.calibrated());

        RunStates lost(CalibrationValues::CarbonDioxideRun);
        // No runRequested comes first here: the run start alone is enough to count as running, and
        // the disconnect then ends that without any run end.
        lost.runStarted();
        lost.disconnected();
        QVERIFY(!lost.running());
        QCOMPARE(lost.startPressed(), RunStates::Press::Start);
        // A run end after the disconnect calibrates nothing.
        QCOMPARE(lost.runFinished(true), RunStates::Finish::Ignored);
        QVERIFY(!lost.calibrated());
    }

    void pointRuns()
    {
        RunStates s(CalibrationValues::TwoPointRun);
        // For a point run the button sends the points even before a run, so starting the run has
        // to come from elsewhere.
        QCOMPARE(s.startPressed(), RunStates::Press::SendPoints);
        s.runStarted();
        // False does not mean too short here. The run only supplies readings, and the sensor
        // counts as calibrated no earlier than when the points are accepted.
        QCOMPARE(s.runFinished(false), RunStates::Finish::PointsReady);
        QVERIFY(!s.calibrated());
    }

    void colorimeterStages()
    {
        using S = ColorimeterStages;
        // Two runs follow each other: the knob stage, then the calibration run. Between them lies
        // Requested, which is left only after calibrationRunRequested and a further run start.
        // runStarted returns whether the start belonged to the current stage.
        S s;
        QVERIFY(s.runStarted()); // the knob stage
        QVERIFY(s.running());
        // The argument has no say at the end of the knob stage: false here and true further down
        // both lead on to the calibration run. It counts at the end of the calibration run, where
        // it separates Complete from Incomplete.
        QCOMPARE(s.runFinished(false), S::Finish::StartCalibrationRun); // 180 s ran out
        QCOMPARE(s.stage(), int(S::Requested));
        s.calibrationRunRequested();
        QVERIFY(s.runStarted());
        QCOMPARE(s.stage(), int(S::Calibrating));
        QCOMPARE(s.runFinished(true), S::Finish::Complete);
        QVERIFY(s.calibrated());
        QVERIFY(!s.running());
        QCOMPARE(s.calibratePressed(), S::Press::Nothing);
        QVERIFY(!s.runStarted()); // another run start changes nothing now
        QCOMPARE(s.runFinished(true), S::Finish::Nothing);

        S pressed;
        pressed.runStarted();
        // The press only asks for the knob run to be stopped. The next run is decided at the run
        // end, so a press and a run that times out take the same path.
        QCOMPARE(pressed.calibratePressed(), S::Press::StopKnobRun);
        QCOMPARE(pressed.runFinished(false), S::Finish::StartCalibrationRun);

        // Calibrate before the knob-stage run's start came: that start is the knob run's, and
        // only the calibration run's own start makes the stage a calibration (with one colour
        // measured, it would be told calibrated).
        S early;
        QCOMPARE(early.calibratePressed(), S::Press::StopKnobRun);
        QVERIFY(!early.runStarted());
        QCOMPARE(early.stage(), int(S::Requested));
        QVERIFY(early.running());
        QCOMPARE(early.runFinished(true), S::Finish::StartCalibrationRun);
        QVERIFY(!early.calibrated());
        early.calibrationRunRequested();
        QVERIFY(early.runStarted());
        QCOMPARE(early.stage(), int(S::Calibrating));

        // A calibration run without every reference: back to the knob stage, not calibrated,
        // and Calibrate starts over once.
        S incomplete;
        incomplete.runStarted();
        incomplete.runFinished(false);
        incomplete.calibrationRunRequested();
        incomplete.runStarted();
        QCOMPARE(incomplete.runFinished(false), S::Finish::Incomplete);
        QVERIFY(!incomplete.calibrated());
        QVERIFY(!incomplete.running());
        QVERIFY(incomplete.incomplete());
        QCOMPARE(incomplete.stage(), int(S::Knob));
        // Answering RunAgain also clears the incomplete note, so the press after the new knob run
        // has started means StopKnobRun again.
        QCOMPARE(incomplete.calibratePressed(), S::Press::RunAgain);
        QVERIFY(!incomplete.incomplete());
        QVERIFY(incomplete.runStarted());
        QCOMPARE(incomplete.calibratePressed(), S::Press::StopKnobRun);

        S closing;
        closing.runStarted();
        // The call both answers and records: true means a run is going and the close has to wait
        // for its end. That pending close then wins over the true passed to runFinished.
        QVERIFY(closing.closeRequested());
        QCOMPARE(closing.runFinished(true), S::Finish::CloseAfterStop);
        QVERIFY(!closing.closeRequested());

        S lost;
        lost.runStarted();
        lost.closeRequested();
        lost.disconnected();
        // The disconnect drops the pending close and returns to the knob stage, so a run end that
        // still arrives must not close or start anything.
        QVERIFY(!lost.closeRequested());
        QCOMPARE(lost.stage(), int(S::Knob));
        QCOMPARE(lost.runFinished(true), S::Finish::Nothing);
        QCOMPARE(lost.stage(), int(S::Knob));
    }
};

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included below, after the
// class is complete; without it the link fails.
QUVARIN_TEST_MAIN(TestCalibrationRules)
#include "tst_calibrationrules.moc"
