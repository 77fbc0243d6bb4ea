// Integral, derivative and delta Y: values, names and units, the XY forms, left-out steps,
// the peak marking and the failures.
#include "functionsfixture.h"

#include "testmain.h"

#include <limits>

using namespace quvarin::test;

namespace {

using V = QVector<double>;
// Under this code the expected units count in seconds, and a derivative over time gets no peak
// mark.
constexpr int FixedRate = 7;
// Under this code a step is one sample: units carry no second, and the highest maximum of a
// derivative is marked.
constexpr int ManualSampling = 0;

} // namespace

// Each test builds its own FunctionsFixture, so keys, series counts and recorded prompts start
// afresh. series() returns a key and branch() turns it into the series. QuickFunctions takes the
// kind, G1 with its time flag, the first and last sample, G2 with its time flag, the X-axis key
// (-1 for a time graph), the three constants, and then the name and unit.
class TestFunctionsCalculus : public QObject
{
    Q_OBJECT
private slots:
    // The running value starts at a, and each later sample adds b * y * interval, with y taken at
    // the end of the step. In the first row a step adds 2 * 0.5 = 1; with b = 3 it adds 3. The
    // first sample itself adds nothing, since no step leads up to it.
    void integralOverTime_data()
    {
        QTest::addColumn<V>("y");
        QTest::addColumn<double>("interval");
        QTest::addColumn<bool>("time");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<V>("expected");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("unit");
        QTest::newRow("constant") << V{2, 2, 2, 2, 2} << 0.5 << false << 0.0 << 1.0 << V{0, 1, 2, 3, 4} << FixedRate
                                  << "N*s";
        QTest::newRow("start value") << V{2, 2, 2, 2, 2} << 0.5 << false << 10.0 << 1.0 << V{10, 11, 12, 13, 14}
                                     << FixedRate << "N*s";
        QTest::newRow("factor") << V{2, 2, 2} << 0.5 << false << 0.0 << 3.0 << V{0, 3, 6} << FixedRate << "N*s";
        // The right-hand value of each step: the last step adds 4, not 2.
        QTest::newRow("right-hand values") << V{0, 0, 4} << 1.0 << false << 0.0 << 1.0 << V{0, 0, 4} << FixedRate
                                           << "N*s";
        // Of the time itself: steps of 1 s with heights 1 s and 2 s.
        QTest::newRow("of time") << V{9, 9, 9} << 1.0 << true << 0.0 << 1.0 << V{0, 1, 3} << FixedRate << "s*s";
        // Counted samples (video frames): a step is one sample, no second.
        QTest::newRow("per sample") << V{2, 2, 2} << 1.0 << false << 0.0 << 1.0 << V{0, 2, 4} << ManualSampling
                                    << "N";
        // The source values of 9 play no part when the time flag is set. The sample numbers 0, 1,
        // 2 are summed instead, and as plain counts they have no unit.
        QTest::newRow("sample numbers") << V{9, 9, 9} << 1.0 << true << 0.0 << 1.0 << V{0, 1, 3} << ManualSampling
                                        << "";
    }
    void integralOverTime()
    {
        QFETCH(V, y);
        QFETCH(double, interval);
        QFETCH(bool, time);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(V, expected);
        QFETCH(int, rate);
        QFETCH(QString, unit);
        FunctionsFixture f;
        // Samples given without X values are numbered from 0.
        const int g1 = f.series(y, {}, interval, 5, QStringLiteral("N"), 2);
        f.branch(g1)->m_RateCode = rate;
        // The caller's name is not used; without a unit given the integral names its own.
        CDataBranch *result = f.functions.QuickFunctions(CFunctions::KindIntegral, g1, time, 0, -1, -1, false, -1, a,
                                                         b, 0, QStringLiteral("mine"), QString(), 2);
        QVERIFY(result);
        QVERIFY(sameValues(FunctionsFixture::ys(result), expected));
        // The time's own integral is named and united as time.
        QCOMPARE(result->m_Name,
            QStringLiteral("Integral(%1)").arg(time ? QStringLiteral("Time") : f.branch(g1)->m_Name));
        QCOMPARE(result->m_Unit, unit);
        // The integral of the values keeps the prefix of its source; time has none, so the prefix
        // falls to 0.
        QCOMPARE(result->m_UnitPrefix, short(time ? 0 : 2));
        QCOMPARE(result->m_SensorIndex, int(CFunctions::DerivedSeries));
        QCOMPARE(result->m_FunctionKind, int(CFunctions::KindIntegral));
    }

