// Plan timing, rate lists and Go to Lab against the main window with a fake logger.
#include "../shell/runcontrolfixture.h"

#include "app/settings.h"
#include "research/researchprojectwindow.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTimer>

using namespace quvarin::test;

// Covers the path from the plan's stored texts (rate label, duration, file name) through
// CResearchWindow to the setup the logger gets. A test that needs a controller calls f.setUp()
// itself, before window(); one that skips it runs with p_LogicManager null. CSettings::m_pSettings
// is shared by the tests, so an application mode set in one stays for the next.
class TestResearchLab : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // Lives as long as the test object, so the file behind m_emptyPage exists for each window the
    // tests build.
    QTemporaryDir m_pages;
    QUrl m_emptyPage;

    // Gives the calling test its own window over an empty QML item, so only the C++ side is
    // exercised. The unique_ptr is local to the test, so the window is gone before cleanup() tears
    // the fixture down.
    std::unique_ptr<CResearchWindow> window()
    {
        return std::make_unique<CResearchWindow>(nullptr, Qt::WindowFlags(), m_emptyPage);
    }
    // Relies on samplingRateCodes() and samplingRateLabels() running in parallel: the index of the
    // code is the index of its label. A code missing from the list gives an empty string.
    QString labelOf(CResearchWindow &w, int code)
    {
        const int at = w.samplingRateCodes().indexOf(QVariant(code));
        return at < 0 ? QString() : w.samplingRateLabels().value(at);
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        QFile page(m_pages.filePath(QStringLiteral("Empty.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The text reaches the disk when the QFile is closed by its destructor at the end of this
        // function, which is before the first test loads the page.
        page.write("import QtQuick 2.12\nItem {}\n");
        m_emptyPage = QUrl::fromLocalFile(page.fileName());
    }
    // Runs after each test function and each data row, so a row always starts without the
    // controller of the row before it.
    void cleanup() { f.tearDown(); }

    void exactTimeArithmetic_data()
    {
        // Texts read as days:hours:minutes:seconds, and the maximum is in seconds: 8639999 is 99 ×
        // 86400 + 86399, or 99:23:59:59. Parts past their limits are cut, not carried, so 75
        // minutes become 59 and add no hour. A maximum below zero counts as zero.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("clamped");
        QTest::newRow("parts past their limits") << "05:30:75:75" << 8639999 << "05:23:59:59";
        QTest::newRow("down to the maximum") << "99:23:59:59" << 3600 << "00:01:00:00";
        QTest::newRow("negative parts") << "-3:-1:-1:-1" << 8639999 << "00:00:00:00";
        QTest::newRow("no digits") << "two weeks" << 8639999 << "00:00:00:00";
        QTest::newRow("one group is days") << "2" << 8639999 << "02:00:00:00";
        // Groups fill from the left, so 1:30 means one day and 30 hours, and the hours are then
        // cut to 23.
        QTest::newRow("first group is days") << "1:30" << 8639999 << "01:23:00:00";
        // 100 days are 8640000 seconds, one more than 8639999; with INT_MAX as the maximum the day
        // count may take three digits.
        QTest::newRow("days above 99") << "100:00:00:00" << INT_MAX << "100:00:00:00";
        QTest::newRow("extra groups ignored") << " 1 : 2 : 3 : 4 : 5 " << 8639999 << "01:02:03:04";
        QTest::newRow("negative maximum") << "00:00:00:05" << -5 << "00:00:00:00";
        // The typed days alone pass the int range; the sum must not wrap below the maximum.
        QTest::newRow("huge day count") << "2147483647:00:00:00" << 3600 << "00:01:00:00";
    }
    // Parsing, clamping and formatting are free functions, so no window or logger is set up here.
    // The parts start at their defaults and the parser's return value is not looked at, which lets
    // the free text row go through the same chain.
    void exactTimeArithmetic()
    {
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(QString, clamped);
        ResearchExactTimeParts parts;
        parseResearchExactTimeParts(text, parts);
        QCOMPARE(formatResearchExactTimeParts(clampResearchExactTimeParts(parts, maximum)), clamped);
    }

    // The maximum is 800000 samples shared among the counted sensors, times the seconds between
    // samples. At one per second, one sensor gets 800000 s, or 09:06:13:20, and four get 200000 s
    // each, or 02:07:33:20. A count of zero is treated as one.
    void maximumPerRateCode_data()
    {
        QTest::addColumn<double>("loggerType");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("clampedLong");
        // Both logger types must give the same figures. The type goes into the row name because
        // the same five cases are added twice.
        for (double type : { 70.0, 12.0 }) {
            const QByteArray t = QByteArray::number(int(type));
            QTest::newRow(t + " every second, one") << type << 6 << 1 << "09:06:13:20" << "09:06:13:20";
            QTest::newRow(t + " every second, four") << type << 6 << 4 << "02:07:33:20" << "02:07:33:20";
            QTest::newRow(t + " every second, none counted") << type << 6 << 0 << "09:06:13:20" << "09:06:13:20";
            // 3600 s × 800000 leaves the int range: saturates at INT_MAX seconds.
            QTest::newRow(t + " every hour") << type << 1 << 1 << "24855:03:14:07" << "99:23:59:59";
            // With no rate the maximum is zero, but the clamp must not cut the text down to it:
            // 99:23:59:59 comes back whole.
            QTest::newRow(t + " no rate") << type << 0 << 1 << "00:00:00:00" << "99:23:59:59";
        }
    }
    void maximumPerRateCode()
    {
        QFETCH(double, loggerType);
        QFETCH(int, rateCode);
        QFETCH(int, count);
        QFETCH(QString, maximum);
        QFETCH(QString, clampedLong);
        f.setUp(loggerType);
        auto w = window();
        // Proves that the type handed to the fixture reached the research code; without this check
        // both sets of rows could run on one type and still pass.
        QCOMPARE(researchLoggerType(), int(loggerType));
        QCOMPARE(w->maximumExactTimeDurationForRateCode(rateCode, count), maximum);
        QCOMPARE(w->clampExactTimeDurationForRateCode(rateCode, count, QStringLiteral("99:23:59:59")), clampedLong);
    }

    // f.setUp() is left out on purpose. Without a controller the logger type falls back to 70, the
    // rate lists are empty and the maximum is zero, while clamping still holds a duration to the
    // general limit, so 120 days become 99:23:59:59.
    void withoutControllerEverythingIsInvalid()
    {
        QVERIFY(!p_LogicManager);
        CResearchWindow w(nullptr, Qt::WindowFlags(), m_emptyPage);
        QCOMPARE(researchLoggerType(), 70);
        QCOMPARE(w.maximumExactTimeDurationForRateCode(6, 1), QStringLiteral("00:00:00:00"));
        QCOMPARE(w.clampExactTimeDuration(QStringLiteral("Every second"), 1, QStringLiteral("120:00:00:00")),
            QStringLiteral("99:23:59:59"));
        QVERIFY(w.samplingRateLabels().isEmpty());
        QVERIFY(w.samplingRateCodes().isEmpty());
        QVERIFY(w.defaultSamplingRateLabel().isEmpty());
    }

    // The window must pass on the setup controller's own names and codes in the same order, since
    // labelOf() and the plan page pair them by index.
    void rateListsComeFromTheSetup()
    {
        f.setUp();
        auto w = window();
        const QStringList labels = w->samplingRateLabels();
        const QVariantList codes = w->samplingRateCodes();
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.size(), codes.size());
        QCOMPARE(labels, f.setupController()->m_rateNames);
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(codes[i].toInt(), f.setupController()->m_rateCodes[i]);
        QCOMPARE(w->defaultSamplingRateLabel(), labelOf(*w, 7));
        const QString second = labelOf(*w, 6);
        // A label is matched without its surrounding spaces, while an unknown label counts as no
        // rate and gives a zero maximum.
        QCOMPARE(w->maximumExactTimeDuration(QStringLiteral("  ") + second + QStringLiteral(" "), 1),
            QStringLiteral("09:06:13:20"));
        QCOMPARE(w->maximumExactTimeDuration(QStringLiteral("no such rate"), 1), QStringLiteral("00:00:00:00"));
        // Five days pass what four sensors can store at one sample per second, so the answer is
        // 200000 s, or 02:07:33:20.
        QCOMPARE(w->clampExactTimeDuration(second, 4, QStringLiteral("05:00:00:00")), QStringLiteral("02:07:33:20"));
        // The label is a real one, so the -1 comes from the null first argument alone.
        QCOMPARE(resolveResearchRateCodeFromLabel(nullptr, second), -1);
    }

    // Names and ids must map both ways, because the plan stores the id and shows the name. An id
    // of 0 stands for no measurement: blank and unknown names give it, and 0 and -1 both lead back
    // to an empty name.
    void measurementLookups()
    {
        auto w = window();
        const QStringList names = w->workbookMeasurementNames();
        QVERIFY(names.size() > 10);
        for (int i = 1; i < names.size(); ++i)
            QVERIFY(QString::localeAwareCompare(names[i - 1], names[i]) <= 0);
        for (const QString &name : names) {
            QCOMPARE(name, name.trimmed());
            // The added space and the upper case show that the lookup trims and ignores case,
            // while the way back from the id returns the name in its listed spelling.
            const int id = w->workbookMeasurementIdForDisplayName(QStringLiteral(" ") + name.toUpper());
            QVERIFY2(id != 0, qPrintable(name));
            QCOMPARE(w->workbookMeasurementDisplayNameForId(id), name);
        }
        QCOMPARE(w->workbookMeasurementIdForDisplayName(QStringLiteral("  ")), 0);
        QCOMPARE(w->workbookMeasurementIdForDisplayName(QStringLiteral("no such kind")), 0);
        QCOMPARE(w->workbookMeasurementDisplayNameForId(0), QString());
        QCOMPARE(w->workbookMeasurementDisplayNameForId(-1), QString());
        QVERIFY(w->compatibleSensorNamesForWorkbookMeasurementName(QString()).isEmpty());
    }

    void compatibleSensors()
    {
        f.setUp();
        auto w = window();
        // Some measurements may have no sensor, so an empty list is no failure by itself. The flag
        // makes sure at least one list was filled; otherwise the order check below could pass
        // without comparing anything.
        bool anyFound = false;
        for (const QString &name : w->workbookMeasurementNames()) {
            const QStringList sensors = w->compatibleSensorNamesForWorkbookMeasurementName(name.toLower());
            anyFound = anyFound || !sensors.isEmpty();
            // The order is strict here, unlike that of the measurement names, so a sensor listed
            // twice fails too.
            for (int i = 1; i < sensors.size(); ++i)
                QVERIFY(QString::localeAwareCompare(sensors[i - 1], sensors[i]) < 0);
        }
        QVERIFY(anyFound);
    }

    // The sample count is the duration times the rate, plus one for the sample at time zero: 3600
    // s at ten per second gives 36001. Free text gives 0 samples and leaves the run duration
    // alone.
    void goToLab_data()
    {
        QTest::addColumn<int>("rateCode"); // -1: no rate chosen
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("seconds"); // -1: duration unchanged
        QTest::newRow("an hour at ten per second") << 7 << "00:01:00:00" << 36001 << 3600.0;
        QTest::newRow("a minute every second") << 6 << "00:00:01:00" << 61 << 60.0;
        QTest::newRow("free text") << 6 << "two weeks" << 0 << -1.0;
        // The shared table gives an unknown code one second between samples.
        QTest::newRow("no rate chosen") << -1 << "00:00:01:00" << 61 << 60.0;
        QTest::newRow("no rate, free text") << -1 << "two weeks" << 0 << -1.0;
        // Here the 30 hours are not cut to 23 as the clamp would do: 86400 + 30 × 3600 = 194400 s,
        // and one more for the samples.
        QTest::newRow("option off, 1:30") << 6 << "1:30" << 194401 << 194400.0;
        // The duration is a double and keeps the full product, while the sample count is an int
        // and stops at INT_MAX.
        QTest::newRow("samples saturate") << 7 << "2147483647:00:00:00" << INT_MAX << 2147483647.0 * 86400;
    }
    void goToLab()
    {
        QFETCH(int, rateCode);
        QFETCH(QString, duration);
        QFETCH(int, samples);
        QFETCH(double, seconds);
        f.setUp();
        auto w = window();
        CSetupInfo *model = f.setup();
        model->m_RunDuration = 7.0;
        // With the status missing goToLab() has to wait for it, which is the path under test; the
        // timer below delivers it.
        model->m_bStatusReceived = false;
        CSettings::m_pSettings->m_applicationMode = 0;
        w->m_values.sampling_rate = rateCode < 0 ? QString() : labelOf(*w, rateCode);
        w->m_values.duration = duration;
        QStringList hubOrder;
        connect(f.hub(), qOverload<>(&CSorvantaSignals::ConnectLogger), w.get(),
            [&hubOrder] { hubOrder << QStringLiteral("connect"); });
        // Lab mode sets the setup up first: a duration of free text leaves the one it gave.
        double labDuration = -100;
        connect(f.hub(), &CSorvantaSignals::StartStandardMode, w.get(), [&hubOrder, &labDuration, model] {
            hubOrder << QStringLiteral("standard");
            labDuration = model->m_RunDuration;
        });
        // What the plan wrote, as the setup's refresh finds it when it begins.
        int refreshedRate = -100;
        // Neither a rate code, a sample count nor a duration expected below is -100, so an
        // unchanged value shows that the signal never came.
        int refreshedSamples = -100;
        double refreshedSeconds = -100;
        connect(f.hub(), &CSorvantaSignals::sensorListHasChanged, w.get(), [&, model] {
            refreshedRate = model->m_RateCode;
            refreshedSamples = model->m_NumberOfSamples;
            refreshedSeconds = model->m_RunDuration;
        });
        // The logger's status arrives while the window waits.
        QTimer::singleShot(50, [model] { model->m_bStatusReceived = true; });
        // Emptied first, so that entries found after the call can only come from a refill.
        QComboBox *fullRates = f.setupController()->m_pFullSetupWindow->RateComboBox;
        fullRates->clear();
        f.m_logger->clear();

        // The call runs the event loop while it waits, which lets the timer fire, and returns once
        // the setup is written. The checks below therefore follow without a wait of their own.
        w->goToLab();
        QCOMPARE(CSettings::m_pSettings->m_applicationMode.load(), 1);
        QCOMPARE(hubOrder, QStringList({ "connect", "standard" }));
        QCOMPARE(refreshedRate, rateCode);
        QCOMPARE(refreshedSamples, samples);
        // A duration that cannot be read must leave whatever the standard mode start put into the
        // model, not the 7.0 set above.
        QCOMPARE(refreshedSeconds, seconds < 0 ? labDuration : seconds);
        // The full setup's sampling panel was filled again from the refreshed setup.
        QVERIFY(fullRates->count() > 0);
        QCOMPARE(fullRates->count(), f.setupController()->m_rateNames.size());
        // The setup windows take the plan's rate; a rate of -1 leaves them on one of their own.
        if (rateCode >= 0)
            QCOMPARE(model->m_RateCode, rateCode);
        else
            QVERIFY(f.setupController()->m_rateCodes.contains(model->m_RateCode));
        // No run starts with the plan's setup, and no rate -1 reaches the logger.
        QVERIFY(!f.controller()->IsLoggerRunning());
        QVERIFY(!f.commands().contains(QStringLiteral("x")));
    }

    // Follows an attached file from import to the file manager. The content is no real workspace,
    // so what counts is that standard mode starts once and that the attached path is the one
    // opened, not that data appears.
    void openInLab()
    {
        f.setUp();
        auto w = window();
        QTemporaryDir sources;
        QFile run(sources.filePath(QStringLiteral("RUN.SWK")));
        QVERIFY(run.open(QIODevice::WriteOnly));
        run.write("not a workspace");
        run.close();
        w->importExperimentFiles({ run.fileName() });
        QSignalSpy standard(f.hub(), &CSorvantaSignals::StartStandardMode);
        // The fake prompt answers from this list, so an answer has to be in place before the call
        // that asks.
        f.m_prompt.m_answers = { QMessageBox::Ok };
        w->opnefileInLab(QStringLiteral("RUN.SWK"));
        QCOMPARE(standard.count(), 1);
        QCOMPARE(f.manager().lastOpenedFile(), w->attachedExperimentFilePath(QStringLiteral("RUN.SWK")));
        // The attached file is removed so that it does not stay behind for later tests.
        QFile::remove(w->attachedExperimentFilePath(QStringLiteral("RUN.SWK")));
    }

    // With application mode 3 and a run in progress, goToLab() asks one question. After No it must
    // return before it changes the mode, connects the logger or touches the setup, whose rate code
    // stays at 8.
    void declinedWeatherQuestionStopsGoToLab()
    {
        f.setUp();
        auto w = window();
        CSettings::m_pSettings->m_applicationMode = 3;
        f.manager().m_runInProgress = true;
        f.m_prompt.m_answers = { QMessageBox::No };
        QSignalSpy connecting(f.hub(), qOverload<>(&CSorvantaSignals::ConnectLogger));
        w->m_values.sampling_rate = labelOf(*w, 6);
        w->m_values.duration = QStringLiteral("00:00:01:00");
        w->goToLab();
        // Reset before the checks, because a failing QCOMPARE returns at once and would skip it.
        f.manager().m_runInProgress = false;
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        QCOMPARE(CSettings::m_pSettings->m_applicationMode.load(), 3);
        QCOMPARE(connecting.count(), 0);
        QCOMPARE(f.setup()->m_RateCode, 8);
        CSettings::m_pSettings->m_applicationMode = 1;
    }

    void goToLabWithoutStatusLeavesTheSetup()
    {
        f.setUp();
        auto w = window();
        // No status will come in this test, so the wait is shortened to 200 ms.
        w->m_goToLabWaitMs = 200;
        CSetupInfo *model = f.setup();
        model->m_bStatusReceived = false;
        w->m_values.sampling_rate = labelOf(*w, 6);
        w->m_values.duration = QStringLiteral("00:00:01:00");
        w->goToLab();
        // The mode has already changed when the wait runs out; only the plan's values are held
        // back, so the setup keeps rate code 8 and 100 samples.
        QCOMPARE(CSettings::m_pSettings->m_applicationMode.load(), 1);
        QCOMPARE(model->m_RateCode, 8);
        QCOMPARE(model->m_NumberOfSamples, 100);
    }
};

// The Q_OBJECT class is defined in this .cpp file, so the moc output has to be included below it
// for its meta-object to be compiled.
QUVARIN_TEST_MAIN(TestResearchLab)
#include "tst_researchlab.moc"
