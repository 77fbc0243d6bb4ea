/*
 * Drives the "Lab Setup" dialog through its widgets and checks that three places agree: the
 * setup's rate, count and x axis, the dialog's own fields and labels, and the labels of the
 * summary window. Each test starts with a fresh dialog connected to the fixture's controller;
 * open() then writes a rate and a count into the setup and lets the dialog fill itself from there.
 * Rates are codes offered through setRates(). The expected counts follow from n samples spanning n
 * - 1 intervals, except in the fields at rate 15.
 */
#include "setupcontrollerfixture.h"
#include "widgetinput.h"

#include "app/settings.h"
#include "setup/runsetupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>

using quvarin::test::SetupControllerFixture;

// "Lab Setup" on the real controller and setup, with the fake logger as the Dravion logger.
class TestRunSetupDialog : public QObject
{
    Q_OBJECT

    SetupControllerFixture f;
    // Made with the summary window as its parent but owned here, so it has to be reset before the
    // fixture is torn down; a parent deleted first would delete the dialog and leave this pointer
    // to delete it again.
    std::unique_ptr<CRunSetupDialog> m_dialog;

    CSetupWindow *c() const { return f.setupController(); }
    CRunSetupDialog *d() const { return m_dialog.get(); }
    QLabel *summaryRate() const { return f.summary()->rateLabel(); }
    QLabel *summaryDuration() const { return f.summary()->durationLabel(); }

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    void setRates(const QList<int> &codes)
    {
        // Both lists run in parallel, and an item of the rate box is their index: with the codes
        // 4, 6, 7, 8 item 1 is code 6, shown as "rate 6".
        c()->m_rateCodes = codes;
        c()->m_rateNames.clear();
        for (int code : codes)
            c()->m_rateNames << QStringLiteral("rate %1").arg(code);
    }

    // A sensor with `active` of its measurements switched on.
    CSensorProperties *sensorWith(int active, int channel)
    {
        const int record = f.recordWithMeasurements(2);
        CSensorProperties *sensor = f.report(record, channel);
        // Every flag is written, so one that the report may have set does not count.
        // updateActiveSensors() has to come after the loop for the setup to take the new flags
        // into account.
        for (int m = 0; m < sensor->GetNumMeasurements(); ++m)
            sensor->GetMeasurement(m)->m_bActive = m < active;
        f.setup()->updateActiveSensors();
        return sensor;
    }

    static void choose(QComboBox *combo, int index) { quvarin::test::chooseItem(combo, index); }
    static void type(QSpinBox *field, const QString &text) { quvarin::test::typeInto(field, text); }
    QString fields() const
    {
        return QStringLiteral("%1:%2:%3")
            .arg(d()->hoursSpinBox()->value())
            .arg(d()->minutesSpinBox()->value())
            .arg(d()->secondsSpinBox()->value());
    }

    // Fills the dialog as from a stored setup: the rate and count go in first because
    // initRateAndDuration() reads them, and the x axis list is then rebuilt from the active
    // measurements. Sensors therefore have to be added with sensorWith() before this call.
    void open(int rate, int samples)
    {
        f.setup()->m_RateCode = rate;
        f.setup()->m_NumberOfSamples = samples;
        d()->initRateAndDuration(false);
        d()->updateXAxisCombo();
        d()->show();
        QVERIFY(QTest::qWaitForWindowExposed(d()));
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        QVERIFY(QDir().mkpath(reviewFolder()));
    }
    void init()
    {
        f.setUp();
        setRates({ 4, 6, 7, 8 });
        m_dialog = std::make_unique<CRunSetupDialog>(f.summary());
        d()->m_pSetupWindow = c();
        d()->setupConnections();
    }
    void cleanup()
    {
        m_dialog.reset();
        f.setup()->m_ActiveSensors.clear();
        // manualSampling() changes this in the shared settings, so it is put back for the next
        // test.
        CSettings::m_pSettings->m_applicationMode = 0;
        f.tearDown();
    }

