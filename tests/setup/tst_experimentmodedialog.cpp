/*
 * Checks the rule functions of the experimentmode namespace directly against table rows, then
 * works the dialog itself with clicks and keys over a fixture's window and manager. open() builds
 * the dialog and leaves it in m_dialog; the child lookups go through that pointer, so a dialog
 * test must call open(), or set m_dialog itself, before it uses them. Results are read from the
 * widgets, from the dialog's own fields and, after Done, from the setup and the window's run mode.
 * The fixture is shared: init() sets it up for each test, and cleanup() removes a remaining dialog
 * before tearing it down.
 */
#include "../shell/runcontrolfixture.h"

#include "setup/experimentmoderules.h"
#include "setup/setupdialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

using quvarin::test::RunControlFixture;
using namespace experimentmode;

// The experiment mode dialog: its rules headless, then the dialog opened as the workspace
// manager opens it and driven through its own widgets.
class TestExperimentModeDialog : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // Turns null by itself when the dialog is destroyed. cancelAndClose() relies on that to see
    // the deletion, and cleanup() can delete through it whether or not the dialog still exists.
    QPointer<CExperimentModeDialog> m_dialog;

    // Relative to the executable, so the pictures land in the same place whatever the working
    // directory is. initTestCase() creates the folder, because saving a picture does not.
    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    // As the manager's button does, with a chosen sensor count.
    CExperimentModeDialog *open(int sensors, int measurement = -1, int method = -1, int runMode = 0)
    {
        // The mode goes to the window before the dialog is built and is not handed to the dialog
        // here. A test that passes 1 finds the timing tab open without a click on the timing
        // button.
        f.m_window->SetCurrentRunMode(runMode);
        auto *dialog = new CExperimentModeDialog(&f.manager());
        // Tests read this pointer later to see whether the manager still has a dialog.
        f.manager().m_pExperimentModeDialog = dialog;
        dialog->setModal(true);
        dialog->m_measurement = measurement;
        dialog->m_method = method;
        // The setup keeps lengths as double and the dialog as float, hence the casts here and the
        // widening back to double where tests compare the setup.
        dialog->m_width = float(f.setup()->m_FlagWidth);
        dialog->m_distance = float(f.setup()->m_GateDistance);
        dialog->m_timingSensorCount = sensors;
        dialog->Init(f.m_window.get());
        // Closing deletes the dialog through a deferred event, so it outlives the close() call
        // until that event is delivered.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->UpdateStatus(sensors);
        dialog->show();
        m_dialog = dialog;
        return dialog;
    }
    // Returns null when no child has this object name and type; the names passed in must match
    // those the dialog gives its widgets.
    template <typename T> T *child(const char *name) const
    {
        return m_dialog->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *measurements() const { return child<QComboBox>("measurementComboBox"); }
    QComboBox *methods() const { return child<QComboBox>("methodComboBox"); }
    QPushButton *done() const { return child<QPushButton>("okButton"); }
    static QStringList items(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // Picks an item by its text with the arrow keys; a choice may rebuild the list on the way.
    static void choose(QComboBox *combo, const QString &text)
    {
        combo->setFocus();
        // The target row is looked up again on each step because the rows can shift: if the
        // placeholder disappears after the first Down, "Velocity" moves from row 2 to row 1 and
        // the next Down still finds it. Ten steps bound the loop when the text is missing;
        // findText() then gives -1 and the loop only presses Up.
        for (int step = 0; step < 10 && combo->currentText() != text; ++step) {
            const int target = combo->findText(text);
            QTest::keyClick(combo, target > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        }
        // A mismatch is recorded but returns from this helper only, so the calling test carries on
        // with its next statement.
        QCOMPARE(combo->currentText(), text);
    }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }
    void init() { f.setUp(); }
    void cleanup()
    {
        // The dialog was built on the fixture's manager and window, so it has to go before they
        // do. Deleting null does nothing.
        delete m_dialog.data();
        // typedLength() changes the process-wide default locale. Restoring it here also covers a
        // test that stopped at a failed check.
        QLocale::setDefault(QLocale::c());
        f.tearDown();
    }

    // --- rules ---------------------------------------------------------------------------------

    void lists_data()
    {
        // For the measurement and the method, -1 means not chosen. The expected rows are joined
        // with "|" so that one comparison covers texts, order and count.
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<QString>("measurementRows");
        QTest::addColumn<QString>("methodRows");
        QTest::addColumn<QList<int>>("map");
        QTest::addColumn<bool>("methodsEnabled");
        QTest::addColumn<int>("methodRow");
        const QString all = QStringLiteral("Time|Velocity|Acceleration");
        const QString withPlaceholder = QStringLiteral("Measurement|") + all;
        // The map gives the method code of each row, with -1 for the placeholder. Without a
        // measurement the pendulum is not offered, even with two sensors, and the method list is
        // disabled.
        QTest::newRow("nothing chosen")
            << -1 << -1 << 2 << withPlaceholder << "Method|At one gate|Between gates"
            << QList<int> { -1, 0, 1 } << false << 0;
        QTest::newRow("time, two gates")
            << 0 << -1 << 2 << all << "Method|At one gate|Between gates|Pendulum (one gate)"
            << QList<int> { -1, 0, 1, 2 } << true << 0;
        // One sensor drops "Between gates", so the pendulum keeps code 2 but sits in row 1. Row
        // and code differ here, which is why the map is needed.
        QTest::newRow("time, one gate")
            << 0 << 2 << 1 << all << "At one gate|Pendulum (one gate)" << QList<int> { 0, 2 } << true << 1;
        QTest::newRow("velocity between gates")
            << 1 << 1 << 2 << all << "At one gate|Between gates" << QList<int> { 0, 1 } << true << 1;
        // Method 1 needs a second gate. With one sensor it has no row, so the selected row is -1;
        // the placeholder stays away because a method is still stored.
        QTest::newRow("stored method not offered")
            << 1 << 1 << 1 << all << "At one gate" << QList<int> { 0 } << true << -1;
        QTest::newRow("acceleration")
            << 2 << 0 << 3 << all << "At one gate|Between gates" << QList<int> { 0, 1 } << true << 0;
    }
    void lists()
    {
        QFETCH(int, measurement);
        QFETCH(int, method);
        QFETCH(int, sensors);
        // The qualified name is required: inside the class, plain lists would find this test slot
        // instead of the namespace function.
        const Lists l = experimentmode::lists(measurement, method, sensors);
        QTEST(l.measurements.join(QLatin1Char('|')), "measurementRows");
        QTEST(l.methods.join(QLatin1Char('|')), "methodRows");
        QTEST(l.methodMap, "map");
        QTEST(l.methodsEnabled, "methodsEnabled");
        QTEST(l.methodRow, "methodRow");
        QCOMPARE(l.measurementPlaceholder, measurement == -1);
    }

    // The paths are compared as text, so ":/" and "://" at the start count as different, and each
    // row holds the exact string expected.
    void pictures_data()
    {
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("time 0") << 0 << 0 << ":/images/TimingWizard/online/cart1.png";
        QTest::newRow("time 1") << 0 << 1 << "://images/TimingWizard/online/cart2.png";
        QTest::newRow("time 2") << 0 << 2 << ":/images/TimingWizard/online/pendulum.png";
        QTest::newRow("velocity 0") << 1 << 0 << ":/images/TimingWizard/online/cart1.png";
        QTest::newRow("velocity 1") << 1 << 1 << ":/images/TimingWizard/online/cart2.png";
        QTest::newRow("velocity 2") << 1 << 2 << "://images/TimingWizard/online/2carts.png";
        QTest::newRow("acceleration 0") << 2 << 0 << ":/images/TimingWizard/online/cart1.png";
        QTest::newRow("acceleration 1") << 2 << 1 << "://images/TimingWizard/online/cart2.png";
        // An empty path means no picture: Acceleration has none for method 2, and without a
        // measurement there is none either.
        QTest::newRow("acceleration 2") << 2 << 2 << "";
        QTest::newRow("nothing") << -1 << 0 << "";
    }
    // After the text matches, the picture is also loaded, so a path that is missing from the
    // resources fails too. Empty paths skip this step.
    void pictures()
    {
        QFETCH(int, measurement);
        QFETCH(int, method);
        QFETCH(QString, path);
        QCOMPARE(picture(measurement, method), path);
        if (!path.isEmpty())
            QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
    }

    // Loads the pictures that are named directly instead of being chosen by picture(). The path
    // doubles as the failure message, which tells which one is missing.
    void otherPicturesLoad()
    {
        for (const char *path :
            { DefaultPicture, ":/images/RunModes/Auto_disable.png", ":/images/RunModes/Auto_play.png",
                ":/images/RunModes/Event_disable.png", ":/images/RunModes/Event_play.png" })
            QVERIFY2(!QPixmap(QString::fromLatin1(path)).isNull(), path);
    }

    // Done changes the method in one case: "Between gates" (1) with a single sensor becomes 2 for
    // Time and Velocity. So 1, 1, 1 gives 2, while 1, 1, 2 keeps 1 and 1, 0, 1 keeps 0.
    // Acceleration passes 1 through unchanged.
    void methodOnDone_data()
    {
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("stored");
        QTest::newRow("time, one sensor") << 0 << 1 << 1 << 2;
        QTest::newRow("velocity, one sensor") << 1 << 1 << 1 << 2;
        QTest::newRow("acceleration keeps") << 2 << 1 << 1 << 1;
        QTest::newRow("two sensors") << 1 << 1 << 2 << 1;
        QTest::newRow("one gate") << 1 << 0 << 1 << 0;
    }
    void methodOnDone()
    {
        QFETCH(int, measurement);
        QFETCH(int, method);
        QFETCH(int, sensors);
        QTEST(experimentmode::methodOnDone(measurement, method, sensors), "stored");
    }

    // --- dialog ----------------------------------------------------------------------------------

    void noTimingSensor()
    {
        // The window is in timing mode, but without a timing sensor the dialog has to start on the
        // normal run, with Done available.
        open(0, -1, -1, 1);
        QVERIFY(!child<QPushButton>("timingRunButton")->isEnabled());
        QVERIFY(child<QPushButton>("normalRunButton")->isChecked());
        QCOMPARE(child<QTabWidget>("modesTab")->currentIndex(), 0);
        QVERIFY(done()->isEnabled());
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Sampling Mode"));
    }

    // Timing mode from scratch: placeholders, then a measurement, then a method.
    void choosingInTimingMode()
    {
        open(2);
        click("timingRunButton");
        QVERIFY(child<QPushButton>("timingRunButton")->isChecked());
        QCOMPARE(child<QTabWidget>("modesTab")->currentIndex(), 1);
        QCOMPARE(items(measurements()).first(), QStringLiteral("Measurement"));
        QCOMPARE(items(methods()).first(), QStringLiteral("Method"));
        QVERIFY(!methods()->isEnabled());
        QVERIFY(!done()->isEnabled());

        // Starts on the placeholder, so this choice also has to remove it. Choosing a measurement
        // opens the method list, but Done still waits for a method.
        choose(measurements(), "Velocity");
        QCOMPARE(m_dialog->m_measurement, 1);
        QCOMPARE(items(measurements()), QStringList({ "Time", "Velocity", "Acceleration" }));
        QVERIFY(methods()->isEnabled());
        QVERIFY(!done()->isEnabled());

        choose(methods(), "Between gates");
        QCOMPARE(m_dialog->m_method, 1);
        QVERIFY(done()->isEnabled());
        // Method 1 edits the gate distance and method 0 the flag width. The 20 and the 3 come from
        // the setup by way of open().
        QCOMPARE(child<QLabel>("parameterLabel")->text(), QStringLiteral("Distance"));
        QCOMPARE(child<QLineEdit>("timingParameterEdit")->text(), QStringLiteral("20"));
        QCOMPARE(child<QLabel>("unitLabel")->text(), QStringLiteral("cm"));
        QVERIFY(child<QLabel>("timingImage")->isVisible());

        choose(methods(), "At one gate"); // the list has no placeholder now
        QCOMPARE(m_dialog->m_method, 0);
        QCOMPARE(child<QLabel>("parameterLabel")->text(), QStringLiteral("Width"));
        QCOMPARE(child<QLineEdit>("timingParameterEdit")->text(), QStringLiteral("3"));

        // A new measurement clears the method and Done.
        choose(measurements(), "Time");
        QCOMPARE(m_dialog->m_measurement, 0);
        QCOMPARE(m_dialog->m_method, -1);
        QVERIFY(!done()->isEnabled());
        QCOMPARE(items(methods()),
            QStringList({ "Method", "At one gate", "Between gates", "Pendulum (one gate)" }));
        choose(methods(), "Pendulum (one gate)");
        QCOMPARE(m_dialog->m_method, 2);
        // isHidden() reads the field's own state, so a hidden parent alone would not satisfy this
        // check.
        QVERIFY(child<QLineEdit>("timingParameterEdit")->isHidden());
    }

    void typedLength_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<float>("distance");
        QTest::newRow("C") << "C"
                           << "12.5" << 12.5f;
        QTest::newRow("comma decimal") << "de_DE"
                                       << "12,5" << 12.5f;
    }
    void typedLength()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(float, distance);
        // Set before the dialog is built, so that both its texts and its parsing work under this
        // locale. Under de_DE "12,5" must give 12.5.
        QLocale::setDefault(QLocale(locale));
        open(2, 1, 1, 1);
        QLineEdit *edit = child<QLineEdit>("timingParameterEdit");
        QCOMPARE(edit->text(), QStringLiteral("20"));
        edit->setFocus();
        // Selecting everything makes the typed text replace the "20" instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Typing alone updates the dialog's field, and with method 1 only the distance; the width
        // keeps its 3. The setup is compared after Done.
        QCOMPARE(m_dialog->m_distance, distance);
        QCOMPARE(m_dialog->m_width, 3.0f);
        click("okButton");
        // 12.5 has an exact float form, so widening it to double changes nothing.
        QCOMPARE(f.setup()->m_GateDistance, double(distance));
        QCOMPARE(f.setup()->m_PhotogateMethod, 1);
        QCOMPARE(f.m_window->m_currentRunMode, 1);
    }

    // Method 0 edits the width. The field takes -1 while typing, and the check comes with Done:
    // one critical prompt with an empty title, after which the dialog stays open and the setup and
    // run mode are as before.
    void negativeLength()
    {
        open(2, 2, 0, 1);
        QLineEdit *edit = child<QLineEdit>("timingParameterEdit");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("-1"));
        QCOMPARE(m_dialog->m_width, -1.0f);
        click("okButton");
        QCOMPARE(f.m_prompt.texts(), QStringList { QStringLiteral("Paramter cannot be negative.") });
        QCOMPARE(f.m_prompt.m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(f.m_prompt.titles(), QStringList { QString() });
        QVERIFY(m_dialog && m_dialog->isVisible());
        QCOMPARE(f.setup()->m_FlagWidth, 3.0);
        // The dialog held measurement 2, so -1 here shows that the refused Done wrote nothing, not
        // even the values that were valid.
        QCOMPARE(f.setup()->m_PhotogateMeasurement, -1);
        QCOMPARE(f.m_window->m_currentRunMode, 1);
        QVERIFY(f.manager().m_pExperimentModeDialog);
    }

    void cancelAndClose_data()
    {
        QTest::addColumn<bool>("viaClose");
        QTest::newRow("cancel") << false;
        QTest::newRow("close") << true;
    }
    void cancelAndClose()
    {
        QFETCH(bool, viaClose);
        open(2, 1, 0, 0);
        // Switches the dialog to the timing run, so that the window still being in mode 0
        // afterwards means the change was dropped.
        click("timingRunButton");
        if (viaClose)
            m_dialog->close();
        else
            click("cancelButton");
        // The test does not return to the event loop, so the pending deletion has to be delivered
        // by hand before m_dialog can be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_dialog);
        QVERIFY(!f.manager().m_pExperimentModeDialog);
        QCOMPARE(f.m_window->m_currentRunMode, 0);
        QCOMPARE(f.setup()->m_PhotogateMeasurement, -1);
    }

    void statusFallsBack()
    {
        open(2, 0, 0, 1);
        QCOMPARE(child<QTabWidget>("modesTab")->currentIndex(), 1);
        m_dialog->UpdateStatus(0);
        QVERIFY(!child<QPushButton>("timingRunButton")->isEnabled());
        QVERIFY(child<QPushButton>("normalRunButton")->isChecked());
        QCOMPARE(m_dialog->m_runMode, 0);
        // Getting a sensor back enables the timing button again but does not return to the timing
        // run; the user has to choose it.
        m_dialog->UpdateStatus(1);
        QVERIFY(child<QPushButton>("timingRunButton")->isEnabled());
        QCOMPARE(m_dialog->m_runMode, 0);
    }

    // One timing sensor and a stored "between gates": Time and Velocity store the pendulum code;
    // Acceleration counts it as not chosen and keeps Done off until a method is picked.
    void oneSensorBetweenGates_data()
    {
        QTest::addColumn<int>("measurement");
        QTest::addColumn<int>("stored");
        QTest::newRow("time") << 0 << 2;
        QTest::newRow("velocity") << 1 << 2;
    }
    void oneSensorBetweenGates()
    {
        QFETCH(int, measurement);
        open(1, measurement, 1, 1);
        // "Between gates" has no row with one sensor, so nothing is selected, yet method 1 is
        // still held and keeps Done enabled. Done then stores 2 through the rule tested in
        // methodOnDone().
        QCOMPARE(methods()->currentIndex(), -1);
        QVERIFY(done()->isEnabled());
        click("okButton");
        QTEST(f.setup()->m_PhotogateMethod, "stored");
        QCOMPARE(f.setup()->m_PhotogateMeasurement, measurement);
    }
    void accelerationOneSensorBetweenGates()
    {
        open(1, 2, 1, 1);
        // Unlike Time and Velocity, the dialog resets the method to -1 as it opens, which brings
        // the placeholder back and disables Done.
        QCOMPARE(m_dialog->m_method, -1);
        QCOMPARE(items(methods()), QStringList({ "Method", "At one gate" }));
        QVERIFY(!done()->isEnabled());
        choose(methods(), "At one gate");
        QVERIFY(done()->isEnabled());
        click("okButton");
        QCOMPARE(f.setup()->m_PhotogateMethod, 0);
        QCOMPARE(f.setup()->m_PhotogateMeasurement, 2);
    }

    // Through the workspace manager's own button: Done writes the setup's timing fields.
    void throughTheManager()
    {
        // Written before the button is pressed, because the manager fills the new dialog from the
        // setup.
        f.setup()->m_PhotogateMeasurement = 1;
        f.setup()->m_PhotogateMethod = 0;
        f.setup()->m_FlagWidth = 4.5;
        f.manager().OnExperimentModeButton();
        // Handed to m_dialog so that child(), click() and cleanup() work on the manager's dialog
        // too.
        m_dialog = f.manager().m_pExperimentModeDialog;
        QVERIFY(m_dialog && m_dialog->isVisible() && m_dialog->isModal());
        QCOMPARE(m_dialog->m_width, 4.5f);
        QLineEdit *edit = child<QLineEdit>("timingParameterEdit");
        QCOMPARE(edit->text(), QStringLiteral("4.5"));
        // Sets the field behind the edit, which still shows 4.5. Done storing 6 shows that it
        // takes the field and does not read the text again.
        m_dialog->m_width = 6.0f;
        click("okButton");
        QCOMPARE(f.setup()->m_FlagWidth, 6.0);
        QCOMPARE(f.setup()->m_PhotogateMeasurement, 1);
        QVERIFY(!f.manager().m_pExperimentModeDialog);
    }

    // The normal run has no choices: no empty panel between its buttons and Done; the timing
    // run's choices get their room back.
    void normalRunLeavesNoEmptyArea()
    {
        open(2);
        QTest::qWait(50);
        QLabel *label = child<QLabel>("timingSamplingLabel");
        // Distance from the bottom of the label to the top of Done, both mapped to the dialog so
        // that different parents do not matter: a label ending at 200 and a button starting at 230
        // give 30, which passes. It is measured anew on each call because switching modes moves
        // the widgets.
        const auto gapAboveDone = [&] {
            return done()->mapTo(m_dialog, QPoint(0, 0)).y()
                - label->mapTo(m_dialog, QPoint(0, label->height())).y();
        };
        QVERIFY2(gapAboveDone() < 40, qPrintable(QString::number(gapAboveDone())));
        QVERIFY(m_dialog->grab().save(reviewFolder() + QStringLiteral("/experimentmode_auto.png")));

        click("timingRunButton");
        QVERIFY(child<QTabWidget>("modesTab")->isVisible());
        QVERIFY(m_dialog->width() >= 582 && m_dialog->height() >= 469);
        click("normalRunButton");
        QVERIFY(!child<QTabWidget>("modesTab")->isVisible());
        QVERIFY2(gapAboveDone() < 40, qPrintable(QString::number(gapAboveDone())));
    }

    // The dialog for a reviewer: timing mode, Velocity, two gates.
    void reviewPicture()
    {
        open(2, 1, 1, 1);
        // A fixed size keeps the saved picture the same from run to run and the pixel positions
        // below meaningful. The size check counts device pixels, so it expects a scale factor of
        // 1.
        m_dialog->setFixedSize(582, 469);
        QTest::qWait(50);
        const QImage image = m_dialog->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/experimentmode.png")));
        QCOMPARE(image.size(), QSize(582, 469));
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
        // The timing button shows its checked picture, the gate picture its own colour.
        QPushButton *timing = child<QPushButton>("timingRunButton");
        const QPoint inTiming = timing->mapTo(m_dialog, timing->rect().center());
        QCOMPARE(image.pixelColor(inTiming),
            QImage(QStringLiteral(":/images/RunModes/Event_play.png")).pixelColor(50, 50));
        QLabel *picture = child<QLabel>("timingImage");
        QVERIFY(picture->isVisible());
        // The same offset is read in the label and in the file, so a picture drawn shifted or
        // scaled can show up as another colour. Velocity with method 1 selects cart2.png, as in
        // pictures_data().
        const QPoint inPicture = picture->mapTo(m_dialog, QPoint(20, 20));
        QCOMPARE(image.pixelColor(inPicture),
            QImage(QStringLiteral(":/images/TimingWizard/online/cart2.png")).pixelColor(20, 20));
    }
};

QUVARIN_TEST_MAIN(TestExperimentModeDialog)
#include "tst_experimentmodedialog.moc"
