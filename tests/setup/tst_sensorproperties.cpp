/*
 * Drives the sensor properties dialog the way a user does and checks what it shows, what it keeps
 * to itself and what it passes on. init() builds a new fixture for each test, open() places one
 * catalogue record in the setup and shows a dialog for position 0, and the test then compares the
 * dialog's own copy of the measurements with those in the setup. Logger answers are played by
 * emitting the hub's signals. Modal dialogs that a click brings up are ended by a repeating timer,
 * which hands them to a hook first, so a test has to set the hook before it clicks.
 */
#include "calibrationfixture.h"

#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/checkablecombobox.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/setupwindow.h"
#include "setup/triggerdialog.h"
#include "ui_calibrationdialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

using quvarin::test::CalibrationFixture;

class TestSensorProperties : public QObject
{
    Q_OBJECT

    CalibrationFixture f;
    // A click that opens a modal dialog returns after that dialog has closed, so the test cannot
    // close it on its next line. The timer still fires in the dialog's nested event loop.
    QTimer m_closer;
    // Runs on the open modal dialog just before it is rejected. Tests store lambdas here that
    // capture their locals by reference, so it must not be called after the test has returned:
    // cleanup() stops the timer and init() clears the hook.
    std::function<void(QWidget *)> m_onModal;

    // Returns the first matching catalogue index, or -1, which callers check or turn into a skip.
    // Index 0 is not searched, nor are 130 and 131; nameOrRangeList() asks for 130 directly as its
    // ISE amplifier.
    int find(const std::function<bool(const CSensorParametersInfo &)> &match) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i)
            if (i != 130 && i != 131 && match(f.catalogue()->record(i)))
                return i;
        return -1;
    }
    // The number of ranges must match exactly, and a record with no used measurement is passed
    // over, as the dialog would have nothing to list for it.
    int withRanges(int n) const
    {
        return find(
            [n](const CSensorParametersInfo &r) { return r.m_numRanges == n && r.usedMeasurements() > 0; });
    }

    std::unique_ptr<SensorPropertiesDialog> open(int catalogueIndex)
    {
        // The record has to be in the setup before setSensor(0) reads position 0, and the dialog
        // gets its controller before it is shown. The caller owns the dialog, so it is destroyed
        // at the end of the test, ahead of the fixture's tearDown().
        CSensorProperties *s = f.place(catalogueIndex, 1);
        Q_UNUSED(s)
        auto d = std::make_unique<SensorPropertiesDialog>();
        d->setSensor(0);
        d->m_pSetupWindow = f.setupController();
        d->show();
        return d;
    }
    CheckableComboBox *combo(SensorPropertiesDialog *d) const { return d->m_pMeasurementsCombo; }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        // Interval and connection are made once for the whole run, since the timer outlives the
        // single tests; init() and cleanup() merely start and stop it. Connecting in init() would
        // add one more call per test.
        m_closer.setInterval(20);
        connect(&m_closer, &QTimer::timeout, this, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                // The hook comes before reject() because it reads or clicks widgets of a dialog
                // that is still open.
                if (m_onModal)
                    m_onModal(w);
                static_cast<QDialog *>(w)->reject();
            }
        });
    }
    void init()
    {
        f.setUp();
        // The old hook goes before the timer starts, so no tick can reach a lambda of the previous
        // test.
        m_onModal = nullptr;
        m_closer.start();
    }
    void cleanup()
    {
        m_closer.stop();
        // perMeasurementFields() switches the default locale to German. Qt Test calls cleanup()
        // after a failed check too, so later tests read and write numbers with a point in either
        // case.
        QLocale::setDefault(QLocale::c());
        f.tearDown();
    }

    void nameOrRangeList_data()
    {
        QTest::addColumn<int>("ranges"); // -1: an ISE amplifier
        QTest::newRow("no range") << 0;
        QTest::newRow("one range") << 1;
        QTest::newRow("three ranges") << 3;
        QTest::newRow("ISE amplifier") << -1;
    }
    void nameOrRangeList()
    {
        // The number picks the record: 0 and 3 go straight to withRanges(), 1 starts from a
        // three-range record, and -1 stands for index 130.
        QFETCH(int, ranges);
        // The catalogue has no one-range record: a three-range one cut to its current range.
        const int index = ranges < 0 ? 130 : withRanges(ranges == 1 ? 3 : ranges);
        QVERIFY(index > 0);
        const CSensorParametersInfo saved = f.catalogue()->record(index);
        // The record is edited in place in the catalogue, and a failed QCOMPARE leaves the
        // function at once, so the copy is put back by a guard and not by a last line. `saved` is
        // declared first and therefore outlives the guard.
        auto restore = qScopeGuard([&] { *f.catalogue()->mutableRecord(index) = saved; });
        if (ranges == 1) {
            CSensorParametersInfo *cut = f.catalogue()->mutableRecord(index);
            cut->m_numRanges = 1;
            // The one range left must be the record's own current one, because the check at the
            // end looks for the current entry's id in m_dravionId. The cut is made before open(),
            // which fills the combo box from the record.
            cut->m_rangeIds[0] = cut->m_dravionId;
        }
        auto d = open(index);
        const CSensorParametersInfo &r = f.catalogue()->record(index);
        // One range is enough for a list; with 0 ranges, or for the amplifier, the name label
        // takes its place. The two widgets are never visible together.
        const bool list = ranges > 0;
        QCOMPARE(d->rangeComboBox->isVisible(), list);
        QCOMPARE(d->sensorNameLabel->isVisible(), !list);
        QVERIFY(d->measurementsLabel->text().isEmpty());
        if (!list) {
            QCOMPARE(d->sensorNameLabel->text(), f.setup()->m_SelectedSensors[0]->m_Name);
            return;
        }
        QCOMPARE(d->rangeComboBox->count(), ranges);
        for (int i = 0; i < ranges; ++i)
            QCOMPARE(d->rangeComboBox->itemText(i), r.m_rangeNames[size_t(i)]);
        // The combo box position doubles as the index into both m_rangeIds and m_rangeNames, so
        // the three must keep the same order. The cast gives QCOMPARE two operands of one type.
        const int current = d->rangeComboBox->currentIndex();
        QCOMPARE(r.m_rangeIds[size_t(current)], qint32(r.m_dravionId));
        QCOMPARE(d->rangeComboBox->toolTip(), r.m_rangeNames[size_t(current)]);
    }

    // Items, check marks, and Calibrate following them; nothing reaches the setup before "Back".
    void measurementsAndCheckMarks()
    {
        const int index = find([](const CSensorParametersInfo &r) {
            return r.usedMeasurements() >= 2 && r.m_calibrationType == CalibrationValues::TwoPoint;
        });
        // Two measurements are needed because the second is ticked again after all have been
        // unticked, and a calibration type other than 0 because Calibrate stays disabled without
        // one.
        QVERIFY(index > 0);
        auto d = open(index);
        CSensorProperties *sensor = f.setup()->m_SelectedSensors[0];
        const int n = sensor->GetNumMeasurements();
        QCOMPARE(combo(d.get())->count(), n);
        for (int i = 0; i < n; ++i) {
            // The item joins the measurement's name from the setup and its range text from the
            // catalogue with one space, so both lists must run in the same order.
            QCOMPARE(combo(d.get())->itemText(i),
                sensor->GetMeasurement(i)->m_Name + " "
                    + f.catalogue()->record(index).m_measurements[size_t(i)].m_rangeText);
            QCOMPARE(combo(d.get())->isItemChecked(i), sensor->GetMeasurement(i)->m_bActive);
        }
        QCOMPARE(combo(d.get())->width(), 250);
        QVERIFY(d->calibratePushButton->isEnabled());

        // Untick every measurement through the open list's check boxes.
        combo(d.get())->showPopup();
        QAbstractItemView *view = combo(d.get())->view();
        // visualRect() gives usable positions once the list is on screen, so the clicks wait for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), 10000);
        for (int i = 0; i < n; ++i) {
            // A click toggles the mark: an item that is already unticked would be ticked by it.
            if (!combo(d.get())->isItemChecked(i))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(view->model()->index(i, 0));
            // The style is asked for the check box rectangle with an option filled in as for
            // painting the item. Without this flag it lays out no check box and there would be no
            // point to click.
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            const QPoint check = view->style()
                                     ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view)
                                     .center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, check);
        }
        // Ticking must not close the list, or a user could change one mark per opening.
        QVERIFY(view->isVisible());
        QVERIFY(!d->hasActiveMeasurements());
        QVERIFY(!d->calibratePushButton->isEnabled());
        // All marks are off in the dialog, yet the setup still has its first measurement active:
        // the dialog edits a copy.
        QVERIFY(sensor->GetMeasurement(0)->m_bActive);
        // A click on the second item's text shows it and closes the list, its mark unchanged.
        const QRect second = view->visualRect(view->model()->index(1, 0));
        // Ten pixels in from the right edge is well away from the check box, so this counts as
        // choosing the item and not as ticking it.
        QTest::mouseClick(
            view->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 10, second.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isVisible(), 10000);
        QCOMPARE(d->m_currentMeasurement, 1);
        QVERIFY(!combo(d.get())->isItemChecked(1));

        d->m_pMeasurementsModel->item(1)->setCheckState(Qt::Checked);
        // The item's state was set directly in the model and not by a click in the list, so the
        // test emits the signal itself to have Calibrate follow the new mark.
        emit combo(d.get())->itemCheckStateChanged(1, true);
        QVERIFY(d->calibratePushButton->isEnabled());
        const QList<CMeasurementSetup> result = d->getMeasurements();
        // Unticked measurements are returned as inactive and not left out, so positions still
        // match the sensor's own list.
        QCOMPARE(result.size(), n);
        QVERIFY(!result[0].m_bActive);
        QVERIFY(result[1].m_bActive);
    }

    // Each measurement keeps its own line style, scale and limits; From/To follow the scale;
    // limits read in the current language.
    void perMeasurementFields()
    {
        // The locale is set before the dialog exists, so its fields are filled and read with a
        // decimal comma from the start.
        QLocale::setDefault(QLocale(QLocale::German));
        const int index = f.recordWithMeasurements(2);
        auto d = open(index);
        d->plotLineComboBox->setCurrentIndex(2);
        d->scaleComboBox->setCurrentIndex(1);
        QVERIFY(d->fromLineEdit->isVisible());
        QVERIFY(d->toLineEdit->isVisible());
        d->fromLineEdit->setText("1,5");
        // A point is accepted under the German locale as well: "7.25" is read as 7.25 and comes
        // back as "7,25" when the measurement is shown again.
        d->toLineEdit->setText("7.25");
        // Changing the measurement stores the fields of the first and loads those of the second.
        // Were the order reversed, the second's values would overwrite the first's.
        combo(d.get())->setCurrentIndex(1);
        QCOMPARE(d->scaleComboBox->currentIndex(),
            f.setup()->m_SelectedSensors[0]->GetMeasurement(1)->m_ScaleMode);
        d->scaleComboBox->setCurrentIndex(0);
        QVERIFY(!d->fromLineEdit->isVisible());
        combo(d.get())->setCurrentIndex(0);
        QCOMPARE(d->plotLineComboBox->currentIndex(), 2);
        QCOMPARE(d->scaleComboBox->currentIndex(), 1);
        QCOMPARE(d->fromLineEdit->text(), QStringLiteral("1,5"));
        QCOMPARE(d->toLineEdit->text(), QStringLiteral("7,25"));
        // Scale 0 hides the limits but does not clear them, so 1.5 and 7.25 are still in the
        // result below although the scale is no longer 1.
        d->scaleComboBox->setCurrentIndex(0);
        QVERIFY(!d->toLineEdit->isVisible());
        QCOMPARE(d->toLineEdit->text(), QStringLiteral("7,25"));
        // "Back" has to take in the fields on screen, since no further change of measurement does
        // it for them.
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        const QList<CMeasurementSetup> saved = d->getMeasurements();
        QCOMPARE(saved[0].m_LineStyle, 2);
        QCOMPARE(saved[0].m_ScaleMode, 0);
        QCOMPARE(saved[0].m_ScaleMin, 1.5);
        QCOMPARE(saved[0].m_ScaleMax, 7.25);
        QCOMPARE(saved[1].m_ScaleMode, 0);
    }

    void colourThroughThePrompt()
    {
        auto d = open(f.recordWithMeasurements(1));
        const QColor before = d->m_measurements[0].m_Color;
        // Two answers are queued for the prompt, one per click: red, then an invalid colour, which
        // must leave red in place.
        f.m_prompt.m_colors << QColor(Qt::red) << QColor();
        QTest::mouseClick(d->colorPushButton, Qt::LeftButton);
        // The prompt is given the measurement's present colour to start from, which is why it is
        // noted before the click.
        QCOMPARE(f.m_prompt.m_colorRequests, QList<QColor> { before });
        QCOMPARE(d->m_measurements[0].m_Color, QColor(Qt::red));
        QCOMPARE(d->colorPushButton->styleSheet(), QStringLiteral("background-color: #ff0000"));
        QVERIFY(d->colorPushButton->text().isEmpty());
        QTest::mouseClick(d->colorPushButton, Qt::LeftButton); // closed with no valid colour
        QCOMPARE(d->m_measurements[0].m_Color, QColor(Qt::red));
    }

    void buttonsByCatalogueFlags_data()
    {
        QTest::addColumn<bool>("trigger");
        QTest::addColumn<bool>("zero");
        QTest::newRow("trigger, zero") << true << true;
        QTest::newRow("neither") << false << false;
        QTest::newRow("zero only") << false << true;
    }
    void buttonsByCatalogueFlags()
    {
        QFETCH(bool, trigger);
        QFETCH(bool, zero);
        const int index = find([&](const CSensorParametersInfo &r) {
            return r.m_canTrigger == trigger && r.m_canZero == zero && r.usedMeasurements() > 0;
        });
        // A combination the catalogue does not contain is skipped and not failed, as the flags
        // come from its records.
        if (index < 0)
            QSKIP("no such record in the catalogue");
        auto d = open(index);
        QCOMPARE(d->triggerPushButton->isEnabled(), trigger);
        QCOMPARE(d->setZeroPushButton->isEnabled(), zero);
        QCOMPARE(d->calibratePushButton->isEnabled(),
            f.catalogue()->record(index).m_calibrationType != 0 && d->hasActiveMeasurements());
    }

    void readingTexts()
    {
        auto volts = open(79);
        volts->setZeroReading(1.25);
        QCOMPARE(volts->currValLabel->text(), QStringLiteral("1.250 (V)"));
        // The dialog goes before the fixture it was opened on. The new setUp() gives the next
        // record an empty setup, and cleanup() later pairs with this second setUp().
        volts.reset();
        f.tearDown();
        f.setUp();
        auto d = open(f.recordWithMeasurements(1));
        // The unit is changed in the dialog's copy alone. An empty one drops the brackets along
        // with the unit.
        d->m_measurements[0].m_Unit = QString();
        d->setZeroReading(1.25);
        QCOMPARE(d->currValLabel->text(), QStringLiteral("1.250"));
        d->m_measurements[0].m_Unit = QStringLiteral("kPa");
        // Readings are rounded to three decimals, so -3.14159 is shown as -3.142.
        d->setZeroReading(-3.14159);
        QCOMPARE(d->currValLabel->text(), QStringLiteral("-3.142 (kPa)"));
    }

    // Zero applies at once, with 0.0 before any reading and then the last reading shown.
    void setZero()
    {
        const int index
            = find([](const CSensorParametersInfo &r) { return r.m_canZero && r.usedMeasurements() > 0; });
        auto d = open(index);
        CMeasurementSetup *m = f.setup()->m_SelectedSensors[0]->GetMeasurement(0);
        // The value 99 is a marker: finding 0.0 after the click proves that the click wrote the
        // zero, since there has been no reading yet.
        m->m_ZeroValue = 99.0;
        QTest::mouseClick(d->setZeroPushButton, Qt::LeftButton);
        QVERIFY(m->m_bZeroOn);
        QCOMPARE(m->m_ZeroValue, 0.0);
        QCOMPARE(d->setZeroPushButton->text(), QStringLiteral("Reset Zero"));
        d->setZeroReading(4.5);
        // The button alternates: this click turns the zero off, the next one turns it on again
        // with the reading of 4.5 that arrived in between.
        QTest::mouseClick(d->setZeroPushButton, Qt::LeftButton);
        QVERIFY(!m->m_bZeroOn);
        QCOMPARE(d->setZeroPushButton->text(), QStringLiteral("Set Zero"));
        QTest::mouseClick(d->setZeroPushButton, Qt::LeftButton);
        QCOMPARE(m->m_ZeroValue, 4.5);
    }

    // A range request is repeated until the logger acknowledges; the rebuild then makes no
    // second connection and survives a shortened sensor list.
    void rangeChange()
    {
        const int index = withRanges(3);
        auto d = open(index);
        // A short retry time lets the repeats arrive within the test; it also sets how long the
        // silence check further down must wait.
        d->m_rangeRetryMs = 30;
        QSignalSpy requests(d.get(), &SensorPropertiesDialog::sensorRangeModified);
        QSignalSpy shown(combo(d.get()), qOverload<int>(&QComboBox::currentIndexChanged));
        // Stepping on with wrap-around always gives another entry, for example 2 becomes (2 + 1) %
        // 3 = 0. Choosing the current entry again would emit no change.
        const int other = (d->rangeComboBox->currentIndex() + 1) % 3;
        d->rangeComboBox->setCurrentIndex(other);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first(), (QVariantList { other, 0 }));
        // The list is locked while a request is open, so a second choice cannot overtake the
        // first.
        QVERIFY(!d->rangeComboBox->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(requests.count() >= 3, 10000);
        QCOMPARE(requests.last(), (QVariantList { other, 0 }));

        // This mark differs from the setup on purpose, to show that the rebuild after the
        // acknowledgement reads the setup again.
        d->m_pMeasurementsModel->item(0)->setCheckState(Qt::Unchecked);
        f.hub()->SignalLoggerSetRangeFinished();
        QVERIFY(d->rangeComboBox->isEnabled());
        // The setup model's marks are back.
        QCOMPARE(
            combo(d.get())->isItemChecked(0), f.setup()->m_SelectedSensors[0]->GetMeasurement(0)->m_bActive);
        const int after = requests.count();
        // 150 ms is five retry periods of 30 ms, so a retry timer that was still running would be
        // noticed.
        QTest::qWait(150);
        QCOMPARE(requests.count(), after);
        // One request per choice after the rebuild, and no slot ran during the refill.
        d->rangeComboBox->setCurrentIndex((other + 1) % 3);
        // A rebuild that connected the range list a second time would give two requests here.
        QCOMPARE(requests.count(), after + 1);
        QCOMPARE(shown.count(), 0);

        // The acknowledgement can arrive after the sensors are gone; the handler must check the
        // position against the list's length before using it.
        f.setup()->m_SelectedSensors.clear();
        f.hub()->SignalLoggerSetRangeFinished();
        QCOMPARE(d->m_position, 0);
    }

    void triggerOpensAFreshDialogEachTime()
    {
        const int index
            = find([](const CSensorParametersInfo &r) { return r.m_canTrigger && r.usedMeasurements() > 0; });
        auto d = open(index);
        f.setup()->m_TriggerType = 5;
        f.setup()->m_TriggerDelay = 1500;
        QStringList shownDelays;
        m_onModal = [&](QWidget *w) {
            if (auto *t = qobject_cast<TriggerDialog *>(w))
                shownDelays << t->DelaySamplingEdit->text();
        };
        QTest::mouseClick(d->triggerPushButton, Qt::LeftButton);
        // The first dialog stays alive as a child of the properties dialog, so the second cannot
        // reuse its address and the comparison of pointers below is valid.
        TriggerDialog *first = d->m_pTriggerDialog;
        f.setup()->m_TriggerDelay = 2500;
        QTest::mouseClick(d->triggerPushButton, Qt::LeftButton);
        QVERIFY(d->m_pTriggerDialog != first);
        QCOMPARE(d->m_pTriggerDialog->m_pPropertiesDialog, d.get());
        // The delay is read from the setup at each opening, hence 2500 the second time.
        QCOMPARE(shownDelays, (QStringList { "1500", "2500" }));
        QCOMPARE(d->findChildren<TriggerDialog *>().size(), 2);
    }

    // Closing tells the summary: the dialog no longer counts as open, and only "Back" (accepted)
    // rebuilds the summary's rows from the edited setup.
    void closeReports()
    {
        QTableWidget *rows = f.summary()->sensorsTable();
        auto d = open(f.recordWithMeasurements(1));
        // open() does not go through the summary, so the test sets the flag that closing has to
        // clear.
        f.summary()->m_propertiesDialogOpen = true;
        // With the rows emptied by hand, rows found after the click can come from nothing but a
        // rebuild.
        rows->setRowCount(0);
        QTest::mouseClick(d->okButton, Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!f.summary()->m_propertiesDialogOpen);
        QVERIFY(rows->rowCount() > 0);
        auto e = open(f.recordWithMeasurements(1));
        f.summary()->m_propertiesDialogOpen = true;
        rows->setRowCount(0);
        QTest::keyClick(e.get(), Qt::Key_Escape);
        QVERIFY(!e->isVisible());
        QCOMPARE(e->result(), int(QDialog::Rejected));
        QVERIFY(!f.summary()->m_propertiesDialogOpen);
        QCOMPARE(rows->rowCount(), 0);
    }

    // A Reset in the manual calibration or the drop counter's dialog is reported as the
    // calibration turned off, so the summary's tick goes with the calibration at once.
    void calibrationResetReachesTheSummary_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("two-point") << int(CalibrationValues::TwoPoint);
        QTest::newRow("drop counter") << int(CalibrationValues::DropCounter);
    }
    void calibrationResetReachesTheSummary()
    {
        QFETCH(int, type);
        const int index = f.recordOfType(type, 0);
        QVERIFY(index > 0);
        // A calibration must be stored before the summary is refreshed, otherwise there is no tick
        // whose loss could be seen.
        if (type == CalibrationValues::DropCounter)
            f.table()->setDropCounterFactor(index, 0.05);
        else
            f.storeTwoPoint(index);
        auto d = open(index);
        f.summary()->updateMinimalSetupWindow();
        // isHidden() tells whether the icon itself was hidden and works even if the summary is not
        // on screen, where isVisible() would be false in any case.
        const auto tick = [this] {
            auto *row = qobject_cast<CSetupSummaryRow *>(f.summary()->sensorsTable()->cellWidget(0, 0));
            return row && !row->calibratedIconLabel->isHidden();
        };
        QVERIFY(tick());

        QSignalSpy use(d.get(), &SensorPropertiesDialog::UseCalibrationChanged);
        QStringList shown;
        // The default button is clicked first and the timer then rejects the dialog, so the reset
        // has to take effect at once and survive the reject.
        m_onModal = [&](QWidget *w) {
            shown << QString::fromLatin1(w->metaObject()->className());
            if (auto *manual = qobject_cast<CalibrationDialog *>(w))
                QTest::mouseClick(manual->ui->defaultButton, Qt::LeftButton);
            else if (auto *drops = qobject_cast<DropCounterCalibration *>(w))
                QTest::mouseClick(drops->ui.defaultButton, Qt::LeftButton);
        };
        QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(int(f.table()->record(index).m_type), int(CalibrationValues::None));
        QVERIFY(!use.isEmpty());
        // The arguments are the calibration's use, now off, and the sensor's position.
        QCOMPARE(use.last(), (QVariantList { false, 0 }));
        QVERIFY(!tick());
    }

    void reviewPicture()
    {
        auto d = open(withRanges(3));
        // Scale 1 brings up the From and To fields, and the fixed size keeps pictures of different
        // runs comparable.
        d->scaleComboBox->setCurrentIndex(1);
        d->setZeroReading(1.25);
        d->resize(520, 420);
        QVERIFY(d->fromLineEdit->isVisible());
        QVERIFY(d->grab().toImage().save(CalibrationFixture::reviewFolder() + "/sensorproperties.png"));
    }
};

// The include after this line is needed because the Q_OBJECT class is defined in a .cpp file; its
// meta-object code is compiled in through it.
QUVARIN_TEST_MAIN(TestSensorProperties)
#include "tst_sensorproperties.moc"