    void form()
    {
        QCOMPARE(d()->windowTitle(), QStringLiteral("Lab Setup"));
        QCOMPARE(d()->samplingTypeCombo()->itemText(0), QStringLiteral("Manual"));
        QCOMPARE(d()->samplingTypeCombo()->itemText(1), QStringLiteral("Auto"));
        QCOMPARE(d()->hoursSpinBox()->maximum(), 250000);
        QCOMPARE(d()->secondsSpinBox()->value(), 10);
        QVERIFY(d()->durationComboBox()->isHidden());
        QVERIFY(!d()->xaxisTitleLineEdit()->isEnabled());
        QVERIFY(!(d()->windowFlags() & Qt::WindowCloseButtonHint));
    }

    // A rate change keeps the duration and changes the count.
    void rateChangeKeepsDuration()
    {
        sensorWith(1, 0);
        open(6, 101);
        QCOMPARE(fields(), QStringLiteral("0:1:40"));
        QCOMPARE(d()->durationLabel()->text(), QStringLiteral("1 minutes 40 seconds"));
        QCOMPARE(summaryDuration()->text(), QStringLiteral("1 minutes 40 seconds"));
        QCOMPARE(summaryRate()->text(), QStringLiteral("rate 6"));

        // The fields still hold 100 seconds, but only one whole minute fits: 100 / 60 truncates to
        // 1, and with the first sample the count is 2. The label shows the time these two samples
        // really span, so it reads one minute while the fields keep 1:40.
        choose(d()->rateComboBox(), 0); // every minute
        QCOMPARE(f.setup()->m_RateCode, 4);
        QCOMPARE(fields(), QStringLiteral("0:1:40"));
        QCOMPARE(f.setup()->m_NumberOfSamples, 2);
        QCOMPARE(d()->durationLabel()->text(), QStringLiteral("1 minutes"));
        QCOMPARE(f.setup()->m_RunDuration, 60.0);
        QCOMPARE(summaryRate()->text(), QStringLiteral("rate 4"));

        // The new count comes from the 100 seconds in the fields, 1000 intervals plus one, and not
        // from the 60 seconds the previous rate had left in effect, which would give 601.
        choose(d()->rateComboBox(), 2); // 10 per second
        QCOMPARE(f.setup()->m_NumberOfSamples, 1001);
    }

    // Typing past the cap puts the fields back to the duration of the cap.
    void typingPastTheCap()
    {
        sensorWith(1, 0);
        open(6, 101);
        // 300:01:40 at one sample per second is over a million samples. The count stops at 800000,
        // and the fields are filled back from it: 799999 seconds are 222:13:19.
        type(d()->hoursSpinBox(), QStringLiteral("300"));
        QCOMPARE(fields(), QStringLiteral("222:13:19"));
        QCOMPARE(f.setup()->m_NumberOfSamples, 800000);
        QVERIFY(d()->durationLabel()->text().endsWith(QStringLiteral(" (maximum)")));
    }

    // Hours at their maximum at the fastest rate: the cap, never a wrapped count.
    void hoursAtMaximumFast()
    {
        setRates({ 14 });
        sensorWith(1, 0);
        open(14, 100);
        type(d()->hoursSpinBox(), QStringLiteral("250000"));
        QCOMPARE(f.setup()->m_NumberOfSamples, 800000);
        // At an interval of 1e-5 s the 800000 samples span 7.99999 s, and the fields truncate to
        // whole seconds.
        QCOMPARE(fields(), QStringLiteral("0:0:7"));
    }

    // A large count at a slow rate: the hours field takes its maximum, the count stays.
    void largeCountSlowRate()
    {
        setRates({ 1 });
        sensorWith(1, 0);
        // At one sample an hour the run spans 799999 hours, far above what the hours field can
        // hold. The field stops at 250000, and that must not be read back as a new duration, or
        // the count would shrink to 250001.
        open(1, 800000);
        QCOMPARE(d()->hoursSpinBox()->value(), 250000);
        QCOMPARE(f.setup()->m_NumberOfSamples, 800000);
        QCOMPARE(d()->durationLabel()->text(), QStringLiteral("33333 days 7 hours (maximum)"));
    }

