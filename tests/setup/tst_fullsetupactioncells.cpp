/*
 * Builds single cells of the full setup, wires their signals to the fixture's setup controller and
 * compares what they emit with what ends up in the setup. Zero and calibrate cells stand alone,
 * while trigger cells share an exclusive button group, since a trigger belongs to one row at a
 * time. A modal dialog blocks the click that opens it, so a timer started in init() finds the open
 * dialog, notes its class name in m_modal and rejects it, or passes it to m_onModal. A test that
 * wants to work inside a dialog must therefore set m_onModal before the click.
 */
#include "calibrationfixture.h"

#include "core/dataconversion.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationrundialog.h"
#include "setup/fullsetupactioncells.h"
#include "setup/triggerdialog.h"
#include "ui_calibrationdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

using quvarin::test::CalibrationFixture;

// The full setup's reading and zero, trigger and calibrate cells, each built alone and
// connected to the real setup controller as the window connects them.
class TestFullSetupActionCells : public QObject
{
    Q_OBJECT

    CalibrationFixture f;
    QStringList m_modal; // class names of the modal dialogs that ran
    // Keeps ticking inside a modal dialog's own event loop, which is what lets a test get past a
    // click that opens one.
    QTimer m_closer;
    // Runs on the next modal dialog instead of closing it.
    std::function<void(QDialog *)> m_onModal;

    // The signal is connected after init(), so anything emitted during init() would not reach the
    // setup. The caller owns the cell, which is gone before cleanup() tears the fixture down.
    std::unique_ptr<FullSetupSetZeroColumn> zeroCell(int position)
    {
        auto cell = std::make_unique<FullSetupSetZeroColumn>(position, f.setupController());
        cell->init();
        connect(cell.get(), &FullSetupSetZeroColumn::zeroModified, f.setupController(), &CSetupWindow::zeroChanged);
        cell->show();
        return cell;
    }

