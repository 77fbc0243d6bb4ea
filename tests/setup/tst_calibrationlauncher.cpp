/*
 * Checks which calibration dialog opens for each type of sensor, who owns it, whether it blocks,
 * and what it sets going. Most tests press Calibrate in a properties dialog made by properties();
 * the last one calls the launcher directly with a request of its own. A modal dialog holds up the
 * click that opened it, so a repeating timer notes its class in m_modal and rejects it, which lets
 * the test go on. Dialogs that do not block are found through the properties dialog's pointers
 * instead.
 */
#include "calibrationfixture.h"

#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationdialog.h"
#include "setup/calibrationdropcounter.h"
#include "setup/calibrationlauncher.h"
#include "setup/calibrationrundialog.h"
#include "setup/sensorpropertiesdialog.h"
#include "ui_calibrationrundialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using quvarin::test::CalibrationFixture;

// The calibration launcher by calibration type, reached through the properties dialog's
// Calibrate button and, as the full setup's cell calls it, directly.
class TestCalibrationLauncher : public QObject
{
    Q_OBJECT

    CalibrationFixture f;
    QStringList m_modal; // class names of the modal dialogs that ran, closed at once
    // Ticks inside a modal dialog's own event loop. Without it the simulated click would never
    // return.
    QTimer m_closer;
    QList<std::pair<int, qint32>> m_changedTypes;

    // The sensor goes on channel 2, which is the port the run tests expect. setSensor() takes the
    // position in the setup, 0, not the catalogue index. The setup window is assigned by hand,
    // since the test creates the dialog itself.
    std::unique_ptr<SensorPropertiesDialog> properties(int catalogueIndex)
    {
        f.place(catalogueIndex, 2);
        auto d = std::make_unique<SensorPropertiesDialog>();
        d->setSensor(0);
        d->m_pSetupWindow = f.setupController();
        d->show();
        return d;
    }

