/*
 * Exercises the trigger dialog against a fixture setup holding two sensors of the same record.
 * Most tests prepare the setup's trigger fields, open a dialog that copies them in, work its
 * controls and press a button, then compare the setup, the recorded prompts and the emitted
 * signals. The setup has a single trigger with a channel naming its holder, so several tests open
 * the dialog for one position while the other holds the trigger. The fixture is set up again
 * before every test function and every data row, so stored triggers do not carry over.
 */
#include "calibrationfixture.h"

#include "setup/sensorpropertiesdialog.h"
#include "setup/triggerdialog.h"
#include "setup/triggerrules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <memory>

using quvarin::test::CalibrationFixture;

// Trigger types as the tests use them: 0 is none, 1 and 2 are the level types and equal the type
// combo's index, 5 is a delay.
class TestTriggerDialog : public QObject
{
    Q_OBJECT

    CalibrationFixture f;

    // A triggerable record whose first measurement spans a real range.
    int triggerable() const
    {
        // Gives the same record on each call with an unchanged catalogue, so tests can call it
        // again instead of keeping the index. The strict comparison leaves room between the bounds
        // for the level tests.
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            if (r.m_canTrigger && r.m_measurements[0].m_max > r.m_measurements[0].m_min
                && r.usedMeasurements() > 0)
                return i;
        }
        // init() fails on this value before it could be used as a record index.
        return -1;
    }

    // Two sensors at positions 0 and 1; a dialog for `position` filled from the setup as the
    // properties dialog fills it.
    std::unique_ptr<TriggerDialog> open(int position)
    {
        const int index = triggerable();
        // There is no parent, so the unique_ptr is the sole owner.
        auto d = std::make_unique<TriggerDialog>(nullptr, position, index, f.setupController());
        const CSetupInfo *s = f.setup();
        // Copied before init(), which fills the controls from these members. The channel is not
        // among the copied fields.
        d->m_triggerType = s->m_TriggerType;
        d->m_level = s->m_TriggerLevel;
        d->m_levelIndex = s->m_TriggerMeasurement;
        d->m_delay = s->m_TriggerDelay;
        d->init();
        d->show();
        return d;
    }

    // A snapshot of the trigger fields, used to prove that a refused or cancelled dialog wrote
    // nothing. The level is compared exactly, as an untouched double must be identical.
    struct Stored {
        int type, channel, measurement, raw, delay;
        double level;
        bool operator==(const Stored &o) const
        {
            return type == o.type && channel == o.channel && measurement == o.measurement && raw == o.raw
                && delay == o.delay && level == o.level;
        }
    };
    Stored stored() const
    {
        const CSetupInfo *s = f.setup();
        return { s->m_TriggerType, s->m_TriggerChannel, s->m_TriggerMeasurement, s->m_TriggerRawLevel,
            s->m_TriggerDelay, s->m_TriggerLevel };
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        f.setUp();
        QVERIFY(triggerable() > 0);
        // Both positions get the same record, so only the channel tells which of them holds the
        // trigger.
        f.report(triggerable(), 1);
        f.report(triggerable(), 2);
    }
    void cleanup() { f.tearDown(); }

    void convertToMillisecond_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("ms");
        QTest::newRow("ms") << "250" << 0 << 250;
        QTest::newRow("s") << "3" << 1 << 3000;
        // Unit 0 is milliseconds and 1 is seconds; another unit gives 0, not the bare number.
        QTest::newRow("unknown unit") << "3" << 2 << 0;
        QTest::newRow("empty") << "" << 1 << 0;
        QTest::newRow("not a number") << "abc" << 0 << 0;
        // 9999999 s would be 9,999,999,000 ms, above the int maximum of 2,147,483,647, so the
        // result stops there instead of wrapping.
        QTest::newRow("seven digits of seconds clamp") << "9999999" << 1 << std::numeric_limits<int>::max();
        // The sign survives conversion; refusing a negative delay is left to OK.
        QTest::newRow("negative") << "-5" << 0 << -5;
    }
    void convertToMillisecond()
    {
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(int, ms);
        QCOMPARE(triggerrules::convertToMillisecond(text, unit), ms);
        auto d = open(0);
        d->DelaySamplingEdit->setText(text);
        // The unit is passed in and not read from the combo, so the row with unit 2 needs no such
        // entry there.
        QCOMPARE(d->ConvertToMillisecond(unit), ms);
    }

    // What OK stores, or the box it shows and nothing stored.
    void ok_data()
    {
        QTest::addColumn<bool>("level");
        QTest::addColumn<int>("combo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("delay");
        // The words min, max, below and above in later rows are keys that ok() turns into numbers
        // from the record. Rows with a message carry type -1, which is not compared because ok()
        // returns early for them.
        QTest::newRow("delay seconds") << false << 0 << "3" << 1 << "" << 5 << 3000;
        QTest::newRow("delay ms") << false << 0 << "250" << 0 << "" << 5 << 250;
        // Empty text counts as zero, unlike text that is not a number.
        QTest::newRow("empty delay") << false << 0 << "" << 1 << "" << 5 << 0;
        QTest::newRow("negative delay") << false << 0 << "-5" << 0 << "Illegal value." << -1 << 0;
        QTest::newRow("delay not a number") << false << 0 << "1x" << 0 << "Illegal value." << -1 << 0;
        // Conversion alone would clamp this to the int maximum; OK must refuse it instead of
        // storing the clamped delay.
        QTest::newRow("delay beyond int in ms")
            << false << 0 << "9999999" << 1 << "Illegal value." << -1 << 0;
        // Both bounds belong to the range, so a level exactly on one is accepted.
        QTest::newRow("level min") << true << 1 << "min" << 0 << "" << 1 << 0;
        QTest::newRow("level max") << true << 2 << "max" << 0 << "" << 2 << 0;
        QTest::newRow("level below") << true << 1 << "below" << 0 << "Value not in sensor range." << -1 << 0;
        QTest::newRow("level above") << true << 2 << "above" << 0 << "Value not in sensor range." << -1 << 0;
        QTest::newRow("level not a number") << true << 1 << "abc" << 0 << "Illegal value." << -1 << 0;
        QTest::newRow("level nan") << true << 1 << "nan" << 0 << "Illegal value." << -1 << 0;
        QTest::newRow("level inf") << true << 2 << "inf" << 0 << "Illegal value." << -1 << 0;
    }
    void ok()
    {
        QFETCH(bool, level);
        QFETCH(int, combo);
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(QString, message);
        QFETCH(int, type);
        QFETCH(int, delay);
        const CSensorMeasuremntInfo &first = f.catalogue()->record(triggerable()).m_measurements[0];
        // With a range of 0 to 10 the refused levels are -1 and 11.
        const QMap<QString, double> bounds { { "min", first.m_min }, { "max", first.m_max },
            { "below", first.m_min - 1.0 }, { "above", first.m_max + 1.0 } };

        // Marker values: a level row must leave the delay at 77 and a delay row must leave the
        // level at 1.5, which shows that OK writes only the chosen side.
        f.setup()->m_TriggerDelay = 77;
        f.setup()->m_TriggerLevel = 1.5;
        const Stored before = stored();
        auto d = open(1);
        // Attached after open(), so only signals caused by the edits and the click are counted.
        QSignalSpy changed(f.setupController(), &CSetupWindow::setupChanged);
        if (level) {
            d->TriggerLevelRadioButton->setChecked(true);
            d->TriggerTypeCombo->setCurrentIndex(combo);
            // Text without an entry in the map, such as "abc", is typed as it stands. Bounds use
            // 17 digits so that the edge value parses back exactly and is not pushed out of range
            // by rounding.
            d->TriggerLevelEdit->setText(
                bounds.contains(text) ? QString::number(bounds[text], 'g', 17) : text);
        } else {
            d->DelayRadioButton->setChecked(true);
            d->DelaySamplingEdit->setText(text);
            d->DelayUnitCombo->setCurrentIndex(unit);
        }
        QTest::mouseClick(d->OkButton, Qt::LeftButton);

        if (!message.isEmpty()) {
            // A refusal shows one untitled critical box, leaves the setup alone and keeps the
            // dialog open for correction.
            QCOMPARE(f.m_prompt.texts(), QStringList { message });
            QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Critical);
            QVERIFY(f.m_prompt.m_requests.first().title.isEmpty());
            QVERIFY(stored() == before);
            QCOMPARE(changed.count(), 0);
            QVERIFY(d->isVisible());
            return;
        }
        QVERIFY(f.m_prompt.texts().isEmpty());
        QCOMPARE(changed.count(), 1);
        // The signal carries -1, not the position 1 the dialog was opened for.
        QCOMPARE(changed.first().first().toInt(), -1);
        QVERIFY(!d->isVisible());
        // OK ends with 0 and cancelling with -1, so callers cannot test against QDialog::Accepted,
        // which is 1.
        QCOMPARE(d->result(), 0);
        QCOMPARE(f.setup()->m_TriggerType, type);
        QCOMPARE(f.setup()->m_TriggerChannel, 1);
        if (level) {
            const double value = bounds[text];
            QCOMPARE(f.setup()->m_TriggerLevel, value);
            // The measurement is stored as -1 even though the raw level is computed from
            // measurement 0.
            QCOMPARE(f.setup()->m_TriggerMeasurement, -1);
            QCOMPARE(f.setup()->m_TriggerRawLevel, p_LogicManager->findRawValue(triggerable(), 0, value));
            QCOMPARE(d->findTriggerValue(value), f.setup()->m_TriggerRawLevel);
            QCOMPARE(f.setup()->m_TriggerDelay, 77);
        } else {
            QCOMPARE(f.setup()->m_TriggerDelay, delay);
            QCOMPARE(f.setup()->m_TriggerLevel, 1.5);
        }
    }

    // "None" removes the setup's one trigger, whichever sensor held it.
    void noneClearsTheTrigger()
    {
        // Sensor 0 holds the trigger while the dialog is opened for sensor 1, and every field set
        // here has a value that clearing must change.
        CSetupInfo *s = f.setup();
        s->m_TriggerType = 1;
        s->m_TriggerChannel = 0;
        s->m_TriggerMeasurement = 3;
        s->m_TriggerRawLevel = 1234;
        auto d = open(1);
        QSignalSpy changed(f.setupController(), &CSetupWindow::setupChanged);
        d->TriggerLevelRadioButton->setChecked(true);
        d->TriggerTypeCombo->setCurrentIndex(0);
        QVERIFY(!d->TriggerLevelEdit->isEnabled());
        QTest::mouseClick(d->OkButton, Qt::LeftButton);
        QCOMPARE(s->m_TriggerType, 0);
        QCOMPARE(s->m_TriggerChannel, -1);
        QCOMPARE(s->m_TriggerMeasurement, -1);
        QCOMPARE(s->m_TriggerRawLevel, 0);
        QCOMPARE(changed.count(), 1);
    }

    void untouchedOkStoresNoDelay()
    {
        // Pressing OK without an edit is not a cancel: it stores type 5 with a delay of 0.
        auto d = open(0);
        QCOMPARE(d->DelaySamplingEdit->text(), QStringLiteral("0"));
        QTest::mouseClick(d->OkButton, Qt::LeftButton);
        QCOMPARE(f.setup()->m_TriggerType, 5);
        QCOMPARE(f.setup()->m_TriggerDelay, 0);
    }

    void initShowsTheStoredTrigger_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("holder");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("levelShown");
        QTest::addColumn<QString>("delayText");
        // The stored delay of 400 is shown even while the level side is selected.
        QTest::newRow("level, own sensor") << 2 << 1 << 1 << true << "400";
        // A level trigger belongs to its holder, so for another sensor the dialog looks as if
        // there were none: delay side, text 0, despite the stored 400.
        QTest::newRow("level, other sensor") << 1 << 0 << 1 << false << "0";
        // A delay is shown whichever sensor holds it.
        QTest::newRow("delay, other sensor") << 5 << 0 << 1 << false << "400";
        QTest::newRow("none") << 0 << -1 << 1 << false << "0";
    }
    void initShowsTheStoredTrigger()
    {
        QFETCH(int, type);
        QFETCH(int, holder);
        QFETCH(int, position);
        QFETCH(bool, levelShown);
        QFETCH(QString, delayText);
        CSetupInfo *s = f.setup();
        s->m_TriggerType = type;
        s->m_TriggerChannel = holder;
        // The same delay and level in every row, so what is shown can depend only on type, holder
        // and position.
        s->m_TriggerDelay = 400;
        s->m_TriggerLevel = 2.5;
        auto d = open(position);
        QCOMPARE(d->TriggerLevelRadioButton->isChecked(), levelShown);
        QCOMPARE(d->DelayRadioButton->isChecked(), !levelShown);
        QCOMPARE(d->DelaySamplingEdit->text(), delayText);
        QVERIFY(d->TriggerLevelCombo->isHidden());
        QCOMPARE(d->TriggerLevelCombo->count(), 0);
        if (levelShown) {
            QCOMPARE(d->TriggerTypeCombo->currentIndex(), type);
            QCOMPARE(d->TriggerLevelEdit->text(), QStringLiteral("2.5"));
        }
        // Controls follow the chosen side.
        QCOMPARE(d->DelaySamplingEdit->isEnabled(), !levelShown);
        QCOMPARE(d->DelayUnitCombo->isEnabled(), !levelShown);
        QCOMPARE(d->TriggerTypeCombo->isEnabled(), levelShown);
        // From here the rows converge: both sides are selected in turn, whatever the starting
        // state. The level edit needs the level side and a type other than "None", hence the combo
        // change before it is checked.
        d->TriggerLevelRadioButton->setChecked(true);
        QVERIFY(!d->DelaySamplingEdit->isEnabled());
        QVERIFY(d->TriggerTypeCombo->isEnabled());
        d->TriggerTypeCombo->setCurrentIndex(1);
        QVERIFY(d->TriggerLevelEdit->isEnabled());
        d->DelayRadioButton->setChecked(true);
        QVERIFY(d->DelaySamplingEdit->isEnabled());
        QVERIFY(d->DelayUnitCombo->isEnabled());
        QVERIFY(!d->TriggerTypeCombo->isEnabled());
        QVERIFY(!d->TriggerLevelEdit->isEnabled());
    }

    void cancelAndCloseChangeNothing()
    {
        f.setup()->m_TriggerType = 5;
        f.setup()->m_TriggerDelay = 400;
        const Stored before = stored();
        QSignalSpy changed(f.setupController(), &CSetupWindow::setupChanged);
        auto d = open(0);
        d->DelaySamplingEdit->setText("9");
        QTest::mouseClick(d->CancelButton, Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), -1);
        auto e = open(0);
        e->DelaySamplingEdit->setText("9");
        // Closing the window must count as a cancel and also end with -1, not with
        // QDialog::Rejected, which is 0.
        e->close();
        QVERIFY(!e->isVisible());
        QCOMPARE(e->result(), -1);
        QVERIFY(stored() == before);
        QCOMPARE(changed.count(), 0);
    }

    // Only a dialog opened by a properties dialog notifies it.
    void notifiesItsPropertiesDialog()
    {
        SensorPropertiesDialog properties;
        QSignalSpy modified(&properties, &SensorPropertiesDialog::sensorTriggerModified);
        auto d = open(1);
        // The properties dialog exists here but was not handed to d, so it must hear nothing.
        QTest::mouseClick(d->OkButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 0);
        auto e = open(1);
        // The link must be set before OK is pressed, since that click sends the notification.
        e->m_pPropertiesDialog = &properties;
        e->DelaySamplingEdit->setText("2");
        e->DelayUnitCombo->setCurrentIndex(1);
        QTest::mouseClick(e->OkButton, Qt::LeftButton);
        QCOMPARE(modified.count(), 1);
        // The second value matches the position and the last the delay type. The 2000 ms are not
        // among the arguments; the delay itself goes to the setup.
        QCOMPARE(modified.first(), (QVariantList { true, 1, 0, 0, 5 }));
    }

    void reviewPicture()
    {
        CSetupInfo *s = f.setup();
        s->m_TriggerType = 1;
        // The channel must match the opened position, or the dialog would come up on the delay
        // side and the picture would show the wrong state.
        s->m_TriggerChannel = 0;
        s->m_TriggerLevel = 2.5;
        auto d = open(0);
        QVERIFY(d->TriggerLevelRadioButton->isChecked());
        QCOMPARE(d->size(), QSize(600, 150));
        // save() returns false when the image cannot be written, so a missing folder fails the
        // test.
        QVERIFY(d->grab().toImage().save(CalibrationFixture::reviewFolder() + "/triggerdialog.png"));
    }
};

QUVARIN_TEST_MAIN(TestTriggerDialog)
#include "tst_triggerdialog.moc"
