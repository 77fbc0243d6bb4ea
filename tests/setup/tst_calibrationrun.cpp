/*
 * Drives the calibration dialogs from a click to the stored calibration, with a fake logger in
 * place of the device. A click or the opening of a dialog sends a run command; RunAnswerer sees it
 * on a worker thread and emits the hub's signals, on which the dialog moves on. What the dialog
 * emits is recorded and, where storage matters, passed to the setup controller, which fills the
 * calibration table. Setup data, signal hub and wait times are global, so each test builds them up
 * and takes them down in a fixed order. Answers cross threads, so the tests wait for a state and
 * do not assume it.
 */
#include "calibrationfixture.h"

#include "logger/commandparameters.h"
#include "setup/calibrationcolorimeter.h"
#include "setup/calibrationrules.h"
#include "setup/calibrationrundialog.h"
#include "ui_calibrationrundialog.h"
#include "ui_colorimetercalibdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <functional>

using quvarin::test::CalibrationFixture;

namespace
{

// The logger side on its own thread: answers the run and stop commands the fake logger
// received with the hub's calibration-run start and run end, and stores run values as the
// conversion does.
class RunAnswerer : public QObject
{
public:
    // Has no parent on purpose: Qt refuses to move an object with a parent to another thread.
    explicit RunAnswerer(FakeLogger *logger)
        : m_logger(logger)
    {
        m_thread.start();
        moveToThread(&m_thread);
        // The timer is created inside the worker, because a QTimer can only be started from the
        // thread it lives in. The call is queued and runs as soon as the worker's event loop
        // turns.
        QMetaObject::invokeMethod(this, [this] {
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, &RunAnswerer::poll);
            timer->start(5);
        });
    }
    ~RunAnswerer() override
    {
        // The polling timer stops in the worker thread first: a running timer is moved by a queued
        // call, which would reach the object only after it is gone and leak what it carries.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Runs in the worker because an object can only be pushed to another thread from
                // the one it lives in. Once back in the main thread, it can be destroyed there
                // without a poll or queued call running beside it.
                qDeleteAll(findChildren<QTimer *>());
                moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        // The blocking call above has returned, so the worker has nothing left to do for this
        // object. The thread must have ended before m_thread is destroyed, since destroying a
        // running QThread aborts the program.
        m_thread.quit();
        m_thread.wait();
    }

    // Runs on the worker thread.
    void post(std::function<void()> work) { QMetaObject::invokeMethod(this, std::move(work)); }

    // One stored run value for a channel; the hub gets the newest index.
    void store(int channel, double value, int index)
    {
        // The arguments are captured by copy because the caller has returned long before this
        // runs. The value is written before the signal goes out, so a receiver that reads it on
        // the signal finds the new one.
        post([=] {
            CSetupInfo::m_pSetupInfo->m_CalibrationPointValues[channel] = value;
            CSorvantaSignals::m_pGlobalSorvantaSignals->SignalCalibrationRunDataArrived(index);
        });
    }
    // A colorimeter colour's raw value, stored as its reference the way the conversion does
    // during a calibration run.
    void reference(int colour, double raw)
    {
        // Same order as in store: first the reference, then the signal. The index is a fixed 1, as
        // the tests that use this do not look at the progress bar.
        post([=] {
            CSetupInfo::m_pSetupInfo->m_ColorimeterReference[colour] = raw;
            CSorvantaSignals::m_pGlobalSorvantaSignals->SignalCalibrationRunDataArrived(1);
        });
    }
    // A run that ends by itself, with no stop command from the dialog. The stops counter therefore
    // stays as it is, which lets a test tell the two kinds of end apart.
    void end()
    {
        post([] { CSorvantaSignals::m_pGlobalSorvantaSignals->SignalLoggerExperimentEnd(); });
    }
    // Takes the same queue as store and end, so it arrives after anything posted earlier. Within
    // this class the name hides QObject::disconnect.
    void disconnect()
    {
        post([] { CSorvantaSignals::m_pGlobalSorvantaSignals->SignalLoggerDisconnected(); });
    }

    // Atomic because the worker counts while the test thread reads.
    std::atomic<int> runs { 0 };
    std::atomic<int> stops { 0 };

private:
    void poll()
    {
        // The list is read whole each time, and m_seen is how many entries earlier polls have
        // handled. With 3 seen and 5 executed, entries 3 and 4 are answered now, so no command is
        // answered twice.
        const std::vector<short> executed = m_logger->executed();
        for (size_t i = m_seen; i < executed.size(); ++i) {
            if (executed[i] == LoggerCmd::Run) {
                // Counted before the signal is emitted: a test that sees the dialog running can
                // compare the counter at once, without waiting for it.
                ++runs;
                CSorvantaSignals::m_pGlobalSorvantaSignals->SignalCalibrationRunStarted();
            } else if (executed[i] == LoggerCmd::Stop) {
                ++stops;
                CSorvantaSignals::m_pGlobalSorvantaSignals->SignalLoggerExperimentEnd();
            }
        }
        m_seen = executed.size();
    }

    FakeLogger *m_logger;
    QThread m_thread;
    size_t m_seen = 0;
};