    // A step adds the later sample's G1 value times the difference in X. In the first row that is
    // 2*1, then 3*0, then 4*2, which runs up to 10. The result is stamped with sample numbers and
    // not with the X values, so it can be drawn against the same X-axis series.
    void integralAlongTheXAxis_data()
    {
        QTest::addColumn<V>("g1");
        QTest::addColumn<V>("xAxis");
        QTest::addColumn<V>("expectedX");
        QTest::addColumn<V>("expectedY");
        // Two samples at one X value: that step adds nothing.
        QTest::newRow("equal X values") << V{1, 2, 3, 4} << V{0, 1, 1, 3} << V{0, 1, 2, 3} << V{0, 2, 2, 10};
        // Summed in X order (1, 2, 0), then each sample number carries its own running value.
        QTest::newRow("X out of order") << V{1, 2, 3} << V{3, 0, 1} << V{0, 1, 2} << V{5, 0, 3};
        // G1 runs past the X-axis series: the range ends at the last pair.
        QTest::newRow("range cut to the pairs") << V{1, 1, 1, 1, 1} << V{0, 2, 4} << V{0, 1, 2} << V{0, 2, 4};
        // A sample that never came adds no area and is a gap; the sum goes on after it.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // The X of the lost sample did arrive here, so the next step starts from it: 3 * (2 - 1) =
        // 3, then 4 more. In the row after this the X is lost as well, the step runs from 0 to 2
        // and adds 3 * 2 = 6.
        QTest::newRow("a gap in G1") << V{1, gap, 3, 4} << V{0, 1, 2, 3} << V{0, 1, 2, 3} << V{0, gap, 3, 7};
        // The pair whose X never came sorts last: the step runs from the X before it.
        QTest::newRow("a gap in both") << V{1, gap, 3, 4} << V{0, gap, 2, 3} << V{0, 1, 2, 3} << V{0, gap, 6, 10};
    }
    void integralAlongTheXAxis()
    {
        QFETCH(V, g1);
        QFETCH(V, xAxis);
        QFETCH(V, expectedX);
        QFETCH(V, expectedY);
        FunctionsFixture f;
        // The intervals of the two series, 1.0 and 0.5, do not enter the result; the step widths
        // come from the values of this series alone.
        const int x = f.series(xAxis, {}, 1.0, 7, QStringLiteral("m"), 0);
        const int g = f.series(g1, {}, 0.5, 5, QStringLiteral("N"), 0);
        CDataBranch *result = f.functions.QuickFunctions(CFunctions::KindIntegral, g, false, 0, -1, -1, false, x, 0, 1,
                                                         0, QString(), QString(), 2);
        QVERIFY(result);
        QVERIFY(sameValues(FunctionsFixture::xs(result), expectedX));
        QVERIFY(sameValues(FunctionsFixture::ys(result), expectedY));
        // The unit joins that of G1 with that of the X-axis series, where the time form would put
        // seconds.
        QCOMPARE(result->m_Unit, QStringLiteral("N*m"));
    }

