/*
 * Drives the full setup window through the setup controller and checks its table, its sampling
 * panel, the summary labels, the stored setup and the log. Each test sets up the fixture itself,
 * with a logger type where that matters. Tests that need rows report their sensors and then switch
 * to manual detection, which fills the table with eight rows; the sensors come first because the
 * rows are built from them. Cells are then read or driven by row and column. Snapshots are raised
 * on a worker thread, so their effects are waited for.
 */
#include "setupcontrollerfixture.h"

#include "app/settings.h"
#include "sensors/sensorscalibration.h"
#include "setup/fullsetupactioncells.h"
#include "setup/fullsetupcells.h"
#include "setup/sensornamechooser.h"
#include "ui_fullsetupwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>

using quvarin::test::SetupControllerFixture;

// The full setup window on the real controller, summary window, cells and catalogue, with the
// fake logger as the adapter or the Dravion logger. The window is never shown to users, so it
// gets no review pictures.
class TestFullSetupWindow : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;

    CSetupWindow *c() const { return f.setupController(); }
    CFullSetupWindow *w() const { return f.full(); }
    Ui::CFullSetupWindow *form() const { return w()->m_pForm; }
    QTableWidget *table() const { return w()->sensorsTable(); }
    // Gives null when the place is empty or holds another class, so the type has to match the
    // column: 0 port, 1 name, 2 range, 3 icon, 4 measurements, 5 colour, 6 plot, 7 scale, 8
    // current reading, 9 trigger, 10 calibrate.
    template<typename Cell> Cell *cell(int row, int column) const
    {
        return qobject_cast<Cell *>(table()->cellWidget(row, column));
    }
    // Reads the table item that lies under the cell widget, so the place must have an item as well
    // as a widget.
    QColor background(int row, int column) const { return table()->item(row, column)->background().color(); }

    // The first record with exactly `count` measurements and none of the special kinds.
    int recordWithExactly(int count) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            // The count has to match exactly, since the row height tested with this record depends
            // on it.
            if (r.usedMeasurements() == count && r.m_inputType != 153 && r.m_dravionId != 22 && !r.m_hidden)
                return i;
        }
        return -1;
    }
    // Returns the lowest catalogue index whose record passes the test, or -1. Index 0 is left out
    // because it stands for a row without a sensor.
    int recordWhere(const std::function<bool(const CSensorParametersInfo &)> &test) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i)
            if (test(f.catalogue()->record(i)))
                return i;
        return -1;
    }
    // The adapter test takes an index and not a record, so recordWhere cannot be used for it.
    int forceAdapter() const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i)
            if (CSensorInfo::isForceAdapter(i))
                return i;
        return -1;
    }
    int magneticAdapter() const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i)
            if (CSensorInfo::isMagneticAdapter(i))
                return i;
        return -1;
    }

    // Manual detection as the hidden combo box would choose it.
    void chooseManualDetection()
    {
        // Starting from automatic detection makes the choice of item 1 a real change of mode.
        f.setup()->m_bAutoDetect = true;
        c()->detectionTypeChanged(1);
    }

    // The hub's snapshot signal, raised from a logger worker thread as the logger does.
    void raiseSnapshotFromWorker()
    {
        // An object's thread decides where a call invoked on it runs, so runner takes the emit to
        // the worker. With Qt's automatic connections, slots of objects in the main thread are
        // then queued and run only once the main event loop turns, which is why callers wait for
        // the result.
        QThread worker;
        QObject runner;
        // A blocking queued call into the caller's own thread would deadlock, so the object has to
        // be moved before the call.
        runner.moveToThread(&worker);
        worker.start();
        QMetaObject::invokeMethod(&runner, [this] { emit f.hub()->LoggerSnapShotArrived(); }, Qt::BlockingQueuedConnection);
        // The thread must have finished before the locals are destroyed, because Qt aborts the
        // program when a running QThread is deleted.
        worker.quit();
        worker.wait();
    }

    // Codes and names are parallel lists: item n shows name n and stands for code n. With { 4, 6,
    // 7, 8 }, item 3 is "rate 8" and code 8.
    void setRates(const QList<int> &codes)
    {
        c()->m_rateCodes = codes;
        c()->m_rateNames.clear();
        for (int code : codes)
            c()->m_rateNames << QStringLiteral("rate %1").arg(code);
    }
    // Joins the three duration fields without padding, so 99 seconds read 0:1:39.
    QString fields() const
    {
        return QStringLiteral("%1:%2:%3")
            .arg(w()->hoursSpinBox->value())
            .arg(w()->minutesSpinBox->value())
            .arg(w()->secondsSpinBox->value());
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void cleanup()
    {
        // Readings and sensors of one test must not reach the next. Qt Test calls this after a
        // failed check too.
        f.setup()->m_SnapshotValues.clear();
        f.setup()->m_ActiveSensors.clear();
        f.tearDown();
    }

    void formAfterInit()
    {
        // There is no init slot in this class. Each test makes this call itself, since several of
        // them have to name the logger type.
        f.setUp();
        QCOMPARE(w()->windowTitle(), QStringLiteral("Full Setup"));
        QVERIFY(w()->isHidden());
        QCOMPARE(table()->columnCount(), 11);
        // Rows appear only with manual detection; the columns are there from the start.
        QCOMPARE(table()->rowCount(), 0);
        QStringList headers;
        for (int col = 0; col < table()->columnCount(); ++col)
            headers << table()->horizontalHeaderItem(col)->text();
        QCOMPARE(headers,
            QStringList({ "Port", "Name", "Range", "Icon", "Measurements", "Color", "Plot", "Scale",
                "Current Reading", "Trigger", "Calibrate" }));
        QVERIFY(form()->DetectionModeCombo->isHidden());
        QVERIFY(form()->DetectionModeLabel->isHidden());
        // The duration text stands without its caption.
        QVERIFY(form()->oldDurationLabel->isHidden());
        QVERIFY(form()->samplesLabel->isHidden());
        QVERIFY(form()->DurationComboBox->isHidden());
        QVERIFY(!form()->xaxisTitleLineEdit->isEnabled());
        QVERIFY(!form()->xAxisUnitLabel->isEnabled());
        QCOMPARE(form()->SamplingTypeCombo->count(), 2);
        QCOMPARE(form()->MinimalSetupButton->text(), QStringLiteral("<< Minimal Setup"));
        QVERIFY(!w()->m_pSnapshotTimer->isActive());
        // Only the tag goes into a workspace file.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        QCOMPARE(w()->saveToFile(&stream), 0);
        QCOMPARE(w()->loadFromFile(&stream), 0);
        QVERIFY(bytes.isEmpty());
    }

    // Hidden with an empty table: black and 0, nothing to update, and every snapshot still
    // releases the controller's queue.
    void emptyTableAnswers()
    {
        f.setUp();
        const int record = f.recordWithMeasurements(2);
        f.report(record, 0);
        f.report(record, 1);
        // Sensors are reported on 0 and 1, while -1 and 5 lie outside them. With no rows all four
        // must get the same defaults.
        for (int p : { -1, 0, 1, 5 }) {
            QCOMPARE(w()->getColorAtSourceChannel(p), QColor(0, 0, 0));
            QCOMPARE(w()->getPlotTypeAtSourceChannel(p), 0);
        }
        // Without rows nothing is changed and the setup is not refreshed.
        QSignalSpy refreshed(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        w()->UpdateMeasurements(0, record, true);
        w()->UpdateMeasurementCheck(1, 0, true);
        QCOMPARE(refreshed.count(), 0);
        QCOMPARE(table()->rowCount(), 0);

        f.setup()->m_SnapshotValues = { 10, 20, 30 };
        // While a request is in flight, later ones wait in the queue. Approving until none is left
        // makes the status request the one in flight, so its release below can only come from the
        // snapshot.
        while (c()->requestInFlight())
            c()->ApproveSendingRequest();
        c()->SendQueuedRequest(CSetupWindow::StatusRequest);
        QVERIFY(c()->requestInFlight());
        raiseSnapshotFromWorker();
        QTRY_VERIFY_WITH_TIMEOUT(!c()->requestInFlight(), 20000);
        QCOMPARE(f.logCount(QStringLiteral("CFullSetupWindow SnapShotArrived count 3\r\n")), 1);
        // One entry for the whole snapshot, not one for each of the three values.
        QCOMPARE(f.logCount(QStringLiteral("CFullSetupWindow SnapShotArrived negative row")), 1);
    }

    void samplingPanelFollowsTheSetup()
    {
        f.setUp();
        setRates({ 4, 6, 7, 8 });
        f.setup()->m_RateCode = 6;
        // The panel shows the time from the first sample to the last: 100 samples leave 99
        // intervals of one second at this rate, which is 1 minute 39 seconds.
        f.setup()->m_NumberOfSamples = 100;
        w()->initRateAndDuration(false);
        QVERIFY(form()->RateComboBox->isEnabled());
        QCOMPARE(form()->RateComboBox->count(), 4);
        QCOMPARE(form()->RateComboBox->currentText(), QStringLiteral("rate 6"));
        // Item 1 is automatic sampling and item 0 manual, as the steps further down use them.
        QCOMPARE(form()->SamplingTypeCombo->currentIndex(), 1);
        QCOMPARE(fields(), QStringLiteral("0:1:39"));
        QCOMPARE(form()->DurationLabel->text(), QStringLiteral("1 minutes 39 seconds"));
        QCOMPARE(f.summary()->rateLabel()->text(), QStringLiteral("rate 6"));
        QCOMPARE(f.summary()->durationLabel()->text(), QStringLiteral("1 minutes 39 seconds"));

        // A rate stores only its code; the summary's rate label follows the combo.
        form()->RateComboBox->setCurrentIndex(3);
        // setCurrentIndex does not send activated, which QComboBox keeps for a user's choice, so
        // it is raised by hand.
        emit form()->RateComboBox->activated(3);
        QCOMPARE(f.setup()->m_RateCode, 8);
        // The sample count stays as it was, and so does the displayed duration, although the rate
        // code is now 8.
        QCOMPARE(f.setup()->m_NumberOfSamples, 100);
        QCOMPARE(fields(), QStringLiteral("0:1:39"));
        QCOMPARE(form()->DurationLabel->text(), QStringLiteral("1 minutes 39 seconds"));
        QCOMPARE(f.summary()->rateLabel()->text(), QStringLiteral("rate 8"));

        // The duration fields reach only the controller's empty slot.
        w()->hoursSpinBox->setValue(2);
        // Two hours entered in the field leave the stored count at 100.
        QCOMPARE(f.setup()->m_NumberOfSamples, 100);

        // "Manual" then "Auto" through the controller's timed path.
        emit form()->SamplingTypeCombo->activated(0);
        // Code 0 stands for manual sampling. The rate list is disabled meanwhile, and the first
        // entry of the x axis list changes from time to samples.
        QCOMPARE(f.setup()->m_RateCode, 0);
        QVERIFY(!form()->RateComboBox->isEnabled());
        QVERIFY(form()->manualValuesCheckbox->isEnabled());
        QCOMPARE(form()->XAxisTypeCombo->itemText(0), QStringLiteral("Sample"));
        emit form()->SamplingTypeCombo->activated(1);
        // The rate chosen before the switch to manual comes back, not the code 0 that manual
        // sampling stored.
        QCOMPARE(f.setup()->m_RateCode, 8);
        QVERIFY(form()->RateComboBox->isEnabled());
        QVERIFY(w()->secondsSpinBox->isEnabled());
        QVERIFY(!form()->manualValuesCheckbox->isEnabled());
        QCOMPARE(form()->XAxisTypeCombo->itemText(0), QStringLiteral("Time"));
    }

    void workbookChangeRefillsThePanel()
    {
        f.setUp();
        // This first call fills the controller's rate list, so that the place of code 6 can be
        // looked up. The second call, after the setup has changed, is the one under test.
        c()->OnSetupSummaryChangedFromWorkbook();
        const int item = c()->m_rateCodes.indexOf(6);
        // indexOf gives -1 for a code that is not in the list, and the checks below need a valid
        // item.
        QVERIFY(item >= 0);
        f.setup()->m_RateCode = 6;
        f.setup()->m_NumberOfSamples = 100;
        c()->OnSetupSummaryChangedFromWorkbook();
        QCOMPARE(form()->RateComboBox->currentIndex(), item);
        QCOMPARE(fields(), QStringLiteral("0:1:39"));
        QCOMPARE(form()->DurationLabel->text(), QStringLiteral("1 minutes 39 seconds"));
        QCOMPARE(f.summary()->rateLabel()->text(), c()->m_rateNames.at(item));
        QCOMPARE(f.setup()->m_NumberOfSamples, 100);
    }

    void xAxisListRebuiltOnUpdateXAxis()
    {
        f.setUp();
        CSensorProperties *sensor = f.report(f.recordWithMeasurements(2), 0);
        sensor->GetMeasurement(0)->m_bActive = true;
        sensor->GetMeasurement(1)->m_bActive = true;
        // Rebuilds the list of active sensors from the flags just set; it has to run before the x
        // axis list is asked for.
        f.setup()->updateActiveSensors();
        f.setup()->m_RateCode = 6;
        emit c()->updateXAxis();
        // Time comes first, followed by the two active measurements, so entry 2 is measurement 1.
        // The combo box has the same order, and choosing item 2 stores that measurement as the
        // axis.
        QCOMPARE(c()->m_xAxisList.size(), 3);
        QVERIFY(c()->m_xAxisList.at(0).m_bTimeAxis);
        QCOMPARE(c()->m_xAxisList.at(2).m_Measurement, 1);
        QCOMPARE(form()->XAxisTypeCombo->count(), 3);
        emit form()->XAxisTypeCombo->activated(2);
        QCOMPARE(f.setup()->m_XAxis.m_Measurement, 1);
        QVERIFY(!f.setup()->m_XAxis.m_bTimeAxis);
    }

    void manualDetectionUnderTheAdapter()
    {
        f.setUp(CLogicManager::AdapterType);
        QVERIFY(form()->DetectionModeCombo->isEnabled());
        const int force = forceAdapter();
        const int magnetic = magneticAdapter();
        QVERIFY(force > 0 && magnetic > 0);
        f.report(force, 0);
        f.report(magnetic, 1);
        // As a status reply lists them: adapters are chosen by hand.
        c()->addSensor2ActiveSensorList(force, 0);
        c()->addSensor2ActiveSensorList(magnetic, 1);
        chooseManualDetection();
        // The table has eight rows although two sensors were reported; the other six stand for
        // catalogue index 0.
        QCOMPARE(table()->rowCount(), 8);
        QCOMPARE(form()->DetectionModeCombo->currentIndex(), 1);
        QVERIFY(w()->m_pSnapshotTimer->isActive());
        QCOMPARE(w()->m_pSnapshotTimer->interval(), CFullSetupWindow::SnapshotIntervalMs);

        const QList<int> widths { 45, 140, 80, 80, 240, 50, 90, 120, 120, 70 };
        for (int col = 0; col < widths.size(); ++col)
            QCOMPARE(table()->columnWidth(col), widths.at(col));
        for (int r = 0; r < 8; ++r) {
            // Under the adapter, port numbers count from 1, so row 0 shows port 1 and row 7 port
            // 8.
            QCOMPARE(cell<FullSetupPortColumn>(r, 0)->m_portNumber, r + 1);
            QCOMPARE(cell<FullSetupPortColumn>(r, 0)->m_loggerType, 12);
            QCOMPARE(table()->rowHeight(r), 70);
            for (int col = 0; col < 11; ++col)
                QVERIFY2(table()->cellWidget(r, col), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(col)));
            // Even rows are white and odd rows light grey, counted from 0.
            QCOMPARE(background(r, 0), r % 2 ? QColor(245, 245, 245) : QColor(255, 255, 255));
        }
        // The adapters preselect their sensors; their cells sit on the sensor colour.
        QCOMPARE(cell<FullSetupSensorNameColumn>(0, 1)->currentSensor(), 42);
        QCOMPARE(cell<FullSetupSensorNameColumn>(1, 1)->currentSensor(), 39);
        // The answer is the sensor chosen in the name cell, not the adapter that was reported on
        // the port.
        QCOMPARE(w()->getSensorInfoIndexAtSourceChannel(0), 42);
        for (int col : { 5, 6, 7, 8 })
            QCOMPARE(background(0, col), QColor(224, 242, 255));
        QVERIFY(cell<FullSetupColorSelection>(0, 5)->colorButton->isEnabled());
        QVERIFY(cell<FullSetupSensorScaleColumn>(0, 7)->ScaleTypeCombo->isEnabled());

        // Catalogue index 0: every cell disabled, on the row colour.
        for (int r = 2; r < 8; ++r) {
            QCOMPARE(w()->getSensorInfoIndexAtSourceChannel(r), 0);
            QVERIFY(!cell<FullSetupSensorRangeColumn>(r, 2)->isEnabled());
            // Index 0 has no measurements, so its list of flags is empty rather than all false.
            QCOMPARE(cell<FullSetupMeasurementsColumn>(r, 4)->getSelectedMeasurementsList().size(), 0);
            QVERIFY(!cell<FullSetupColorSelection>(r, 5)->colorButton->isEnabled());
            QVERIFY(!cell<FullSetupPenStyleColumn>(r, 6)->styleCombo->isEnabled());
            QVERIFY(!cell<FullSetupSensorScaleColumn>(r, 7)->ScaleTypeCombo->isEnabled());
            QVERIFY(!cell<FullSetupSetZeroColumn>(r, 8)->setButton->isEnabled());
            QVERIFY(!cell<FullSetupTriggerColumn>(r, 9)->TriggerRadioButton->isEnabled());
            QVERIFY(!cell<FullSetupCalibrateColumn>(r, 10)->setButton->isEnabled());
            for (int col : { 5, 6, 7, 8 })
                QCOMPARE(background(r, col), r % 2 ? QColor(245, 245, 245) : QColor(255, 255, 255));
        }
        // The painted table shows the row colours.
        w()->resize(1400, 900);
        // grab renders the viewport into an image even though the window is hidden.
        const QImage picture = table()->viewport()->grab().toImage();
        // Row 3 is odd and so must be grey. The point is taken 2 px inside the cell's corner, away
        // from the port disc, where the row colour has to show through the port cell.
        const QRect second = table()->visualRect(table()->model()->index(3, 0));
        QCOMPARE(picture.pixelColor(second.left() + 2, second.top() + 2), QColor(245, 245, 245));

        // A second call re-chooses the sensors of the rows it has.
        QWidget *port = table()->cellWidget(5, 0);
        w()->manualDetect();
        QCOMPARE(table()->rowCount(), 8);
        // The same pointer shows that the cell was kept and not built anew by the second call.
        QCOMPARE(table()->cellWidget(5, 0), port);
        // The chosen sensors are also stored per port in the setup, and the repeated call must
        // leave the preselected ones there.
        QCOMPARE(f.setup()->m_AdapterSelections[0], 42);
        QCOMPARE(f.setup()->m_AdapterSelections[1], 39);
    }

    void dravionDisablesTheDetectionChoice()
    {
        f.setUp(CLogicManager::DravionType);
        QVERIFY(!form()->DetectionModeCombo->isEnabled());
        f.report(f.recordWithMeasurements(1), 3);
        // The mode still changes because the helper calls the controller directly and does not go
        // through the disabled combo box.
        chooseManualDetection();
        QCOMPARE(table()->rowCount(), 8);
        // The Dravion logger numbers ports by position.
        QCOMPARE(cell<FullSetupPortColumn>(2, 0)->m_portNumber, 2);
    }

    void rowHeightRule_data()
    {
        // The heights fit the larger of 70 and 37 per measurement: one needs 37 and gets 70, two
        // get 74 and three get 111.
        QTest::addColumn<int>("measurements");
        QTest::addColumn<int>("height");
        QTest::newRow("one") << 1 << 70;
        QTest::newRow("two") << 2 << 74;
        QTest::newRow("three") << 3 << 111;
    }
    void rowHeightRule()
    {
        QFETCH(int, measurements);
        QFETCH(int, height);
        f.setUp(CLogicManager::AdapterType);
        // The rows must exist before a name column can be updated.
        chooseManualDetection();
        const int record = recordWithExactly(measurements);
        QVERIFY(record > 0);
        w()->updateNameColumn(4, record, true);
        QCOMPARE(table()->rowHeight(4), height);
        // Another row with the last argument false must reach the same height, and here the choice
        // is also looked up in the setup.
        w()->updateNameColumn(5, record, false);
        QCOMPARE(table()->rowHeight(5), height);
        QCOMPARE(f.setup()->m_AdapterSelections[5], record);
        // A negative row means that no row was found. The call must return without a crash.
        w()->updateNameColumn(-1, record, false);
    }

    void oneTriggerInTheTable()
    {
        f.setUp(CLogicManager::AdapterType);
        chooseManualDetection();
        // Each button sits in a cell of its own. Qt makes radio buttons exclusive only among
        // children of one parent, so the window has to link them across the rows.
        auto *first = cell<FullSetupTriggerColumn>(1, 9)->TriggerRadioButton;
        auto *second = cell<FullSetupTriggerColumn>(6, 9)->TriggerRadioButton;
        first->setChecked(true);
        second->setChecked(true);
        // Adding up the whole table, not just the two buttons used, would also show a third one
        // that got checked.
        int checked = 0;
        for (int r = 0; r < table()->rowCount(); ++r)
            checked += cell<FullSetupTriggerColumn>(r, 9)->TriggerRadioButton->isChecked();
        QCOMPARE(checked, 1);
        QVERIFY(second->isChecked());
    }

    // ISE amplifier rows under the Dravion logger, where the catalogue index is the sensor's.
    void iseAmplifierRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("no kind chosen") << 0;
        QTest::newRow("kind chosen") << 5001;
    }
    void iseAmplifierRows()
    {
        QFETCH(int, kind);
        f.setUp(CLogicManager::DravionType);
        CSensorProperties *ise = f.report(130, 0);
        ise->m_bManualChoice = true; // its row is found by channel
        // The kind is stored per port and has to be set before detection, because the cells take
        // their state from it when the rows are built.
        f.setup()->m_ISESelections[0] = kind;
        chooseManualDetection();
        QCOMPARE(w()->findTableRow(ise), 0);
        // Without a chosen kind the colour, plot and scale cells stay disabled and keep the colour
        // of row 0, which is white. With a kind they are enabled on the sensor colour.
        const bool enabled = kind != 0;
        QCOMPARE(cell<FullSetupColorSelection>(0, 5)->colorButton->isEnabled(), enabled);
        QCOMPARE(cell<FullSetupPenStyleColumn>(0, 6)->styleCombo->isEnabled(), enabled);
        auto *scale = cell<FullSetupSensorScaleColumn>(0, 7);
        QCOMPARE(scale->ScaleTypeCombo->isEnabled(), enabled);
        QCOMPARE(background(0, 7), enabled ? QColor(224, 242, 255) : QColor(255, 255, 255));
        if (enabled) {
            // The limits come from the chosen kind's concentration range, so they change with the
            // kind while the catalogue record stays the same.
            const ISEInfo info = f.catalogue()->getISEInfo(kind);
            QCOMPARE(scale->getMinScale(), info.m_minConcentration);
            QCOMPARE(scale->getMaxScale(), info.m_maxConcentration);
        }
    }

    void highlightAndUpdateMeasurements()
    {
        f.setUp(CLogicManager::DravionType);
        const int record = f.recordWithMeasurements(2);
        CSensorProperties *sensor = f.report(record, 0);
        sensor->m_bManualChoice = true;
        CMeasurementSetup *second = sensor->GetMeasurement(1);
        chooseManualDetection();
        // These values are set after the rows were built, so the cells can only show them if the
        // highlight copies them from the measurement.
        second->m_Color = QColor(10, 20, 30);
        second->m_LineStyle = 2;
        second->m_ScaleMode = 1;
        second->m_ScaleMin = -3.5;
        second->m_ScaleMax = 7.25;
        second->m_bZeroOn = true;

        // The measurements cell's "Set >" reaches the highlight through its signal.
        emit cell<FullSetupMeasurementsColumn>(0, 4)->configureMeasurement(0, 1);
        QCOMPARE(cell<FullSetupColorSelection>(0, 5)->color(), QColor(10, 20, 30));
        QCOMPARE(cell<FullSetupPenStyleColumn>(0, 6)->styleCombo->currentIndex(), 2);
        auto *scale = cell<FullSetupSensorScaleColumn>(0, 7);
        QCOMPARE(scale->getScaleType(), 1);
        QCOMPARE(scale->getMinScale(), -3.5);
        QCOMPARE(scale->getMaxScale(), 7.25);
        // The cell for the current reading has to follow as well, or its zero button would still
        // act on the measurement highlighted before.
        QCOMPARE(cell<FullSetupSetZeroColumn>(0, 8)->measurementIndex(), 1);
        QCOMPARE(w()->getColorAtSourceChannel(0), QColor(10, 20, 30));

        // Kept for comparison: turning a measurement on must put a new calibrate cell in this
        // place.
        QWidget *calibrate = table()->cellWidget(0, 10);
        // Each change refreshes the setup once, which refills the sampling panel.
        QSignalSpy refreshed(f.hub(), &CSorvantaSignals::sensorListHasChanged);
        // Emptied so that the count checked below can only come from a refill.
        form()->RateComboBox->clear();
        w()->UpdateMeasurements(0, record, true);
        auto *measurements = cell<FullSetupMeasurementsColumn>(0, 4);
        const int count = f.catalogue()->record(record).usedMeasurements();
        // Turning the sensor on selects its first measurement only, so two measurements give {
        // true, false }.
        QList<bool> expected;
        for (int i = 0; i < count; ++i)
            expected << (i == 0);
        QCOMPARE(measurements->getSelectedMeasurementsList(), expected);
        QVERIFY(cell<FullSetupTriggerColumn>(0, 9)->TriggerRadioButton->isEnabled());
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(form()->RateComboBox->count(), c()->m_rateNames.size());
        QVERIFY(table()->cellWidget(0, 10) != calibrate);
        QVERIFY(table()->cellWidget(0, 10));

        // Adds measurement 1 to the selection and keeps measurement 0. This is the second change,
        // so the refresh count goes to 2.
        w()->UpdateMeasurementCheck(0, 1, true);
        expected[1] = true;
        QCOMPARE(measurements->getSelectedMeasurementsList(), expected);
        QCOMPARE(refreshed.count(), 2);

        // Turning the sensor off must also take back the trigger button that was enabled before.
        w()->UpdateMeasurements(0, record, false);
        QVERIFY(!cell<FullSetupTriggerColumn>(0, 9)->TriggerRadioButton->isEnabled());
    }

    // Readings reach each row's cells; a colorimeter past the rows still reaches the hub.
    void snapshotWithRows()
    {
        f.setUp(CLogicManager::DravionType);
        // The two searches exclude each other by calibration type 11, so the plain sensor cannot
        // be the colorimeter. It must also allow zeroing.
        const int plain = recordWhere([](const CSensorParametersInfo &r) {
            return r.usedMeasurements() >= 1 && r.m_inputType != 153 && r.m_canZero && r.m_calibrationType != 11;
        });
        const int colorimeter = recordWhere([](const CSensorParametersInfo &r) {
            return r.usedMeasurements() >= 1 && r.m_inputType != 153 && r.m_calibrationType == 11;
        });
        QVERIFY(plain > 0 && colorimeter > 0);
        CSensorProperties *first = f.report(plain, 0);
        first->m_bManualChoice = true;
        // Index 0 on channels 1 to 7 fills up the eight rows, which puts the colorimeter on
        // channel 8, one past the last row.
        for (int p = 1; p < 8; ++p)
            f.report(0, p);
        f.report(colorimeter, 8);
        chooseManualDetection();
        QCOMPARE(table()->rowCount(), 8);
        auto *zero = cell<FullSetupSetZeroColumn>(0, 8);
        // A marker that a reading will replace. The wait below ends when the text is no longer
        // this one.
        zero->currentReadingLabel->setText(QStringLiteral("none"));

        QSignalSpy hubSnapshots(f.hub(), &CSorvantaSignals::SnapshotData);
        // One raw value per channel: 1200 for the sensor in row 0 and 900 for the colorimeter on
        // channel 8.
        f.setup()->m_SnapshotValues = { 1200, 0, 0, 0, 0, 0, 0, 0, 900 };
        raiseSnapshotFromWorker();
        QTRY_VERIFY_WITH_TIMEOUT(zero->currentReadingLabel->text() != QStringLiteral("none"), 20000);
        // Only the colorimeter is passed on to the hub; the readings of the eight rows raise no
        // such signal.
        QCOMPARE(hubSnapshots.count(), 1);
        QCOMPARE(hubSnapshots.at(0).at(0).toInt(), 8);
        // The expected reading goes through the controller's own conversion of the raw 900. The
        // signal's value is narrowed to float before the comparison, so both sides have the same
        // precision.
        const float expected = f.controller()->ConvertDataSample(8, 8, colorimeter, 0, 900);
        QCOMPARE(float(hubSnapshots.at(0).at(1).toDouble()), expected);
        QCOMPARE(f.logCount(QStringLiteral("CFullSetupWindow SnapShotArrived count 9\r\n")), 1);
        QCOMPARE(f.logCount(QStringLiteral("negative row")), 0);
    }

    void showAndHide()
    {
        f.setUp(CLogicManager::AdapterType);
        chooseManualDetection();
        // The timer started by manual detection is stopped and the interval shortened, so that
        // showing the window starts it again with 50 ms.
        w()->m_pSnapshotTimer->stop();
        w()->m_snapshotIntervalMs = 50;
        QSignalSpy requests(c(), &CSetupWindow::requestSnapshot);

        // Hidden: a timeout asks for nothing.
        w()->onSnapshotTimerTimeout();
        // The slot is called directly, so the result does not depend on whether the timer happens
        // to run.
        QCOMPARE(requests.count(), 0);

        c()->displaySetupWindow(SetupWindowFull);
        QVERIFY(w()->isVisible());
        QVERIFY(w()->m_pSnapshotTimer->isActive());
        QVERIFY(!w()->m_firstShow);
        QVERIFY(w()->height() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(requests.count() > 0, 20000);

        // During a run it asks for nothing either.
        c()->m_setupDisabledByRun = true;
        // Cleared only after the flag is set, so ticks from before do not count. No event loop
        // turns until the check, so the running timer cannot add a request in between.
        requests.clear();
        w()->onSnapshotTimerTimeout();
        QCOMPARE(requests.count(), 0);
        c()->m_setupDisabledByRun = false;

        // Moving over the border never leaves a resize cursor.
        const QPoint border(w()->width() - 2, w()->height() / 2);
        // The point lies 2 px inside the right edge at half height, where a frameless or
        // custom-bordered window would offer resizing. The event is sent straight to the window,
        // so the real mouse pointer plays no part.
        QMouseEvent move(QEvent::MouseMove, border, w()->mapToGlobal(border), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w(), &move);
        QCOMPARE(w()->cursor().shape(), Qt::ArrowCursor);

        // Closing shows the summary; the rows stay.
        w()->close();
        // Closing only hides the window. It is not deleted, so the timer and table can still be
        // read below.
        QVERIFY(w()->isHidden());
        QVERIFY(!w()->m_pSnapshotTimer->isActive());
        QVERIFY(f.summary()->isVisible());
        QCOMPARE(table()->rowCount(), 8);

        // Back again: the timer restarts under the adapter in manual detection.
        c()->displaySetupWindow(SetupWindowFull);
        QVERIFY(w()->m_pSnapshotTimer->isActive());
        // The button has to lead back to the summary in the same way as closing does, so the
        // window is hidden again.
        QTest::mouseClick(form()->MinimalSetupButton, Qt::LeftButton);
        QVERIFY(w()->isHidden());

        // A reset empties the table.
        c()->ResetSetup();
        QCOMPARE(table()->rowCount(), 0);
    }
};

QUVARIN_TEST_MAIN(TestFullSetupWindow)
#include "tst_fullsetupwindow.moc"