const QString kIdle = QStringLiteral("Place the sensor in open air");
const QString kRunning = QStringLiteral("The sensor is calibrating, please wait");
const QString kDone = QStringLiteral("The sensor is now calibrated");
// Shown at the end of the message when a run was too short, so the text tells the user both what
// happened and how to go on.
const QString kSpare = QStringLiteral("CO2 process has stopped. Click on Calibrate to start the calibration");

} // namespace

class TestCalibrationRun : public QObject
{
    Q_OBJECT

    CalibrationFixture f;
    // Made after the fixture's logger exists and released before the fixture is taken down,
    // because its thread reads that logger every few milliseconds.
    std::unique_ptr<RunAnswerer> m_answerer;
    // What the dialog emitted, in order. The tests need the order and not just the counts: the new
    // calibration has to be announced before the sensor is reported as calibrated.
    QStringList m_order;

    // Opens the dialog without blocking and records its signals in m_order. The dialog deletes
    // itself when closed, hence the QPointer: tests wait for it to become null instead of touching
    // a dead object.
    QPointer<CCalibrationRunDialog> openRun(
        int catalogueIndex, CalibrationValues::Type type, bool calibrated = false, int channel = 2)
    {
        auto *d = new CCalibrationRunDialog(f.m_window.get());
        d->setMessages(kIdle, kRunning, kDone, kSpare);
        const CSensorParametersInfo &r = f.catalogue()->record(catalogueIndex);
        // The run length depends on the type: 180 for carbon dioxide and 10 for the point runs.
        // Passing calibrated as true opens the dialog in its finished state.
        d->setParams(r.m_dravionId, channel, type == CalibrationValues::CarbonDioxideRun ? 180 : 10,
            calibrated, 0, type, r.m_measurements[0].m_unit);
        connect(d, &CCalibrationRunDialog::calibrationModified, this, [this](const CalibrationValues &v) {
            m_order << QStringLiteral("modified %1").arg(int(v.m_type));
            // Passed on as the application would, so that the tests can check the calibration
            // table and not only the signal.
            f.setupController()->on_calibrationChanged(v, 0);
        });
        connect(d, &CCalibrationRunDialog::CalibrationIsOn, this,
            [this](bool on) { m_order << (on ? "on" : "off"); });
        d->show();
        return d;
    }

