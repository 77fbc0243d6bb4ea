/*
 * Drives the drop counter dialog and the two-point calibration dialog through their widgets and
 * checks what comes out: signals, prompts and the calibration table's records. For the two-point
 * dialog, open() stands in for the launcher. A reading is pushed in, rows are locked, and a press
 * on Calibrate sends a record that the setup controller receives and the table then shows. The
 * drop counter is built directly in its tests, with nothing but a spy connected. A test must put
 * its sensor, ISE choice and any stored calibration in place before it opens a dialog.
 */
#include "calibrationfixture.h"

#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationrules.h"
#include "ui_calibrationdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using quvarin::test::CalibrationFixture;

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so m_order
// starts empty for every row, while the devices are set up once for the whole run.
class TestCalibrationDialogs : public QObject
{
    Q_OBJECT

    CalibrationFixture f;
    // Signals from dialogs made by open(), in order of arrival: "modified", "on" or "off". Dialogs
    // opened in the same test write to the same list.
    QStringList m_order;

    // A two-point dialog bound to the sensor at position 0, opened as the launcher opens it.
    std::unique_ptr<CalibrationDialog> open(int catalogueIndex, int measurement = 0)
    {
        // Without a parent the returned pointer is the sole owner, so the dialog goes at the end
        // of the test function, before cleanup() tears the main window down.
        auto d = std::make_unique<CalibrationDialog>(nullptr, catalogueIndex);
        d->setSourceChannel(0);
        d->setMeasurementIndex(measurement);
        // The ISE choice for position 0 is read here, once, so a test that needs one must set it
        // before calling open().
        d->setSensorID(catalogueIndex, f.setup()->iseSelection(0));
        // Slots run in the order they were connected, so "modified" is noted before the controller
        // handles the record. The calls are direct, which means the controller has finished by the
        // time the emit returns and a test can read the table right after the click.
        connect(d.get(), &CalibrationDialog::calibrationModified, this, [this] { m_order << "modified"; });
        connect(d.get(), &CalibrationDialog::CalibrationIsOn, this,
            [this](bool on) { m_order << (on ? "on" : "off"); });
        // As the setup window's launcher passes the record on.
        connect(d.get(), &CalibrationDialog::calibrationModified, f.setupController(),
            [this](const CalibrationValues &v) { f.setupController()->on_calibrationChanged(v, 0); });
        d->prepareToOpen();
        d->show();
        return d;
    }

    // Fills in the real value and presses the row's Set button; a row other than 1 means row 2.
    // The button toggles, so calling this on a locked row would unlock it. setText() emits no
    // editingFinished, unlike the Return key in type().
    static void lock(CalibrationDialog &d, int row, const QString &real)
    {
        QLineEdit *edit = row == 1 ? d.ui->firstRealValueEdit : d.ui->secondRealValueEdit;
        edit->setText(real);
        QTest::mouseClick(row == 1 ? d.ui->set1Button : d.ui->set2Button, Qt::LeftButton);
    }

    // Enters a real value as a user does: typed, then Return.
    static void type(QLineEdit *edit, const QString &text)
    {
        // The old text has to go first, or the keys would add to it. Key clicks pass through the
        // edit's validator, and Return emits editingFinished only when the validator accepts the
        // text.
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        f.setUp();
        m_order.clear();
    }
    void cleanup()
    {
        // The comma-language tests change the default locale of the whole process. It is put back
        // here because a failed check leaves the test function early and would skip a reset at its
        // end. Texts such as "0.04" and "1.500" in the other tests depend on it.
        QLocale::setDefault(QLocale::c());
        f.tearDown();
    }

    // --- drop counter --------------------------------------------------------------------------