    // A record whose calibration type the test sets; the load's value comes back in cleanup.
    int withType(int type)
    {
        // Takes a two-point record and changes its type in the catalogue, after noting the old
        // one. m_restore has room for one record, so call this once per test.
        const int index = f.recordOfType(CalibrationValues::TwoPoint);
        CSensorParametersInfo *r = f.catalogue()->mutableRecord(index);
        m_restore = { index, r->m_calibrationType };
        r->m_calibrationType = type;
        return index;
    }
    // Record index and original type. An index of -1 means nothing to restore; the record lookups
    // start at 1, so the test for above 0 in cleanup() is enough.
    std::pair<int, qint32> m_restore { -1, 0 };

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        m_closer.setInterval(20);
        connect(&m_closer, &QTimer::timeout, this, [this] {
            // Null while only non-modal dialogs are open, so the timer leaves those alone. The
            // name is taken before reject() ends the dialog's loop.
            if (QWidget *w = QApplication::activeModalWidget()) {
                m_modal << QString::fromLatin1(w->metaObject()->className());
                static_cast<QDialog *>(w)->reject();
            }
        });
    }
    void init()
    {
        f.setUp();
        m_modal.clear();
        m_closer.start();
    }
    void cleanup()
    {
        // Stopped first, so that no tick can reject a dialog while the window is being torn down.
        // The record's type is restored here and not in the test, because a failed check would
        // skip the rest of the test function.
        m_closer.stop();
        if (m_restore.first > 0)
            f.catalogue()->mutableRecord(m_restore.first)->m_calibrationType = m_restore.second;
        m_restore = { -1, 0 };
        f.tearDown();
    }

    void messages()
    {
        // The runs of blanks are part of the text compared: 45 and 47 in the idle message, 46 in
        // the spare one. A change to the padding fails here just as a change of wording does.
        const QString crlf = "\r\n";
        const auto co2 = calibrationlauncher::runMessages(CalibrationValues::CarbonDioxideRun);
        QCOMPARE(co2.idle,
            "Make sure the sensor is in an open-air environment" + QString(45, ' ') + crlf
                + "You may use the bottle supplied with the sensor." + QString(47, ' ') + crlf + crlf
                + "The sensor calibration is 3 minutes." + QString(47, ' ') + crlf
                + "Click on Calibrate to start the calibration. ");
        QCOMPARE(co2.running, QStringLiteral("The sensor is calibrating, please wait"));
        QCOMPARE(co2.done, QStringLiteral("The CO2 sensor is now calibrated"));
        QCOMPARE(co2.spare,
            "CO2 process has stopped." + QString(46, ' ') + crlf
                + "To start the calibration again - Make sure the sensor is in an open-air environment"
                + QString(46, ' ') + crlf + "The sensor calibration is 3 minutes." + QString(46, ' ') + crlf
                + "Click on Calibrate to start the calibration ");
        // These types share one set of texts. Their idle text is empty, in keeping with
        // runDialogs(), where they start without waiting for a press.
        for (int type : { 8, 9, 10 }) {
            const auto run = calibrationlauncher::runMessages(type);
            QVERIFY(run.idle.isEmpty());
            QCOMPARE(run.running, QStringLiteral("The sensor is calibrating, please wait"));
            QCOMPARE(run.done, QStringLiteral("The sensor is now calibrated"));
            QCOMPARE(run.spare, QStringLiteral("  "));
        }
    }

    // The run dialogs by type: what is handed on and whether the run starts at once.
    void runDialogs_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("handedOn");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("duration");
        QTest::newRow("7") << 7 << 7 << false << 180;
        QTest::newRow("8") << 8 << 8 << true << 10;
        QTest::newRow("9") << 9 << 9 << true << 10;
        // Type 10 is the one that changes on the way: its dialog is handed type 8.
        QTest::newRow("10") << 10 << 8 << true << 10;
    }
    void runDialogs()
    {
        QFETCH(int, type);
        QFETCH(int, handedOn);
        QFETCH(bool, started);
        QFETCH(int, duration);
        // Type 7 is looked up in the catalogue as it stands; the others are made from a two-point
        // record by withType().
        const int index = type == 7 ? f.recordOfType(7) : withType(type);
        QVERIFY(index > 0);
        // The spy must exist before the click, because a run that starts at once sends its request
        // while the click is being handled.
        QSignalSpy startRequests(f.hub(), &CSorvantaSignals::StartCalibrationRun);
        f.setup()->m_CalibrationEntries[0].m_Offset = 0.5f;
        auto d = properties(index);
        QVERIFY(d->calibratePushButton->isEnabled());
        QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        CCalibrationRunDialog *run = d->m_pCalibrationRunDialog;
        QVERIFY(run);
        QCOMPARE(run->parent(), d.get());
        QVERIFY(run->isVisible());
        // Not modal, so the click returns with the dialog still open and the closing timer never
        // sees it.
        QVERIFY(!run->isModal());
        QVERIFY(m_modal.isEmpty());
        QCOMPARE(int(run->states().type()), handedOn);
        QCOMPARE(startRequests.count(), started ? 1 : 0);
        if (started) {
            const CSetupInfo *s = f.setup();
            // A started run leaves its sensor, port and duration in the setup, with the pass value
            // at 0. The port is the channel given in properties().
            QCOMPARE(s->m_CalibratedSensorId, int(f.catalogue()->record(index).m_dravionId));
            QCOMPARE(s->m_CalibrationPort, 2);
            QCOMPARE(s->m_CalibrationDuration, duration);
            QCOMPARE(s->m_CalibrationPassValue, 0);
        } else {
            // The logger's own offset marks a CO2 sensor as calibrated.
            QVERIFY(run->states().calibrated());
        }
        // A second press opens a second dialog; both stay with the properties dialog.
        QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        // The pointer moves on to the newest dialog, while the first remains a child of the
        // properties dialog and is deleted with it.
        QVERIFY(d->m_pCalibrationRunDialog != run);
        QCOMPARE(d->findChildren<CCalibrationRunDialog *>().size(), 2);
    }

    void colorimeter()
    {
        const int index = f.recordOfType(CalibrationValues::Colorimeter);
        QVERIFY(index > 0);
        auto d = properties(index);
        QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        QVERIFY(d->m_pColorimeterDialog);
        QVERIFY(d->m_pColorimeterDialog->isVisible());
        // The colorimeter dialog does not block either, so the timer has recorded nothing.
        QVERIFY(m_modal.isEmpty());
    }

    // The drop counters open their own dialog whatever their type; every other type the
    // two-point dialog, with the log line.
    void modalDialogs_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("drop counter 33") << 33 << "DropCounterCalibration";
        QTest::newRow("drop counter 109") << 109 << "DropCounterCalibration";
        // Negative: the first record of that calibration type.
        QTest::newRow("two-point") << -int(CalibrationValues::TwoPoint) << "CalibrationDialog";
        QTest::newRow("one-point") << -int(CalibrationValues::OnePoint) << "CalibrationDialog";
        QTest::newRow("wheel") << -int(CalibrationValues::WheelRadius) << "CalibrationDialog";
    }
    void modalDialogs()
    {
        QFETCH(int, index);
        QFETCH(QString, dialog);
        // Turns a negative entry back into its calibration type and looks up the first such
        // record. Positive entries are catalogue indexes already.
        if (index < 0)
            index = f.recordOfType(-index);
        QVERIFY(index > 0);
        QVERIFY(f.catalogue()->record(index).m_calibrationType != 0);
        auto d = properties(index);
        // Reached from the properties dialog, the launcher must not announce "calibration off"
        // beforehand; that belongs to the cell's request, tested in cellRequest().
        QSignalSpy useOff(d.get(), &SensorPropertiesDialog::UseCalibrationChanged);
        QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        QCOMPARE(m_modal, QStringList { dialog });
        QCOMPARE(useOff.count(), 0);
        // The log line is written once for the two-point dialog and not at all for a drop counter.
        // The 0 at its end is the sensor's position.
        const int logged = f.logCount("FullSetupCalibrateColumn::on_setButton_clicked 0");
        QCOMPARE(logged, dialog == "CalibrationDialog" ? 1 : 0);
        if (dialog == "CalibrationDialog") {
            // The timer rejected the dialog but did not delete it, so the pointer can still be
            // used after the click.
            QCOMPARE(d->m_pCalibrationDialog->parent(), d.get());
        } else {
            QVERIFY(d->m_pDropCounterDialog);
        }
    }

    // Several presses; each later calibration reaches the setup controller once.
    void connectionsOnce()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint);
        auto d = properties(index);
        // If each press connected the signals anew, the single record sent below would arrive
        // three times.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(d->calibratePushButton, Qt::LeftButton);
        QCOMPARE(m_modal.size(), 3);
        QSignalSpy changed(d.get(), &SensorPropertiesDialog::calibrationChanged);
        CalibrationValues values;
        values.m_type = CalibrationValues::TwoPoint;
        values.m_catalogueIndex = index;
        // Sent by hand, because the timer rejected every dialog before it could calibrate. The
        // record passes from the dialog to the properties dialog's calibrationChanged and on to
        // the setup controller, whose log line is counted.
        emit d->m_pCalibrationDialog->calibrationModified(values);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.logCount("CSetupWindow::on_calibrationChanged"), 1);
    }

    // The cell's differences come in through the request: its reused dialogs and the early
    // "calibration off" before a modal dialog runs.
    void cellRequest()
    {
        const int index = f.recordOfType(CalibrationValues::TwoPoint);
        f.place(index, 3);
        QWidget cell;
        // A child of the cell, which deletes it when the test function ends.
        auto *reused = new CalibrationDialog(&cell, index);
        reused->setSourceChannel(0);
        QStringList order;
        calibrationlauncher::Request request;
        request.owner = &cell;
        request.position = 0;
        request.catalogueIndex = index;
        request.setup = f.setup();
        // Both callbacks capture local variables by reference. That holds because launch() calls
        // them before it returns.
        request.beforeModal = [&] { order << "calibration off"; };
        request.twoPoint = [&] {
            order << "two-point";
            return reused;
        };
        // Blocks until the timer rejects the dialog.
        const calibrationlauncher::Opened opened = calibrationlauncher::launch(request);
        QCOMPARE(opened.twoPoint, reused);
        QCOMPARE(m_modal, QStringList { "CalibrationDialog" });
        // "Calibration off" has to come before the dialog is even asked for. Only the first two
        // entries are compared, so later calls of the callback are left open.
        QCOMPARE(order.mid(0, 2), (QStringList { "calibration off", "two-point" }));
        // Still one child dialog, so the launcher used the one supplied and created none of its
        // own.
        QCOMPARE(cell.findChildren<CalibrationDialog *>().size(), 1);
    }
};

QUVARIN_TEST_MAIN(TestCalibrationLauncher)
#include "tst_calibrationlauncher.moc"