    int runRecord(int type, int embedded = -1) const
    {
        // A catalogue record with a logger id, given the run type for the test.
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = f.catalogue()->record(i);
            // Embedded -1 accepts either kind. The last condition skips a record whose id leads
            // back to a different index, since the dialog is given only the id and would then work
            // on another record than the test checks.
            if (r.m_dravionId > 0 && r.m_calibrationType == type
                && (embedded < 0 || r.m_embeddedCalibration == bool(embedded))
                && f.catalogue()->GetIndexbyID(r.m_dravionId) == i)
                return i;
        }
        // The search starts at index 1, so a usable result is above 0, which is what callers test
        // for.
        return -1;
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        // The fixture comes first because the answerer takes its logger. Clearing m_order matters
        // since one test object serves all tests, and leftovers would fail the next comparison.
        f.setUp();
        m_order.clear();
        // The waits are a global object returned by reference, shortened here to keep the tests
        // quick. cleanup puts the defaults back.
        calibration::timings() = calibration::Timings { 300, 300, 50, 180 };
        m_answerer = std::make_unique<RunAnswerer>(f.m_logger.get());
    }
    void cleanup()
    {
        // The worker has to be gone before tearDown, or its next poll could read a logger that no
        // longer exists.
        m_answerer.reset();
        f.tearDown();
        calibration::timings() = calibration::Timings();
    }

    // The whole path of a successful run: idle, running with progress, the wait afterwards with
    // its locked dialog, the stored calibration, and the close.
    void carbonDioxideRun()
    {
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        QVERIFY(index > 0);
        f.place(index, 2);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::CarbonDioxideRun);
        QCOMPARE(d->windowTitle(), QStringLiteral("Calibration"));
        QCOMPARE(d->ui->messageLabel->text(), kIdle);
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("Calibrate"));
        QVERIFY(!d->ui->RealValueEditPoint1->isVisible());
        QVERIFY(!d->ui->pushButton2->isVisible());

        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        // Compared right after the click, with no waiting: the dialog has to fill in sensor, port
        // and duration before the logger can answer the run command.
        QCOMPARE(f.setup()->m_CalibratedSensorId, int(f.catalogue()->record(index).m_dravionId));
        QCOMPARE(f.setup()->m_CalibrationPort, 2);
        QCOMPARE(f.setup()->m_CalibrationDuration, 180);
        // 20000 ms is an upper limit and not a delay; the macro returns as soon as the condition
        // holds. Until the start signal has crossed threads, the dialog does not count as running.
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        QCOMPARE(m_answerer->runs.load(), 1);
        QVERIFY(f.setup()->m_bCalibrationRun);
        QCOMPARE(d->ui->messageLabel->text(), kRunning);
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("Cancel"));
        QVERIFY(d->ui->runProgressBar->isVisible());

        // Must be in place before the index arrives, as progress is worked out from both: index 90
        // of 180 samples is 90 * 100 / 180 = 50 percent.
        f.setup()->m_CalibrationSampleCount = 180;
        // The table derives the offset from the run's values that the data manager keeps.
        for (int i = 0; i < 30; ++i)
            f.controller()->m_DataManager.m_CalibrationRunValues.Add(400.0 + i);
        m_answerer->store(2, 412.5, 90);
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->runProgressBar->value(), 50, 20000);
        // A fixed size makes the saved picture comparable from one run of the test to the next.
        d->resize(623, 344);
        QVERIFY(d->grab().save(
            CalibrationFixture::reviewFolder() + QStringLiteral("/calibration_run_midrun.png")));

        // What the dialog shows while it waits after the calibration, seen from inside the wait.
        calibration::timings().afterCalibrationMs = 2000;
        // Filled in by the lambdas below, which hold them by reference. The test waits for waited
        // before it leaves this scope, so they are still alive when written.
        bool waited = false, closeRefused = false;
        QString message, button;
        connect(d, &CCalibrationRunDialog::CalibrationIsOn, this, [&] {
            // The signal comes before the wait begins, so looking at once would be too early. A
            // zero timer fires when the event loop turns next, which is inside the dialog's own
            // wait; 2000 ms leaves ample room for that.
            QTimer::singleShot(0, this, [&] {
                waited = d->waiting();
                // close returns false when the dialog refuses it. During this wait it must refuse,
                // because its own code is still in the middle of finishing the calibration.
                closeRefused = !d->close();
                message = d->ui->messageLabel->text();
                button = d->ui->startPushButton->text();
            });
        });
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(waited, 20000);
        QVERIFY(closeRefused);
        QCOMPARE(message, kDone);
        QCOMPARE(button, QStringLiteral("OK"));
        // 7 is the number of the carbon dioxide run type. The calibration is announced first and
        // the state second, each exactly once.
        QCOMPARE(m_order, (QStringList { "modified 7", "on" }));
        QVERIFY(d->ui->pushButton2->isVisible());
        QCOMPARE(d->ui->pushButton2->text(), QStringLiteral("Reset Calibration"));
        QTRY_VERIFY_WITH_TIMEOUT(!d->waiting(), 20000);
        QCOMPARE(int(f.table()->record(index).m_type), 7);
        // The same button that started the run now reads OK and closes the dialog, which then
        // deletes itself.
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
    }

    // A run that ends with fewer values than the offset needs (the logger fell silent, or a stop
    // from elsewhere) calibrates nothing and says so; the user runs it again or closes.
    void carbonDioxideRunTooShort_data()
    {
        QTest::addColumn<bool>("runAgain");
        QTest::newRow("run again") << true;
        QTest::newRow("close") << false;
    }
    void carbonDioxideRunTooShort()
    {
        QFETCH(bool, runAgain);
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        f.place(index, 2);
        // A copy from before the run, so that the offset and time can later be shown to be
        // unchanged.
        const SensorCalibrationInfo before = f.table()->record(index);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::CarbonDioxideRun);
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        f.setup()->m_CalibrationSampleCount = 180;
        // 24 values are one too few: the second run below gets 25 and succeeds, so the two
        // together pin the limit.
        for (int i = 0; i < 24; ++i)
            f.controller()->m_DataManager.m_CalibrationRunValues.Add(300.0);
        m_answerer->store(2, 300.0, 23);
        // Waits until the reading is shown, so that the value has been handled before the run is
        // ended.
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->currentReadingEdit1->text(), QStringLiteral("300"), 20000);
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);

        const QString message = d->ui->messageLabel->text();
        QVERIFY2(message.contains(QStringLiteral("not calibrated"))
                && message.contains(QStringLiteral("keeps its calibration")) && message.endsWith(kSpare),
            qPrintable(message));
        QVERIFY(message != kDone);
        QVERIFY(!d->states().calibrated());
        // Neither signal may go out: either one would make the rest of the program treat the
        // sensor as freshly calibrated.
        QVERIFY(m_order.isEmpty());
        QCOMPARE(f.table()->record(index).m_rawOffset, before.m_rawOffset);
        QCOMPARE(f.table()->record(index).m_time, before.m_time);
        // After a short run the buttons offer a retry and a way out. The second one reads Close
        // here, whereas after a successful run it offers the reset.
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("Calibrate"));
        QVERIFY(d->ui->pushButton2->isVisible());
        QCOMPARE(d->ui->pushButton2->text(), QStringLiteral("Close"));
        QVERIFY(!d->ui->runProgressBar->isVisible());
        d->resize(623, 344);
        QVERIFY(d->grab().save(
            CalibrationFixture::reviewFolder() + QStringLiteral("/calibration_run_too_short.png")));

        if (!runAgain) {
            QTest::mouseClick(d->ui->pushButton2, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
            QVERIFY(m_order.isEmpty());
            return;
        }
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        // Waits for the second run command first, so that the running state checked next can only
        // belong to the new run.
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->runs.load(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        QCOMPARE(d->ui->messageLabel->text(), kRunning);
        QVERIFY(!d->ui->pushButton2->isVisible());
        // 25 values are just enough. They go in after the new run has started and before its end
        // is posted, since the end is when the offset is worked out.
        for (int i = 0; i < 25; ++i)
            f.controller()->m_DataManager.m_CalibrationRunValues.Add(400.0);
        m_answerer->end();
        QTRY_COMPARE_WITH_TIMEOUT(m_order, (QStringList { "modified 7", "on" }), 20000);
        QCOMPARE(d->ui->messageLabel->text(), kDone);
        QCOMPARE(f.table()->record(index).m_rawOffset, 20.0);
        QTRY_VERIFY_WITH_TIMEOUT(!d->waiting(), 20000);
        d->close();
    }

    void cancelDuringRun()
    {
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        f.place(index, 2);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::CarbonDioxideRun);
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        // The click sends a stop command, the answerer replies with a run end, and the dialog
        // closes on that end. It must not report a short run, although no values were gathered.
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton); // "Cancel"
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        // Exactly one stop went to the logger, so the dialog did not simply close and leave the
        // run going.
        QCOMPARE(m_answerer->stops.load(), 1);
        QVERIFY(m_order.isEmpty());
    }

    void zeroSampleCountGivesNoProgress()
    {
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        f.place(index, 2);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::CarbonDioxideRun);
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        f.setup()->m_CalibrationSampleCount = 0;
        // Index 40 arrives with a sample count of 0. The reading has to appear all the same, while
        // the bar stays at 0 because nothing can be divided by the count.
        m_answerer->store(2, 5.0, 40);
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->currentReadingEdit1->text(), QStringLiteral("5"), 20000);
        QCOMPARE(d->ui->runProgressBar->value(), 0);
        d->close();
    }

    void disconnectReturnsToIdle()
    {
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        f.place(index, 2);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::CarbonDioxideRun);
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        m_answerer->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);
        // No run end ever comes after a lost connection, so the dialog has to fall back to its
        // opening state by itself, or Cancel would be left waiting for an answer.
        QCOMPARE(d->ui->messageLabel->text(), kIdle);
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("Calibrate"));
        // Closing works at once, as there is no run left to stop.
        QVERIFY(d->close());
    }

    void resetWaitsAndSurvivesItsParent()
    {
        const int index = runRecord(CalibrationValues::CarbonDioxideRun, 1);
        f.place(index, 2);
        // On the heap because the timer below deletes it in the middle of the test, and the dialog
        // with it as its child. The guard tells whether that has happened.
        auto *owner = new QWidget;
        auto *d = new CCalibrationRunDialog(owner);
        QPointer<CCalibrationRunDialog> guard(d);
        d->setMessages(kIdle, kRunning, kDone, QString());
        d->setParams(f.catalogue()->record(index).m_dravionId, 2, 180, true, 0,
            CalibrationValues::CarbonDioxideRun, QString());
        // The spies keep copies of the arguments, so they can still be read after the dialog that
        // sent them is gone.
        QSignalSpy modified(d, &CCalibrationRunDialog::calibrationModified);
        QSignalSpy on(d, &CCalibrationRunDialog::CalibrationIsOn);
        d->show();
        QCOMPARE(d->ui->messageLabel->text(), kDone);
        // The owner goes while the reset waits: nothing after the wait touches the dialog.
        QTimer::singleShot(50, owner, [owner] { delete owner; });
        // The click returns only once the reset has finished waiting. The 50 ms timer fires within
        // that wait, so the dialog's own code resumes after its object has been deleted.
        QTest::mouseClick(d->ui->pushButton2, Qt::LeftButton);
        QVERIFY(guard.isNull());
        // Both signals were received although the dialog is gone, so they were sent before the
        // wait. Moving them behind it would lose them in this case.
        QCOMPARE(modified.count(), 1);
        // A reset travels as a normal calibration record, marked by the restore flag and a null
        // time in place of the moment of calibration.
        const auto v = modified.at(0).at(0).value<CalibrationValues>();
        QVERIFY(v.m_restoreDefault);
        QCOMPARE(v.m_port, 2);
        QVERIFY(v.m_time.isNull());
        QCOMPARE(on.count(), 1);
        QCOMPARE(on.at(0).at(0).toBool(), false);
        QCOMPARE(f.logCount(QStringLiteral("Reset Calibration 1")), 1);
    }

    void onePointRun()
    {
        // Looks for a record of the plain two-point type without embedded calibration. The run
        // type is given to the dialog separately, so the same kind of record serves the one-point
        // test.
        const int index = runRecord(CalibrationValues::TwoPoint, 0);
        QVERIFY(index > 0);
        f.place(index, 3);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::OnePointRun);
        // openRun used its default channel 2, but the sensor was placed on 3, so the parameters
        // are set again with the right port and a known unit.
        d->setParams(f.catalogue()->record(index).m_dravionId, 3, 10, false, 0,
            CalibrationValues::OnePointRun, QStringLiteral("V"));
        QVERIFY(d->ui->RealValueEditPoint1->isVisible());
        QVERIFY(!d->ui->RealValueEditPoint2->isVisible());
        QCOMPARE(d->ui->unitLabel1->text(), QStringLiteral("V"));
        // Start begins the run directly. A click would not do, since for point runs the Calibrate
        // button sends the points.
        d->Start();
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        // The real value is locked during the run and released at its end, when the user can enter
        // what the reading should have been.
        QVERIFY(!d->ui->RealValueEditPoint1->isEnabled());
        f.setup()->m_CalibrationSampleCount = 10;
        m_answerer->store(3, 1.234, 9);
        // The reading 1.234 is shown as "1.23". The shown text is also what gets stored, as the
        // 1.23 compared at the end of this test confirms.
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->currentReadingEdit1->text(), QStringLiteral("1.23"), 20000);
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);
        QVERIFY(d->ui->RealValueEditPoint1->isEnabled());
        // Calibrate stays disabled until the real value has been locked with its Set button, so
        // that an unchecked number cannot be sent.
        QVERIFY(!d->ui->startPushButton->isEnabled());

        // Out of range: the lock is undone.
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        d->ui->RealValueEditPoint1->setText(QString::number(m.m_max + 10));
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        QVERIFY(!d->ui->set1Button->isChecked());
        QVERIFY(f.m_prompt.texts().last().startsWith(QStringLiteral("The value is out of range\r\n")));

        // The middle of the measurement's range is a valid value whichever sensor the catalogue
        // search found.
        d->ui->RealValueEditPoint1->setText(QString::number((m.m_min + m.m_max) / 2));
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        QVERIFY(d->ui->set1Button->isChecked());
        QVERIFY(d->ui->startPushButton->isEnabled());
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        // 8 is the number of the one-point run type. The order is checked without waiting, so both
        // signals went out during the click.
        QCOMPARE(m_order, (QStringList { "modified 8", "on" }));
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        const SensorCalibrationInfo stored = f.table()->record(index);
        QCOMPARE(stored.m_measuredValue1, 1.23);
        // The one-point run leaves point 2 at zero in the table instead of keeping an older second
        // point.
        QCOMPARE(stored.m_realValue2, 0.0);
        QCOMPARE(stored.m_raw1, 1);
        QVERIFY(stored.m_valid);
    }

    // A point run that gave no reading leaves nothing to calibrate with: the points are not
    // sent and the sensor is not told calibrated.
    void pointRunWithoutReadingIsNotCalibrated()
    {
        const int index = runRecord(CalibrationValues::TwoPoint, 0);
        f.place(index, 3);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::OnePointRun, false, 3);
        const SensorCalibrationInfo before = f.table()->record(index);
        d->Start();
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        // Ends the run with nothing stored, so the measured field stays empty, as it would with a
        // silent sensor.
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);
        QVERIFY(d->ui->currentReadingEdit1->text().isEmpty());
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        d->ui->RealValueEditPoint1->setText(QString::number((m.m_min + m.m_max) / 2));
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        // Locking checks only the real value, so Calibrate becomes available even without a
        // reading. The refusal has to come from the click itself.
        QVERIFY(d->ui->startPushButton->isEnabled());
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QCOMPARE(f.m_prompt.texts().last(),
            QStringLiteral("The calibration run gave no reading, so the sensor was not calibrated. Run the "
                           "calibration again."));
        QVERIFY(m_order.isEmpty());
        QVERIFY(!d->states().calibrated());
        QVERIFY(d->ui->messageLabel->text() != kDone);
        // The unchanged time shows that the table was not written, and m_order stays empty even
        // after the dialog has closed.
        QCOMPARE(f.table()->record(index).m_time, before.m_time);
        d->close();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        QVERIFY(m_order.isEmpty());
    }

    void twoPointRuns()
    {
        const int index = runRecord(CalibrationValues::TwoPoint, 0);
        f.place(index, 3);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::TwoPointRun, false, 3);
        const CSensorMeasuremntInfo &m = f.catalogue()->record(index).m_measurements[0];
        // Set before the first run so that the index 9 stored below has a count of 10 to be
        // measured against.
        f.setup()->m_CalibrationSampleCount = 10;
        d->Start();
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        m_answerer->store(3, 2.0, 9);
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->currentReadingEdit1->text(), QStringLiteral("2"), 20000);
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);
        // After the first run only point 1 can be edited; point 2 has no reading yet and has to
        // wait for its own run.
        QVERIFY(d->ui->RealValueEditPoint1->isEnabled());
        QVERIFY(!d->ui->RealValueEditPoint2->isEnabled());

        // Locking point 1 starts the second run; its readings go to point 2.
        d->ui->RealValueEditPoint1->setText(QString::number(m.m_min));
        QTest::mouseClick(d->ui->set1Button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->runs.load(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 20000);
        m_answerer->store(3, 2.0, 9); // the same reading as point 1
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->currentReadingEdit2->text(), QStringLiteral("2"), 20000);
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->states().running(), 20000);
        QVERIFY(d->ui->RealValueEditPoint2->isEnabled());
        d->ui->RealValueEditPoint2->setText(QString::number(m.m_max));
        // Unlike point 1, locking point 2 starts no further run. It makes Calibrate available, as
        // both points are now complete.
        QTest::mouseClick(d->ui->set1Button_2, Qt::LeftButton);
        QVERIFY(d->ui->startPushButton->isEnabled());
        // Releasing point 2 takes Calibrate away again.
        QTest::mouseClick(d->ui->set1Button_2, Qt::LeftButton);
        QVERIFY(!d->ui->startPushButton->isEnabled());
        QVERIFY(!d->ui->RealValueEditPoint2->isReadOnly());
        QTest::mouseClick(d->ui->set1Button_2, Qt::LeftButton);
        const SensorCalibrationInfo before = f.table()->record(index);
        // Both readings are "2", and two points with the same measured value define no line. The
        // click therefore ends in a prompt and stores nothing.
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QCOMPARE(f.m_prompt.texts().last(), QStringLiteral("The measured values cannot be the same."));
        QVERIFY(m_order.isEmpty());
        // Nothing was stored, so nothing says the sensor is calibrated: the points stay to be corrected.
        QVERIFY(!d->states().calibrated());
        QVERIFY(d->ui->messageLabel->text() != kDone);
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("Calibrate"));
        QVERIFY(!d->ui->pushButton2->isVisible());
        QVERIFY(d->ui->RealValueEditPoint2->isVisible());
        QCOMPARE(f.table()->record(index).m_type, before.m_type);
        QCOMPARE(f.table()->record(index).m_time, before.m_time);
        // Closing afterwards must not send the refused points either, so m_order is checked once
        // more when the dialog is gone.
        d->close();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
        QVERIFY(m_order.isEmpty());
    }

    void calibratedPointRunDoesNotStart()
    {
        const int index = runRecord(CalibrationValues::TwoPoint, 0);
        f.place(index, 3);
        QPointer<CCalibrationRunDialog> d = openRun(index, CalibrationValues::TwoPointRun, true);
        // Start on a sensor that is already calibrated only shows the finished state, so opening
        // the dialog to look does not overwrite a good calibration.
        d->Start();
        QCOMPARE(d->ui->messageLabel->text(), kDone);
        QCOMPARE(d->ui->startPushButton->text(), QStringLiteral("OK"));
        QVERIFY(d->ui->pushButton2->isVisible());
        // Time for about twenty polls of 5 ms. A run command sent by mistake would be counted by
        // then, which gives the zero below its meaning.
        QTest::qWait(100);
        QCOMPARE(m_answerer->runs.load(), 0);
        d->close();
    }

    // --- colorimeter ---------------------------------------------------------------------------

    // Closed during the calibration run, with the window's close button or with Escape.
    void colorimeterKnobStageToCalibrated_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("Escape") << true;
    }
    void colorimeterKnobStageToCalibrated()
    {
        QFETCH(bool, escape);
        const int red = f.catalogue()->GetIndexbyID(6400);
        QVERIFY(red > 0);
        // All four colours sit on port 4 as one device and start out active. Amber is switched off
        // next, so that the test can tell the user's selection from the one the dialog makes for
        // its runs.
        for (int id : CSetupInfo::ColorimeterIds)
            f.report(f.catalogue()->GetIndexbyID(id), 4)->activateSensor();
        f.setup()->m_SelectedSensors.at(3)->GetMeasurement(0)->m_bActive = false; // amber off
        auto d = std::make_unique<CColorimeterCalibDialog>();
        QSignalSpy modified(d.get(), &CColorimeterCalibDialog::calibrationModified);
        QSignalSpy on(d.get(), &CColorimeterCalibDialog::CalibrationIsOn);
        d->setParams(6400, 4, 10, false, 0);
        d->show();
        QCOMPARE(d->windowTitle(), QStringLiteral("Colorimeter"));
        QVERIFY(d->ui->calibratePushButton->isVisible());
        QVERIFY(!d->ui->okPushButton->isVisible());
        QVERIFY(d->ui->messageLabel->text().startsWith(
            QStringLiteral("Place the cuvette with the solvent.  Turn")));

        // Nothing has been clicked: showing the dialog for an uncalibrated sensor starts the knob
        // stage by itself.
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().running(), 20000);
        // The knob stage measures just one colour, 6560, although the dialog was opened for 6400.
        // The other colours are switched off for that time and have to be restored later.
        QCOMPARE(f.setup()->m_CalibratedSensorId, 6560);
        QCOMPARE(f.setup()->m_CalibrationDuration, 180);
        QVERIFY(f.setup()->isSensorIDActive(6560));
        QVERIFY(!f.setup()->isSensorIDActive(6400));

        // 4095 * 0.9 is 3685.5, which the label has to show as 90%. The value is written first,
        // and the signal posted below makes the dialog read it.
        f.setup()->m_ColorimeterReference[1] = 4095 * 0.9;
        m_answerer->post(
            [] { CSorvantaSignals::m_pGlobalSorvantaSignals->SignalCalibrationRunDataArrived(3); });
        QTRY_COMPARE_WITH_TIMEOUT(d->ui->sensorInfoLabel->text(), QStringLiteral("Transmitance 90%"), 20000);

        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton);
        // The knob stage's end starts the calibration run of the three other colours.
        QTRY_COMPARE_WITH_TIMEOUT(d->stages().stage(), 2, 20000);
        // The calibration run goes back to the sensor the dialog was opened for, with the 10 from
        // setParams as its duration.
        QCOMPARE(f.setup()->m_CalibratedSensorId, 6400);
        QCOMPARE(f.setup()->m_CalibrationDuration, 10);
        // The selection is turned round: the knob colour is off and the other three are on,
        // including 6592, which the user had switched off.
        QVERIFY(!f.setup()->isSensorIDActive(6560));
        QVERIFY(f.setup()->isSensorIDActive(6592));
        QVERIFY(d->ui->calibProgressBar->isVisible());
        // Escape reaches a dialog as a reject and not as a click on the close button, so both ways
        // need the same refusal during a run.
        if (escape) {
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QVERIFY(d->isVisible());
        } else {
            QVERIFY(!d->close()); // refused during a run...
        }
        // One stop came from Calibrate at the knob stage and the second from the attempt to close.
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->stops.load(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000); // ...and honoured at the run's end
        // The aborted calibration leaves no reference behind, not even the one set in the knob
        // stage.
        for (const auto &reference : f.setup()->m_ColorimeterReference)
            QCOMPARE(reference.load(), -1.0);
        QVERIFY(f.setup()->isSensorIDActive(6400));
        QVERIFY(f.setup()->isSensorIDActive(6560));
        QVERIFY(!f.setup()->isSensorIDActive(6592)); // the user's selection is back
        // The dialog closed by itself without announcing a calibration.
        QCOMPARE(modified.count(), 0);
    }

    void colorimeterCompletes()
    {
        // All four colours are left active here, so the same four have to be active again at the
        // end.
        for (int id : CSetupInfo::ColorimeterIds)
            f.report(f.catalogue()->GetIndexbyID(id), 4)->activateSensor();
        auto d = std::make_unique<CColorimeterCalibDialog>();
        QStringList order;
        connect(
            d.get(), &CColorimeterCalibDialog::calibrationModified, this, [&](const CalibrationValues &v) {
                order << QStringLiteral("modified %1 %2").arg(int(v.m_type)).arg(v.m_restoreDefault);
                f.setupController()->on_calibrationChanged(v, 0);
            });
        connect(d.get(), &CColorimeterCalibDialog::CalibrationIsOn, this,
            [&](bool calibrated) { order << (calibrated ? "on" : "off"); });
        d->setParams(6400, 4, 10, false, 0);
        d->show();
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().running(), 20000);
        // Colour 1 gets its reference in the knob stage and the other three in the calibration
        // run. Posted work runs in order, so each reference is stored before the run end that
        // follows it.
        m_answerer->reference(1, 3686.0);
        m_answerer->end(); // the 180 s ran out
        QTRY_COMPARE_WITH_TIMEOUT(d->stages().stage(), 2, 20000);
        for (int colour : { 0, 2, 3 })
            m_answerer->reference(colour, 3000.0 + colour);
        m_answerer->end();
        QTRY_COMPARE_WITH_TIMEOUT(d->stages().stage(), 3, 20000);
        // 11 is the number of the colorimeter type and 0 means no restore. One record stands for
        // the whole device, yet all four colours must be valid in the table afterwards.
        QCOMPARE(order, (QStringList { "modified 11 0", "on" }));
        QCOMPARE(d->ui->messageLabel->text(),
            QStringLiteral("The sensor is calibrated. To recalibrate the sensor please press Reset. Please "
                           "mind - The calibration process applies on all color ranges automatically."));
        // The knob colour's reference has survived the second run, and colour 3 holds its own 3000
        // + 3, so no colour was stored in another's place.
        QCOMPARE(f.setup()->m_ColorimeterReference[1].load(), 3686.0);
        QCOMPARE(f.setup()->m_ColorimeterReference[3].load(), 3003.0);
        QVERIFY(d->ui->okPushButton->isVisible());
        QVERIFY(d->ui->resetPushButton->isVisible());
        for (int id : CSetupInfo::ColorimeterIds)
            QVERIFY(f.setup()->isSensorIDActive(id));
        for (int id : CSetupInfo::ColorimeterIds)
            QVERIFY(f.table()->record(f.catalogue()->GetIndexbyID(id)).m_valid);

        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton); // hidden and ignored
        // A recognisable value, so that the -1 found after the reset shows that the reset cleared
        // it.
        f.setup()->m_ColorimeterReference[0] = 1000.0;
        QTest::mouseClick(d->ui->resetPushButton, Qt::LeftButton);
        // The first two entries belong to the calibration. The reset adds the same type with the
        // restore flag set, followed by off.
        QCOMPARE(order.mid(2), (QStringList { "modified 11 1", "off" }));
        QCOMPARE(f.setup()->m_ColorimeterReference[0].load(), -1.0);
        QVERIFY(!d->isVisible());
        QVERIFY(!f.table()->record(f.catalogue()->GetIndexbyID(6400)).m_valid);
    }

    // A run that leaves a colour without its reference calibrates nothing: the references from
    // before stay, nothing is emitted, and Calibrate starts the calibration over.
    void colorimeterRunWithoutEveryReference_data()
    {
        QTest::addColumn<QList<int>>("knobColours"); // colours given a reference in the knob stage
        QTest::addColumn<QList<int>>("runColours"); // ...and in the calibration run
        // The two sets together would have to cover colours 0 to 3. The second row lacks 3 and the
        // third lacks 1, so a gap from either run is tested.
        QTest::newRow("no reading at all") << QList<int>() << QList<int>();
        QTest::newRow("amber missing") << QList<int> { 1 } << QList<int> { 0, 2 };
        QTest::newRow("knob colour missing") << QList<int>() << QList<int> { 0, 2, 3 };
    }
    void colorimeterRunWithoutEveryReference()
    {
        QFETCH(QList<int>, knobColours);
        QFETCH(QList<int>, runColours);
        for (int id : CSetupInfo::ColorimeterIds)
            f.report(f.catalogue()->GetIndexbyID(id), 4)->activateSensor();
        // Being switched off does not excuse a colour: the row without amber's reference must
        // still fail.
        f.setup()->m_SelectedSensors.at(3)->GetMeasurement(0)->m_bActive = false; // amber off
        // Four different values, so that a reference put back in the wrong place would be noticed.
        const double earlier[] = { 1111.0, 2222.0, 3333.0, 4444.0 };
        for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
            f.setup()->m_ColorimeterReference[c] = earlier[c];
        auto d = std::make_unique<CColorimeterCalibDialog>();
        QSignalSpy modified(d.get(), &CColorimeterCalibDialog::calibrationModified);
        QSignalSpy on(d.get(), &CColorimeterCalibDialog::CalibrationIsOn);
        d->setParams(6400, 4, 10, false, 0);
        d->show();
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().running(), 20000);
        for (int colour : knobColours)
            m_answerer->reference(colour, 3686.0);
        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d->stages().stage(), 2, 20000);
        for (int colour : runColours)
            m_answerer->reference(colour, 3000.0);
        m_answerer->end();
        QTRY_VERIFY_WITH_TIMEOUT(!d->stages().running(), 20000);
        // Lets signals still in the queue arrive before the zero counts are checked; otherwise a
        // late one would go unseen.
        QTest::qWait(50);

        // Back at the knob stage, which is where Calibrate has to begin again. The references from
        // the incomplete run are not kept for the next attempt.
        QCOMPARE(d->stages().stage(), 0);
        QVERIFY(!d->stages().calibrated());
        QCOMPARE(modified.count(), 0);
        QCOMPARE(on.count(), 0);
        QVERIFY(d->ui->messageLabel->text().startsWith(QStringLiteral("The sensor was not calibrated")));
        QVERIFY(d->ui->calibratePushButton->isVisible());
        QVERIFY(d->ui->calibratePushButton->isEnabled());
        QVERIFY(!d->ui->okPushButton->isVisible());
        QVERIFY(!d->ui->calibProgressBar->isVisible());
        // The failed run had already overwritten some of these, so the dialog has to put the
        // earlier values back and not merely leave them alone.
        for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c)
            QCOMPARE(f.setup()->m_ColorimeterReference[c].load(), earlier[c]);
        for (int id : CSetupInfo::ColorimeterIds)
            QVERIFY(!f.table()->record(f.catalogue()->GetIndexbyID(id)).m_valid);
        QVERIFY(!f.setup()->isSensorIDActive(6592)); // the user's selection is back
        QVERIFY(f.setup()->isSensorIDActive(6560));
        // Limited to one row because all rows would write to the same file name.
        if (QByteArray(QTest::currentDataTag()) == "no reading at all")
            QVERIFY(d->grab().save(
                CalibrationFixture::reviewFolder() + QStringLiteral("/colorimeter_not_calibrated.png")));

        // Calibrate runs it again from the knob stage.
        const int runs = m_answerer->runs.load();
        // The count was taken just before the click because both earlier runs are in it. One more
        // run is expected, and it has to be the knob stage with 6560.
        QTest::mouseClick(d->ui->calibratePushButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->runs.load(), runs + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().running(), 20000);
        QCOMPARE(f.setup()->m_CalibratedSensorId, 6560);
        QVERIFY(
            d->ui->messageLabel->text().startsWith(QStringLiteral("Place the cuvette with the solvent.")));
        QCOMPARE(d->stages().stage(), 0);
        // Refused because the new run is going; the dialog then disappears when the stop has been
        // answered with a run end.
        QVERIFY(!d->close());
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 20000);
        QCOMPARE(modified.count(), 0);
    }

    void colorimeterOpenedCalibrated()
    {
        auto d = std::make_unique<CColorimeterCalibDialog>();
        d->setParams(6400, 4, 10, true, 0);
        d->show();
        QVERIFY(d->ui->okPushButton->isVisible());
        QVERIFY(d->ui->resetPushButton->isVisible());
        QVERIFY(!d->ui->calibratePushButton->isVisible());
        // An uncalibrated sensor would have started its knob stage on show. The pause gives such a
        // run time to reach the counter before it is compared with zero.
        QTest::qWait(200);
        QCOMPARE(m_answerer->runs.load(), 0);
        QTest::mouseClick(d->ui->okPushButton, Qt::LeftButton);
        // OK ends the dialog as accepted and leaves the existing calibration as it is.
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    void colorimeterDisconnectAllowsClose()
    {
        for (int id : CSetupInfo::ColorimeterIds)
            f.report(f.catalogue()->GetIndexbyID(id), 4)->activateSensor();
        auto d = std::make_unique<CColorimeterCalibDialog>();
        d->setParams(6400, 4, 10, false, 0);
        d->show();
        QTRY_VERIFY_WITH_TIMEOUT(d->stages().running(), 20000);
        // Stands for a reference measured during the knob stage. It must not outlive the lost
        // connection, since the calibration it belongs to was never finished.
        f.setup()->m_ColorimeterReference[1] = 2000.0;
        m_answerer->disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!d->stages().running(), 20000);
        QCOMPARE(f.setup()->m_ColorimeterReference[1].load(), -1.0);
        // With a run going, close would be refused until the run end. After the disconnect no such
        // end will come, so it has to succeed immediately.
        QVERIFY(d->close());
    }
};

// The generated moc file is included after the class for the same reason as in any test with
// Q_OBJECT in its .cpp file: the signal and slot tables need the full class definition.
QUVARIN_TEST_MAIN(TestCalibrationRun)
#include "tst_calibrationrun.moc"
