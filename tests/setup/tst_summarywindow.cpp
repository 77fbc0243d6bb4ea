/*
 * Drives the setup summary window from end to end. A test sets up the shared fixture, puts sensors
 * into the setup with reportActive(), lets updateMinimalSetupWindow() rebuild the table and reads
 * the result back as one line of text from layout(). Clicks, signals and dialog calls then change
 * the setup, and the table, the settings file or a signal spy shows the effect. A rebuild replaces
 * the row widgets, so rows are looked up again after it and flush() carries out the pending
 * deletions. The name cells of the full setup are also tried on their own, without the window.
 */
#include "setupcontrollerfixture.h"

#include "app/multilanguage.h"
#include "inireader.h"
#include "setup/runsetupdialog.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/sensornamechooser.h"
#include "setup/setupsummaryrows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>

using quvarin::test::SetupControllerFixture;

// The "Current Setup Summary" window: its rebuild, its rows, the name chooser and its flows,
// driven through the real main window with a fake logger.
class TestSummaryWindow : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;

    // Asks the fixture each time instead of keeping a pointer, since every test sets the fixture
    // up and cleanup() tears it down again.
    CMinimalSetupWindow *w() const { return f.summary(); }
    QTableWidget *table() const { return w()->sensorsTable(); }

    // Built from the directory of the test binary, so the pictures land in the same place whatever
    // the working directory is.
    static QString reviewFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../review"); }

    // "S<position>[+]" sensor row (+ checked), "M<position>.<measurement>[t][z]", "-" separator.
    QString layout() const
    {
        // For example "S1+ - M1.0 -" is the ticked sensor at position 1, a separator, that
        // sensor's measurement 0 and a separator. The position counts the selected sensors, not
        // the table rows, so it stays 1 when the sensor before it has no row.
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r) {
            QWidget *cell = table()->cellWidget(r, 0);
            // The casts decide the kind of row. A cell without a widget fails both and ends in the
            // last branch, where it is reported as a bad separator.
            if (auto *row = qobject_cast<CSetupSummaryRow *>(cell)) {
                out << QStringLiteral("S%1%2").arg(row->m_sensorIndex).arg(row->sesnorCheckBox->isChecked() ? "+" : "");
                // Wrong heights or styles add words to the text, so every comparison of a layout
                // checks these too.
                if (table()->rowHeight(r) != 40)
                    out << QStringLiteral("bad height");
            } else if (auto *m = qobject_cast<CSetupSummaryMeasurement *>(cell)) {
                out << QStringLiteral("M%1.%2%3%4")
                           .arg(m->m_sensorIndex)
                           .arg(m->m_measurementIndex)
                           .arg(m->m_triggerSensor ? "t" : "")
                           .arg(m->m_zeroSet ? "z" : "");
            } else {
                out << QStringLiteral("-");
                if (table()->rowHeight(r) != 2 || !cell
                    || cell->styleSheet() != QStringLiteral("background-color: rgb(227,227,227);"))
                    out << QStringLiteral("bad separator");
            }
        }
        return out.join(QLatin1Char(' '));
    }
    // Finds a row by sensor position, because table rows shift with the number of measurements
    // shown. Returns null if the sensor has no row. The callers use the result directly, so the
    // sensor must have been listed by a rebuild, and the pointer should be fetched again after the
    // next one.
    CSetupSummaryRow *sensorRow(int position) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (auto *row = qobject_cast<CSetupSummaryRow *>(table()->cellWidget(r, 0)))
                if (row->m_sensorIndex == position)
                    return row;
        return nullptr;
    }
    // Null also when the measurement is switched off, since only active ones get a row.
    CSetupSummaryMeasurement *measurementRow(int position, int measurement) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (auto *m = qobject_cast<CSetupSummaryMeasurement *>(table()->cellWidget(r, 0)))
                if (m->m_sensorIndex == position && m->m_measurementIndex == measurement)
                    return m;
        return nullptr;
    }
    // Sets every measurement flag of the reported sensor, so those not listed in active are
    // switched off and an empty list leaves the sensor without any. The returned object belongs to
    // the setup, which lets a test change further fields before it rebuilds the window.
    CSensorProperties *reportActive(int catalogueIndex, int channel, QList<int> active)
    {
        CSensorProperties *s = f.report(catalogueIndex, channel);
        for (int i = 0; i < s->GetNumMeasurements(); ++i)
            s->GetMeasurement(i)->m_bActive = active.contains(i);
        return s;
    }
    // Starts at 1 to leave out record 0, the "Empty" entry. A result of -1 means no hidden record
    // exists; rebuild() relies on the catalogue having one.
    int hiddenRecord() const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i)
            if (f.catalogue()->record(i).m_hidden)
                return i;
        return -1;
    }
    void flush()
    {
        // processEvents() alone does not deliver the events posted by deleteLater(), so they are
        // sent explicitly first. Without this the QPointer checks would still see closed dialogs,
        // and replaced rows would pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run, while each test calls setUp() for itself. The folder has to
        // exist beforehand because QImage::save() does not create directories.
        f.setUpDevices();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }
    void init() { MultiLanguage::rtl = false; }
    // Qt Test calls this after a failed test as well. Both direction settings are global, so
    // resetting them here keeps a right-to-left test that stopped early from mirroring the next
    // one.
    void cleanup()
    {
        MultiLanguage::rtl = false;
        QApplication::setLayoutDirection(Qt::LeftToRight);
        f.tearDown();
    }

    void rebuild_data()
    {
        QTest::addColumn<double>("type");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("expected");
        // The first two rows use the same sensors: record 0 at position 0 with nothing active, and
        // a sensor with measurement 0 active at position 1. Only the logger type differs, and it
        // decides whether record 0 gets a row.
        QTest::newRow("adapter input 0 skipped") << 12.0 << 0 << "S1+ - M1.0 -";
        QTest::newRow("Dravion index 0 kept") << 70.0 << 0 << "S0 - S1+ - M1.0 -";
        QTest::newRow("companion record skipped") << 70.0 << 1 << "S1+ - M1.0 -";
        // Both marks belong to the sensor at position 0: the trigger mark goes to its first
        // measurement alone, the zero mark to the second, where the flag was set.
        QTest::newRow("trigger and zero marks") << 70.0 << 2 << "S0+ - M0.0t - M0.1z - S1+ - M1.0 -";
        QTest::newRow("hidden sensor shows no measurements") << 70.0 << 3 << "S0 -";
    }
    void rebuild()
    {
        QFETCH(double, type);
        QFETCH(int, scenario);
        QFETCH(QString, expected);
        f.setUp(type);
        const int two = f.recordWithMeasurements(2);
        switch (scenario) {
        case 0:
            reportActive(0, 0, {});
            reportActive(two, 1, { 0 });
            break;
        case 1:
            reportActive(hiddenRecord(), 0, { 0 });
            reportActive(two, 1, { 0 });
            break;
        case 2: {
            // The scenario needs both measurements active, because an inactive one has no row on
            // which the zero mark could show.
            reportActive(two, 0, { 0, 1 })->GetMeasurement(1)->m_bZeroOn = true;
            reportActive(two, 1, { 0 });
            f.setup()->m_TriggerType = 1;
            f.setup()->m_TriggerChannel = 0;
            break;
        }
        case 3:
            // Measurement 0 stays active here, so an unticked row without measurements can only
            // come from the internal flag.
            reportActive(two, 0, { 0 })->m_bInternalSensor = true;
            break;
        }
        w()->updateMinimalSetupWindow();
        QCOMPARE(layout(), expected);
        // The two counts have to agree even in the scenarios where a sensor or its measurements
        // are left out of the table.
        QCOMPARE(w()->m_activeMeasurementCount, f.setup()->GetActiveMeasurementCount());
    }

    void sharedPortsAndChannelFive()
    {
        f.setUp();
        const int one = f.recordWithMeasurements(1);
        // Channel 5 is still the logger's own, while 6 and 7 are the two halves of external port
        // 1. Both halves are occupied, which is what turns the label "1" into "1-1" and "1-2".
        reportActive(one, 5, {});
        reportActive(one, 6, {});
        reportActive(one, 7, {});
        w()->updateMinimalSetupWindow();
        // isHidden() tells whether the label itself was hidden. isVisible() would also be false
        // merely because the window is not on screen.
        QVERIFY(sensorRow(0)->portNumberLabel->isHidden());
        QCOMPARE(sensorRow(1)->portNumberLabel->text(), QStringLiteral("1-1"));
        QCOMPARE(sensorRow(2)->portNumberLabel->text(), QStringLiteral("1-2"));
        QVERIFY(sensorRow(1)->m_sensorName.endsWith(QStringLiteral("(External, port 1)")));
        // The tooltip keeps the plain catalogue name, without the port that the row's full name
        // carries.
        QCOMPARE(sensorRow(1)->sensorNameLabel->toolTip(), f.catalogue()->record(one).m_name);
        QCOMPARE(sensorRow(0)->m_sensorName, f.catalogue()->record(one).m_name);
    }

    void rateKeptOrReset()
    {
        f.setUp(12.0);
        const int two = f.recordWithMeasurements(2);
        reportActive(two, 0, { 0 });
        w()->updateMinimalSetupWindow(); // the measurements changed since the rate was set
        // The adapter's lists, not the Dravion's.
        QVERIFY(!f.setupController()->m_sampleCounts.contains(250000));
        // The code is taken from the offered list because only an offered rate can be kept. The 77
        // samples are an arbitrary count that a reset is expected to replace.
        const int offered = f.setupController()->m_rateCodes.first();
        f.setup()->m_RateCode = offered;
        f.setup()->m_NumberOfSamples = 77;
        // A new colour leaves the set of active measurements as it was, so the rate and the sample
        // count must survive the refresh.
        f.setupController()->colorChanged(Qt::red, 0, 0);
        QCOMPARE(f.setup()->m_RateCode, offered);
        QCOMPARE(f.setup()->m_NumberOfSamples, 77);
        // Another measurement: the rate goes back to the reference rate.
        f.setup()->m_SelectedSensors.at(0)->GetMeasurement(1)->m_bActive = true;
        w()->updateMinimalSetupWindow();
        // The reference rate may happen to equal one of the two old values, so a change in either
        // is enough to show the reset.
        QVERIFY(f.setup()->m_RateCode != offered || f.setup()->m_NumberOfSamples != 77);
        // The Lab Setup dialog was refilled from the new lists.
        QCOMPARE(w()->m_pRunSetupDialog->rateComboBox()->count(), f.setupController()->m_rateNames.size());
    }

    void scrollKeptAndDialogRejected()
    {
        f.setUp();
        const int two = f.recordWithMeasurements(2);
        // Six sensor rows of 40 pixels already take 240, more than the window height of 200 set
        // below, so the table has to scroll.
        for (int ch = 0; ch < 6; ++ch)
            reportActive(two, ch, { 0, 1 });
        w()->resize(300, 200);
        w()->updateMinimalSetupWindow();
        QScrollBar *bar = table()->verticalScrollBar();
        // The scroll range is updated only once the layout has run, so this waits for it. A range
        // of 3 or less would clamp the value set next and weaken the check.
        QTRY_VERIFY(bar->maximum() > 3);
        bar->setValue(3);
        w()->updateMinimalSetupWindow();
        QCOMPARE(bar->value(), 3);

        sensorRow(0)->portLabel->setEnabled(true);
        w()->on_SensorPropButton_clicked(0);
        // A QPointer turns null when its object is destroyed, which lets the end of the test tell
        // a closed dialog from a deleted one.
        QPointer<SensorPropertiesDialog> dialog = w()->m_pPropertiesDialog;
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(w()->m_pSnapshotTimer->isActive());
        w()->on_SensorPropButton_clicked(1); // one at a time
        QCOMPARE(w()->m_pPropertiesDialog, dialog.data());
        // The rebuild replaces the rows and may change the sensors the dialog was opened for, so
        // it must close the dialog. The flag and the timer change at once; the object itself goes
        // only with flush().
        w()->updateMinimalSetupWindow();
        QVERIFY(!w()->m_propertiesDialogOpen);
        QVERIFY(!w()->m_pSnapshotTimer->isActive());
        flush();
        QVERIFY(dialog.isNull());
    }

    void rowGeometry_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void rowGeometry()
    {
        QFETCH(bool, rtl);
        f.setUp();
        MultiLanguage::rtl = rtl;
        // Channel 6 is external, so the row has a port label whose place can be checked.
        reportActive(f.recordWithMeasurements(1), 6, { 0 });
        w()->updateMinimalSetupWindow();
        CSetupSummaryRow *row = sensorRow(0);
        CSetupSummaryMeasurement *m = measurementRow(0, 0);
        // Both rows get a known size so that the edges can be computed. With W = 400 the check box
        // sits at x = 50, or at 400 - 62 = 338 from right to left.
        row->resize(400, 40);
        m->resize(400, 40);
        const int W = 400;
        QCOMPARE(row->sesnorCheckBox->pos(), rtl ? QPoint(W - 62, 12) : QPoint(50, 12));
        // The right-to-left layout is not an exact mirror image: the icon also moves down from y =
        // 5 to y = 7, so each direction needs its own numbers.
        QCOMPARE(row->sensorIconLabel->pos(), rtl ? QPoint(W - 42, 7) : QPoint(10, 5));
        QCOMPARE(row->portNumberLabel->geometry(), rtl ? QRect(0, 28, 38, 12) : QRect(W - 38, 28, 38, 12));
        // The name label leaves 70 pixels free on both sides, so its rectangle is the same in
        // either direction: x = 70, width 260.
        QCOMPARE(row->sensorNameLabel->geometry(), QRect(70, 12, W - 140, 15));
        QCOMPARE(m->measurementLabel->geometry(), rtl ? QRect(20, 12, W - 80, 15) : QRect(80, 12, W - 110, 15));

        // Gear press area, inclusive edges; nothing outside.
        QSignalSpy gear(row, &CSetupSummaryRow::propertiesButtonClicked);
        // With W = 400 the gear reacts from x = 362 to 386, or from 7 to 31 in right to left, and
        // at both y = 5 and y = 35. The third point lies one pixel beyond the right edge.
        const QPoint in1 = rtl ? QPoint(7, 5) : QPoint(W - 38, 5);
        const QPoint in2 = rtl ? QPoint(31, 35) : QPoint(W - 14, 35);
        const QPoint out = rtl ? QPoint(32, 20) : QPoint(W - 13, 20);
        // Cuts only the window off, so a press opens no properties dialog. The spy is a separate
        // receiver and keeps counting.
        disconnect(row, &CSetupSummaryRow::propertiesButtonClicked, w(), nullptr);
        for (const QPoint &p : { in1, in2, out })
            QTest::mousePress(row, Qt::LeftButton, {}, p);
        QCOMPARE(gear.count(), 2);
        f.hub()->SignalLoggerStartedRun();
        // The start of the run may reach the row through the event loop, so this waits for the
        // label to go grey before it presses the same point again; the count must then stay at 2.
        QTRY_VERIFY(!row->portLabel->isEnabled());
        QTest::mousePress(row, Qt::LeftButton, {}, in1);
        QCOMPARE(gear.count(), 2);

        // Close circle press area: asymmetric in right to left.
        QSignalSpy close(m, &CSetupSummaryMeasurement::closeMeasurementClicked);
        disconnect(m, &CSetupSummaryMeasurement::closeMeasurementClicked, w(), nullptr);
        // With W = 400 the left-to-right area spans x = 374 to 386 and y = 9 to 31. From right to
        // left it is x = 14 to 26, but only y = 14 to 26.
        const QList<QPoint> inside = rtl ? QList<QPoint> { { 14, 14 }, { 26, 26 } }
                                         : QList<QPoint> { { W - 26, 9 }, { W - 14, 31 } };
        const QList<QPoint> outside = rtl ? QList<QPoint> { { 14, 13 }, { 27, 20 } }
                                          : QList<QPoint> { { W - 27, 20 }, { W - 14, 32 } };
        for (const QPoint &p : inside + outside)
            QTest::mousePress(m, Qt::LeftButton, {}, p);
        QCOMPARE(close.count(), 2);
        // The signal carries the sensor position and then the measurement index, here both 0.
        QCOMPARE(close.first(), (QList<QVariant> { 0, 0 }));

        // The circle in the measurement's colour.
        const QImage image = m->grab().toImage();
        const QPoint centre = rtl ? QPoint(20, 13) : QPoint(m->width() - 20, 13);
        QCOMPARE(image.pixelColor(centre).rgb(), m->m_color.rgb());
    }

    void elisionAndBlackColour()
    {
        f.setUp();
        CSensorProperties *s = reportActive(f.recordWithMeasurements(2), 0, { 0, 1 });
        // Black stands for a colour not yet chosen: the rebuild must replace it, and do so
        // differently for each measurement.
        s->GetMeasurement(0)->m_Color = Qt::black;
        s->GetMeasurement(1)->m_Color = Qt::black;
        w()->updateMinimalSetupWindow();
        // Read from the setup, not from the row, because the replacement has to be stored there
        // for other users of the measurement to see the same colour.
        const QColor first = s->GetMeasurement(0)->m_Color;
        QVERIFY(first.rgb() != QColor(Qt::black).rgb());
        QVERIFY(s->GetMeasurement(1)->m_Color.rgb() != first.rgb());
        QCOMPARE(measurementRow(0, 0)->m_color, first);

        CSetupSummaryRow *row = sensorRow(0);
        // The elided text is worked out anew on a resize, so the long name is set first. At width
        // 220 the label gets 220 - 140 = 80 pixels, the same margins as in rowGeometry().
        row->m_sensorName = QStringLiteral("A very long sensor name that cannot fit into a narrow row at all");
        row->resize(220, 40);
        const QString shown = row->sensorNameLabel->text();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(row->sensorNameLabel->fontMetrics().horizontalAdvance(shown) <= 220 - 140);
    }

    void chooser()
    {
        f.setUp();
        CSensorProperties *ise = reportActive(130, 0, { 0 });
        // Selection 0 means that no kind has been chosen yet, so the combo box starts with the
        // placeholder as item 0.
        f.setup()->m_ISESelections[0] = 0;
        CSensorProperties *empty = reportActive(80, 1, {});
        empty->m_bManualChoice = true;
        w()->updateMinimalSetupWindow();
        CSetupSummaryRow *iseRow = sensorRow(0);
        QComboBox *kinds = iseRow->m_pSubSensorCombo;
        QVERIFY(!kinds->isHidden());
        QCOMPARE(kinds->itemText(0), QStringLiteral("ISE amplifier"));
        QSignalSpy sub(iseRow, &CSetupSummaryRow::subSensorModified);
        iseRow->subSensorsComboModified(0);
        QCOMPARE(kinds->itemText(0), QStringLiteral("ISE amplifier"));
        iseRow->subSensorsComboModified(5);
        // Choosing the placeholder sends the signal as well, which makes two. Item 5 yields 5004:
        // the placeholder takes item 0, so item 1 is 5000 and item 5 is 5000 + 5 - 1.
        QCOMPARE(sub.count(), 2);
        QCOMPARE(sub.at(1), (QList<QVariant> { 5004, 0 }));
        QCOMPARE(f.setup()->iseSelection(0), 5004);
        // The rebuild followed: the new row shows the kind without placeholder.
        QCOMPARE(sensorRow(0)->m_pSubSensorCombo->currentText(), QStringLiteral("Chloride"));
        // Eleven items with the placeholder, ten kinds without it. The row is looked up again
        // because the choice caused a rebuild.
        QCOMPARE(sensorRow(0)->m_pSubSensorCombo->count(), 10);
        Q_UNUSED(ise)

        // The manual chooser: "Empty" first, the button by the current sensor.
        CSetupSummaryRow *manual = sensorRow(1);
        QVERIFY(!manual->m_pSensorNameCombo->isHidden());
        QCOMPARE(manual->sortedIndices().first(), 0);
        manual->setAuto(37); // a colorimeter allows setting the adapter
        // Removes every receiver, so the choice below does not reach the setup and rebuild this
        // row away. The spy has to be created after this call, or it would be cut off too.
        disconnect(manual, &CSetupSummaryRow::sensorModified, nullptr, nullptr);
        QSignalSpy chosen(manual, &CSetupSummaryRow::sensorModified);
        manual->ComboModified(0);
        QCOMPARE(chosen.count(), 1);
        // Item 0 is translated to catalogue index 0 through the sorted list. The two ones are the
        // row and the channel, which nameCell() tells apart by using 3 and 4.
        QCOMPARE(chosen.first(), (QList<QVariant> { 0, 1, 1 }));
        QVERIFY(!manual->m_pSetIDButton->isHidden());

        QSignalSpy setId(f.hub(), &CSorvantaSignals::SetSensorID);
        // The prompts are answered in this order: the first click is cancelled and must send
        // nothing, the second is confirmed. Cancel is also the default button, so a stray Enter
        // key changes no adapter.
        f.m_prompt.m_answers = { QMessageBox::Cancel, QMessageBox::Ok };
        manual->onSetIDButton();
        QCOMPARE(setId.count(), 0);
        QCOMPARE(f.m_prompt.m_requests.last().defaultButton, QMessageBox::Cancel);
        manual->onSetIDButton();
        QCOMPARE(setId.count(), 1);
        // The target comes from the record of the current sensor 37, not from the "Empty" item
        // chosen above.
        QCOMPARE(setId.first(), (QList<QVariant> { 1, f.catalogue()->record(37).m_setIdTarget }));
    }

    void oneShotFiresOncePerCell()
    {
        f.setUp();
        reportActive(f.recordWithMeasurements(1), 0, {});
        w()->updateMinimalSetupWindow();
        CSetupSummaryRow *row = sensorRow(0);
        // Shortens the delay before the first item is activated, which keeps the test fast. It has
        // to be set before setManual() starts the wait.
        row->chooser()->m_firstItemDelayMs = 10;
        disconnect(row, &CSetupSummaryRow::sensorModified, nullptr, nullptr);
        QSignalSpy chosen(row, &CSetupSummaryRow::sensorModified);
        row->setManual(42);
        row->setManual(42);
        QTRY_COMPARE(chosen.count(), 1);
        // Five times the delay, enough for a second activation to show up if the repeated
        // setManual() had started one.
        QTest::qWait(50);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().at(0).toInt(), row->sortedIndices().first());
    }

    void nameCell()
    {
        f.setUp();
        const QStringList names = f.setupController()->m_sensorNames;
        // A force adapter: only the two force sensors, one delayed first-item activation.
        FullSetupSensorNameColumn force(3);
        force.init();
        // The row is 3 and the channel 4, so the signal check below would notice if the two were
        // swapped.
        force.setChannel(4);
        force.chooser()->m_firstItemDelayMs = 10;
        force.setNames(names, 159, 0);
        QCOMPARE(force.chooser()->sortedIndices().size(), 2);
        QVERIFY(force.chooser()->sortedIndices().contains(38) && force.chooser()->sortedIndices().contains(42));
        QSignalSpy chosen(&force, &FullSetupSensorNameColumn::sensorModified);
        force.setManual(42);
        QCOMPARE(force.getCurrentSensor(), 42);
        force.setManual(42);
        QTRY_COMPARE(chosen.count(), 1);
        QTest::qWait(50);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first(), (QList<QVariant> { force.chooser()->sortedIndices().first(), 3, 4 }));

        // The "Empty" record 80: a chooser, no delayed activation, the legacy sensors left out.
        FullSetupSensorNameColumn empty(0);
        empty.init();
        // Same rule as in the sortedMap() test: record 80 leaves out sensor 21, while record 122
        // below keeps it.
        empty.setNames(names, 80, 0);
        empty.setAuto(80);
        QVERIFY(!empty.m_pNameCombo->isHidden());
        QVERIFY(!empty.chooser()->sortedIndices().contains(21));
        QSignalSpy none(&empty, &FullSetupSensorNameColumn::sensorModified);
        empty.setManual(42);
        // The delay keeps its default here, so the wait is far longer than the 50 ms above before
        // the absence of a signal counts.
        QTest::qWait(700);
        QCOMPARE(none.count(), 0);
        FullSetupSensorNameColumn legacy(1);
        legacy.init();
        legacy.setNames(names, 122, 0);
        QVERIFY(legacy.chooser()->sortedIndices().contains(21));

        // ISE kind 5004: "Chloride" without placeholder; an identifying sensor shows its label.
        FullSetupSensorNameColumn ise(2);
        ise.init();
        ise.setNames(names, 130, 5004);
        ise.setAuto(130);
        QCOMPARE(ise.m_pKindCombo->currentText(), QStringLiteral("Chloride"));
        QCOMPARE(ise.m_pKindCombo->count(), 10);
        FullSetupSensorNameColumn plain(5);
        plain.init();
        plain.setNames(names, 37, 0);
        plain.setAuto(37);
        // Sensor 37 identifies itself, so its name is shown as plain text and there is nothing to
        // choose.
        QVERIFY(plain.m_pNameCombo->isHidden());
        QCOMPARE(plain.m_pNameLabel->text(), f.catalogue()->record(37).m_name);
        QCOMPARE(plain.currentSensorName(), names.at(37));
        // The button follows the cell's current sensor, not the chosen item.
        plain.chooser()->ComboModified(0);
        QVERIFY(!plain.m_pSetIDButton->isHidden());
        plain.setAuto(1);
        // ComboModified() takes a position in the sorted list, so indexOf() first finds where
        // catalogue index 37 stands. Even with 37 chosen the button stays hidden, because sensor 1
        // is the current one.
        plain.chooser()->ComboModified(plain.chooser()->sortedIndices().indexOf(37));
        QVERIFY(plain.m_pSetIDButton->isHidden());
    }

    void checkBoxAndClose()
    {
        f.setUp();
        const int two = f.recordWithMeasurements(2);
        reportActive(two, 0, { 0, 1 });
        reportActive(two, 1, {});
        w()->updateMinimalSetupWindow();
        // Untick through the row's own box: the setup is refreshed.
        QSignalSpy refreshed(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        // Unticking switches off both measurements of the sensor at once, so only its own row and
        // separator remain.
        QTest::mouseClick(sensorRow(0)->sesnorCheckBox, Qt::LeftButton);
        QCOMPARE(layout(), QStringLiteral("S0 - S1 -"));
        QVERIFY(!f.setup()->m_SelectedSensors.at(0)->IsActive());
        QVERIFY(!refreshed.isEmpty());
        QVERIFY(!f.setupController()->GetSettingsMeasurmentActive(0, 1));
        QString error;
        // Reads the file without the program's own settings code, which shows that the change has
        // really reached the disk and not just the settings in memory.
        const QJsonObject ini = quvarin::test::readIniIndependently(
            f.controller()->m_Settings.settingsFile(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ini["sections"].toObject()["channel_0"].toObject()["Measurement0Active"].toString(),
            QStringLiteral("false"));
        flush();
        // Tick the second sensor: its first measurement appears.
        QTest::mouseClick(sensorRow(1)->sesnorCheckBox, Qt::LeftButton);
        QCOMPARE(layout(), QStringLiteral("S0 - S1+ - M1.0 -"));
        flush();

        // Close the measurement with its painted button; not during a run.
        CSetupSummaryMeasurement *m = measurementRow(1, 0);
        // At width 300 the centre of the close circle is at 300 - 20 = 280, so the point (280, 20)
        // lies inside the press area checked in rowGeometry().
        m->resize(300, 40);
        f.hub()->SignalLoggerStartedRun();
        QTRY_VERIFY(w()->m_running);
        QVERIFY(!sensorRow(1)->sesnorCheckBox->isEnabled());
        // The same press that closes the measurement after the run must change nothing while it
        // lasts.
        QTest::mousePress(m, Qt::LeftButton, {}, QPoint(280, 20));
        QCOMPARE(layout(), QStringLiteral("S0 - S1+ - M1.0 -"));
        f.hub()->SignalLoggerExperimentEnd();
        QTRY_VERIFY(!w()->m_running);
        QVERIFY(sensorRow(1)->sesnorCheckBox->isEnabled());
        QTest::mousePress(measurementRow(1, 0), Qt::LeftButton, {}, QPoint(280, 20));
        QCOMPARE(layout(), QStringLiteral("S0 - S1 -"));
        flush();
    }

    // Sub-channels of one compound sensor share a port; the lab must bring back each one's ticks.
    void ticksOfSubChannelsComeBack_data()
    {
        // An action names a sensor position. "tick" clicks its box and therefore toggles it: in
        // the second row "tick 1" appears twice and leaves colour 1 off, while the other three
        // stay on.
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("expected");
        const QList<int> colours { 225, 226, 227, 228 };
        QTest::newRow("one colour ticked") << colours << QStringList { "tick 2" } << "S0 - S1 - S2+ - M2.0 - S3 -";
        QTest::newRow("one colour unticked") << colours << QStringList { "tick 0", "tick 1", "tick 2", "tick 3", "tick 1" }
                                             << "S0+ - M0.0 - S1 - S2+ - M2.0 - S3+ - M3.0 -";
        QTest::newRow("humidity closed, temperature kept")
            << QList<int> { 143, 144 } << QStringList { "tick 0", "tick 1", "close 0" } << "S0 - S1+ - M1.0 -";
        QTest::newRow("two axes of three") << QList<int> { 139, 140, 141 } << QStringList { "tick 0", "tick 2" }
                                           << "S0+ - M0.0 - S1 - S2+ - M2.0 -";
    }
    void ticksOfSubChannelsComeBack()
    {
        QFETCH(QList<int>, records);
        QFETCH(QStringList, actions);
        QFETCH(QString, expected);
        f.setUp();
        const int port = 2;
        // The settings are static, so ticks left on this port by an earlier test could otherwise
        // come back in restoreLabSetup().
        for (int m = 0; m < CSettings::MeasurementCount; ++m)
            CSettings::m_pSettings->m_measurementActive[port][m] = false;
        // All records go on the same channel; m_SubIndex is what keeps the ticks of one
        // sub-channel apart from those of the next.
        for (int k = 0; k < records.size(); ++k)
            reportActive(records.at(k), port, {})->m_SubIndex = k;
        w()->updateMinimalSetupWindow();
        for (const QString &action : actions) {
            const int position = action.section(QLatin1Char(' '), 1).toInt();
            if (action.startsWith(QStringLiteral("tick")))
                QTest::mouseClick(sensorRow(position)->sesnorCheckBox, Qt::LeftButton);
            else
                w()->SensorMeasurementClosed(position, 0);
            // Each action rebuilds the table, so the old rows are deleted before the next action
            // looks up its own.
            flush();
        }
        QCOMPARE(layout(), expected);
        // Restores the setup from the settings the clicks have written. The layout was right just
        // before, so a difference now means that a tick was stored or read for the wrong
        // sub-channel.
        f.setupController()->restoreLabSetup();
        flush();
        QCOMPARE(layout(), expected);
    }

    // Settings saved by the earlier layout kept every sub-channel's ticks in the first slots:
    // each sub-channel comes up ticked as it was, and once its own slots are used the earlier
    // layout is not read again.
    void ticksOfSubChannelsFromEarlierSettings_data()
    {
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QString>("restored");
        QTest::addColumn<QString>("afterUntick");
        // Only the first flag is set in the file, yet all sub-channels come up ticked, because in
        // the earlier layout each of them used that same slot.
        QTest::newRow("colorimeter") << QList<int> { 225, 226, 227, 228 }
                                     << "S0+ - M0.0 - S1+ - M1.0 - S2+ - M2.0 - S3+ - M3.0 -"
                                     << "S0+ - M0.0 - S1 - S2+ - M2.0 - S3+ - M3.0 -";
        QTest::newRow("three axes") << QList<int> { 139, 140, 141 }
                                    << "S0+ - M0.0 - S1+ - M1.0 - S2+ - M2.0 -"
                                    << "S0+ - M0.0 - S1 - S2+ - M2.0 -";
    }
    void ticksOfSubChannelsFromEarlierSettings()
    {
        QFETCH(QList<int>, records);
        QFETCH(QString, restored);
        QFETCH(QString, afterUntick);
        f.setUp();
        const int port = 2;
        for (int k = 0; k < records.size(); ++k)
            reportActive(records.at(k), port, {})->m_SubIndex = k;
        CSettings *settings = CSettings::m_pSettings;
        QVERIFY(settings);
        {
            // The channel's group as the earlier version saved it: its sensor, then the 20 flags.
            QSettings file(settings->settingsFile(), QSettings::IniFormat);
            // Clears the group first, so that no marker or flag written by this program remains
            // beside the old values.
            file.remove(QStringLiteral("channel_2"));
            file.beginGroup(QStringLiteral("channel_2"));
            // A channel's group has room for one sensor index, and of the sub-channels it holds
            // the last one.
            file.setValue(QStringLiteral("SensorInfoIndex"), records.last());
            for (int m = 0; m < CSettings::MeasurementCount; ++m)
                file.setValue(QStringLiteral("Measurement%1Active").arg(m), m == 0);
            file.endGroup();
            // Nor did the earlier version write any of this program's own keys.
            for (const char *key : { "AccountSiteRoot", "PromoImageRoot", "UpdateServerRoot", "DownloadsPage",
                     "AssistantHosts" })
                file.remove(QLatin1String(key));
            // Writes the values out before LoadSettings() reads the same file; the status check
            // catches a write that failed.
            file.sync();
            QCOMPARE(file.status(), QSettings::NoError);
        }
        QVERIFY(settings->LoadSettings());
        f.setupController()->restoreLabSetup();
        flush();
        QCOMPARE(layout(), restored);

        // One sub-channel unticked: it holds nothing now, and stays so after a restart.
        QTest::mouseClick(sensorRow(1)->sesnorCheckBox, Qt::LeftButton);
        flush();
        QCOMPARE(layout(), afterUntick);
        QString error;
        const QJsonObject ini = quvarin::test::readIniIndependently(settings->settingsFile(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The untick has moved the channel to separate slots and marked the group. Without the
        // marker the next load would take slot 0 for the earlier layout and tick the sub-channel
        // again.
        QCOMPARE(ini["sections"].toObject()["channel_2"].toObject()["OwnSubChannelSlots"].toString(),
            QStringLiteral("true"));
        // Loading and restoring once more stands in for a restart of the program.
        QVERIFY(settings->LoadSettings());
        f.setupController()->restoreLabSetup();
        flush();
        QCOMPARE(layout(), afterUntick);
    }

    // Settings this program saved before it marked the layout: each colour's ticks already in its
    // own slots. A colour the teacher unticked comes back unticked.
    void ticksOfSubChannelsSavedBeforeTheMarker()
    {
        f.setUp();
        const int port = 2;
        // The 20 flags are split into five slots for each sub-channel, so colour k starts at slot
        // 5 * k: colours 0, 2 and 3 use slots 0, 10 and 15, and the unset slot 5 is colour 1.
        const QList<int> records { 225, 226, 227, 228 };
        for (int k = 0; k < records.size(); ++k)
            reportActive(records.at(k), port, {})->m_SubIndex = k;
        CSettings *settings = CSettings::m_pSettings;
        QVERIFY(settings);
        // Saves a complete file first, and then only the channel's group is replaced by one
        // without a marker. The program's own keys stay in place, unlike in the test before.
        QVERIFY(settings->SaveSettings());
        {
            QSettings file(settings->settingsFile(), QSettings::IniFormat);
            file.remove(QStringLiteral("channel_2"));
            file.beginGroup(QStringLiteral("channel_2"));
            file.setValue(QStringLiteral("SensorInfoIndex"), records.last());
            // Colours 0, 2 and 3 ticked, colour 1 not.
            for (int m = 0; m < CSettings::MeasurementCount; ++m)
                file.setValue(QStringLiteral("Measurement%1Active").arg(m), m == 0 || m == 10 || m == 15);
            file.endGroup();
            file.sync();
            QCOMPARE(file.status(), QSettings::NoError);
            // Makes sure of the precondition: this key is one of those the earlier version did not
            // write, so its presence sets this file apart from an earlier one.
            QVERIFY(file.contains(QStringLiteral("AccountSiteRoot")));
        }
        QVERIFY(settings->LoadSettings());
        f.setupController()->restoreLabSetup();
        flush();
        QCOMPARE(layout(), QStringLiteral("S0+ - M0.0 - S1 - S2+ - M2.0 - S3+ - M3.0 -"));
    }

    void gearFlows()
    {
        f.setUp();
        const int two = f.recordWithMeasurements(2);
        reportActive(130, 0, { 0 });
        f.setup()->m_ISESelections[0] = 0;
        reportActive(two, 1, { 0 });
        w()->updateMinimalSetupWindow();
        // The sensor has no ISE kind yet, so the gear must give a message and open nothing.
        w()->on_SensorPropButton_clicked(0);
        QCOMPARE(f.m_prompt.texts().last(), QStringLiteral("Please select ISE type first."));
        QVERIFY(!w()->m_propertiesDialogOpen);
        QVERIFY(!w()->m_pPropertiesDialog);

        // Snapshot requests every interval while open, not when hidden.
        w()->m_pSnapshotTimer->setInterval(20);
        QSignalSpy snapshots(f.setupController(), &CSetupWindow::requestSnapshot);
        w()->on_SensorPropButton_clicked(1);
        SensorPropertiesDialog *dialog = w()->m_pPropertiesDialog;
        QVERIFY(dialog);
        // Set again after the click, so the short interval holds even if opening the dialog brings
        // its own.
        w()->m_pSnapshotTimer->setInterval(20);
        QTRY_VERIFY(snapshots.count() >= 2);
        f.setupController()->m_setupDisabledByRun = true;
        // The first wait lets requests already under way arrive. The second covers three intervals
        // of 20 ms, in which the count must not move.
        QTest::qWait(60);
        const int whileRun = snapshots.count();
        QTest::qWait(60);
        QCOMPARE(snapshots.count(), whileRun);
        f.setupController()->m_setupDisabledByRun = false;

        // A reading reaches the dialog.
        f.setup()->m_SnapshotValues = { 0, 1234 };
        // Only the arrival of some text is checked, not how the reading is formatted.
        w()->snapshotHasArrived();
        QVERIFY(!dialog->currValLabel->text().isEmpty());

        // "Back" copies the colour and rebuilds.
        dialog->m_measurements[0].m_Color = QColor(10, 200, 30);
        // The dialog works on its own copies of the measurements, so the colour set above reaches
        // the setup only through this button.
        dialog->on_okButton_clicked();
        QCOMPARE(f.setup()->m_SelectedSensors.at(1)->GetMeasurement(0)->m_Color, QColor(10, 200, 30));
        QCOMPARE(measurementRow(1, 0)->m_color, QColor(10, 200, 30));
        QVERIFY(!w()->m_pSnapshotTimer->isActive());
        // Taken while the dialog is closed but not yet deleted; flush() then has to turn it null.
        QPointer<SensorPropertiesDialog> gone = dialog;
        flush();
        QVERIFY(gone.isNull());

        // "Set Zero" keeps the zero and closes the dialog through the rebuild.
        w()->on_SensorPropButton_clicked(1);
        QPointer<SensorPropertiesDialog> zeroing = w()->m_pPropertiesDialog;
        // setChecked() does not emit clicked(), so the state is set first and the handler is
        // called by hand, as a real click would do both.
        zeroing->setZeroPushButton->setChecked(true);
        zeroing->on_setZeroPushButton_clicked();
        QVERIFY(!w()->m_propertiesDialogOpen);
        QVERIFY(f.setup()->m_SelectedSensors.at(1)->GetMeasurement(0)->m_bZeroOn);
        QVERIFY(measurementRow(1, 0)->m_zeroSet);
        flush();
        QVERIFY(zeroing.isNull());
    }

    void workerThreadSignalRebuildsOnGuiThread()
    {
        f.setUp();
        reportActive(f.recordWithMeasurements(1), 0, { 0 });
        QThread worker;
        QObject runner;
        // The object now lives in the worker thread, so the call below is queued there and the
        // signal is emitted from that thread. The rebuild creates widgets, which Qt allows only in
        // the GUI thread.
        runner.moveToThread(&worker);
        worker.start();
        QMetaObject::invokeMethod(&runner, [this] { emit w()->updateMinimalSetupWindowSignal(); });
        // Keeps the event loop running until the rebuild has been delivered. Nothing else fills
        // the table in this test.
        QVERIFY(QTest::qWaitFor([this] { return table()->rowCount() > 0; }, 20000));
        worker.quit();
        // The thread must have ended before worker goes out of scope, since destroying a running
        // QThread aborts the program.
        worker.wait();
        QCOMPARE(layout(), QStringLiteral("S0+ - M0.0 -"));
    }

    void closeRearrangesOnce()
    {
        f.setUp();
        // Set by hand, so the check below can pass only if closing the window clears the flag.
        f.setupController()->m_isVisible = true;
        w()->close();
        QVERIFY(!f.setupController()->m_isVisible);
        QVERIFY(w()->isHidden());
    }

    void reviewPictures_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("file");
        QTest::newRow("ltr") << false << "summary-ltr.png";
        QTest::newRow("rtl") << true << "summary-rtl.png";
    }
    void reviewPictures()
    {
        QFETCH(bool, rtl);
        QFETCH(QString, file);
        f.setUp();
        MultiLanguage::rtl = rtl;
        // As the program does for a right-to-left interface language.
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // A fixed font and size keep the pictures comparable from one run to the next.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(9);
        w()->setFont(font);
        const int two = f.recordWithMeasurements(2);
        const int one = f.recordWithMeasurements(1);
        CSensorProperties *own = reportActive(two, 0, { 0, 1 });
        own->GetMeasurement(0)->m_Color = QColor(0, 125, 195);
        own->GetMeasurement(1)->m_bZeroOn = true;
        f.setup()->m_TriggerType = 1;
        f.setup()->m_TriggerChannel = 0;
        // Together the sensors cover the different row kinds: a zero and a trigger mark, two
        // halves of a shared port, an ISE sensor with a kind chosen and a sensor with nothing
        // ticked.
        reportActive(one, 6, { 0 });
        reportActive(one, 7, { 0 });
        reportActive(130, 1, { 0 });
        f.setup()->m_ISESelections[1] = 5007;
        reportActive(two, 2, {});
        f.setup()->m_RateCode = 8;
        w()->updateMinimalSetupWindow();
        // Set after the rebuild, which could otherwise replace these texts, so that the pictures
        // always show the same values.
        w()->rateLabel()->setText(QStringLiteral("10 samples/s"));
        w()->durationLabel()->setText(QStringLiteral("00:01:40"));
        w()->showNormal();
        w()->setGeometry(0, 0, 360, 640);
        // Gives the window time to lay out and paint itself before it is grabbed.
        QTest::qWait(100);
        const QImage image = w()->grab().toImage();
        // Saved before the pixel checks, so a picture is there to look at even when one of them
        // fails.
        QVERIFY(image.save(reviewFolder() + QLatin1Char('/') + file));
        // A separator line and the first measurement's close circle.
        CSetupSummaryMeasurement *m = measurementRow(0, 0);
        // The same centre as in rowGeometry(), converted to window coordinates because the picture
        // shows the whole window. The points are used as image pixels, which assumes a device
        // pixel ratio of 1.
        const QPoint circle = m->mapTo(w(), rtl ? QPoint(20, 13) : QPoint(m->width() - 20, 13));
        QCOMPARE(image.pixelColor(circle).rgb(), QColor(0, 125, 195).rgb());
        // Row 0 is the first sensor and row 1 the separator below it. That line is 2 pixels high,
        // so y = 1 still lies on it.
        QWidget *separator = table()->cellWidget(1, 0);
        const QPoint line = separator->mapTo(w(), QPoint(separator->width() / 2, 1));
        QCOMPARE(image.pixelColor(line).rgb(), QColor(227, 227, 227).rgb());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included here to be
// compiled along with it.
QUVARIN_TEST_MAIN(TestSummaryWindow)
#include "tst_summarywindow.moc"
