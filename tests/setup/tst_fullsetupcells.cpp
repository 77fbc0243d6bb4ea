/*
 * Builds one cell widget of the full setup table at a time, drives its child widgets or setters,
 * and checks what it shows, stores and signals. The set-up and tear-down slots surround each test,
 * and two factories hand out range and measurements cells as owning pointers, so a cell dies with
 * its test. Catalogue records are mostly found by their properties, and a test that alters one
 * puts the old values back. Signals carry the cell's position, and mostly the measurement index
 * too, which is how the controller knows what to change. The last test joins the cells to the real
 * controller and reads the result from the sensor's measurements.
 */
#include "calibrationfixture.h"

#include "app/helpers.h"
#include "setup/fullsetupcells.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

using quvarin::test::CalibrationFixture;

// The full setup's display cells, each built alone as the window builds it, against the real
// catalogue and setup controller.
class TestFullSetupCells : public QObject
{
    Q_OBJECT

    CalibrationFixture f;

    // A record with `count` ranges that shows them as a list, one of them its own id.
    int recordWithRanges(int count) const
    {
        // Index 0 stands for a row without a sensor, so the search begins at 1 and returns the
        // lowest match.
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            // Records 130 and 131 are passed over because an ion-selective amplifier gets a text
            // however many ranges its record has; rangeIse shows this with 130.
            if (r.m_numRanges != count || i == 130 || i == 131)
                continue;
            // Input type 4 with any of bits 4 to 7 set in the id makes init show a text instead of
            // a list. An id of 0x12 gives 0x12 & 0xF0 = 0x10 and is skipped, while 0x05 gives 0
            // and stays a candidate.
            if (r.m_inputType == 4 && (r.m_dravionId & 0xF0))
                continue;
            // Only the first count entries are in use. One of them must equal the record's own id,
            // because rangeDisplay expects that entry to be the current item of the list.
            for (int k = 0; k < count; ++k)
                if (r.m_rangeIds[size_t(k)] == r.m_dravionId)
                    return i;
        }
        // No record fits. rangeDisplay requires a positive index before it reads the record, so a
        // catalogue without such a sensor shows up as a failed check there.
        return -1;
    }

    // Sets the controller and the retry interval before init, so that nothing init starts can run
    // without them. The position is what the cell later puts into its signal. The caller owns the
    // cell, and destroying it also removes the connection made here.
    std::unique_ptr<FullSetupSensorRangeColumn> rangeCell(int catalogueIndex, int position = 0)
    {
        auto cell = std::make_unique<FullSetupSensorRangeColumn>(position, catalogueIndex);
        cell->m_pSetupWindow = f.setupController();
        // With 50 ms between repeats, the third request is due about 100 ms after the first, far
        // inside the 20 second limit of rangeRequestRepeats.
        cell->m_retryMs = 50;
        cell->init();
        // A row without a sensor is disabled here, from outside the cell and after init.
        if (catalogueIndex == 0)
            cell->setDisabled(true);
        // This link carries a chosen range on to the controller; rangeRequestRepeats then looks
        // for it in m_RangeCode and m_RangeSensorIndex.
        connect(cell.get(), &FullSetupSensorRangeColumn::sensorRangeModified, f.setupController(),
            &CSetupWindow::rangeChanged);
        // A child widget counts as visible only when its parents are shown too, so the isVisible
        // checks on the label and the list need this call.
        cell->show();
        return cell;
    }

    // Three measurements with "Set >" 0 checked, filled as the window fills the cell.
    std::unique_ptr<FullSetupMeasurementsColumn> measurementsCell(int position = 0)
    {
        auto cell = std::make_unique<FullSetupMeasurementsColumn>(position);
        cell->clearMeasurements();
        for (int i = 0; i < 3; ++i)
            cell->addMeasurement(i, QStringLiteral("m%1").arg(i));
        // A second pass once every row exists. All boxes end up unchecked, so each test starts
        // from the flags { false, false, false }.
        for (int i = 0; i < 3; ++i)
            cell->setMeasurement(i, false);
        // Separators go in after the last measurement. Measurement n then sits in row 2n with its
        // separator in row 2n + 1, so three measurements give rows 0, 2 and 4 and a row count of
        // 6.
        cell->addSeperators();
        // A fixed size gives the rows real geometry, which the simulated clicks at fixed points
        // depend on.
        cell->resize(260, 200);
        cell->show();
        return cell;
    }

    // Takes a table row, not a measurement number: measurement 1 is row 2. A separator row yields
    // null, and measurementsLayout uses that to tell the two kinds of row apart.
    static QCheckBox *box(FullSetupMeasurementsColumn *cell, int row)
    {
        QWidget *holder = cell->MeasurementTable->cellWidget(row, 0);
        return holder ? holder->findChild<QCheckBox *>() : nullptr;
    }
    // Takes the measurement number, unlike box(), since the number is part of the button's object
    // name. The search goes through all descendants of the cell and yields null when no button has
    // that name.
    static QPushButton *setButton(FullSetupMeasurementsColumn *cell, int measurement)
    {
        return cell->findChild<QPushButton *>(QStringLiteral("setButton: %1").arg(measurement));
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
    }
    void init()
    {
        // Qt Test runs this before each test function and also before each row of a data-driven
        // one, so rows do not share state through the fixture.
        f.setUp();
    }
    void cleanup()
    {
        // The default locale belongs to the whole process, and the scale tests change it.
        // Resetting it here works after a failed check too, since cleanup still runs, and keeps
        // the next test's number texts in the C form.
        QLocale::setDefault(QLocale::c());
        f.tearDown();
    }

    // Port cell: the disc, its text and the blank cell by logger type and port number.
    void portPainting_data()
    {
        // Type 70 draws ports 1 to 5 and leaves 0, 6 and 7 blank, type 12 draws up to port 8, and
        // another type gets the disc without a text. The columns disc and text are therefore
        // expected separately.
        QTest::addColumn<int>("loggerType");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("disc");
        QTest::addColumn<bool>("text");
        QTest::newRow("70 port 0") << 70 << 0 << false << false;
        QTest::newRow("70 port 1") << 70 << 1 << true << true;
        QTest::newRow("70 port 5") << 70 << 5 << true << true;
        QTest::newRow("70 port 6") << 70 << 6 << false << false;
        QTest::newRow("70 port 7") << 70 << 7 << false << false;
        QTest::newRow("12 port 1") << 12 << 1 << true << true;
        QTest::newRow("12 port 8") << 12 << 8 << true << true;
        QTest::newRow("other port 3") << 2 << 3 << true << false;
    }
    void portPainting()
    {
        QFETCH(int, loggerType);
        QFETCH(int, port);
        QFETCH(bool, disc);
        QFETCH(bool, text);
        FullSetupPortColumn cell(port);
        cell.m_loggerType = loggerType;
        // Qt then fills the cell with the Window colour before the cell paints, so a pixel that
        // the cell left alone can be compared exactly.
        cell.setAutoFillBackground(true);
        QPalette palette = cell.palette();
        palette.setColor(QPalette::Window, QColor(200, 220, 240));
        cell.setPalette(palette);
        cell.resize(45, 60);
        const QImage image = cell.grab().toImage();
        const QColor background(200, 220, 240);
        // qGray weighs the channels into one value from 0 to 255. The background gives (200 * 11 +
        // 220 * 16 + 240 * 5) / 32 = 216, far above 40, so bare background cannot pass for the
        // disc.
        auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 40; };

        // The disc spans x 6..38 around the centre 22 of a 45 px cell, y 6..38.
        QCOMPARE(dark(22, 8), disc);
        QCOMPARE(dark(22, 36), disc);
        QCOMPARE(dark(8, 22), disc);
        QCOMPARE(dark(36, 22), disc);
        // These points lie 2 px left and right of the disc's edges at 6 and 38 and 7 px below it.
        // Plain background there rules out a larger or shifted disc.
        QCOMPARE(QColor(image.pixel(4, 22)), background);
        QCOMPARE(QColor(image.pixel(40, 22)), background);
        QCOMPARE(QColor(image.pixel(22, 45)), background);
        // Counts near-white pixels in the 21 by 21 square around the disc's centre. All three
        // channels must exceed 230, so the background with its red of 200 is not counted when the
        // cell is blank.
        int white = 0;
        for (int y = 12; y <= 32; ++y)
            for (int x = 12; x <= 32; ++x)
                white += qRed(image.pixel(x, y)) > 230 && qGreen(image.pixel(x, y)) > 230
                    && qBlue(image.pixel(x, y)) > 230;
        QCOMPARE(white > 0, text);
        // A blank cell must leave each pixel alone, not just the sampled ones.
        if (!disc) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    QCOMPARE(QColor(image.pixel(x, y)), background);
        }
    }

    // The disc keeps its size and stays centred whatever the cell's size.
    void portDiscCentred()
    {
        FullSetupPortColumn cell(2);
        cell.resize(81, 90);
        const QImage image = cell.grab().toImage();
        auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 40; };
        // At 81 px the centre column is 40, and a disc 32 px across spans x 24 to 56. Columns 25
        // and 55 are just inside, 22 and 58 just outside. Vertically it still covers 6 to 38, so y
        // 41 is clear although the cell is taller.
        QVERIFY(dark(40, 8));
        QVERIFY(dark(25, 22));
        QVERIFY(dark(55, 22));
        QVERIFY(!dark(22, 22));
        QVERIFY(!dark(58, 22));
        QVERIFY(!dark(40, 41));
    }

    void iconCentredAtTop()
    {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::blue);
        FullSetupIconColumn cell(0);
        cell.setPixmap(pixmap);
        cell.resize(120, 150);
        cell.show();
        // The label's geometry is read only after the window is exposed, when the layout has
        // placed it.
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QLabel *label = cell.iconLabel();
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        const QRect r = label->geometry();
        QVERIFY(r.top() < 30);
        // One pixel is allowed for integer rounding. A label 32 px wide at x 44 ends at 75, so its
        // centre is 119 / 2 = 59, while the cell's middle is 120 / 2 = 60.
        QVERIFY(qAbs(r.center().x() - cell.width() / 2) <= 1);
        const QImage image = cell.grab().toImage();
        // The geometry alone would not show where the pixmap is painted, so the grabbed image is
        // checked at the label's centre and, as a counter-check, near the bottom where no blue may
        // appear.
        QCOMPARE(QColor(image.pixel(cell.width() / 2, r.center().y())), QColor(Qt::blue));
        QVERIFY(QColor(image.pixel(cell.width() / 2, cell.height() - 10)) != QColor(Qt::blue));
    }

    // One range or none shows the text; several a list with the record's own range current.
    void rangeDisplay()
    {
        int single = -1;
        // The loop stops at the first match because single is then no longer negative. A record
        // with an empty range text is passed over, since a label that was never filled would match
        // it.
        for (int i = 1; i < CSensorInfo::kNumSensors && single < 0; ++i)
            if (f.catalogue()->record(i).m_numRanges <= 1 && !f.catalogue()->record(i).m_measurements[0].m_rangeText.isEmpty())
                single = i;
        QVERIFY(single > 0);
        auto one = rangeCell(single);
        QVERIFY(one->rangeLabel->isVisible());
        QVERIFY(!one->rangeCombo->isVisible());
        QCOMPARE(one->rangeLabel->text(), f.catalogue()->record(single).m_measurements[0].m_rangeText);
        QVERIFY(one->isEnabled());

        auto empty = rangeCell(0, 1);
        QVERIFY(!empty->isEnabled());

        const int three = recordWithRanges(3);
        QVERIFY(three > 0);
        const CSensorParametersInfo &r = f.catalogue()->record(three);
        auto list = rangeCell(three);
        QVERIFY(!list->rangeLabel->isVisible());
        QVERIFY(list->rangeCombo->isVisible());
        QCOMPARE(list->rangeCombo->count(), 3);
        const int own = list->rangeCombo->currentIndex();
        // The list opens on the entry whose id equals the record's own id, wherever that entry
        // stands in the list. Tooltip and item text must both carry that entry's name.
        QCOMPARE(r.m_rangeIds[size_t(own)], qint32(r.m_dravionId));
        QCOMPARE(list->rangeCombo->toolTip(), r.m_rangeNames[size_t(own)]);
        QCOMPARE(list->rangeCombo->itemText(own), r.m_rangeNames[size_t(own)]);

        // The same sensor again changes nothing; another one rebuilds the cell.
        list->rangeCombo->setCurrentIndex((own + 1) % 3);
        // The moved selection is the witness: a rebuild would put the list back on the record's
        // own range. The remainder wraps the choice, so own = 2 selects item 0.
        list->update(three);
        QCOMPARE(list->rangeCombo->count(), 3);
        QCOMPARE(list->rangeCombo->currentIndex(), (own + 1) % 3);
        // This record has at most one range, so the list has to be emptied as well as hidden.
        list->update(single);
        QCOMPARE(list->rangeCombo->count(), 0);
        QVERIFY(list->rangeLabel->isVisible());
    }

    // A compound sensor with sub-range bits shows its text at init only.
    void rangeKindRuleAtInitOnly()
    {
        const int three = recordWithRanges(3);
        // recordWithRanges never returns a record of this kind, so one is made from a plain
        // three-range record. The catalogue is shared, hence the two old values are kept and
        // written back at the end.
        CSensorParametersInfo *r = f.catalogue()->mutableRecord(three);
        const qint16 kind = r->m_inputType;
        const qint16 id = r->m_dravionId;
        r->m_inputType = 4;
        // Sets one bit of the 0xF0 mask and keeps the others, for example 0x05 becomes 0x15.
        r->m_dravionId = qint16(id | 0x10);
        auto cell = rangeCell(three);
        QVERIFY(cell->rangeLabel->isVisible());
        QVERIFY(!cell->rangeCombo->isVisible());
        // The detour through 0 is needed because an update with the index already shown changes
        // nothing. On the way back update builds a list of three from the same altered record for
        // which init chose the text.
        cell->update(0);
        cell->update(three);
        QVERIFY(cell->rangeCombo->isVisible());
        QCOMPARE(cell->rangeCombo->count(), 3);
        r->m_inputType = kind;
        r->m_dravionId = id;
    }

    // The ion-selective amplifiers show the chosen ion's range, never a list.
    void rangeIse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("none") << 0;
        QTest::newRow("first ion") << 5000;
        QTest::newRow("last ion") << 5009;
    }
    void rangeIse()
    {
        QFETCH(int, kind);
        CSensorProperties *sensor = f.report(130, 3);
        // The ion is stored per port and has to be there before rangeCell runs init, which chooses
        // the text.
        f.setup()->m_ISESelections[sensor->m_Port] = kind;
        CSensorParametersInfo *r = f.catalogue()->mutableRecord(130);
        const qint32 ranges = r->m_numRanges;
        // Two ranges would give an ordinary sensor a list, so this shows that the count is ignored
        // here. The old count returns right after the cell is built, before a failed check could
        // leave the function.
        r->m_numRanges = 2;
        auto cell = rangeCell(130);
        r->m_numRanges = ranges;
        const ISEInfo ise = f.catalogue()->getISEInfo(kind);
        QVERIFY(cell->rangeLabel->isVisible());
        QVERIFY(!cell->rangeCombo->isVisible());
        QCOMPARE(cell->rangeLabel->text(),
            Double2String(ise.m_minConcentration, 3) + " - " + Double2String(ise.m_maxConcentration, 3));
        // Kind 0 means no ion was chosen, yet the lookup still gives limits to print.
        if (kind == 0)
            QCOMPARE(cell->rangeLabel->text(), QStringLiteral("0 - 5"));
    }

    // A choice is sent at once, locks the list and repeats until any acknowledgement.
    void rangeRequestRepeats()
    {
        const int three = recordWithRanges(3);
        f.report(three, 2);
        auto cell = rangeCell(three);
        QSignalSpy requests(cell.get(), &FullSetupSensorRangeColumn::sensorRangeModified);
        const int item = (cell->rangeCombo->currentIndex() + 1) % 3;
        cell->rangeCombo->setCurrentIndex(item);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the test
        // moves the item first and then raises the signal itself.
        emit cell->rangeCombo->activated(item);
        QCOMPARE(requests.count(), 1);
        // The signal carries the item and then the cell's position, which is 0 unless rangeCell is
        // told otherwise.
        QCOMPARE(requests.at(0), (QVariantList { item, 0 }));
        QCOMPARE(int(f.setup()->m_RangeCode), item);
        QCOMPARE(int(f.setup()->m_RangeSensorIndex), 0);
        QVERIFY(!cell->rangeCombo->isEnabled());
        QCOMPARE(cell->rangeCombo->toolTip(), cell->rangeCombo->itemText(item));
        // Three requests are the immediate one and two repeats, which shows that the retry goes on
        // after its first tick. The last one must still carry the same item.
        QTRY_VERIFY_WITH_TIMEOUT(requests.count() >= 3, 20000);
        QCOMPARE(requests.last(), (QVariantList { item, 0 }));

        // Any cell's acknowledgement ends the chain: the next tick sends nothing.
        f.hub()->SignalLoggerSetRangeFinished();
        QVERIFY(cell->rangeCombo->isEnabled());
        QVERIFY(!cell->isWaiting());
        const int sent = requests.count();
        // Calls the timer's slot directly, like a tick that was already due when the
        // acknowledgement came. The wait that follows covers four retry intervals.
        cell->onChangeRangeTimer();
        QTest::qWait(200);
        QCOMPARE(requests.count(), sent);
    }

    // The retry timer goes with the cell.
    void rangeRetryEndsWithCell()
    {
        const int three = recordWithRanges(3);
        auto cell = rangeCell(three);
        // The signal alone starts the waiting state; the current item need not change first.
        emit cell->rangeCombo->activated(0);
        QVERIFY(cell->isWaiting());
        // Qt deletes children together with their parent, so a timer found among the cell's
        // children cannot outlive the cell.
        const QList<QTimer *> timers = cell->findChildren<QTimer *>();
        QVERIFY(!timers.isEmpty());
        // The wait lasts three retry intervals, enough for a stray tick to reach the destroyed
        // cell and crash the test.
        cell.reset();
        QTest::qWait(150);
    }

    void measurementsLayout()
    {
        auto cell = measurementsCell();
        QTableWidget *table = cell->MeasurementTable;
        QCOMPARE(table->rowCount(), 6);
        for (int row = 0; row < 6; ++row) {
            const bool separator = row % 2 == 1;
            // One comparison serves both kinds of row: a separator must have no box and a
            // measurement row must have one. Row 4 then belongs to measurement 4 / 2 = 2.
            QCOMPARE(box(cell.get(), row) == nullptr, separator);
            if (separator) {
                QCOMPARE(table->rowHeight(row), 2);
            } else {
                QCOMPARE(box(cell.get(), row)->text(), QStringLiteral("m%1").arg(row / 2));
            }
        }
        QVERIFY(setButton(cell.get(), 0)->isChecked());
        QVERIFY(!setButton(cell.get(), 1)->isChecked());
        QCOMPARE(setButton(cell.get(), 0)->size(), QSize(75, 30));
        QCOMPARE(cell->m_pSetButtonGroup->objectName(), QStringLiteral("m_pSetButtonGroup"));
        QVERIFY(cell->m_pSetButtonGroup->exclusive());
        // The checked "Set >" button of measurement 0 does not count as a selection; the flags
        // concern the boxes.
        QCOMPARE(cell->getSelectedMeasurementsList(), (QList<bool> { false, false, false }));
    }

    // Clicks report the flags; the window's own setting never does.
    void measurementsChecks()
    {
        auto cell = measurementsCell(4);
        QSignalSpy modified(cell.get(), &FullSetupMeasurementsColumn::measurementModified);
        // The argument is a measurement number, so the box read below is in row 4. A signal here
        // would hand the window's own filling back to it as if the user had clicked.
        cell->setMeasurement(2, true);
        QCOMPARE(modified.count(), 0);
        QVERIFY(box(cell.get(), 4)->isChecked());
        cell->setMeasurement(2, false);
        // Row 2 is measurement 1. The point near the left edge aims at the box's indicator,
        // because a checkbox reacts only on its indicator and text, not across its whole width.
        QTest::mouseClick(box(cell.get(), 2), Qt::LeftButton, {}, QPoint(8, 15));
        QCOMPARE(modified.count(), 1);
        // The signal holds the flags of all measurements, indexed by measurement number, followed
        // by the cell's position 4.
        QCOMPARE(modified.at(0).at(0).value<QList<bool>>(), (QList<bool> { false, true, false }));
        QCOMPARE(modified.at(0).at(1).toInt(), 4);
    }

    void measurementsSetButtons()
    {
        auto cell = measurementsCell(1);
        QSignalSpy configure(cell.get(), &FullSetupMeasurementsColumn::configureMeasurement);
        QTest::mouseClick(setButton(cell.get(), 2), Qt::LeftButton);
        QCOMPARE(configure.count(), 1);
        // Position first, then the measurement. The exclusive group moves the check from button 0
        // to button 2.
        QCOMPARE(configure.at(0), (QVariantList { 1, 2 }));
        QVERIFY(setButton(cell.get(), 2)->isChecked());
        QVERIFY(!setButton(cell.get(), 0)->isChecked());
        QVERIFY(!setButton(cell.get(), 1)->isChecked());
    }

    void measurementsClear()
    {
        auto cell = measurementsCell();
        cell->clearMeasurements();
        QCOMPARE(cell->MeasurementTable->rowCount(), 0);
        QVERIFY(cell->getSelectedMeasurementsList().isEmpty());
        // With no measurements there is nothing to separate, so the table must stay empty.
        cell->addSeperators();
        QCOMPARE(cell->MeasurementTable->rowCount(), 0);
        // Refilled, it works as a new cell.
        QSignalSpy configure(cell.get(), &FullSetupMeasurementsColumn::configureMeasurement);
        cell->addMeasurement(0, "a");
        cell->addMeasurement(1, "b");
        cell->addSeperators();
        QCOMPARE(cell->MeasurementTable->rowCount(), 4);
        QTest::mouseClick(setButton(cell.get(), 1), Qt::LeftButton);
        // Exactly one signal is expected; a connection made twice while refilling would give more.
        QCOMPARE(configure.count(), 1);
    }

    // The delayed check changes the box only, even after the user unchecked it.
    void measurementsDelayedCheck()
    {
        auto cell = measurementsCell();
        cell->m_checkDelayMs = 50;
        QSignalSpy modified(cell.get(), &FullSetupMeasurementsColumn::measurementModified);
        cell->CheckMeasurement(0);
        // Still unchecked directly after the call, which shows that the check waits for the delay.
        QVERIFY(!box(cell.get(), 0)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(box(cell.get(), 0)->isChecked(), 10000);
        // The list returns the stored flags and not the state of the boxes: box 0 is checked by
        // now while its flag is still false.
        QCOMPARE(cell->getSelectedMeasurementsList(), (QList<bool> { false, false, false }));
        QCOMPARE(modified.count(), 0);
    }

    void scaleType()
    {
        FullSetupSensorScaleColumn cell(3);
        // The spy has to exist before init, because init itself reports the scale type once.
        QSignalSpy type(&cell, &FullSetupSensorScaleColumn::sensorScaleTypeChanged);
        cell.init();
        QCOMPARE(type.count(), 1);
        cell.setMeasurementIndex(1);
        cell.show();
        QVERIFY(!cell.MinTextEdit->isVisible());
        // Here the change of index is enough, with no activated signal needed as in the range
        // cell.
        cell.ScaleTypeCombo->setCurrentIndex(1);
        QVERIFY(cell.MinTextEdit->isVisible());
        QVERIFY(cell.MaxTextEdit->isVisible());
        QCOMPARE(type.last(), (QVariantList { 1, 3, 1 }));
        // Setting the type from code is reported like a choice in the list: type 0, position 3,
        // measurement 1.
        cell.setScaleType(0);
        QVERIFY(!cell.MaxTextEdit->isVisible());
        QCOMPARE(type.last(), (QVariantList { 0, 3, 1 }));
        QCOMPARE(cell.getScaleType(), 0);
    }

    // Typed limits in the interface language's form, with the C form accepted too.
    void scaleEntry_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("emitted");
        // A rejected text reads back as 0, not as the maximum of 100 that was set before it.
        QTest::addColumn<double>("stored");
        QTest::newRow("English point") << "en_US" << "12.5" << true << 12.5;
        QTest::newRow("English comma") << "en_US" << "12,5" << false << 0.0;
        QTest::newRow("English cleared") << "en_US" << "" << false << 0.0;
        // A group separator is refused, so this is not read as one thousand.
        QTest::newRow("English grouping") << "en_US" << "1,000" << false << 0.0;
        QTest::newRow("German comma") << "de_DE" << "12,5" << true << 12.5;
        // The German form does not fit here, so the C form applies and gives 12.5.
        QTest::newRow("German point") << "de_DE" << "12.5" << true << 12.5;
        QTest::newRow("German negative") << "de_DE" << "-0,25" << true << -0.25;
        QTest::newRow("German text") << "de_DE" << "abc" << false << 0.0;
    }
    void scaleEntry()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, emitted);
        QFETCH(double, stored);
        QLocale::setDefault(QLocale(locale));
        FullSetupSensorScaleColumn cell(2);
        cell.init();
        cell.setScaleType(1);
        // The minimum is deliberately above the maximum, so an accepted entry of 12.5 must go out
        // together with 200.
        cell.setScale(200, 100);
        QSignalSpy scale(&cell, &FullSetupSensorScaleColumn::sensorScaleModified);
        cell.MaxTextEdit->setText(typed);
        // setText does not raise textEdited, which QLineEdit keeps for typing, so the test raises
        // it.
        emit cell.MaxTextEdit->textEdited(typed);
        QCOMPARE(scale.count(), emitted ? 1 : 0);
        QCOMPARE(cell.getMaxScale(), stored);
        // A minimum above the maximum is passed on as typed.
        if (emitted)
            QCOMPARE(scale.at(0), (QVariantList { 200.0, stored, 2, 0 }));
    }

    void scaleShownInLocale()
    {
        FullSetupSensorScaleColumn cell(0);
        cell.init();
        QSignalSpy scale(&cell, &FullSetupSensorScaleColumn::sensorScaleModified);
        cell.setScale(0, 100);
        QCOMPARE(cell.MinTextEdit->text(), QStringLiteral("0"));
        QCOMPARE(cell.MaxTextEdit->text(), QStringLiteral("100"));
        // The number is turned into text when setScale runs, so the change of locale shows from
        // the next call on.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        cell.setScale(-0.5, 1234567.0);
        QCOMPARE(cell.MinTextEdit->text(), QStringLiteral("-0,5"));
        // Six significant digits round 1234567 to 1.23457 times ten to the sixth, whose written
        // form depends on the locale, so QLocale supplies the expected text.
        QCOMPARE(cell.MaxTextEdit->text(), QLocale().toString(1234567.0, 'g', 6));
        QCOMPARE(scale.count(), 0);
    }

    // setColor reports whoever calls it; the dialog's colour applies however it was closed.
    void colour()
    {
        FullSetupColorSelection cell(5);
        cell.init();
        QCOMPARE(cell.colorButton->styleSheet(), QStringLiteral("background-color: #ff0000"));
        QSignalSpy modified(&cell, &FullSetupColorSelection::colorModified);
        cell.setMeasurementIndex(2);
        cell.setColor(QColor(0, 128, 0));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(cell.colorButton->styleSheet(), QStringLiteral("background-color: #008000"));

        // Queues one answer for the colour dialog. The first click uses it up, so the second click
        // gets an invalid colour. The prompt also records the colour each dialog opened with, here
        // the cell's current one.
        f.m_prompt.m_colors << QColor(10, 20, 30);
        QTest::mouseClick(cell.colorButton, Qt::LeftButton);
        QCOMPARE(f.m_prompt.m_colorRequests, (QList<QColor> { QColor(0, 128, 0) }));
        QCOMPARE(cell.color(), QColor(10, 20, 30));
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.last(), (QVariantList { QColor(10, 20, 30), 5, 2 }));
        // An invalid answer changes nothing.
        QTest::mouseClick(cell.colorButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 2);
        cell.setDisabled(true);
        // Qt passes the disabled state of a widget on to its children.
        QVERIFY(!cell.colorButton->isEnabled());
    }

    void plotStyle()
    {
        FullSetupPenStyleColumn cell(1);
        cell.init();
        QCOMPARE(cell.styleCombo->count(), 4);
        QCOMPARE(cell.styleCombo->iconSize(), QSize(50, 20));
        QSignalSpy modified(&cell, &FullSetupPenStyleColumn::PenStyleModified);
        // Moves the shown item only. m_penStyle holds what the user chose, so it stays 0 here and
        // stays 1 after the later call with 3.
        cell.setPlotStyle(2);
        QCOMPARE(cell.styleCombo->currentIndex(), 2);
        QCOMPARE(cell.m_penStyle, 0);
        QCOMPARE(modified.count(), 0);
        cell.setMeasurementIndex(3);
        emit cell.styleCombo->activated(1);
        QCOMPARE(cell.m_penStyle, 1);
        QCOMPARE(modified.last(), (QVariantList { 1, 1, 3 }));
        cell.setPlotStyle(3);
        QCOMPARE(cell.m_penStyle, 1);
    }

    // Connected as the window connects them, the cells' changes reach the setup.
    void cellsReachTheSetup()
    {
        // Two measurements are needed to see that a change to measurement 1 leaves measurement 0
        // alone. The cells below all use position 0, by which the controller finds this sensor.
        const int index = f.recordWithMeasurements(2);
        CSensorProperties *sensor = f.report(index, 1);
        CSetupWindow *controller = f.setupController();

        auto measurements = measurementsCell(0);
        connect(measurements.get(), &FullSetupMeasurementsColumn::measurementModified, controller,
            &CSetupWindow::measurementChanged);
        QTest::mouseClick(box(measurements.get(), 2), Qt::LeftButton, {}, QPoint(8, 15));
        QVERIFY(sensor->GetMeasurement(1)->m_bActive);
        QVERIFY(!sensor->GetMeasurement(0)->m_bActive);

        FullSetupSensorScaleColumn scale(0);
        // init runs before the connections are made, so its own report of the scale type does not
        // reach the controller.
        scale.init();
        connect(&scale, &FullSetupSensorScaleColumn::sensorScaleTypeChanged, controller,
            &CSetupWindow::scaleTypeChanged);
        connect(&scale, &FullSetupSensorScaleColumn::sensorScaleModified, controller, &CSetupWindow::scaleChanged);
        scale.setMeasurementIndex(1);
        scale.setScaleType(1);
        scale.setScale(-1, 1);
        // The edit still shows 1, so the new maximum is taken from the signal's text. The minimum
        // of -1 that setScale showed without a signal is sent along with it.
        emit scale.MaxTextEdit->textEdited(QStringLiteral("7.5"));
        CMeasurementSetup *m = sensor->GetMeasurement(1);
        QCOMPARE(m->m_ScaleMode, 1);
        QCOMPARE(m->m_ScaleMin, -1.0);
        QCOMPARE(m->m_ScaleMax, 7.5);

        FullSetupColorSelection colour(0);
        colour.init();
        colour.setMeasurementIndex(1);
        connect(&colour, &FullSetupColorSelection::colorModified, controller, &CSetupWindow::colorChanged);
        colour.setColor(QColor(1, 2, 3));
        QCOMPARE(m->m_Color, QColor(1, 2, 3));

        FullSetupPenStyleColumn plot(0);
        plot.init();
        plot.setMeasurementIndex(1);
        connect(&plot, &FullSetupPenStyleColumn::PenStyleModified, controller, &CSetupWindow::plotStyleChanged);
        emit plot.styleCombo->activated(3);
        QCOMPARE(m->m_LineStyle, 3);
    }
};

QUVARIN_TEST_MAIN(TestFullSetupCells)
#include "tst_fullsetupcells.moc"
