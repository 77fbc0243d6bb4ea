/*
 * Exercises the manual sample dialog end to end: the fixture's manager opens it, button clicks
 * drive it, and the results are read from the hub's signals, the shared setup and the recorded
 * prompts. Each test first prepares the setup or locale, then opens the dialog, and attaches its
 * signal spies before the click they watch. Setup state is shared through the fixture, so it is
 * set up and torn down around every test.
 */
#include "../shell/runcontrolfixture.h"

#include "core/sensorproperties.h"
#include "setup/setupdialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

using quvarin::test::RunControlFixture;

// The manual sample dialog as the workspace manager opens it, driven through its buttons.
class TestManualXValueDialog : public QObject
{
    Q_OBJECT

    RunControlFixture f;

    // Returns a plain pointer to a dialog the manager keeps track of, so callers must not delete
    // it. A test that expects the dialog to go away holds it in a QPointer instead.
    CManualXValueDialog *open()
    {
        f.manager().showXManualDialog();
        CManualXValueDialog *dialog = f.manager().m_pManualXDialog;
        return dialog;
    }
    // Looks a widget up by object name and type. findChild gives null when nothing matches and
    // callers dereference the result directly, so the names must match the form's exactly, odd
    // spellings included.
    template <typename T> static T *child(QWidget *dialog, const char *name)
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }
    static void press(QWidget *dialog, const char *button)
    {
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    }

