// The graph's axis arithmetic: value-to-pixel mappings with their clamping, time decimals, the
// tick rule and the range search.
#include "testmain.h"

#include "core/databranch.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Each test calls the axis functions or the static search of CGraphWindow directly, so no graph
// window is built. Qt Test pairs a slot with the slot of the same name plus _data and runs it once
// per row, so a new case for mappings() or tickRule() is a new row, not new code.
class TestGraphAxes : public QObject
{
    Q_OBJECT

private slots:
    void mappings_data()
    {
        // The kind picks the function, the rectangle and the zoom in mappings(). The value is a
        // real number in the realTo rows and a pixel in the ToReal rows.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("expected");
        // Plot rectangle: left 10, top 10, right 110, bottom 110.
        QTest::newRow("x middle") << "realToX" << 5.0 << 0.0 << 10.0 << 60.0;
        // 0.159 of 10 is 1.59 px, which puts the exact place at 11.59; the fraction is dropped,
        // not rounded up to 12.
        QTest::newRow("x truncated") << "realToX" << 0.159 << 0.0 << 10.0 << 11.0;
        QTest::newRow("x far right") << "realToX" << 1e12 << 0.0 << 10.0 << 32000.0;
        QTest::newRow("x far left") << "realToX" << -1e12 << 0.0 << 10.0 << -32000.0;
        QTest::newRow("x infinite") << "realToX" << infinity << 0.0 << 10.0 << 32000.0;
        // Without a span the quotient is 2 / 0, which is infinite and ends at the 32000 limit. In
        // the next row it is 0 / 0, not a number, and the result is the left edge, 10.
        QTest::newRow("x zero span") << "realToX" << 5.0 << 3.0 << 3.0 << 32000.0;
        QTest::newRow("x zero span at min") << "realToX" << 3.0 << 3.0 << 3.0 << 10.0;
        QTest::newRow("x not a number") << "realToX" << notANumber << 0.0 << 10.0 << 10.0;
        QTest::newRow("x infinite range") << "realToX" << 5.0 << -infinity << infinity << 10.0;
        QTest::newRow("y middle") << "realToY" << 5.0 << 0.0 << 10.0 << 60.0;
        QTest::newRow("y top") << "realToY" << 10.0 << 0.0 << 10.0 << 10.0;
        QTest::newRow("y far up") << "realToY" << 1e15 << 0.0 << 10.0 << -32000.0;
        QTest::newRow("y far down") << "realToY" << -1e15 << 0.0 << 10.0 << 32000.0;
        // Y values grow upwards while pixels grow downwards, so the fallback here is the bottom
        // edge, 110, and a value above an empty span goes to the negative limit.
        QTest::newRow("y zero span") << "realToY" << 0.0 << 0.0 << 0.0 << 110.0;
        QTest::newRow("y zero span above") << "realToY" << 1.0 << 0.0 << 0.0 << -32000.0;
        QTest::newRow("y not a number") << "realToY" << 1.0 << notANumber << 10.0 << 110.0;
        QTest::newRow("px to x") << "xToReal" << 60.0 << 0.0 << 10.0 << 5.0;
        // (60 - 10) / 100 x 10 is 5, and the zoom of 2 halves the distance from the minimum to
        // 2.5.
        QTest::newRow("px to x zoomed") << "xToRealZoom2" << 60.0 << 0.0 << 10.0 << 2.5;
        QTest::newRow("px to x flat rect") << "xToRealFlat" << 60.0 << 4.0 << 10.0 << 4.0;
        QTest::newRow("px to y") << "yToReal" << 85.0 << 0.0 << 10.0 << 2.5;
        QTest::newRow("px to y flat rect") << "yToRealFlat" << 85.0 << 4.0 << 10.0 << 4.0;
    }
    void mappings()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, expected);
        // Built from two corners, the rectangle has right() and bottom() at exactly 110. The
        // expected values use right - left = 100, not width(), which is 101 for a QRect.
        const QRect r(QPoint(10, 10), QPoint(110, 110));
        // Both corners are one point, so right - left is 0 and a pixel cannot be divided by it;
        // the expected result is the minimum.
        const QRect flat(QPoint(10, 10), QPoint(10, 10));
        double result = 0.0;
        // The last else takes whatever name is left over, so a new kind in the table needs its own
        // branch here.
        if (kind == QLatin1String("realToX"))
            result = RealXToPtX(value, min, max, r);
        else if (kind == QLatin1String("realToY"))
            result = RealYToPtY(value, min, max, r);
        else if (kind == QLatin1String("xToReal"))
            result = XPtToRealX(int(value), min, max, r, 1.0);
        else if (kind == QLatin1String("xToRealZoom2"))
            result = XPtToRealX(int(value), min, max, r, 2.0);
        else if (kind == QLatin1String("xToRealFlat"))
            result = XPtToRealX(int(value), min, max, flat, 1.0);
        else if (kind == QLatin1String("yToReal"))
            result = YPtToRealY(int(value), min, max, r);
        else
            result = YPtToRealY(int(value), min, max, flat);
        QVERIFY(std::isfinite(result));
        QCOMPARE(result, expected);
    }

    void decimalDigits()
    {
        const QList<QPair<int, int>> table { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 7, 1 }, { 8, 2 }, { 10, 2 },
            { 11, 3 }, { 12, 3 }, { 13, 4 }, { 14, 5 }, { 15, 2 }, { 16, 2 }, { 70, 2 }, { 71, 0 },
            { -1, 2 } };
        // The loop has no row names, so the failing code is printed as the message.
        for (const auto &row : table)
            QVERIFY2(getDecimalDigits(row.first) == row.second, qPrintable(QString::number(row.first)));
    }

    void numTicksAndTimeLabels()
    {
        QCOMPARE(CalcNumTicks(0, 100, 15, 0), 5);
        QCOMPARE(CalcNumTicks(0, 100, 15, 30), 3);
        // A negative third argument must give no ticks rather than a negative count.
        QCOMPARE(CalcNumTicks(0, 100, -5, 0), 0);
        ExperimentInterval half;
        half.interval = 0.5;
        half.displayUnit = 1;
        QCOMPARE(GetValueString(QTime(), half, 3.0), QStringLiteral("1.5"));
        QCOMPARE(GetValueString(QTime(), half, 0.0), QStringLiteral("0"));
        ExperimentInterval fine;
        fine.interval = 0.000001;
        fine.displayUnit = 1;
        // 7 x 0.000001 is 0.000007, which is rounded to five decimals and written out without an
        // exponent.
        QCOMPARE(GetValueString(QTime(), fine, 7.0), QStringLiteral("0.00001"));
    }

    // White box of the tick rule: decade step, rounding of the ends, doubling of the step.
    void tickRule_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<double>("s0");
        QTest::addColumn<bool>("yAxis");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("step");
        QTest::newRow("fits at the decade step")
            << 0.0 << 10.0 << 20 << kDecadeStep << true << true << 0.0 << 11.0 << 1.0;
        // A step of 1 gives 11 steps and a step of 2 gives 12 / 2 = 6, both over the capacity of
        // 5; a step of 4 gives 3.
        QTest::newRow("doubled twice")
            << 0.0 << 10.0 << 5 << kDecadeStep << true << true << 0.0 << 12.0 << 4.0;
        QTest::newRow("autoscaled range")
            << 1.2 << 11.2 << 20 << kDecadeStep << true << true << 2.0 << 12.0 << 1.0;
        QTest::newRow("upper half of a decade")
            << 0.0 << 50.0 << 20 << kDecadeStep << true << true << 0.0 << 60.0 << 10.0;
        // A step of 0.04 would need at least 0.5 / 0.04 = 12.5 steps, over the capacity of 10,
        // while 0.08 needs 0.52 / 0.08 = 6.5.
        QTest::newRow("below one") << 0.0 << 0.5 << 10 << kDecadeStep << true << true << 0.0 << 0.52 << 0.08;
        QTest::newRow("capacity below one")
            << 0.0 << 10.0 << 0 << kDecadeStep << true << true << 0.0 << 16.0 << 16.0;
        QTest::newRow("x label step") << 0.0 << 100.0 << 11 << 12.5 << false << true << 0.0 << 110.0 << 20.0;
        QTest::newRow("x ends round alike")
            << 2.0 << 3.0 << 100 << 10.0 << false << true << 9.0 << 11.0 << 0.1;
        // On the X axis the ends may come back in falling order; the same range on the Y axis, in
        // the next row, comes back in rising order.
        QTest::newRow("x negative not swapped")
            << -3.0 << -2.0 << 100 << 10.0 << false << true << -9.0 << -11.0 << 0.1;
        QTest::newRow("y negative swapped")
            << -3.0 << -2.0 << 100 << 10.0 << true << true << -11.0 << -9.0 << 0.1;
        QTest::newRow("zero width") << 5.0 << 5.0 << 10 << kDecadeStep << true << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("inverted") << 5.0 << 4.0 << 10 << kDecadeStep << true << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("infinite") << 0.0 << infinity << 10 << kDecadeStep << true << false << 0.0 << 0.0
                                  << 0.0;
        QTest::newRow("not a number")
            << notANumber << 1.0 << 10 << kDecadeStep << true << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("beyond float")
            << -1e300 << 1e300 << 10 << kDecadeStep << true << false << 0.0 << 0.0 << 0.0;
    }
    void tickRule()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, maxTicks);
        QFETCH(double, s0);
        QFETCH(bool, yAxis);
        QFETCH(bool, placed);
        TickStep ticks;
        QCOMPARE(calcTickStep(lo, hi, maxTicks, s0, yAxis, &ticks), placed);
        // A refused range has no ticks to compare; the zeros in those rows only fill the columns.
        if (!placed)
            return;
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(double, step);
        // The ends are rounded in single precision.
        QVERIFY2(std::fabs(ticks.first - first) < 1e-5, qPrintable(QString::number(ticks.first)));
        QVERIFY2(std::fabs(ticks.last - last) < 1e-5, qPrintable(QString::number(ticks.last)));
        QVERIFY2(std::fabs(ticks.step - step) < 1e-9, qPrintable(QString::number(ticks.step)));
        // However the step was reached, the steps must fit the capacity, and a capacity below one
        // counts as one: 16 / 16 = 1 for a capacity of 0.
        QVERIFY((ticks.last - ticks.first) / ticks.step <= std::max(maxTicks, 1));
    }

    void findMinMax()
    {
        CSafeArray<double> values;
        for (double v : { 3.0, CDataBranch::NoValue, -2.0, 7.0, notANumber })
            values.Add(v);
        double min = 9999999.0, max = -9999999.0;
        // The end index of 100 lies far past the five values, so the search has to stop at the
        // array's end. The marker and the NaN must not become the minimum or maximum.
        QVERIFY(CGraphWindow::FindMinMaxValues(&values, 0, 100, min, max, 1.0));
        QCOMPARE(min, -2.0);
        QCOMPARE(max, 7.0);

        min = 9999999.0, max = -9999999.0;
        // The end index is exclusive: only the marker and -2 are searched, and both results are -2
        // x 1000. Were index 3 included, the maximum would be 7000.
        QVERIFY(CGraphWindow::FindMinMaxValues(&values, 1, 3, min, max, 1000.0));
        QCOMPARE(min, -2000.0);
        QCOMPARE(max, -2000.0);

        // Nothing found is told apart from any result, whatever the factor.
        min = 9999999.0, max = -9999999.0;
        QVERIFY(!CGraphWindow::FindMinMaxValues(&values, 1, 2, min, max, 1000.0));
        CSafeArray<double> empty;
        QVERIFY(!CGraphWindow::FindMinMaxValues(&empty, 0, 10, min, max, 1.0));
        // Indexes below zero are passed over, and 0 as an exclusive end leaves out the first
        // value, so nothing is found.
        QVERIFY(!CGraphWindow::FindMinMaxValues(&values, -5, 0, min, max, 1.0));
    }
};

QUVARIN_TEST_MAIN(TestGraphAxes)
#include "tst_graphaxes.moc"