    void dropCounterStoresVolume()
    {
        // No controller is connected here, so the new factor in the table is stored by way of the
        // dialog itself, not through a signal handled by the test.
        DropCounterCalibration d;
        QSignalSpy on(&d, &DropCounterCalibration::CalibrationIsOn);
        d.setSensorID(33);
        d.show();
        QCOMPARE(d.ui.VolumeLineEdit->text(), QStringLiteral("0.04"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Calibration"));

        // Unchanged: closes without a word.
        QTest::mouseClick(d.ui.okButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(on.count(), 0);

        // The same dialog is shown again without another setSensorID(). This time the volume
        // differs from the stored 0.04, so OK stores it and announces that calibration is on.
        d.show();
        d.ui.VolumeLineEdit->setText(QStringLiteral("0.05"));
        QTest::mouseClick(d.ui.okButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(on.count(), 1);
        QCOMPARE(on.at(0).at(0).toBool(), true);
        QCOMPARE(f.table()->record(33).m_factor, 0.05);
        QCOMPARE(int(f.table()->record(33).m_type), int(CalibrationValues::DropCounter));

        // Setting the sensor again reloads the edit from the table, which now gives 0.05 instead
        // of the default 0.04.
        d.setSensorID(33);
        QCOMPARE(d.ui.VolumeLineEdit->text(), QStringLiteral("0.05"));
        d.show();
        // Default takes effect at once and leaves the dialog open: the edit returns to 0.04, the
        // record's type to None, and "off" is sent. The OK that follows finds nothing changed, so
        // the signal count stays at 2.
        QTest::mouseClick(d.ui.defaultButton, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(d.ui.VolumeLineEdit->text(), QStringLiteral("0.04"));
        QCOMPARE(int(f.table()->record(33).m_type), int(CalibrationValues::None));
        QCOMPARE(on.count(), 2);
        QCOMPARE(on.at(1).at(0).toBool(), false);
        QTest::mouseClick(d.ui.okButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(on.count(), 2);
    }

    // Texts that give no volume above zero. Each must be refused with the same message.
    void dropCounterRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "0";
        QTest::newRow("empty") << "";
        QTest::newRow("negative") << "-0.1";
        QTest::newRow("not a number") << "abc";
    }
    void dropCounterRejects()
    {
        QFETCH(QString, text);
        DropCounterCalibration d;
        QSignalSpy on(&d, &DropCounterCalibration::CalibrationIsOn);
        d.setSensorID(109);
        d.show();
        // setText() bypasses the edit's validator, so these texts reach the check made on OK,
        // which is the one under test.
        d.ui.VolumeLineEdit->setText(text);
        QTest::mouseClick(d.ui.okButton, Qt::LeftButton);
        // A refusal leaves three things as they were: the dialog stays open, no signal goes out
        // and the factor keeps its default of 0.04.
        QVERIFY(d.isVisible());
        QCOMPARE(f.m_prompt.texts(), QStringList { QStringLiteral("Invalid input") });
        QCOMPARE(on.count(), 0);
        QCOMPARE(f.table()->record(109).m_factor, 0.04);
    }

    void dropCounterInCommaLanguage()
    {
        // The locale is changed before the dialog is built, because widgets and QLocale objects
        // pick up the default when they are created.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        DropCounterCalibration d;
        d.setSensorID(33);
        d.show();
        QCOMPARE(d.ui.VolumeLineEdit->text(), QStringLiteral("0,04"));
        d.ui.VolumeLineEdit->clear();
        // Typed, not set, so that the validator takes part. One that refused the comma would leave
        // "006" in the edit.
        QTest::keyClicks(d.ui.VolumeLineEdit, QStringLiteral("0,06"));
        QCOMPARE(d.ui.VolumeLineEdit->text(), QStringLiteral("0,06")); // the validator let it in
        QTest::mouseClick(d.ui.okButton, Qt::LeftButton);
        QVERIFY(f.m_prompt.texts().isEmpty());
        QCOMPARE(f.table()->record(33).m_factor, 0.06);
    }

    // --- two-point dialog ----------------------------------------------------------------------

    void twoPointLockRules()
    {
        // Embedded flag 0 picks a record whose calibration is not kept in the logger, so the
        // result can be checked in the table.
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        QVERIFY(index > 0);
        f.place(index, 1);
        auto d = open(index);
        QVERIFY(d->ui->point2Label->isVisible());
        QVERIFY(!d->ui->radiusComboBox->isVisible());
        QVERIFY(d->ui->calibrateButton->isVisible());
        QCOMPARE(d->ui->calibrateButton->text(), QStringLiteral("Calibrate"));
        QVERIFY(!d->ui->defaultButton->isVisible());
        // With no reading there is nothing to lock, so both Set buttons wait for the first
        // setReading().
        QVERIFY(!d->ui->set1Button->isEnabled());
        QVERIFY(!d->ui->set2Button->isEnabled());
        QVERIFY(!d->ui->calibrateButton->isEnabled());

        // The arguments are the reading and its raw sample. While neither row is locked, both show
        // the live reading with three decimals, so 1.5 appears as "1.500".
        d->setReading(1.5, 1000);
        QVERIFY(d->ui->set1Button->isEnabled());
        QCOMPARE(d->ui->currentReadingEdit1->text(), QStringLiteral("1.500"));
        QCOMPARE(d->ui->currentReadingEdit2->text(), QStringLiteral("1.500"));

        lock(*d, 1, QStringLiteral("1"));
        QVERIFY(d->ui->set1Button->isChecked());
        QVERIFY(d->ui->firstRealValueEdit->isReadOnly());
        // One locked row is not enough for a two-point record; Calibrate needs both.
        QVERIFY(!d->ui->calibrateButton->isEnabled());

        // Row 1 frozen; row 2 follows.
        d->setReading(3.25, 2000);
        QCOMPARE(d->ui->currentReadingEdit1->text(), QStringLiteral("1.500"));
        QCOMPARE(d->ui->currentReadingEdit2->text(), QStringLiteral("3.250"));

        // Locking with an empty real value is refused.
        d->ui->secondRealValueEdit->clear();
        // The button is checkable, so a refused lock must also set it back to unchecked, not only
        // show the prompt.
        QTest::mouseClick(d->ui->set2Button, Qt::LeftButton);
        QVERIFY(!d->ui->set2Button->isChecked());
        QCOMPARE(f.m_prompt.texts().last(), QStringLiteral("Please enter a real value"));

        lock(*d, 2, QStringLiteral("3"));
        QVERIFY(d->ui->calibrateButton->isEnabled());
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton); // unlocking either disables Calibrate
        QVERIFY(!d->ui->calibrateButton->isEnabled());
        QVERIFY(!d->ui->firstRealValueEdit->isReadOnly());
        d->setReading(1.5, 1000); // row 2 stays frozen
        QCOMPARE(d->ui->currentReadingEdit2->text(), QStringLiteral("3.250"));
        // Row 1 is locked again on the reading 1.5 (raw 1000) pushed in just before. Without that
        // reading, the unlocked row would have no reason to return to the first point, and the
        // record checked below would differ.
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        QVERIFY(d->ui->calibrateButton->isEnabled());
        d->resize(560, 300);
        QVERIFY(d->grab().save(
            CalibrationFixture::reviewFolder() + QStringLiteral("/calibration_twopoint_locked.png")));

        QSignalSpy modified(d.get(), &CalibrationDialog::calibrationModified);
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        // The prompt list still holds only the earlier refusal, so the successful calibration
        // showed no message of its own.
        QCOMPARE(f.m_prompt.texts(), QStringList { QStringLiteral("Please enter a real value") });
        // The record goes out before the "on" signal, so a receiver of "on" can count on the table
        // having been handed the new values.
        QCOMPARE(m_order, (QStringList { "modified", "on" }));
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), 1);
        const auto v = modified.at(0).at(0).value<CalibrationValues>();
        QCOMPARE(int(v.m_type), 2);
        QCOMPARE(v.m_realValue1, 1.0);
        QCOMPARE(v.m_measuredValue1, 1.5);
        QCOMPARE(v.m_raw1, 1000);
        QCOMPARE(v.m_realValue2, 3.0);
        QCOMPARE(v.m_measuredValue2, 3.25);
        QCOMPARE(v.m_raw2, 2000);
        // The port is the channel given to place(), not the position, which is 0.
        QCOMPARE(v.m_port, 1);
        QCOMPARE(v.m_catalogueIndex, index);
        QVERIFY(!v.m_restoreDefault);
        QVERIFY(v.m_time.isValid());

        // Worked by hand from the two-point line.
        const SensorCalibrationInfo stored = f.table()->record(index);
        QCOMPARE(int(stored.m_type), 2);
        // The line runs through both points, over readings or raw samples as the record's flag
        // says. Over readings the gain is 2 / 1.75 = 1.142857 and the offset 1 - 1.142857 * 1.5 =
        // -0.714286. Over raw samples the gain is 2 / 1000 = 0.002 and the offset 1 - 0.002 * 1000
        // = -1; raw 2000 then gives 3, the second true value.
        const bool converted = f.catalogue()->record(index).m_calibrateConverted;
        const double gain = converted ? (3.0 - 1.0) / (3.25 - 1.5) : (3.0 - 1.0) / (2000 - 1000);
        QCOMPARE(stored.m_valueGain, gain);
        QCOMPARE(stored.m_valueOffset, 1.0 - gain * (converted ? 1.5 : 1000.0));
        QVERIFY(stored.m_valid);
    }

    void twoPointCalibratedDisplay()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.place(index, 1);
        // Stored before open(), so that the dialog comes up in its calibrated state: Default takes
        // the place of Calibrate and the time of the calibration is shown.
        const CalibrationValues stored = f.storeTwoPoint(index);

        auto d = open(index);
        QVERIFY(d->ui->timeStempLabel->isVisible());
        QCOMPARE(d->ui->timeStempLabel->text(), stored.m_time.toString(Qt::TextDate));
        QVERIFY(!d->ui->calibrateButton->isVisible());
        QVERIFY(d->ui->defaultButton->isVisible());
        // Stored numbers appear in their shortest form, "1" and "3.25", not with the three
        // decimals of a live reading.
        QCOMPARE(d->ui->firstRealValueEdit->text(), QStringLiteral("1"));
        QCOMPARE(d->ui->currentReadingEdit2->text(), QStringLiteral("3.25"));
        d->setReading(9.0, 3000); // a calibrated sensor shows its stored values
        QCOMPARE(d->ui->currentReadingEdit1->text(), QStringLiteral("1.5"));
        d->resize(560, 300);
        QVERIFY(d->grab().save(
            CalibrationFixture::reviewFolder() + QStringLiteral("/calibration_twopoint_calibrated.png")));

        // Cancel keeps the stored values in the edits.
        d->close();
        QCOMPARE(d->ui->firstRealValueEdit->text(), QStringLiteral("1"));
        // Closing a calibrated dialog sends no signal, so the calibration stays as it was.
        QVERIFY(m_order.isEmpty());

        d->show();
        QTest::mouseClick(d->ui->defaultButton, Qt::LeftButton);
        // For a sensor calibrated only in the table, Default sends "off" without a "modified"
        // record. The table entry is cleared, the dialog closes and the edits are emptied.
        QCOMPARE(m_order, QStringList { "off" });
        QVERIFY(!d->isVisible());
        QCOMPARE(int(f.table()->record(index).m_type), 0);
        QVERIFY(d->ui->firstRealValueEdit->text().isEmpty());
    }

    // Both ways out must behave alike: closing the window and pressing Cancel.
    void uncalibratedCancelClearsEdits_data()
    {
        QTest::addColumn<bool>("pressCancel");
        QTest::newRow("window closed") << false;
        QTest::newRow("Cancel pressed") << true;
    }
    void uncalibratedCancelClearsEdits()
    {
        QFETCH(bool, pressCancel);
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.place(index, 1);
        auto d = open(index);
        d->setReading(2.0, 100);
        d->ui->firstRealValueEdit->setText(QStringLiteral("4"));
        if (pressCancel) {
            // The way out is a button of the dialog, not only the title bar.
            d->show();
            QVERIFY(d->ui->cancelButton->isVisible());
            QTest::mouseClick(d->ui->cancelButton, Qt::LeftButton);
            QVERIFY(!d->isVisible());
            // 0 is QDialog::Rejected, so a caller that runs the dialog modally sees a cancel.
            QCOMPARE(d->result(), 0);
        } else {
            d->close();
        }
        // With no stored calibration to show, leaving drops the half-entered value and the
        // reading, so neither turns up when the dialog is next shown. A calibrated sensor keeps
        // its values in the edits instead.
        QVERIFY(d->ui->firstRealValueEdit->text().isEmpty());
        QVERIFY(d->ui->currentReadingEdit1->text().isEmpty());
        QVERIFY(m_order.isEmpty());
    }

    void embeddedWithLoggerCalibrationShowsOnlyReset()
    {
        // A two-point sensor that keeps its calibration in the logger.
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.catalogue()->mutableRecord(index)->m_embeddedCalibration = true;
        f.place(index, 2);
        // This goes into the calibration entry whose port place() has just set to 2.
        f.setup()->m_CalibrationEntries[0].m_Offset = 3.0f;
        CalibrationValues stored;
        stored.m_type = CalibrationValues::TwoPoint;
        f.table()->setSensorCalibrationValues(stored, index);
        auto d = open(index);
        // Both points are hidden along with Calibrate, which leaves resetting as the only action.
        QVERIFY(!d->ui->point1Label->isVisible());
        QVERIFY(!d->ui->point2Label->isVisible());
        QVERIFY(!d->ui->label_3->isVisible());
        QVERIFY(!d->ui->calibrateButton->isVisible());
        QVERIFY(d->ui->defaultButton->isVisible());
        QVERIFY(d->ui->defaultButton->isEnabled());

        QSignalSpy modified(d.get(), &CalibrationDialog::calibrationModified);
        // Here Default also sends a record, marked m_restoreDefault and carrying port 2, ahead of
        // the "off". The table-only sensor in twoPointCalibratedDisplay() sends "off" alone.
        QTest::mouseClick(d->ui->defaultButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 1);
        const auto v = modified.at(0).at(0).value<CalibrationValues>();
        QVERIFY(v.m_restoreDefault);
        QCOMPARE(v.m_port, 2);
        QCOMPARE(m_order, (QStringList { "modified", "off" }));
    }

    void onePoint()
    {
        const int index = f.recordOfType(CalibrationValues::OnePoint, 0);
        QVERIFY(index > 0);
        f.place(index, 0);
        auto d = open(index);
        QVERIFY(d->ui->point1Label->isVisible());
        QVERIFY(!d->ui->point2Label->isVisible());
        // True 25 against a reading of 23.
        d->setReading(23.0, 1800);
        // One locked row is enough for a one-point record, so Calibrate is enabled straight after
        // it.
        lock(*d, 1, QStringLiteral("25"));
        QVERIFY(d->ui->calibrateButton->isEnabled());
        QSignalSpy modified(d.get(), &CalibrationDialog::calibrationModified);
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        const auto v = modified.at(0).at(0).value<CalibrationValues>();
        QCOMPARE(int(v.m_type), 1);
        // The unused second point is sent as zeros.
        QCOMPARE(v.m_realValue2, 0.0);
        QCOMPARE(v.m_measuredValue2, 0.0);
        // The offset is the true value minus the reading, 25 - 23 = 2. The raw sample 1800 plays
        // no part in it.
        QCOMPARE(f.table()->record(index).m_valueOffset, 2.0);
        QVERIFY(f.table()->record(index).m_valid);
    }

    void iseAmplifier()
    {
        f.place(130, 0);
        // Set before open(), which hands the choice for position 0 to the dialog. The name label
        // and the record's m_iseIndex must both follow it.
        f.setup()->m_ISESelections[0] = 5007;
        auto d = open(130);
        QCOMPARE(d->ui->sensorNameLabel->text(), CSensorInfo::getISEName(5007));
        d->setReading(10.0, 2000);
        lock(*d, 1, QStringLiteral("10"));
        d->setReading(100.0, 2400);
        lock(*d, 2, QStringLiteral("100"));
        QVERIFY(d->ui->set2Button->isChecked());
        QSignalSpy modified(d.get(), &CalibrationDialog::calibrationModified);
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).value<CalibrationValues>().m_iseIndex, 5007);
        const SensorCalibrationInfo stored = f.table()->record(130);
        // An ISE amplifier does not get the plain line: over raw samples that would give (100 -
        // 10) / (2400 - 2000) = 0.225. The expected numbers are rounded to seven decimals, hence
        // the tolerance.
        QVERIFY(qAbs(stored.m_valueGain - 59.1693488) < 1e-6);
        QVERIFY(qAbs(stored.m_valueOffset - -66.1956048) < 1e-6);
    }

    void equalRawSamplesLeaveNoCalibration()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.place(index, 1);
        auto d = open(index);
        d->setReading(1.0, 1500);
        lock(*d, 1, QStringLiteral("1"));
        // The readings 1.0 and 2.0 differ, so the dialog lets them through, but both raw samples
        // are 1500 and a line over raw samples would divide by zero.
        d->setReading(2.0, 1500);
        lock(*d, 2, QStringLiteral("2"));
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        QCOMPARE(m_order, (QStringList { "modified", "on" }));
        // The signals only tell that the dialog accepted its input. Whether a calibration came of
        // it has to be read from the table, which ends with type 0, None.
        QCOMPARE(int(f.table()->record(index).m_type), 0);
    }

    // Each row breaks one rule only: the first repeats the reading 1.0 with valid real values, the
    // second has distinct readings and a negative real value.
    void refusals_data()
    {
        QTest::addColumn<QString>("reading2");
        QTest::addColumn<QString>("real1");
        QTest::addColumn<QString>("message");
        QTest::newRow("equal readings") << "1.0"
                                        << "1"
                                        << "The measured values cannot be the same.";
        QTest::newRow("negative real value") << "2.0"
                                             << "-1"
                                             << "The real values cannot be negative for this sensor.";
    }
    void refusals()
    {
        QFETCH(QString, reading2);
        QFETCH(QString, real1);
        QFETCH(QString, message);
        // The negative rule depends on the sensor, so the record must have a first measurement
        // whose range starts at 0 or above.
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0, true);
        QVERIFY(index > 0);
        f.place(index, 1);
        auto d = open(index);
        d->setReading(1.0, 1000);
        lock(*d, 1, real1);
        // The raw samples, 1000 and 2000, differ in both rows, so the first row is refused for its
        // equal readings alone.
        d->setReading(reading2.toDouble(), 2000);
        lock(*d, 2, QStringLiteral("5"));
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        QCOMPARE(f.m_prompt.texts().last(), message);
        // After a refusal the dialog stays open for another try and nothing is sent.
        QVERIFY(d->isVisible());
        QVERIFY(m_order.isEmpty());
    }

    void perMeasurementEqualValuesRefused()
    {
        int measurement = 0;
        const int index = f.perMeasurementTwoPoint(&measurement);
        if (index < 0)
            QSKIP("no per-measurement record with a two-point measurement");
        // The measurement found must be active and must also be the one the dialog opens on, so
        // the same index goes to place() and open().
        f.place(index, 1, measurement);
        auto d = open(index, measurement);
        d->setReading(1.0, 1000);
        lock(*d, 1, QStringLiteral("1"));
        // No new reading comes between the two locks, so both rows hold 1.0.
        lock(*d, 2, QStringLiteral("2"));
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        QCOMPARE(f.m_prompt.texts().last(), QStringLiteral("The measured values cannot be the same."));
        QVERIFY(m_order.isEmpty());
    }

    void rangeMessageAndSecondAttempt()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.place(index, 1);
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        auto d = open(index);
        d->setReading(1.0, 1000);
        // Return sets off the range check, so the message comes before any Set button is pressed.
        type(d->ui->firstRealValueEdit, QString::number(m.m_max + 100));
        const QString expected = QStringLiteral("The value is out of range\r\nSensor Range is:\r\n%1 to %2")
                                     .arg(QString::number(m.m_min), QString::number(m.m_max));
        QCOMPARE(f.m_prompt.texts(), QStringList { expected });
        // An out-of-range entry costs one refused lock. The second click locks the row although
        // nothing was typed in between.
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        QVERIFY(!d->ui->set1Button->isChecked());
        QCOMPARE(f.m_prompt.texts().last(), QStringLiteral("Please enter a real value"));
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton); // the second attempt goes through
        QVERIFY(d->ui->set1Button->isChecked());
    }

    void rangeCheckInCommaLanguage()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const int index = f.recordOfType(CalibrationValues::TwoPoint, 0);
        f.place(index, 1);
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        auto d = open(index);
        d->setReading(1.0, 1000);
        // One fixed decimal puts a comma in the text whatever the limit: a maximum of 10 would
        // give "10,5". A check that could not read the comma would show no message.
        type(d->ui->firstRealValueEdit, QLocale().toString(m.m_max + 0.5, 'f', 1));
        QCOMPARE(f.m_prompt.texts().size(), 1); // the comma form is checked, not skipped
    }

    // Type 4 stores the wheel radius in metres, so 15 mm becomes 0.015. Type 6 stores 1 for the
    // black wheel and 0 for the green one.
    void wheels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("factor");
        QTest::newRow("radius 15 mm") << 4 << 1 << 0.015;
        QTest::newRow("radius 5 mm") << 4 << 0 << 0.005;
        QTest::newRow("black wheel") << 6 << 1 << 1.0;
        QTest::newRow("green wheel") << 6 << 0 << 0.0;
    }
    void wheels()
    {
        QFETCH(int, type);
        QFETCH(int, item);
        QFETCH(double, factor);
        const int index = f.recordOfType(type);
        QVERIFY(index > 0);
        f.place(index, 1);
        auto d = open(index);
        QVERIFY(d->ui->radiusComboBox->isVisible());
        QVERIFY(!d->ui->point1Label->isVisible());
        QVERIFY(!d->ui->set1Button->isVisible());
        // A wheel needs no reading and no locked row, so Calibrate is enabled as soon as the
        // dialog opens.
        QVERIFY(d->ui->calibrateButton->isEnabled());
        QCOMPARE(d->ui->radiusComboBox->count(), type == 4 ? 3 : 2);
        d->ui->radiusComboBox->setCurrentIndex(item);
        QSignalSpy modified(d.get(), &CalibrationDialog::calibrationModified);
        QTest::mouseClick(d->ui->calibrateButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(int(modified.at(0).at(0).value<CalibrationValues>().m_type), type);
        QCOMPARE(f.table()->record(index).m_factor, factor);

        // Reopening selects the stored choice.
        auto again = open(index);
        // The way back from stored factor to list item: 0.015 must select item 1 again. The second
        // dialog can only know this from what was stored, not from the first one's widgets.
        QCOMPARE(again->ui->radiusComboBox->currentIndex(), item);
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file needs
// its generated code compiled in the same file.
QUVARIN_TEST_MAIN(TestCalibrationDialogs)
#include "tst_calibrationdialogs.moc"
