// Frequency, envelopes, kinetic energy, dew point and heat index series, and the
// blood-pressure evaluation of a synthetic cuff run.
#include "testmain.h"

#include "functionsfixture.h"

#include "analysis/functions.h"
#include "core/databranch.h"

#include <QProcess>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using quvarin::test::FunctionsFixture;
using quvarin::test::sameValues;

namespace {

QVector<double> sine(int n, double samplesPerPeriod, double phase = 0.0)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << std::sin(2.0 * M_PI * i / samplesPerPeriod + phase);
    return y;
}

// A cuff run: 5 s of inflation to 180 mmHg, then a linear release to 30 mmHg over `release`
// seconds with heart beats whose size peaks at 95 mmHg (the mean arterial pressure) and falls
// off as a bell of width 20 mmHg; 72 beats per minute.
QVector<double> cuffRun(int samplesPerSecond, double peak = 180.0, double release = 45.0, double rate = 72.0)
{
    QVector<double> y;
    const double dt = 1.0 / samplesPerSecond;
    for (double t = 0.0; t < 5.0; t += dt)
        y << peak * t / 5.0;
    for (double t = 0.0; t < release; t += dt) {
        const double p = peak - (peak - 30.0) * t / release;
        const double size = 3.0 * std::exp(-(p - 95.0) * (p - 95.0) / (2.0 * 20.0 * 20.0));
        y << p + size * std::sin(2.0 * M_PI * rate / 60.0 * t);
    }
    return y;
}

} // namespace