    // A derivative value is the difference to the sample before, divided by the interval, and
    // carries the number of the later sample. The result is therefore one shorter than its source:
    // 0, 1, 4, 9 gives 1, 3, 5 at samples 1, 2, 3.
    void derivativeNamesAndValues()
    {
        FunctionsFixture f;
        const int g1 = f.series({0, 1, 4, 9}, {}, 1.0, 5, QStringLiteral("m"), 0);
        f.branch(g1)->m_RateCode = FixedRate;
        CDataBranch *d = f.functions.QuickFunctions(CFunctions::KindDerivative, g1, false, 0, -1, -1, false, -1, 1, 1,
                                                    0, QString(), QString(), 2);
        QVERIFY(d);
        QVERIFY(sameValues(FunctionsFixture::xs(d), V{1, 2, 3}));
        QVERIFY(sameValues(FunctionsFixture::ys(d), V{1, 3, 5}));
        QCOMPARE(d->m_Name, QStringLiteral("d(%1) / dt").arg(f.branch(g1)->m_Name));
        QCOMPARE(d->m_Unit, QStringLiteral("m/s"));
        QCOMPARE(d->m_FunctionKind, int(CFunctions::KindDerivative));
        // Of its time: a rate of 1, named and united as time.
        CDataBranch *ofTime = f.functions.FunctionDerivative(f.branch(g1), true, 0, -1, QString(), nullptr);
        QVERIFY(ofTime);
        QVERIFY(sameValues(FunctionsFixture::ys(ofTime), V { 1, 1, 1 }));
        QCOMPARE(ofTime->m_Name, QStringLiteral("d(Time) / dt"));
        QCOMPARE(ofTime->m_Unit, QStringLiteral("s/s"));

        // A given name (the Functions dialog's) is used as it is; the rate keeps its unit.
        CDataBranch *named = f.functions.FunctionDerivative(f.branch(g1), false, 0, -1, QStringLiteral("speed"), nullptr);
        QVERIFY(named);
        QCOMPARE(named->m_Name, QStringLiteral("speed"));
        QCOMPARE(named->m_Unit, QStringLiteral("m/s"));

        // At interval 0.5 s the slope doubles; X out are the samples' own numbers.
        const int later = f.series({0, 1, 4, 9}, {10, 11, 12, 13}, 0.5, 5, QStringLiteral("m"), 0);
        CDataBranch *scaled = f.functions.FunctionDerivative(f.branch(later), false, 0, -1, QString(), nullptr);
        QVERIFY(sameValues(FunctionsFixture::xs(scaled), V{11, 12, 13}));
        QVERIFY(sameValues(FunctionsFixture::ys(scaled), V{2, 6, 10}));
    }

    // Both rows count samples instead of timing them. A rate of the values keeps the plain unit of
    // its source, and a rate of the sample numbers has none.
    void derivativeUnitPerSample_data()
    {
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("unit");
        // Video frames counted one by one: a rate per frame, not per second.
        QTest::newRow("of the values") << false << "px";
        QTest::newRow("of the sample numbers") << true << "";
    }
    void derivativeUnitPerSample()
    {
        QFETCH(bool, time);
        QFETCH(QString, unit);
        FunctionsFixture f;
        const int g1 = f.series({1, 11, 21, 31}, {}, 1.0, 5, QStringLiteral("px"), 0);
        f.branch(g1)->m_RateCode = ManualSampling;
        CDataBranch *d = f.functions.FunctionDerivative(f.branch(g1), time, 0, -1, QString(), nullptr);
        QVERIFY(d);
        QVERIFY(sameValues(FunctionsFixture::ys(d), time ? V{1, 1, 1} : V{10, 10, 10}));
        QCOMPARE(d->m_Unit, unit);
        // The result takes over the rate code of its source, so it too is marked as counted in
        // samples.
        QCOMPARE(d->m_RateCode, ManualSampling);
    }

    void derivativeAgainstTheXAxis()
    {
        // The X-axis series repeats a value: that sample is left out. No interval enters.
        FunctionsFixture f;
        const int x = f.series({0, 1, 1, 2}, {}, 0.1, 7, QStringLiteral("cm"), 0);
        // An interval of 0.5 entering the slope would make the first value 2; it is (1 - 0) / (1 -
        // 0) = 1. After the left-out sample the difference still goes to the direct neighbour: (4
        // - 2) / (2 - 1) = 2, not (4 - 1) / 1 = 3 from the last sample that gave a value.
        const int g1 = f.series({0, 1, 2, 4}, {}, 0.5, 5, QStringLiteral("V"), 0);
        CDataBranch *d = f.functions.QuickFunctions(CFunctions::KindDerivative, g1, false, 0, -1, -1, false, x, 1, 1,
                                                    0, QString(), QString(), 2);
        QVERIFY(d);
        QVERIFY(sameValues(FunctionsFixture::xs(d), V{1, 3}));
        QVERIFY(sameValues(FunctionsFixture::ys(d), V{1, 2}));
        QCOMPARE(d->m_Name, QStringLiteral("d(%1) / dx").arg(f.branch(g1)->m_Name));
        QCOMPARE(d->m_Unit, QStringLiteral("V/cm"));
        // A name and unit passed in replace the built ones in the XY form as well.
        CDataBranch *named = f.functions.QuickFunctions(CFunctions::KindDerivative, g1, false, 0, -1, -1,
            false, x, 1, 1, 0, QStringLiteral("d(U) / dx"), QStringLiteral("V/cm"), 2);
        QVERIFY(named);
        QCOMPARE(named->m_Name, QStringLiteral("d(U) / dx"));
        QCOMPARE(named->m_Unit, QStringLiteral("V/cm"));

        // Every step of zero width: too few samples.
        const int flat = f.series({5, 5, 5}, {}, 1.0, 7, QStringLiteral("cm"), 0);
        const int before = f.seriesCount();
        // All three samples share X = 5, so no step is left. The call returns null, tells the user
        // once and adds no series.
        QVERIFY(!f.functions.QuickFunctions(CFunctions::KindDerivative, g1, false, 0, -1, -1, false, flat, 1, 1, 0,
                                            QString(), QString(), 2));
        QCOMPARE(f.prompt.texts(), QStringList{"Too few samples."});
        QCOMPARE(f.seriesCount(), before);
    }

