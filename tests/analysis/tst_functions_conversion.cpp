// The analysis formulas behind the sample conversion: a blood-pressure run reaches the
// workspace's evaluator on the GUI thread (a series deleted before then is skipped), and the
// live dew point of dry air is stored as a sample without value.
#include "testmain.h"

#include "calcfixture.h"
#include "scriptedprompt.h"

#include "analysis/functions.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"

#include <QSignalSpy>
#include <QThread>

#include <cmath>
#include <memory>
#include <thread>

namespace {

// 5 s of inflation to 180 mmHg, then a release to 30 mmHg in 45 s with beats at 72 per
// minute, largest around 95 mmHg.
QVector<double> cuffRun(int samplesPerSecond)
{
    QVector<double> y;
    const double dt = 1.0 / samplesPerSecond;
    for (double t = 0.0; t < 5.0; t += dt)
        y << 180.0 * t / 5.0;
    for (double t = 0.0; t < 45.0; t += dt) {
        const double p = 180.0 - 150.0 * t / 45.0;
        y << p + 3.0 * std::exp(-(p - 95.0) * (p - 95.0) / 800.0) * std::sin(2.0 * M_PI * 1.2 * t);
    }
    return y;
}

} // namespace

class TestFunctionsConversion : public QObject
{
    Q_OBJECT

    struct Bench {
        CalcFixture f{0.1};
        CSettings settings;
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        std::unique_ptr<CWindowsManager> manager = std::make_unique<CWindowsManager>(nullptr);
        CDataBranch *series = nullptr;

        Bench()
        {
            f.addSensor(94);
            CDataManager &dm = f.lm->m_DataManager;
            series = dm.GetDataBranch(dm.CreateDataBranch(94, 0.1, 0, 0, -1));
            f.engine().m_RunBranches[0] = series;
        }
        ~Bench()
        {
            manager.reset();
            CPrompt::setBackend(previous);
        }
        // The logger thread stores and converts every sample; the last ones, below 40 mmHg,
        // end the measurement.
        void runOnLoggerThread()
        {
            std::thread logger([this] {
                const QVector<double> run = cuffRun(10);
                for (int i = 0; i < run.size(); ++i) {
                    series->AddSample(i, run.at(i));
                    f.engine().CalculateBloodPressureInfo(run.at(i), 0, &f.logger, f.setup.get(), i);
                }
                series->AddSample(run.size(), 20.0);
                f.engine().CalculateBloodPressureInfo(20.0, 0, &f.logger, f.setup.get(), run.size());
            });
            logger.join();
        }
    };

private slots:
    void evaluatedOnGuiThread()
    {
        Bench b;
        QThread *annotatedOn = nullptr;
        connect(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::AddFunctionAnnotation, this,
                [&annotatedOn](int, QString, int) { annotatedOn = QThread::currentThread(); }, Qt::DirectConnection);
        QSignalSpy annotations(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::AddFunctionAnnotation);
        b.runOnLoggerThread();
        QTRY_COMPARE_WITH_TIMEOUT(annotations.size(), 1, 20000);
        QCOMPARE(annotatedOn, QThread::currentThread());
        QCOMPARE(annotations.first().at(0).toInt(), b.series->m_Key);
        QVERIFY(b.series->m_Systolic > 100 && b.series->m_Systolic < 140);
        QVERIFY(b.series->m_Diastolic > 55 && b.series->m_Diastolic < 90);
        QVERIFY(b.series->m_Pulse > 60 && b.series->m_Pulse < 85);
        // The function opens no box of its own.
        QVERIFY(b.prompt.m_requests.isEmpty());
    }

    void deletedSeriesIsSkipped()
    {
        Bench b;
        QSignalSpy annotations(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::AddFunctionAnnotation);
        QSignalSpy messages(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::GuiModallessMsg);
        b.runOnLoggerThread();
        // The evaluation is queued to this thread; the series goes first.
        b.f.engine().m_RunBranches[0] = nullptr;
        b.f.lm->m_DataManager.DeleteDataBranch(b.series->m_Key);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY(annotations.isEmpty());
        QVERIFY(messages.isEmpty());
    }

    // The built-in pair (167 temperature, 166 humidity) at 20 °C: 50 % gives the dew point,
    // 0 % and below the no-value marker, not -inf or NaN.
    void liveDewPointOfDryAir_data()
    {
        QTest::addColumn<double>("humidity");
        QTest::addColumn<double>("expected");
        QTest::newRow("50 %") << 50.0 << 9.27;
        QTest::newRow("0 %") << 0.0 << CDataBranch::NoValue;
        QTest::newRow("below 0 %") << -6.0 << CDataBranch::NoValue;
    }
    void liveDewPointOfDryAir()
    {
        QFETCH(double, humidity);
        QFETCH(double, expected);
        CalcFixture f;
        f.convert(167, (20.0 + 46.85) / 175.72 * 65536.0, 1);
        f.convert(166, (humidity + 6.0) / 125.0 * 65536.0, 1);
        const double dew = f.convert(192, 0.0, 1);
        QVERIFY2(std::fabs(dew - expected) < 0.01, qPrintable(QString::number(dew, 'g', 12)));
    }

    // The workspace removes its evaluator when it goes: then nothing is evaluated.
    void evaluatorFollowsWorkspace()
    {
        Bench b;
        b.manager.reset();
        QSignalSpy annotations(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::AddFunctionAnnotation);
        b.runOnLoggerThread();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QVERIFY(annotations.isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestFunctionsConversion)
#include "tst_functions_conversion.moc"