private slots:
    // Qt Test runs this once, whereas init and cleanup run around every test function and every
    // data row.
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        f.setUp();
        f.setup()->m_RateCode = 0;
    }
    void cleanup()
    {
        // Restored here rather than in sampleValue, because a failed check returns early from the
        // test and would leave the row's locale active for later ones.
        QLocale::setDefault(QLocale::c());
        f.tearDown();
    }

    void form()
    {
        // Set before opening, as the label checked below must already contain this name.
        f.setup()->m_ManualXName = QStringLiteral("Volume");
        CManualXValueDialog *dialog = open();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QString());
        QCOMPARE(child<QLabel>(dialog, "nextvalueLabel")->text(), QStringLiteral("Enter next Volume value"));
        QVERIFY(child<QPushButton>(dialog, "okPushButton")->isHidden());
        QVERIFY(child<QPushButton>(dialog, "cancelPushButton")->isHidden());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        // Being a child of the dialog, the validator is destroyed along with it.
        QCOMPARE(
            child<QLineEdit>(dialog, "valueLineEdit")->validator()->parent(), static_cast<QObject *>(dialog));
    }

    void sampleValue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("C") << "C"
                           << "2.5" << 2.5;
        QTest::newRow("comma decimal") << "de_DE"
                                       << "2,5" << 2.5;
        QTest::newRow("negative") << "C"
                                  << "-0.125" << -0.125;
    }
    void sampleValue()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, value);
        // Must precede open(), so that the dialog's widgets and validator are created under the
        // row's locale. With de_DE, the typed 2,5 has to arrive as 2.5.
        QLocale::setDefault(QLocale(locale));
        CManualXValueDialog *dialog = open();
        QSignalSpy sample(f.hub(), &CSorvantaSignals::ManualSample);
        QLineEdit *edit = child<QLineEdit>(dialog, "valueLineEdit");
        QTest::keyClicks(edit, typed);
        // Key clicks pass through the validator, so equal text shows that no character was
        // rejected.
        QCOMPARE(edit->text(), typed);
        press(dialog, "sampleValueButton");
        QCOMPARE(sample.count(), 1);
        QCOMPARE(f.setup()->m_ManualXValue.load(), value);
        // Sampling empties the field for the next value, while deleting leaves the text in place.
        QCOMPARE(edit->text(), QString());
    }

    void unreadableValueDoesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not a number") << "abc";
    }
    void unreadableValueDoesNothing()
    {
        QFETCH(QString, text);
        CManualXValueDialog *dialog = open();
        // A marker value: if it is still 9.0 after both clicks, neither button wrote to the setup.
        f.setup()->m_ManualXValue = 9.0;
        QSignalSpy sample(f.hub(), &CSorvantaSignals::ManualSample);
        QSignalSpy remove(f.hub(), &CSorvantaSignals::DeleteManualSample);
        // setText bypasses the validator, which is how abc can get into the field at all.
        child<QLineEdit>(dialog, "valueLineEdit")->setText(text);
        press(dialog, "sampleValueButton");
        press(dialog, "deleteButton");
        QCOMPARE(sample.count(), 0);
        QCOMPARE(remove.count(), 0);
        QCOMPARE(f.setup()->m_ManualXValue.load(), 9.0);
        QVERIFY(f.m_prompt.m_requests.isEmpty());
        QCOMPARE(child<QLineEdit>(dialog, "valueLineEdit")->text(), text);
    }

    void deleteSendsTheExactValue()
    {
        CManualXValueDialog *dialog = open();
        QSignalSpy remove(f.hub(), &CSorvantaSignals::DeleteManualSample);
        QTest::keyClicks(child<QLineEdit>(dialog, "valueLineEdit"), QStringLiteral("3.1"));
        press(dialog, "deleteButton");
        QCOMPARE(remove.count(), 1);
        QCOMPARE(remove.at(0).at(0).toDouble(), 3.1);
        QCOMPARE(child<QLineEdit>(dialog, "valueLineEdit")->text(), QStringLiteral("3.1"));
    }

    void calculateEnabling_data()
    {
        QTest::addColumn<bool>("colorimeter");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("enabled");
        // Samples 4 and 5 sit on either side of the threshold; the rows without a colorimeter show
        // that no count makes up for its absence.
        QTest::newRow("colorimeter, 4") << true << 4 << false;
        QTest::newRow("colorimeter, 5") << true << 5 << true;
        QTest::newRow("none, 5") << false << 5 << false;
        QTest::newRow("none, 100") << false << 100 << false;
    }
    void calculateEnabling()
    {
        QFETCH(bool, colorimeter);
        QFETCH(int, samples);
        QFETCH(bool, enabled);
        CSensorProperties sensor;
        sensor.m_SensorID = colorimeter ? 0x19A0 : 0x1A19;
        f.setup()->m_ActiveSensors.append(&sensor);
        // The list holds the address of a local sensor. Declared after it, the guard runs before
        // the sensor is destroyed, even when a failed check returns early.
        auto forget = qScopeGuard([&] { f.setup()->m_ActiveSensors.removeAll(&sensor); });
        QCOMPARE(CManualXValueDialog::colorimterRun(), colorimeter);
        {
            // At construction the colorimeter alone decides.
            CManualXValueDialog fresh(f.m_window.get());
            QCOMPARE(child<QPushButton>(&fresh, "caluclateButton")->isEnabled(), colorimeter);
        }
        // The manager passes the run's sample count, none yet.
        CManualXValueDialog *dialog = open();
        QPushButton *calculate = child<QPushButton>(dialog, "caluclateButton");
        QCOMPARE(calculate->text(), QStringLiteral("Caluclate"));
        // Disabled even with a colorimeter present, since a count of zero is below the five
        // samples needed.
        QVERIFY(!calculate->isEnabled());
        dialog->updateNumSamples(samples);
        QCOMPARE(calculate->isEnabled(), enabled);
        if (!enabled)
            return;
        QSignalSpy calculated(f.hub(), &CSorvantaSignals::CalculateColorimter);
        press(dialog, "caluclateButton");
        QCOMPARE(calculated.count(), 1);
        QVERIFY(dialog->isVisible());
    }

    // Stop ends the run and the dialog: the manager's guarded pointer reads null.
    void stopExperiment()
    {
        QPointer<CManualXValueDialog> dialog = open();
        QSignalSpy stop(f.hub(), &CSorvantaSignals::UserStopRun);
        press(dialog, "stopExperimentButton");
        QCOMPARE(stop.count(), 1);
        // Deferred deletions normally wait for the event loop, which this test never returns to,
        // so they are delivered by hand before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        QVERIFY(!f.manager().m_pManualXDialog);
        // The next request opens a new one.
        QVERIFY(f.manager().showXManualDialog());
    }

    void hiddenOkWantsAValue()
    {
        CManualXValueDialog *dialog = open();
        // The button is hidden, so its slot is called directly instead of being clicked.
        dialog->on_okPushButton_clicked();
        QCOMPARE(f.m_prompt.texts(), QStringList { QStringLiteral("Value cannot be empty.") });
        QCOMPARE(f.m_prompt.titles(), QStringList { QStringLiteral("Quvarin") });
        QVERIFY(dialog->isVisible());
        child<QLineEdit>(dialog, "valueLineEdit")->setText(QStringLiteral("1"));
        dialog->on_okPushButton_clicked();
        // Either sign of closing is accepted: the dialog is no longer visible, or the manager's
        // pointer is null.
        QVERIFY(!dialog->isVisible() || !f.manager().m_pManualXDialog);
    }
};

QUVARIN_TEST_MAIN(TestManualXValueDialog)
#include "tst_manualxvaluedialog.moc"