    void xAxisChoices_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("entries");
        // With a single active measurement the controller's list still has time and the
        // measurement, but the box offers only "Time"; with two measurements it shows all three
        // entries.
        QTest::newRow("one measurement") << 1 << 1 << 2;
        QTest::newRow("two measurements") << 2 << 3 << 3;
    }
    void xAxisChoices()
    {
        QFETCH(int, active);
        QFETCH(int, items);
        QFETCH(int, entries);
        CSensorProperties *sensor = sensorWith(active, 3);
        // The channel 3 and this sub-index both differ from zero, so the checks below show that
        // the axis takes them from the sensor.
        sensor->m_SubIndex = 1;
        open(6, 101);
        QCOMPARE(d()->xAxisTypeCombo()->count(), items);
        QCOMPARE(d()->xAxisTypeCombo()->itemText(0), QStringLiteral("Time"));
        QCOMPARE(c()->m_xAxisList.size(), entries);
        QVERIFY(f.setup()->m_XAxis.m_bTimeAxis);
        if (items < 3)
            return;
        const CSensorParametersInfo &record = f.catalogue()->record(sensor->m_SensorIndex);
        QCOMPARE(d()->xAxisTypeCombo()->itemText(2),
            record.m_measurements[1].m_name + QStringLiteral(" (") + sensor->GetMeasurement(1)->m_Unit + ')');
        choose(d()->xAxisTypeCombo(), 2);
        const XAxisInfo &axis = f.setup()->m_XAxis;
        QCOMPARE(axis.m_Port, 3);
        QCOMPARE(axis.m_SubIndex, 1);
        QCOMPARE(axis.m_SensorIndex, sensor->m_SensorIndex);
        QCOMPARE(axis.m_Measurement, 1);
        QVERIFY(!axis.m_bTimeAxis);
        // A rebuild puts the time axis back.
        d()->updateXAxisCombo();
        QVERIFY(f.setup()->m_XAxis.m_bTimeAxis);
        QCOMPARE(d()->xAxisTypeCombo()->currentIndex(), 0);
    }

    void manualSampling_data()
    {
        QTest::addColumn<int>("runMode");
        QTest::addColumn<int>("appMode");
        QTest::addColumn<bool>("buttonShown");
        // The manual-sample button needs run mode 0 and is withheld in application mode 3; the
        // other effects of "Manual" are the same in all three rows.
        QTest::newRow("normal run") << 0 << 1 << true;
        QTest::newRow("timing run") << 1 << 1 << false;
        QTest::newRow("weather station") << 0 << 3 << false;
    }
    void manualSampling()
    {
        QFETCH(int, runMode);
        QFETCH(int, appMode);
        QFETCH(bool, buttonShown);
        sensorWith(1, 0);
        open(6, 101);
        f.m_window->SetCurrentRunMode(runMode);
        CSettings::m_pSettings->m_applicationMode = appMode;
        choose(d()->samplingTypeCombo(), 0);
        QCOMPARE(f.setup()->m_RateCode, 0);
        QVERIFY(!d()->rateComboBox()->isEnabled());
        QVERIFY(!d()->hoursSpinBox()->isEnabled());
        QVERIFY(d()->manualValuesCheckbox()->isEnabled());
        QCOMPARE(d()->xAxisTypeCombo()->itemText(0), QStringLiteral("Sample"));
        QCOMPARE(!f.runButton()->ManualButton()->isHidden(), buttonShown);
        QCOMPARE(d()->durationLabel()->text(), QString());
        QCOMPARE(summaryRate()->text(), QStringLiteral("Manual"));
        QCOMPARE(summaryDuration()->text(), QString());

        // Back to automatic: the chosen rate returns and the manual-sample button goes.
        choose(d()->samplingTypeCombo(), 1);
        QCOMPARE(f.setup()->m_RateCode, 6);
        QVERIFY(d()->rateComboBox()->isEnabled());
        QVERIFY(!d()->manualValuesCheckbox()->isEnabled());
        QVERIFY(f.runButton()->ManualButton()->isHidden());
    }

    void initRateAndDuration_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("expectedRate");
        QTest::addColumn<int>("item");
        QTest::newRow("present") << QList<int> { 4, 6, 7 } << 6 << 6 << 1;
        // A rate that is not offered is replaced: 14 by the last one in the list, 5 by the first.
        // Rate 0 is manual sampling and stays 0, with the box disabled.
        QTest::newRow("absent 14 takes the last") << QList<int> { 4, 6, 7 } << 14 << 7 << 2;
        QTest::newRow("absent other takes the first") << QList<int> { 4, 6, 7 } << 5 << 4 << 0;
        QTest::newRow("15 takes the last item") << QList<int> { 4, 6, 15 } << 15 << 15 << 2;
        QTest::newRow("manual") << QList<int> { 4, 6, 7 } << 0 << 0 << 0;
    }
    void initRateAndDuration()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, rate);
        QFETCH(int, expectedRate);
        QFETCH(int, item);
        setRates(codes);
        sensorWith(1, 0);
        open(rate, 321);
        QCOMPARE(d()->samplingTypeCombo()->currentIndex(), rate == 0 ? 0 : 1);
        QCOMPARE(f.setup()->m_RateCode, expectedRate);
        QCOMPARE(d()->rateComboBox()->currentIndex(), item);
        QCOMPARE(d()->rateComboBox()->isEnabled(), rate != 0);
        // The count from the setup stays.
        QCOMPARE(f.setup()->m_NumberOfSamples, 321);
        if (expectedRate == 6)
            QCOMPARE(fields(), QStringLiteral("0:5:20"));
    }

    // Filled from a setup without a duration: the form's own ten seconds are none in effect.
    void noDurationBeforeOneIsSet()
    {
        sensorWith(1, 0);
        QCOMPARE(fields(), QStringLiteral("0:0:10"));
        open(6, 0);
        QCOMPARE(f.setup()->m_NumberOfSamples, 0);
        QCOMPARE(fields(), QStringLiteral("0:0:0"));
        QCOMPARE(d()->durationLabel()->text(), QString());
        QCOMPARE(summaryDuration()->text(), QString());
        QCOMPARE(summaryRate()->text(), QStringLiteral("rate 6"));
    }

    // Rate 15: the fields show samples x interval, the text (samples - 1) x interval.
    void rate15FieldsAndText()
    {
        setRates({ 15 });
        sensorWith(1, 0);
        // The division goes first: 1000000 / 100000 is 10, so the count is 1000010. The checks
        // read it back from the setup instead of repeating it.
        open(15, 1000000 / 100000 * 100001);
        const double interval = f.controller()->GetExperimentInterval(15, 1, 70).interval;
        QVERIFY(interval > 0);
        const qint64 fieldSeconds = qint64(f.setup()->m_NumberOfSamples * interval);
        QCOMPARE(d()->secondsSpinBox()->value() + 60 * d()->minutesSpinBox()->value(), int(fieldSeconds));
        QCOMPARE(f.setup()->m_RunDuration, (f.setup()->m_NumberOfSamples - 1) * interval);
    }

    void emptyRateList()
    {
        setRates({});
        f.setup()->m_RateCode = 6;
        f.setup()->m_NumberOfSamples = 50;
        // A left-over item shows that the box is emptied even when there is no rate to put in; the
        // rate and count in the setup are not replaced then.
        d()->rateComboBox()->addItem(QStringLiteral("old"));
        d()->initRateAndDuration(false);
        QCOMPARE(d()->rateComboBox()->count(), 0);
        QVERIFY(d()->rateComboBox()->isEnabled());
        QCOMPARE(f.setup()->m_RateCode, 6);
        QCOMPARE(f.setup()->m_NumberOfSamples, 50);
        // "Auto" then only hides the manual-sample button.
        f.runButton()->ShowManualButton(true);
        d()->samplingTypeChanged(1);
        QVERIFY(f.runButton()->ManualButton()->isHidden());
        QCOMPARE(f.setup()->m_RateCode, 6);
    }

    // Without a logger or below one sample no duration is shown: none is in effect.
    void labelsWithoutLoggerOrSamples()
    {
        sensorWith(1, 0);
        open(6, 101);
        QCOMPARE(summaryDuration()->text(), QStringLiteral("1 minutes 40 seconds"));
        f.setup()->m_NumberOfSamples = 0;
        d()->updateDurationLabel();
        QCOMPARE(d()->durationLabel()->text(), QString());
        QCOMPARE(summaryDuration()->text(), QString());
        QCOMPARE(summaryRate()->text(), QStringLiteral("rate 6"));

        // The controller loses its logger and the logger its connection, while the count goes back
        // to 101. The empty labels below are then due to the missing logger and not to the count.
        f.controller()->m_pActiveLogger = nullptr;
        f.m_logger->m_connected = false;
        f.setup()->m_NumberOfSamples = 101;
        d()->updateDurationLabel();
        QCOMPARE(d()->durationLabel()->text(), QString());
        QCOMPARE(summaryDuration()->text(), QString());
        QCOMPARE(summaryRate()->text(), QStringLiteral("Manual"));
        // Without a logger the fields give no duration and a typed duration keeps the count.
        int h = 1, m = 1, s = 1;
        // The three start at 1, so the zeros show that the function writes them.
        d()->calcDurationTime(101, 6, h, m, s, 1);
        QCOMPARE(QList<int>({ h, m, s }), QList<int>({ 0, 0, 0 }));
        type(d()->minutesSpinBox(), QStringLiteral("5"));
        QCOMPARE(f.setup()->m_NumberOfSamples, 101);
    }

    void manualValues()
    {
        sensorWith(1, 0);
        // Rate 0 comes first because the check box can be used only in manual sampling.
        open(0, 5);
        // The click is aimed at the tick box near the left edge; the middle of a wide check box
        // can lie outside the part that takes clicks.
        QTest::mouseClick(d()->manualValuesCheckbox(), Qt::LeftButton, {},
            QPoint(8, d()->manualValuesCheckbox()->height() / 2));
        QVERIFY(f.setup()->m_bManualX);
        QVERIFY(d()->xaxisTitleLineEdit()->isEnabled());
        QVERIFY(d()->xAxisUnitLineEdit()->isEnabled());
        QTest::keyClicks(d()->xaxisTitleLineEdit(), QStringLiteral("Vol"));
        QCOMPARE(f.setup()->m_ManualXName, QStringLiteral("Vol"));
        QTest::keyClicks(d()->xAxisUnitLineEdit(), QStringLiteral("ml"));
        QCOMPARE(f.setup()->m_ManualXUnit, QStringLiteral("ml"));
        QTest::mouseClick(d()->manualValuesCheckbox(), Qt::LeftButton, {},
            QPoint(8, d()->manualValuesCheckbox()->height() / 2));
        QVERIFY(!f.setup()->m_bManualX);
        QVERIFY(!d()->xaxisTitleLineEdit()->isEnabled());
    }

    void backCloses()
    {
        open(6, 101);
        QTest::mouseClick(d()->findChild<QPushButton *>(QStringLiteral("backPushButton")), Qt::LeftButton);
        QVERIFY(!d()->isVisible());
        QCOMPARE(d()->result(), int(QDialog::Accepted));
    }

    // Lab Setup for a reviewer: Dravion logger, two sensors, rate and duration filled.
    void reviewPicture()
    {
        sensorWith(2, 0);
        sensorWith(1, 1);
        open(6, 3601);
        // The pixel checks below use widget coordinates on the image, which needs one image pixel
        // for each widget pixel; the fixed size and the size check after saving hold that.
        d()->setFixedSize(480, 360);
        QTest::qWait(50);
        const QImage image = d()->grab().toImage();
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/labsetup.png")));
        QCOMPARE(image.size(), QSize(480, 360));
        QCOMPARE(d()->durationLabel()->text(), QStringLiteral("1 hours"));
        // Time, two measurements of the first sensor and one of the second.
        QCOMPARE(d()->xAxisTypeCombo()->count(), 4);
        // White window background and the blue "Back" button.
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
        QPushButton *back = d()->findChild<QPushButton *>(QStringLiteral("backPushButton"));
        const QRect inBack(back->mapTo(d(), QPoint(0, 0)), back->size());
        // Counts the pixels of exactly the button colour, each comparison adding 0 or 1. More than
        // half of the area is asked for, which leaves room for the text and the edges.
        int blue = 0;
        for (int y = inBack.top(); y <= inBack.bottom(); ++y)
            for (int x = inBack.left(); x <= inBack.right(); ++x)
                blue += image.pixelColor(x, y) == QColor(0, 124, 194);
        QVERIFY2(blue > inBack.width() * inBack.height() / 2, qPrintable(QString::number(blue)));
    }
};

QUVARIN_TEST_MAIN(TestRunSetupDialog)
#include "tst_runsetupdialog.moc"