    // Finds the first catalogue record, from index 1, whose trigger ability equals the argument.
    // It must also have a measurement with a real range, because triggerLevel() computes a level
    // between its minimum and maximum, and an input type other than 153. Returns -1 when no record
    // fits.
    int triggerable(bool can) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            if (r.m_canTrigger == can && r.usedMeasurements() > 0
                && r.m_measurements[0].m_max > r.m_measurements[0].m_min && r.m_inputType != 153)
                return i;
        }
        return -1;
    }

    // Trigger cells for the sensors at positions 0.., in one exclusive group.
    struct TriggerRow {
        // Owns the whole row: the group is its child and the layout makes the cells its children.
        // The plain pointers below are valid only as long as the holder lives.
        std::unique_ptr<QWidget> holder;
        QButtonGroup *group;
        QList<FullSetupTriggerColumn *> cells;
    };
    TriggerRow triggerRow(const QList<int> &catalogueIndices)
    {
        TriggerRow row;
        row.holder = std::make_unique<QWidget>();
        row.group = new QButtonGroup(row.holder.get());
        // Checking one row's button unchecks the others without a click on them;
        // triggerFollowsGroup() depends on this.
        row.group->setExclusive(true);
        auto *layout = new QHBoxLayout(row.holder.get());
        for (int i = 0; i < catalogueIndices.size(); ++i) {
            // The fixture's second argument counts from 1 and cell positions from 0, hence i + 1.
            // The sensor is reported before its cell is created.
            f.report(catalogueIndices.at(i), i + 1);
            auto *cell = new FullSetupTriggerColumn(i, catalogueIndices.at(i), f.setupController());
            cell->init();
            row.group->addButton(cell->getTriggerRadioButton());
            connect(cell, &FullSetupTriggerColumn::sensorTriggerModified, f.setupController(),
                &CSetupWindow::triggerChanged);
            layout->addWidget(cell);
            row.cells << cell;
        }
        row.holder->show();
        return row;
    }

    // Goes through the button's mouse handling, unlike setChecked(), so the cell reacts as it does
    // to a user.
    static void click(FullSetupTriggerColumn *cell)
    {
        QTest::mouseClick(cell->TriggerRadioButton, Qt::LeftButton, {}, cell->TriggerRadioButton->rect().center());
    }

    std::unique_ptr<FullSetupCalibrateColumn> calibrateCell(int catalogueIndex, int position = 0)
    {
        auto cell = std::make_unique<FullSetupCalibrateColumn>(position, f.setupController());
        cell->init();
        // The sensor is set before the signals are connected, so the first state of the use box
        // does not reach the controller as a change.
        cell->setSensorID(catalogueIndex, 0);
        connect(cell.get(), &FullSetupCalibrateColumn::calibrationChanged, f.setupController(),
            &CSetupWindow::on_calibrationChanged);
        connect(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged, f.setupController(),
            &CSetupWindow::on_UseCalibrationChanged);
        cell->show();
        return cell;
    }

    // Stores the same two points whatever the type, each real value 0.5 above its measured one, so
    // the rows of useBox() differ by type and not by numbers. The type is cast without a check, so
    // it must be a value the enum knows.
    void storeCalibration(int catalogueIndex, int type)
    {
        CalibrationValues values;
        values.m_type = CalibrationValues::Type(type);
        values.m_catalogueIndex = catalogueIndex;
        values.m_realValue1 = 1.0;
        values.m_measuredValue1 = 0.5;
        values.m_raw1 = 100;
        values.m_realValue2 = 3.0;
        values.m_measuredValue2 = 2.5;
        values.m_raw2 = 900;
        f.table()->setSensorCalibrationValues(values, catalogueIndex);
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        m_closer.setInterval(20);
        connect(&m_closer, &QTimer::timeout, this, [this] {
            // Null when no modal widget is open or when it is not a dialog; such a tick does
            // nothing.
            auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!w)
                return;
            // Noted on every tick that finds a dialog, so one that stayed open would appear again
            // 20 ms later. A test that expects a single name thereby also checks that the dialog
            // closed at once.
            m_modal << QString::fromLatin1(w->metaObject()->className());
            if (m_onModal) {
                // Moved out and cleared before it runs, so it serves one dialog only and a tick
                // during the call cannot start it again. The explicit null is needed because a
                // moved-from std::function has no defined content.
                auto run = std::move(m_onModal);
                m_onModal = nullptr;
                run(w);
            } else {
                // Ends the dialog's event loop as a cancel, so the blocked click returns.
                w->reject();
            }
        });
    }
    void init()
    {
        f.setUp();
        m_modal.clear();
        m_onModal = nullptr;
        m_closer.start();
    }
    void cleanup()
    {
        // Stopped first, so that no tick can act while the fixture is being taken down.
        m_closer.stop();
        f.tearDown();
    }

    // The reading text: three decimals in the C form, the unit in brackets. A colour of the
    // colorimeter reads in % only against its reference: without one it says so.
    void readingText_data()
    {
        QTest::addColumn<int>("catalogueIndex"); // -1: a record with a unit
        QTest::addColumn<QString>("unit");       // set on the measurement; "-" keeps the record's
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("reference");   // of red, the first colour
        QTest::addColumn<QString>("shown");
        QTest::newRow("unit") << -1 << "mV" << 12.0 << -1.0 << "12.000 (mV)";
        // Cut to three decimals: -0.12345 shows as -0.123.
        QTest::newRow("negative") << -1 << "kPa" << -0.12345 << -1.0 << "-0.123 (kPa)";
        QTest::newRow("no unit") << -1 << "" << 1.5 << -1.0 << "1.500";
        // Records 79 and 93 show V whatever unit the measurement carries: here "bpm" and below an
        // empty unit both end as "(V)".
        QTest::newRow("record 79") << 79 << "bpm" << 1.5 << -1.0 << "1.500 (V)";
        QTest::newRow("record 93") << 93 << "" << 0.0 << -1.0 << "0.000 (V)";
        // Passing through float can change the number, so the row uses the converted value and not
        // the constant itself.
        const double noValue = double(float(CDataConversion::NoValue)); // as the snapshot converts
        QTest::newRow("red, no reference") << 225 << "%" << noValue << -1.0 << "Calibrate to read in %";
        // A reference of 0 is treated like the unset -1: no percentage can be taken against it, so
        // the same hint appears.
        QTest::newRow("red, no light at calibration") << 225 << "%" << noValue << 0.0 << "Calibrate to read in %";
        // The value is already a percentage: 50 with a reference of 2000 shows 50.000 and is not
        // divided again.
        QTest::newRow("red, calibrated") << 225 << "%" << 50.0 << 2000.0 << "50.000 (%)";
    }
    void readingText()
    {
        QFETCH(int, catalogueIndex);
        QFETCH(QString, unit);
        QFETCH(double, value);
        QFETCH(double, reference);
        QFETCH(QString, shown);
        // German would write "12,000", so text formatted with the default locale fails the
        // comparison.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        f.setup()->m_ColorimeterReference[0] = reference;
        CSensorProperties *sensor = f.report(catalogueIndex < 0 ? f.recordWithMeasurements(1) : catalogueIndex, 1);
        if (CMeasurementSetup *m = sensor->GetMeasurement(0))
            m->m_Unit = unit;
        auto cell = zeroCell(0);
        // "Wait" stands until a reading arrives, and changing the measurement index below brings
        // it back, so an old value is never shown under a new measurement.
        QCOMPARE(cell->currentReadingLabel->text(), QStringLiteral("Wait"));
        cell->setReading(value);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(cell->currentReadingLabel->text(), shown);
        cell->setMeasurementIndex(0);
        QCOMPARE(cell->currentReadingLabel->text(), QStringLiteral("Wait"));
        cell->UnsupportShowReading();
        QCOMPARE(cell->currentReadingLabel->text(), QStringLiteral("N/A"));
        QVERIFY(!cell->currentReadingLabel->isEnabled());
        // -1 means no reference; the fixture's setup is put back to that.
        f.setup()->m_ColorimeterReference[0] = -1.0;
    }

    // Set and Reset report the reading on display; the setup stores it.
    void zeroSetAndReset()
    {
        CSensorProperties *sensor = f.report(f.recordWithMeasurements(1), 1);
        auto cell = zeroCell(0);
        QSignalSpy zero(cell.get(), &FullSetupSetZeroColumn::zeroModified);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        QCOMPARE(zero.count(), 1);
        // The first argument tells whether the zero is on and the second is the reading. Before
        // any reading has arrived, that is 0.0.
        QCOMPARE(zero.at(0), (QVariantList { true, 0.0, 0, 0 }));
        QCOMPARE(cell->setButton->text(), QStringLiteral("Reset"));
        QVERIFY(cell->setButton->isChecked());

        cell->setReading(2.5);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        // Reset reports the current reading as well, 2.5, and not the zero it removes.
        QCOMPARE(zero.at(1), (QVariantList { false, 2.5, 0, 0 }));
        QCOMPARE(cell->setButton->text(), QStringLiteral("Set"));
        cell->setReading(3.25);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        QCOMPARE(zero.at(2), (QVariantList { true, 3.25, 0, 0 }));
        QVERIFY(sensor->GetMeasurement(0)->m_bZeroOn);
        // Written by the controller through the connection made in zeroCell(); the cell itself
        // only emits.
        QCOMPARE(sensor->GetMeasurement(0)->m_ZeroValue, 3.25);
    }

    // The window's redraw follows the setup and reports nothing.
    void zeroRedraw()
    {
        f.report(f.recordWithMeasurements(1), 1);
        auto cell = zeroCell(0);
        QSignalSpy zero(cell.get(), &FullSetupSetZeroColumn::zeroModified);
        cell->setMeasurementIndex(1);
        cell->setZeroEnabled(true);
        // Needed here to bring the button in line with the flag set just above.
        cell->updateSetButton();
        QVERIFY(cell->setButton->isChecked());
        QCOMPARE(cell->setButton->text(), QStringLiteral("Reset"));
        cell->setZeroEnabled(false);
        // No updateSetButton() this time: the two calls before the check have to uncheck the
        // button by themselves.
        cell->setMeasurementIndex(0);
        QVERIFY(!cell->setButton->isChecked());
        QCOMPARE(zero.count(), 0);
        cell->setDisabled(true);
        QVERIFY(!cell->setButton->isEnabled());
        QVERIFY(!cell->currentReadingLabel->isEnabled());
    }

    // Calibration use switched off forces "Set" once, with or without a zero.
    void zeroCalibrationOff_data()
    {
        QTest::addColumn<bool>("zeroSet");
        QTest::newRow("zero set") << true;
        QTest::newRow("no zero") << false;
    }
    void zeroCalibrationOff()
    {
        QFETCH(bool, zeroSet);
        f.report(f.recordWithMeasurements(1), 1);
        auto cell = zeroCell(0);
        cell->setReading(4.0);
        cell->setZeroEnabled(zeroSet);
        cell->updateSetButton();
        QSignalSpy zero(cell.get(), &FullSetupSetZeroColumn::zeroModified);
        // Switching calibration use on leaves the zero alone; only switching it off, below,
        // produces a report.
        cell->UsingCalibration(true, 0);
        QCOMPARE(zero.count(), 0);
        cell->UsingCalibration(false, 0);
        QCOMPARE(zero.count(), 1);
        // The report carries the reading on display, 4.0, and is the same for both rows, so
        // listeners hear of it even when no zero was set.
        QCOMPARE(zero.at(0), (QVariantList { false, 4.0, 0, 0 }));
        QCOMPARE(cell->setButton->text(), QStringLiteral("Set"));
        QVERIFY(!cell->setButton->isChecked());
    }

    // A row whose dialog holds no trigger: the click clears the setup's trigger and shows Set;
    // a second click removes the trigger again.
    void triggerClicks()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index, index });
        FullSetupTriggerColumn *cell = row.cells.at(1);
        CSetupInfo *s = f.setup();
        // A trigger already held by row 0, so that the cleared type and channel below prove that
        // the click reached the setup.
        s->m_TriggerType = 5;
        s->m_TriggerChannel = 0;
        QSignalSpy modified(cell, &FullSetupTriggerColumn::sensorTriggerModified);
        click(cell);
        QCOMPARE(modified.count(), 1);
        // The second argument is the cell's position, the fourth the raw level and the last the
        // trigger type. An empty dialog gives type 0, so the controller clears the trigger
        // although the button ends up checked.
        QCOMPARE(modified.at(0), (QVariantList { false, 1, 0, 0, 0 }));
        QCOMPARE(s->m_TriggerType, 0);
        QCOMPARE(s->m_TriggerChannel, -1);
        QVERIFY(cell->TriggerRadioButton->isChecked());
        QVERIFY(cell->SetButton->isVisible());

        click(cell);
        // Removal is told apart from the empty choice above by -1 in the third and fourth
        // arguments, where the first click had 0.
        QCOMPARE(modified.last(), (QVariantList { false, 1, -1, -1, 0 }));
        QVERIFY(!cell->TriggerRadioButton->isChecked());
        QVERIFY(!cell->SetButton->isVisible());
        QVERIFY(!cell->isTrigger());
        // An exclusive group does not let a click uncheck its own checked button, so the cell has
        // to clear it in another way, and this confirms that it does.
        QCOMPARE(row.group->checkedButton(), nullptr);
    }

    void triggerNotAllowed()
    {
        const int index = triggerable(false);
        QVERIFY(index > 0);
        TriggerRow row = triggerRow({ index });
        FullSetupTriggerColumn *cell = row.cells.at(0);
        // The dialog is given a trigger, so the refusal below must come from the sensor and not
        // from an empty dialog. The report looks like a removal: type 0 with -1 twice.
        cell->m_pTriggerDialog->m_triggerType = 5;
        QSignalSpy modified(cell, &FullSetupTriggerColumn::sensorTriggerModified);
        click(cell);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0), (QVariantList { false, 0, -1, -1, 0 }));
    }

    // A delay trigger set through the cell's own dialog, then clicked off and on again.
    void triggerDelay()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index, index });
        FullSetupTriggerColumn *cell = row.cells.at(1);
        // The Set button shows only on a checked row, so the row is clicked before the dialog can
        // be opened.
        click(cell);
        // Installed before the press on Set, which does not return until the dialog has closed.
        m_onModal = [](QDialog *d) {
            // The cast is unchecked; the class name compared after the click confirms that it was
            // this dialog.
            auto *dialog = static_cast<TriggerDialog *>(d);
            dialog->DelayRadioButton->setChecked(true);
            dialog->DelaySamplingEdit->setText(QStringLiteral("300"));
            dialog->OkButton->click();
        };
        QTest::mouseClick(cell->SetButton, Qt::LeftButton);
        QCOMPARE(m_modal, QStringList { "TriggerDialog" });
        CSetupInfo *s = f.setup();
        QCOMPARE(s->m_TriggerType, 5);
        QCOMPARE(s->m_TriggerChannel, 1);
        QCOMPARE(s->m_TriggerDelay, 300);

        // Clicking off clears the setup, but the dialog keeps its choice, so the next click brings
        // back type 5 on channel 1. A delay has no level, hence the raw level of -1.
        click(cell);
        QCOMPARE(s->m_TriggerType, 0);
        click(cell);
        QCOMPARE(s->m_TriggerType, 5);
        QCOMPARE(s->m_TriggerChannel, 1);
        QCOMPARE(s->m_TriggerRawLevel, -1);
    }

    // A level trigger's click reports the raw level of the dialog's level.
    void triggerLevel()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index });
        FullSetupTriggerColumn *cell = row.cells.at(0);
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        TriggerDialog *dialog = cell->m_pTriggerDialog;
        dialog->m_triggerType = 2;
        // Three quarters up the measurement's range, so a range of 0 to 10 gives 7.5. This stays
        // clear of both ends.
        dialog->m_level = m.m_min + (m.m_max - m.m_min) * 0.75;
        dialog->m_levelIndex = 0;
        const int raw = p_LogicManager->findRawValue(index, 0, dialog->m_level);
        // A raw level of 0 would match a field that was never filled, and the comparisons below
        // would then prove nothing.
        QVERIFY(raw != 0);
        QSignalSpy modified(cell, &FullSetupTriggerColumn::sensorTriggerModified);
        click(cell);
        QCOMPARE(modified.at(0), (QVariantList { true, 0, 0, raw, 2 }));
        const CSetupInfo *s = f.setup();
        QCOMPARE(s->m_TriggerType, 2);
        QCOMPARE(s->m_TriggerChannel, 0);
        QCOMPARE(s->m_TriggerRawLevel, raw);
    }

    // The flag follows the group: a row another row displaced sets the trigger on its next click.
    void triggerFollowsGroup()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index, index });
        for (FullSetupTriggerColumn *cell : row.cells)
            cell->m_pTriggerDialog->m_triggerType = 5;
        click(row.cells.at(0));
        QCOMPARE(f.setup()->m_TriggerChannel, 0);
        // The group unchecks row 0, which receives no click of its own, yet its flag and its Set
        // button have to follow.
        click(row.cells.at(1));
        QCOMPARE(f.setup()->m_TriggerChannel, 1);
        QVERIFY(!row.cells.at(0)->isTrigger());
        QVERIFY(!row.cells.at(0)->SetButton->isVisible());
        // Had row 0 kept its flag, this click would count as a second one and remove the trigger
        // instead of setting it.
        click(row.cells.at(0));
        QCOMPARE(f.setup()->m_TriggerType, 5);
        QCOMPARE(f.setup()->m_TriggerChannel, 0);
        QVERIFY(row.cells.at(0)->TriggerRadioButton->isChecked());
    }

    // Disabling the holder clears the setup's trigger type silently; another row only unchecks.
    void triggerDisabled()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index, index });
        for (FullSetupTriggerColumn *cell : row.cells)
            cell->m_pTriggerDialog->m_triggerType = 5;
        click(row.cells.at(0));
        CSetupInfo *s = f.setup();
        QCOMPARE(s->m_TriggerType, 5);
        QSignalSpy first(row.cells.at(0), &FullSetupTriggerColumn::sensorTriggerModified);
        QSignalSpy second(row.cells.at(1), &FullSetupTriggerColumn::sensorTriggerModified);
        // Row 1 does not hold the trigger, so the setup keeps type 5. Disabling row 0 below does
        // clear it.
        row.cells.at(1)->setDisabled(true);
        QCOMPARE(s->m_TriggerType, 5);
        QVERIFY(row.cells.at(0)->TriggerRadioButton->isChecked());
        QVERIFY(!row.cells.at(1)->TriggerRadioButton->isEnabled());
        row.cells.at(0)->setDisabled(true);
        QCOMPARE(s->m_TriggerType, 0);
        QVERIFY(!row.cells.at(0)->TriggerRadioButton->isChecked());
        QVERIFY(!row.cells.at(0)->SetButton->isVisible());
        // Counts both rows: the setup was changed without a signal from either.
        QCOMPARE(first.count() + second.count(), 0);
        row.cells.at(0)->setDisabled(false);
        QVERIFY(row.cells.at(0)->TriggerRadioButton->isEnabled());
    }

    // A new sensor on a row removes the trigger only from the row that held it.
    void triggerSensorChanged()
    {
        const int index = triggerable(true);
        TriggerRow row = triggerRow({ index, index });
        for (FullSetupTriggerColumn *cell : row.cells)
            cell->m_pTriggerDialog->m_triggerType = 5;
        click(row.cells.at(0));
        QSignalSpy other(row.cells.at(1), &FullSetupTriggerColumn::sensorTriggerModified);
        // The index is the same as before; the call itself counts as a new sensor, so only who
        // holds the trigger decides the outcome.
        row.cells.at(1)->updateTriggerList(index);
        QCOMPARE(other.count(), 0);
        QCOMPARE(f.setup()->m_TriggerChannel, 0);
        QCOMPARE(f.setup()->m_TriggerType, 5);
        row.cells.at(0)->updateTriggerList(index);
        QCOMPARE(f.setup()->m_TriggerType, 0);
        QVERIFY(!row.cells.at(0)->TriggerRadioButton->isChecked());
        QVERIFY(!row.cells.at(0)->SetButton->isVisible());
    }

    // The use box: the logger's own offset inside the sensor list, or a stored one- or
    // two-point calibration or drop volume (so a Reset unchecks it and the summary follows).
    void useBox_data()
    {
        QTest::addColumn<int>("type");       // the record's calibration type
        QTest::addColumn<int>("stored");     // stored type, -1 none
        QTest::addColumn<float>("offset");   // the logger's offset at the cell's position
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("checked");
        QTest::newRow("nothing") << 2 << -1 << 0.0f << 0 << false;
        QTest::newRow("logger offset") << 2 << -1 << 0.5f << 0 << true;
        // The same 0.5 as in the row above, but at position 1, past the sensors in the list, so it
        // is ignored.
        QTest::newRow("offset outside the list") << 2 << -1 << 0.5f << 1 << false;
        QTest::newRow("stored two-point") << 2 << 2 << 0.0f << 0 << true;
        QTest::newRow("stored one-point") << 1 << 1 << 0.0f << 0 << true;
        // A stored wheel calibration exists and still does not check the box, unlike types 1, 2
        // and 3.
        QTest::newRow("stored wheel") << 4 << 4 << 0.0f << 0 << false;
        QTest::newRow("stored drop volume") << 3 << 3 << 0.0f << 0 << true;
    }
    void useBox()
    {
        QFETCH(int, type);
        QFETCH(int, stored);
        QFETCH(float, offset);
        QFETCH(int, position);
        QFETCH(bool, checked);
        const int index = f.recordOfType(type);
        QVERIFY(index > 0);
        f.place(index, 2);
        // The offset and the stored values must be in place before the cell is built, because the
        // box takes its first state from them then.
        f.setup()->m_CalibrationEntries[size_t(position)].m_Offset = offset;
        if (stored >= 0)
            storeCalibration(index, stored);
        auto cell = calibrateCell(index, position);
        QCOMPARE(cell->useCheckBox->isChecked(), checked);
        // The box only displays the state; the user cannot switch it.
        QVERIFY(!cell->useCheckBox->isEnabled());

        // A calibration the dialog makes checks it; the change is reported once.
        QSignalSpy use(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged);
        // Emitted by hand in place of a finished calibration.
        emit cell->m_pCalibrationDialog->CalibrationIsOn(true);
        QVERIFY(cell->useCheckBox->isChecked());
        // Only a change of state is reported, so a box that was already checked gives 0 reports
        // and an unchecked one gives 1.
        QCOMPARE(use.count(), checked ? 0 : 1);
        emit cell->m_pDropCounterDialog->CalibrationIsOn(false);
        QCOMPARE(use.last(), (QVariantList { false, position }));
    }

    // Set on a two-point sensor reports calibration off first, then runs the reused dialog.
    void twoPointSet()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint);
        f.place(index, 2);
        auto cell = calibrateCell(index);
        auto zero = zeroCell(0);
        // The zero cell listens to the calibrate cell, so the "off" report from Set also removes
        // the zero. Its button reading "Set" further down shows that the report arrived.
        connect(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged, zero.get(),
            &FullSetupSetZeroColumn::UsingCalibration);
        zero->setZeroEnabled(true);
        zero->updateSetButton();
        QSignalSpy use(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged);
        CalibrationDialog *dialog = cell->m_pCalibrationDialog;
        // Returns only after the timer has rejected the dialog, so the report and the class name
        // can be checked straight away.
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        QCOMPARE(m_modal, QStringList { "CalibrationDialog" });
        QCOMPARE(use.count(), 1);
        QCOMPARE(use.at(0), (QVariantList { false, 0 }));
        QVERIFY(!cell->useCheckBox->isChecked());
        QCOMPARE(zero->setButton->text(), QStringLiteral("Set"));
        QCOMPARE(f.logCount("FullSetupCalibrateColumn::on_setButton_clicked 0"), 1);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        // A second press must open the same object: same pointer and still a single child of that
        // class.
        QCOMPARE(cell->m_pCalibrationDialog, dialog);
        QCOMPARE(cell->findChildren<CalibrationDialog *>().size(), 1);

        // What the dialog produces reaches the setup controller.
        CalibrationValues values;
        values.m_type = CalibrationValues::TwoPoint;
        values.m_catalogueIndex = index;
        QSignalSpy changed(cell.get(), &FullSetupCalibrateColumn::calibrationChanged);
        // The cell passes the values on and adds its position as the second argument. The
        // controller logs the call, so the log count shows that the connection works to its end.
        emit dialog->calibrationModified(values);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), 0);
        QCOMPARE(f.logCount("CSetupWindow::on_calibrationChanged"), 1);
    }

    void dropCounters_data()
    {
        // Both catalogue indices open the drop counter's dialog in place of the two-point one, and
        // Set reports calibration off once here too.
        QTest::addColumn<int>("index");
        QTest::newRow("33") << 33;
        QTest::newRow("109") << 109;
    }
    void dropCounters()
    {
        QFETCH(int, index);
        f.place(index, 2);
        auto cell = calibrateCell(index);
        QSignalSpy use(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        QCOMPARE(m_modal, QStringList { "DropCounterCalibration" });
        QCOMPARE(use.count(), 1);
        QCOMPARE(cell->findChildren<DropCounterCalibration *>().size(), 1);
    }

    // Every press on a CO2 sensor makes a new run dialog; the cell owns them all.
    void carbonDioxideRuns()
    {
        const int index = f.recordOfType(CalibrationValues::CarbonDioxideRun);
        QVERIFY(index > 0);
        f.place(index, 2);
        auto cell = calibrateCell(index);
        QSignalSpy use(cell.get(), &FullSetupCalibrateColumn::UseCalibrationChanged);
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        CCalibrationRunDialog *first = cell->m_pCalibrationRunDialog;
        QVERIFY(first);
        // The run dialog is not modal: the click returns while it is still open, and m_modal stays
        // empty below.
        QVERIFY(first->isVisible());
        QTest::mouseClick(cell->setButton, Qt::LeftButton);
        // The first dialog still exists as a child of the cell, so its address cannot have been
        // reused and different pointers mean different dialogs.
        QVERIFY(cell->m_pCalibrationRunDialog != first);
        QCOMPARE(cell->findChildren<CCalibrationRunDialog *>().size(), 2);
        QVERIFY(m_modal.isEmpty());
        // Unlike the two-point and drop counter sensors, pressing Set here reports nothing; the
        // use box changes only when a run dialog says so.
        QCOMPARE(use.count(), 0);
        emit cell->m_pCalibrationRunDialog->CalibrationIsOn(true);
        QVERIFY(cell->useCheckBox->isChecked());
        QCOMPARE(use.count(), 1);
    }

    // Readings reach the two-point dialog whether or not it is open.
    void readingsForwarded()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint);
        f.place(index, 2);
        auto cell = calibrateCell(index);
        QVERIFY(!cell->m_pCalibrationDialog->isVisible());
        QSignalSpy arrived(cell->m_pCalibrationDialog, &CalibrationDialog::FirstReadingHasArrived);
        // The dialog has never been opened, so it has to take in readings while hidden.
        cell->setReading(1.25, 300);
        QCOMPARE(arrived.count(), 1);
        // Only the beginning is compared, which leaves the number of decimals open.
        QVERIFY(cell->m_pCalibrationDialog->ui->currentReadingEdit1->text().startsWith(QStringLiteral("1.25")));
        // Disabling turns off the Set button, while the use box remains in view.
        cell->setDisabled(true);
        QVERIFY(!cell->setButton->isEnabled());
        QVERIFY(cell->useCheckBox->isVisible());
    }
};

QUVARIN_TEST_MAIN(TestFullSetupActionCells)
#include "tst_fullsetupactioncells.moc"