    // The peak is an index into the derivative, not a sample number: index 3 of the first row
    // belongs to sample 4. It is expected only for counted samples or an XY graph.
    void derivativePeak_data()
    {
        QTest::addColumn<V>("y");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("xyGraph");
        QTest::addColumn<int>("peak"); // -1: nothing marked
        // Derivative 1, 3, 2, 5, 4: maxima at 1 and 3, the higher one wins.
        const V twoPeaks{0, 1, 4, 6, 11, 15};
        QTest::newRow("fixed rate, time graph") << twoPeaks << FixedRate << false << -1;
        QTest::newRow("manual sampling") << twoPeaks << ManualSampling << false << 3;
        QTest::newRow("XY graph") << twoPeaks << FixedRate << true << 3;
        // Derivative 1, 3, 1, 3, 1: the first of equal heights.
        QTest::newRow("equal heights") << V{0, 1, 4, 5, 8, 9} << ManualSampling << false << 1;
        // The derivative is 1, 2, 3. Its highest value is the last one, and with nothing lower
        // after it, it is no maximum.
        QTest::newRow("only rising") << V{0, 1, 3, 6} << ManualSampling << false << -1;
        // The same at the other end: in 5, 4, 3 the highest value has nothing before it to rise
        // from.
        QTest::newRow("only falling") << V{0, 5, 9, 12} << ManualSampling << false << -1;
        // Derivative 1, 3, gap, gap, 4: whether 3 was a maximum never arrived.
        const double gap = std::numeric_limits<double>::quiet_NaN();
        // One lost sample makes two gaps, because it takes part in two differences. The 4 at the
        // end has no arrived neighbour before it and is not marked either.
        QTest::newRow("a rise into a gap") << V{0, 1, 4, gap, 11, 15} << ManualSampling << false << -1;
    }
    void derivativePeak()
    {
        QFETCH(V, y);
        QFETCH(int, rate);
        QFETCH(bool, xyGraph);
        QFETCH(int, peak);
        FunctionsFixture f;
        const int g1 = f.series(y);
        f.branch(g1)->m_RateCode = rate;
        V sampleNumbers;
        for (int i = 0; i < y.size(); ++i)
            sampleNumbers << i;
        // The X-axis series holds the sample numbers themselves, so its steps are 1 wide and the
        // XY derivative peaks at the same index as the counted one.
        const int x = xyGraph ? f.series(sampleNumbers) : -1;
        CDataBranch *d = f.functions.QuickFunctions(CFunctions::KindDerivative, g1, false, 0, -1, -1, false, x, 1, 1,
                                                    0, QString(), QString(), 2);
        QVERIFY(d);
        if (peak < 0) {
            QVERIFY(d->m_MidPoints.Snapshot().isEmpty());
            QCOMPARE(d->m_MidPointsKey, -1);
        } else {
            QCOMPARE(d->m_MidPoints.Snapshot(), QVector<int>{peak});
            // The key stored beside the mark is that of the source series G1, not of the
            // derivative; without a mark it stays at -1.
            QCOMPARE(d->m_MidPointsKey, g1);
        }
    }