class TestFunctionsPhysical : public QObject
{
    Q_OBJECT
private slots:
    // Both weather series against the python reference, in °C and °F, including the humidity
    // of 0 that has no dew point.
    void weatherMatchesReference()
    {
        QProcess python;
        python.start(quvarin::test::python(), {quvarin::test::supportFile(QStringLiteral("weather_reference.py"))});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        QMap<QString, QVector<QVector<double>>> cases; // "dew C" -> t, rh, value
        for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 5)
                continue;
            auto &c = cases[QString::fromLatin1(f[0] + ' ' + f[1])];
            c.resize(3);
            for (int i = 0; i < 3; ++i)
                c[i] << f[2 + i].toDouble();
        }
        QCOMPARE(cases.size(), 4);
        for (auto it = cases.cbegin(); it != cases.cend(); ++it) {
            FunctionsFixture fx;
            const QVector<double> &t = it.value().at(0);
            const QVector<double> &rh = it.value().at(1);
            const int temperature = fx.series(t, {}, 1.0, 5, QStringLiteral("°C"));
            const int humidity = fx.series(rh, {}, 1.0, 6, QStringLiteral("%"));
            const bool dew = it.key().startsWith(QLatin1String("dew"));
            const QString unit = it.key().endsWith(QLatin1Char('F')) ? QStringLiteral("°F") : QStringLiteral("°C");
            CDataBranch *out = dew ? fx.functions.FunctionDewPoint(fx.branch(temperature), fx.branch(humidity), 0,
                                                                   -1, QStringLiteral("D"), unit)
                                   : fx.functions.FunctionHeatIndex(fx.branch(temperature), fx.branch(humidity), 0,
                                                                    -1, QStringLiteral("H"), unit);
            QVERIFY(out);
            QString why;
            QVERIFY2(sameValues(fx.ys(out), it.value().at(2), &why), qPrintable(it.key() + QLatin1Char(' ') + why));
            QCOMPARE(out->m_SensorIndex, int(CFunctions::DerivedSeries));
            // The values are in the unit the formula was asked for, and so is the label.
            QCOMPARE(out->m_Unit, unit);
            QCOMPARE(out->m_ParentKey, temperature);
            QVERIFY(fx.prompt.m_requests.isEmpty());
        }
    }

    void weatherExamples()
    {
        FunctionsFixture fx;
        const int t = fx.series({20.0, 20.0, 68.0, 25.0, 30.0});
        const int rh = fx.series({50.0, 100.0, 50.0});
        // The range ends with the humidity series.
        CDataBranch *dew = fx.functions.FunctionDewPoint(fx.branch(t), fx.branch(rh), 0, -1, QStringLiteral("D"),
                                                         QStringLiteral("°C"));
        QVERIFY(dew);
        const QVector<double> v = fx.ys(dew);
        QCOMPARE(v.size(), 3);
        QVERIFY(std::fabs(v.at(0) - 9.27) < 0.01);
        QCOMPARE(v.at(1), 20.0);
        // A start beyond the humidity series starts at 0; the lower-case unit is not Fahrenheit.
        CDataBranch *again = fx.functions.FunctionDewPoint(fx.branch(t), fx.branch(rh), 4, 4, QStringLiteral("D"),
                                                           QStringLiteral("°f"));
        QCOMPARE(fx.ys(again).size(), 3);
        QCOMPARE(fx.ys(again).at(1), 20.0);
        // 68 °F at 50 % is 48.7 °F.
        CDataBranch *f = fx.functions.FunctionDewPoint(fx.branch(t), fx.branch(rh), 2, 2, QStringLiteral("D"),
                                                       QStringLiteral("°F"));
        QCOMPARE(fx.ys(f).size(), 1);
        QVERIFY(std::fabs(fx.ys(f).at(0) - 48.7) < 0.05);
        // An empty range still gives a series.
        const int empty = fx.series({});
        CDataBranch *none = fx.functions.FunctionHeatIndex(fx.branch(t), fx.branch(empty), 0, -1,
                                                           QStringLiteral("H"), QStringLiteral("°C"));
        QVERIFY(none);
        QCOMPARE(fx.ys(none).size(), 0);
        // Through the dispatcher, G2 being the humidity.
        CDataBranch *quick = fx.functions.QuickFunctions(CFunctions::KindHeatIndex, t, true, 0, -1, rh, true, -1, 0,
                                                         0, 0, QStringLiteral("H"), QStringLiteral("°C"), 0);
        QVERIFY(quick);
        QCOMPARE(quick->m_FunctionKind, int(CFunctions::KindHeatIndex));
        QCOMPARE(fx.ys(quick).size(), 3);
    }

    void dewPointMarker_data()
    {
        QTest::addColumn<double>("humidity");
        QTest::newRow("dry") << 0.0;
        QTest::newRow("negative") << -3.0;
        QTest::newRow("not a number") << std::nan("");
    }
    void dewPointMarker()
    {
        QFETCH(double, humidity);
        QCOMPARE(CFunctions::CalcDewPoint(20.0, humidity), CDataBranch::NoValue);
    }

    void kineticEnergy()
    {
        FunctionsFixture fx;
        const int v = fx.series({2.0, -2.0, 4.0});
        CDataBranch *e = fx.functions.FunctionKineticEnergy(fx.branch(v), 3.0, 0, -1, QStringLiteral("E"));
        QVERIFY(e);
        QVERIFY(sameValues(fx.ys(e), {6.0, 6.0, 24.0}));
        QCOMPARE(fx.functions.FunctionKineticEnergy(fx.branch(v), 3.0, 1, 1, QStringLiteral("E")),
                 static_cast<CDataBranch *>(nullptr));
        QCOMPARE(fx.prompt.texts(), QStringList{QStringLiteral("Too few samples.")});
        QCOMPARE(fx.prompt.m_requests.first().kind, CPrompt::Critical);
    }

    // A sine of period 20 samples at 10 per second: 0.5 Hz from the second peak on, and a last
    // point for the final sample when it lies more than minDistance after the last peak.
    void frequencyOfSine_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("minDistance");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("lastPoint");
        // Peaks at 5, 25, ..., 85; the range ends at 99 on the way down.
        QTest::newRow("last sample far from the peak") << 100 << 5.0 << 5 << true;
        // The end sample 99 is 14 after the peak at 85: not beyond minDistance 14.
        QTest::newRow("last sample too near") << 100 << 14.0 << 4 << false;
        QTest::newRow("minDistance just below the end") << 100 << 13.9 << 5 << true;
        // Peaks closer than minDistance are skipped: only every other peak counts.
        QTest::newRow("every other peak") << 100 << 20.0 << 2 << false;
    }
    void frequencyOfSine()
    {
        QFETCH(int, samples);
        QFETCH(double, minDistance);
        QFETCH(int, points);
        QFETCH(bool, lastPoint);
        FunctionsFixture fx;
        const int key = fx.series(sine(samples, 20.0), {}, 0.1);
        CDataBranch *f = fx.functions.FunctionFrequency(fx.branch(key), minDistance, 0, -1, QStringLiteral("F"),
                                                        QStringLiteral("Hz"));
        QVERIFY(f);
        const QVector<double> x = fx.xs(f), y = fx.ys(f);
        QCOMPARE(y.size(), points);
        const int regular = lastPoint ? points - 1 : points;
        const double expected = minDistance >= 20.0 ? 0.25 : 0.5;
        for (int i = 0; i < regular; ++i)
            QVERIFY2(std::fabs(y.at(i) - expected) < 1e-9, qPrintable(QString::number(y.at(i))));
        QCOMPARE(x.first(), minDistance >= 20.0 ? 45.0 : 25.0);
        if (lastPoint) {
            QCOMPARE(x.last(), double(samples - 1));
            QVERIFY(std::fabs(y.last() - 1.0 / (14 * 0.1)) < 1e-9);
        }
        QCOMPARE(f->m_Unit, QStringLiteral("Hz"));
    }

    // Peak patterns: the shape test near the ends, equal X values, too few peaks.
    void frequencyPatterns()
    {
        FunctionsFixture fx;
        // A peak whose neighbours are not lower two and three samples out fails the shape test
        // in the middle; spikes within three samples of either end are taken without it.
        const QVector<double> y{0, 5, 0, 0, 1, 2, 3, 2, 1, 0, 0, 3, 2.9, 3, 0, 1, 2, 3, 2, 1, 0, 0, 5, 0};
        const int key = fx.series(y, {}, 1.0);
        // With minDistance 0 the last sample, one after the peak at 22, would count too.
        CDataBranch *all = fx.functions.FunctionFrequency(fx.branch(key), 0.0, 0, -1, QStringLiteral("F"),
                                                          QStringLiteral("Hz"));
        QVERIFY(all);
        QCOMPARE(fx.xs(all).last(), 23.0);
        CDataBranch *f = fx.functions.FunctionFrequency(fx.branch(key), 2.0, 0, -1, QStringLiteral("F"),
                                                        QStringLiteral("Hz"));
        QVERIFY(f);
        // Peaks 1 (near the start), 6, 17 and 22 (near the end); 11 and 13 fail the shape test.
        QString why;
        QVERIFY2(sameValues(fx.xs(f), {6.0, 17.0, 22.0}, &why), qPrintable(why));
        QVERIFY(sameValues(fx.ys(f), {1.0 / 5, 1.0 / 11, 1.0 / 5}));

        // Two peaks at the same X give no point; one point is too few.
        const int same = fx.series(sine(60, 20.0), QVector<double>(60, 7.0), 1.0);
        fx.prompt.reset();
        QCOMPARE(fx.functions.FunctionFrequency(fx.branch(same), 0.0, 0, -1, QStringLiteral("F"),
                                                QStringLiteral("Hz")),
                 static_cast<CDataBranch *>(nullptr));
        QCOMPARE(fx.prompt.texts(), QStringList{QStringLiteral("Too few samples.")});
        // A rising ramp has its only candidate at the end.
        const int ramp = fx.series({0, 1, 2, 3, 4, 5});
        QCOMPARE(fx.functions.FunctionFrequency(fx.branch(ramp), 0.0, 0, -1, QStringLiteral("F"),
                                                QStringLiteral("Hz")),
                 static_cast<CDataBranch *>(nullptr));
    }

    // The walk goes on after a gap; a period across it is not measured, since a peak may
    // have been lost in it.
    void frequencyOverAGap()
    {
        FunctionsFixture fx;
        QVector<double> y = sine(100, 20.0);
        for (int i : {40, 41, 42})
            y[i] = std::numeric_limits<double>::quiet_NaN();
        const int key = fx.series(y, {}, 0.1);
        CDataBranch *f = fx.functions.FunctionFrequency(fx.branch(key), 5.0, 0, -1, QStringLiteral("F"),
                                                        QStringLiteral("Hz"));
        QVERIFY(f);
        QString why;
        QVERIFY2(sameValues(fx.xs(f), {25.0, 85.0, 99.0}, &why), qPrintable(why));
        QVERIFY2(sameValues(fx.ys(f), {0.5, 0.5, 1.0 / (14 * 0.1)}, &why), qPrintable(why));
        // The envelopes walk the same gap but draw no line across it: from the extreme before
        // it (maximum 25, minimum 35) to the one after it (65, 55) they are a gap, and go on
        // from there.
        const struct {
            short kind;
            int before, after;
        } envelopes[] = {{CFunctions::KindUpperEnvelope, 25, 65}, {CFunctions::KindLowerEnvelope, 35, 55}};
        for (const auto &expected : envelopes) {
            CDataBranch *e = fx.functions.QuickFunctions(expected.kind, key, true, 0, -1, -1, true, -1, 3.0, 0, 0,
                                                         QStringLiteral("Env"), QString(), 0);
            QVERIFY(e);
            const QVector<double> ex = fx.xs(e), ey = fx.ys(e);
            const int first = int(ex.first());
            for (int k = 0; k < ex.size(); ++k) {
                QCOMPARE(ex.at(k), double(first + k));
                const bool inGap = first + k > expected.before && first + k < expected.after;
                QVERIFY2(std::isnan(ey.at(k)) == inGap, qPrintable(QStringLiteral("%1 at %2").arg(ey.at(k)).arg(first + k)));
            }
            QCOMPARE(ey.at(expected.after - first), y.at(expected.after));
        }
    }

    void weatherOverAGap()
    {
        FunctionsFixture fx;
        const double gap = std::numeric_limits<double>::quiet_NaN();
        const int temperature = fx.series({20, gap, 22}, {}, 1.0, 5, QStringLiteral("°C"));
        const int humidity = fx.series({50, 60, gap}, {}, 1.0, 6, QStringLiteral("%"));
        CDataBranch *dew = fx.functions.FunctionDewPoint(fx.branch(temperature), fx.branch(humidity), 0, -1,
                                                         QStringLiteral("D"), QString());
        QVERIFY(dew);
        QString why;
        QVERIFY2(sameValues(fx.ys(dew), {CFunctions::CalcDewPoint(20, 50), gap, gap}, &why), qPrintable(why));
        CDataBranch *heat = fx.functions.FunctionHeatIndex(fx.branch(temperature), fx.branch(humidity), 0, -1,
                                                           QStringLiteral("H"), QStringLiteral("°F"));
        QVERIFY(heat);
        QVERIFY(std::isfinite(fx.ys(heat).at(0)));
        QVERIFY(std::isnan(fx.ys(heat).at(1)) && std::isnan(fx.ys(heat).at(2)));
    }

    void envelopes_data()
    {
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QVector<double>>("signal");
        QTest::addColumn<QVector<int>>("extremes");
        // Maxima at 5, 10 (a spike with falling sides passes the shape test), 15 and the
        // range's last sample 21, more than 3 samples after 15.
        QTest::newRow("upper") << true
                               << QVector<double>{0, 1, 2, 3, 3.5, 4, 3.5, 3, 2, 1, 9, 1, 2, 3, 5, 6, 5, 3, 2, 1, 1.5, 2}
                               << QVector<int>{5, 10, 15, 21};
        // Minima at 4, 12 and 20; the rise to the end is no minimum, and the sample before
        // the first minimum is left out.
        QTest::newRow("lower") << false
                               << QVector<double>{5, 4, 3, 2, 1, 2, 3, 4, 5, 4, 3, 2, 0, 2, 3, 4, 5, 4, 3, 2, 1.5, 2}
                               << QVector<int>{4, 12, 20};
        // The minimum at 1 is taken without the shape test, 3 is too near it; 10 passes the
        // test, and the last sample counts since the range ends there.
        QTest::newRow("lower, ends of the range")
            << false << QVector<double>{5, 1, 1.5, 1, 3, 4, 5, 4, 3, 2, 0, 2, 3, 4, 5, 6} << QVector<int>{1, 10, 15};
    }
    void envelopes()
    {
        QFETCH(bool, upper);
        QFETCH(QVector<double>, signal);
        QFETCH(QVector<int>, extremes);
        FunctionsFixture fx;
        const int key = fx.series(signal);
        CDataBranch *e = fx.functions.QuickFunctions(upper ? CFunctions::KindUpperEnvelope
                                                           : CFunctions::KindLowerEnvelope,
                                                     key, true, 0, -1, -1, true, -1, 3.0, 0, 0,
                                                     QStringLiteral("Env"), QString(), 0);
        QVERIFY(e);
        // Straight lines between the extremes, from the first to the last.
        QVector<double> x{double(extremes.first())}, y{signal.at(extremes.first())};
        for (int j = 1; j < extremes.size(); ++j) {
            const int from = extremes.at(j - 1), to = extremes.at(j);
            for (int k = from + 1; k <= to; ++k) {
                x << k;
                y << y.last() + (signal.at(to) - signal.at(from)) / (to - from);
            }
        }
        QString why;
        QVERIFY2(sameValues(fx.xs(e), x, &why), qPrintable(why));
        QVERIFY2(sameValues(fx.ys(e), y, &why), qPrintable(why));
        QCOMPARE(e->m_Unit, QStringLiteral("V"));
        QCOMPARE(e->m_FunctionKind, int(upper ? CFunctions::KindUpperEnvelope : CFunctions::KindLowerEnvelope));
    }

    // A cuff run at both sample rates: plausible pressures and pulse in the series, the
    // four-line annotation through the hub, and no box.
    void bloodPressure_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("lost");
        QTest::newRow("10 per second") << 10 << QList<int>{};
        QTest::newRow("25 per second") << 25 << QList<int>{};
        // Samples the logger never delivered: the first one, and one during the release.
        QTest::newRow("10 per second, lost samples") << 10 << QList<int>{0, 300};
        // Three in a row leave a gap in the smoothed curve the beats are found on.
        QTest::newRow("10 per second, three lost in a row") << 10 << QList<int>{300, 301, 302};
    }
    void bloodPressure()
    {
        QFETCH(int, rate);
        QFETCH(QList<int>, lost);
        FunctionsFixture fx;
        QVector<double> run = cuffRun(rate);
        for (int i : lost)
            run[i] = std::numeric_limits<double>::quiet_NaN();
        const int key = fx.series(run, {}, 1.0 / rate, 94, QStringLiteral("mmHg"));
        QSignalSpy annotations(fx.hub(), &CSorvantaSignals::AddFunctionAnnotation);
        QSignalSpy messages(fx.hub(), &CSorvantaSignals::GuiModallessMsg);
        fx.functions.FunctionBloodPressure(fx.branch(key));
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().at(1).toString()));
        CDataBranch *s = fx.branch(key);
        const QString got = QStringLiteral("%1/%2 MAP %3 pulse %4")
                                .arg(s->m_Systolic)
                                .arg(s->m_Diastolic)
                                .arg(s->m_MeanArterial)
                                .arg(s->m_Pulse);
        QVERIFY2(s->m_Systolic > 105 && s->m_Systolic < 135, qPrintable(got));
        QVERIFY2(s->m_Diastolic > 60 && s->m_Diastolic < 85, qPrintable(got));
        QVERIFY2(std::fabs(s->m_MeanArterial - (2 * s->m_Diastolic + s->m_Systolic) / 3) < 1e-3, qPrintable(got));
        QVERIFY2(s->m_Pulse >= 66 && s->m_Pulse <= 78, qPrintable(got));
        QCOMPARE(annotations.size(), 1);
        QCOMPARE(annotations.first().at(0).toInt(), key);
        QCOMPARE(annotations.first().at(2).toInt(), -1);
        const QString expected = QStringLiteral("Systolic Pressure:  %1 mmHg \nDiastolic Pressure:  %2 mmHg \n"
                                                "MAP (Mean Arterial Pressure):  %3 mmHg\nPulse:  %4 bpm")
                                     .arg(int(s->m_Systolic))
                                     .arg(int(s->m_Diastolic))
                                     .arg(int(s->m_MeanArterial))
                                     .arg(s->m_Pulse);
        QCOMPARE(annotations.first().at(1).toString(), expected);
        QVERIFY(fx.prompt.m_requests.isEmpty());
    }

    // Each failure shows its message through the hub and stores nothing.
    void bloodPressureMessages_data()
    {
        QTest::addColumn<QVector<double>>("samples");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const QString low = QStringLiteral("You have not reached the maximum pressure of 170 mmHg.");
        const QString settings = QStringLiteral("The current settings and/or measurement doesn’t not allow");
        const QString fast = QStringLiteral("The release of the air was too fast to calculate the results.\r\n"
                                            "Please turn the screw clockwise to release the air slower.");
        QTest::newRow("peak 165") << cuffRun(10, 165.0) << 0.1 << low << QStringLiteral("reach 170 mmHg");
        QTest::newRow("empty") << QVector<double>{} << 0.1 << low << QStringLiteral("reach 170 mmHg");
        // Three seconds after the peak's second are too few.
        QVector<double> shortRun = cuffRun(10).mid(0, 50 + 10 + 30);
        QTest::newRow("short deflation") << shortRun << 0.1 << settings << QStringLiteral("170 mmHg.(2)");
        // Fewer than one sample per second.
        QTest::newRow("slow sampling") << cuffRun(10) << 2.0 << settings << QStringLiteral("170 mmHg.(2)");
        // Released in 6 s: too few beats.
        QTest::newRow("fast release") << cuffRun(10, 180.0, 6.0) << 0.1 << fast << fast;
    }
    void bloodPressureMessages()
    {
        QFETCH(QVector<double>, samples);
        QFETCH(double, interval);
        QFETCH(QString, start);
        QFETCH(QString, end);
        FunctionsFixture fx;
        const int key = fx.series(samples, {}, interval, 94, QStringLiteral("mmHg"));
        QSignalSpy annotations(fx.hub(), &CSorvantaSignals::AddFunctionAnnotation);
        QSignalSpy messages(fx.hub(), &CSorvantaSignals::GuiModallessMsg);
        fx.functions.FunctionBloodPressure(fx.branch(key));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Blood Pressure"));
        const QString text = messages.first().at(1).toString();
        QVERIFY2(text.startsWith(start) && text.endsWith(end), qPrintable(text));
        QCOMPARE(messages.first().at(2).toBool(), true);
        QCOMPARE(messages.first().at(3).toBool(), false);
        QVERIFY(annotations.isEmpty());
        CDataBranch *s = fx.branch(key);
        QCOMPARE(s->m_Systolic, 0.0f);
        QCOMPARE(s->m_Diastolic, 0.0f);
        QCOMPARE(s->m_MeanArterial, 0.0f);
        QCOMPARE(s->m_Pulse, short(0));
        QVERIFY(fx.prompt.m_requests.isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestFunctionsPhysical)
#include "tst_functions_physical.moc"