    // Delta Y subtracts the first sample of the range, here sample 3 with the value 5, so 5, 7, 4,
    // 9 becomes 0, 2, -1, 4. The samples outside 3 to 6 are neither used nor copied, and unit,
    // prefix and interval stay those of the source.
    void deltaY()
    {
        FunctionsFixture f;
        const int g1 = f.series({1, 1, 1, 5, 7, 4, 9, 1}, {}, 0.25, 5, QStringLiteral("K"), 1);
        CDataBranch *d = f.functions.QuickFunctions(CFunctions::KindDeltaY, g1, false, 3, 6, -1, false, -1, 1, 1, 0,
                                                    QStringLiteral("dT"), QString(), 2);
        QVERIFY(d);
        QVERIFY(sameValues(FunctionsFixture::xs(d), V{3, 4, 5, 6}));
        QVERIFY(sameValues(FunctionsFixture::ys(d), V{0, 2, -1, 4}));
        QCOMPARE(d->m_Name, QStringLiteral("dT"));
        QCOMPARE(d->m_Unit, QStringLiteral("K"));
        QCOMPARE(d->m_UnitPrefix, short(1));
        QCOMPARE(d->m_Interval, 0.25);
    }

    // The change is taken from the first sample of the range that arrived.
    void deltaYOverAGap_data()
    {
        const double gap = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<V>("y");
        QTest::addColumn<int>("start");
        QTest::addColumn<V>("expected");
        // The first arrived value is 3, so 3, 5 and 4 become 0, 2 and 1. The gaps stay in their
        // places and the result keeps its length.
        QTest::newRow("the run's first sample lost") << V{gap, 3, 5, gap, 4} << 0 << V{gap, 0, 2, gap, 1};
        QTest::newRow("the range starts in a gap") << V{1, gap, gap, 6, 8} << 1 << V{gap, gap, 0, 2};
    }
    void deltaYOverAGap()
    {
        QFETCH(V, y);
        QFETCH(int, start);
        QFETCH(V, expected);
        FunctionsFixture f;
        const int g1 = f.series(y, {}, 0.1);
        // The last sample is named outright because an end of -1 means the whole series and would
        // set the start back to 0.
        CDataBranch *d = f.functions.QuickFunctions(CFunctions::KindDeltaY, g1, false, start, y.size() - 1, -1, false,
                                                    -1, 1, 1, 0, QStringLiteral("dP"), QString(), 2);
        QVERIFY(d);
        QString why;
        // Gaps are NaN, which compares unequal even to itself, so a plain == of the two vectors
        // would fail.
        QVERIFY2(sameValues(FunctionsFixture::ys(d), expected, &why), qPrintable(why));
        QVERIFY(f.prompt.texts().isEmpty());
    }

    // Samples 1 and 2 are both lost. The arrived samples on either side lie outside the range and
    // do not serve as a reference, so the call is refused, with a message of its own rather than
    // the one about too few samples.
    void deltaYOfNoArrivedSampleIsRefused()
    {
        FunctionsFixture f;
        const double gap = std::numeric_limits<double>::quiet_NaN();
        const int g1 = f.series({1, gap, gap, 4});
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(CFunctions::KindDeltaY, g1, false, 1, 2, -1, false, -1, 1, 1, 0,
                                            QString(), QString(), 2));
        QCOMPARE(f.prompt.texts(), QStringList{"No sample of the range arrived from the logger."});
        QCOMPARE(f.seriesCount(), before);
    }

    // All three kinds relate a sample to an earlier one. With start and end both at sample 1 there
    // is no pair, although the series itself has three samples.
    void singleSampleIsTooFew_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("delta Y") << int(CFunctions::KindDeltaY);
        QTest::newRow("derivative") << int(CFunctions::KindDerivative);
        QTest::newRow("integral") << int(CFunctions::KindIntegral);
    }
    void singleSampleIsTooFew()
    {
        QFETCH(int, kind);
        FunctionsFixture f;
        const int g1 = f.series({1, 2, 3});
        const int before = f.seriesCount();
        QVERIFY(!f.functions.QuickFunctions(short(kind), g1, false, 1, 1, -1, false, -1, 1, 1, 0, QString(), QString(),
                                            2));
        QCOMPARE(f.prompt.texts(), QStringList{"Too few samples."});
        QCOMPARE(f.seriesCount(), before);
    }
};

QUVARIN_TEST_MAIN(TestFunctionsCalculus)
#include "tst_functions_calculus.moc"
