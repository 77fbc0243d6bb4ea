// Graph cursors and input: placing by command, click, double click, drag and keys; the searches
// at slow and mixed rates; read-out texts; slope, tangent and area; zoom, pan, scale drags,
// remove plot and crop driven through the window's own mouse events; review pictures.
#include "graphfixture.h"
#include "paintrecorder.h"
#include "testmain.h"

#include "core/datafolder.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include <cmath>
#include <limits>

using namespace quvarin::test;

namespace
{

constexpr double kNoValue = CDataBranch::NoValue;

// The pictures go into a folder beside the one that holds the test program. initTestCase() creates
// it first, because QImage::save() does not create folders.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Sample i has the value i x step, so a test can tell from the index which value to expect: sample
// 30 is 3.0 at the default step. A count of 0 gives an empty series, which clampedIndexes() uses.
QVector<double> ramp(int n, double step = 0.1)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << i * step;
    return y;
}

// A shown time graph on the fixture's data with fixed ranges: X 0 … xMax, Y 0 … 10.
struct CursorBench {
    GraphFixture f;
    CGraphWindow *graph = nullptr;

    CursorBench() { graph = f.graph(); }
    // Returns the key of the new series, not its plot index. Plot indexes follow the order of the
    // calls, so the first series added is plot 0.
    int add(const QVector<double> &y, double interval = 1.0, const QColor &color = Qt::blue)
    {
        const int key = f.series(1, y, interval);
        CGraphPlot p = GraphFixture::plot(key, 0, 0.0, 10.0, false);
        p.m_color = color;
        graph->AddPlot(p);
        return key;
    }
    void show(double xMax)
    {
        graph->resize(800, 560);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        // The ranges are written after the scales are rebuilt, because the loops below run over
        // the scales and plots as they then stand. The plot rectangle is updated last, before the
        // repaint, so that at() works with the final layout.
        graph->RebuildScales();
        for (CGraphScale &s : graph->m_scales) {
            s.m_min = 0.0;
            s.m_max = 10.0;
        }
        for (CGraphPlot &p : graph->m_plots) {
            p.m_min = 0.0;
            p.m_max = 10.0;
        }
        graph->m_xMin = 0.0;
        graph->m_xMax = xMax;
        graph->UpdateInternalrect();
        graph->RepaintGraph(0);
    }
    // Pixel of an X value (in the longest series' samples) and a Y value.
    QPoint at(double x, double y) const
    {
        const QRect &r = graph->m_plotRect;
        return QPoint(RealXToPtX(x, graph->m_xMin, graph->m_xMax, r), RealYToPtY(y, 0.0, 10.0, r));
    }
    QImage render()
    {
        QImage image(graph->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The tests write cursor and mode members directly, so the flag is set here for each
        // picture instead of relying on some call to have set it.
        graph->m_bPlotNeedsPaint = true;
        graph->DrawGraphWindow(&painter, nullptr);
        return image;
    }
};

// True as soon as one pixel of the area is within the tolerance in red, green and blue alike. The
// area is cut to the image, so one wholly outside it gives false, which a negated check has to
// take into account.
bool hasColour(const QImage &image, const QRect &area, const QColor &c, int tolerance = 40)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance
                && std::abs(p.blue() - c.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt Test runs initTestCase() first and then each slot, once per row where a _data slot exists.
// Some tests send real mouse and key events to the window; others set members such as
// m_cursorIndex directly and call a single method, so that its result does not depend on where a
// click would have landed.
class TestGraphCursors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void toolbarCursorsAndInfo()
    {
        CursorBench b;
        const int key = b.add(ramp(100));
        b.show(99);
        int i1 = 7, i2 = 8, xKey = 9;
        // Without a cursor the call returns -1 and must leave its three arguments alone; the sum 7
        // + 8 + 9 = 24 checks them together.
        QCOMPARE(b.graph->GetCursorsInfo(i1, i2, xKey), -1);
        QCOMPARE(i1 + i2 + xKey, 24);

        b.graph->OnCursor();
        // The middle of the view 0 to 99 is 49.5, which goes to sample 50, whose ramp value is
        // 5.0.
        QCOMPARE(b.graph->m_cursorIndex, 50);
        QCOMPARE(b.graph->m_cursorY, 5.0);
        b.graph->OnCursor2();
        // Halfway between cursor 1 and the visible end.
        QCOMPARE(b.graph->m_cursor2Index, (99 + 50) / 2);
        QCOMPARE(b.graph->m_cursorSpan, 74 - 50);
        QCOMPARE(b.graph->GetCursorsInfo(i1, i2, xKey), key);
        QCOMPARE(i1, 50);
        QCOMPARE(i2, 74);
        QCOMPARE(xKey, -1);

        // Toggling off removes both.
        b.graph->OnCursor();
        QCOMPARE(b.graph->m_cursorPlot, -1);
        QCOMPARE(b.graph->m_cursor2Plot, -1);
        QCOMPARE(b.graph->GetCursorsInfo(i1, i2, xKey), -1);
        // i1 still holds 50 from the earlier call, since a call without a cursor writes nothing.
        QCOMPARE(i1, 50);

        // A view right of the data still lands on a sample of the series.
        b.graph->m_xMin = 200;
        b.graph->m_xMax = 300;
        // The cursor was switched off above, so this call places it again. The middle of the view
        // is 250, far past the data, and the index is held at the last sample, 99.
        b.graph->OnCursor();
        QCOMPARE(b.graph->m_cursorIndex, 99);
    }

    void cursor2KeepsSpanOnAnotherPlot()
    {
        CursorBench b;
        b.add(QVector<double>(100, 2.0));
        b.add(QVector<double>(100, 8.0), 1.0, Qt::red);
        b.show(99);
        b.graph->SelectCursorPlot(0, false, nullptr);
        // The cursors are moved to known samples by hand, 20 and 30, so that the span of 10 does
        // not depend on where the select calls put them.
        b.graph->m_cursorIndex = 20;
        b.graph->m_cursorX = 20;
        b.graph->SelectCursor2Plot(nullptr, false);
        b.graph->m_cursor2Index = 30;
        b.graph->m_cursorSpan = 10;
        // Drag cursor 1 onto the other plot.
        b.graph->m_draggedCursor = 1;
        b.graph->DoDragCursor(b.at(40, 8.0));
        QCOMPARE(b.graph->m_cursorPlot, 1);
        QCOMPARE(b.graph->m_cursor2Plot, 1);
        QCOMPARE(b.graph->m_cursorIndex, 40);
        // Cursor 2 follows at the kept distance: 40 + 10 = 50. It also changes to plot 1, as both
        // cursors belong to the same plot.
        QCOMPARE(b.graph->m_cursor2Index, 50);
        QCOMPARE(b.graph->m_cursorSpan, 10);
    }

    void clickDoubleClickAndKeys()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(30, 3.0));
        QCOMPARE(b.graph->m_cursorPlot, 0);
        QCOMPARE(b.graph->m_cursorIndex, 30);
        QTest::mouseDClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(60, 6.0));
        QCOMPARE(b.graph->m_cursor2Plot, 0);
        QCOMPARE(b.graph->m_cursor2Index, 60);
        QCOMPARE(b.graph->m_cursorSpan, 30);

        // Keys move cursor 2 while it exists and stop at the ends.
        QTest::keyClick(b.graph, Qt::Key_Right);
        QCOMPARE(b.graph->m_cursor2Index, 61);
        // Cursor 2 is removed here, so the keys below act on cursor 1.
        b.graph->SelectCursor2Plot(nullptr, true);
        b.graph->m_cursorIndex = 1;
        QTest::keyClick(b.graph, Qt::Key_Left);
        // The first press goes from sample 1 to 0; the second finds the cursor at the start and
        // must not take the index to -1. The same is done at the other end with 98 and 99.
        QTest::keyClick(b.graph, Qt::Key_Left);
        QCOMPARE(b.graph->m_cursorIndex, 0);
        b.graph->m_cursorIndex = 98;
        QTest::keyClick(b.graph, Qt::Key_Right);
        QTest::keyClick(b.graph, Qt::Key_Right);
        QCOMPARE(b.graph->m_cursorIndex, 99);
        QCOMPARE(b.graph->m_cursorY, 99 * 0.1);

        // Dragging cursor 1 by its marker.
        b.graph->RepaintGraph(0);
        const QPoint from = b.graph->m_cursorPos;
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, from);
        QCOMPARE(b.graph->m_draggedCursor, 1);
        // The move event is built by hand so that it carries the left button as held, and
        // sendEvent() delivers it before the release that follows.
        QMouseEvent move(QEvent::MouseMove, b.at(70, 7.0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &move);
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(70, 7.0));
        QCOMPARE(b.graph->m_cursorIndex, 70);
        QVERIFY(b.graph->m_bCursorsWithGraph);

        // In compare mode a double click places the comparison cursor, not cursor 2.
        b.f.host.m_compareMode = true;
        QTest::mouseDClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(20, 2.0));
        QCOMPARE(b.graph->m_cursor2Plot, -1);
        QCOMPARE(b.graph->m_cursor3Plot, 0);
        QCOMPARE(b.graph->m_cursor3Index, 20);
        QCOMPARE(b.graph->m_cursorIndex, 70);
    }

    void slowAndMixedRates()
    {
        // Two plots, one sample every 2 s: the click picks the plot under the mouse.
        {
            CursorBench b;
            b.add(QVector<double>(50, 2.0), 2.0);
            b.add(QVector<double>(50, 8.0), 2.0, Qt::red);
            b.show(49);
            // X is given in samples, so 25 means sample 25 of both series, which is 50 s at one
            // sample every 2 s. The plots differ only in height, 2 and 8, so the height of the
            // click has to decide.
            QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(25, 2.0));
            QCOMPARE(b.graph->m_cursorPlot, 0);
            QCOMPARE(b.graph->m_cursorIndex, 25);
            // The first cursor is taken away so that the second click places a new one rather than
            // finding the old one in place.
            b.graph->SelectCursorPlot(-1, false, nullptr);
            QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(25, 8.0));
            QCOMPARE(b.graph->m_cursorPlot, 1);
        }
        // Mixed rates: 1 s and 0.5 s; the click at 20 s picks sample 40 of the faster series.
        {
            CursorBench b;
            b.add(QVector<double>(100, 2.0), 1.0);
            b.add(QVector<double>(100, 8.0), 0.5, Qt::red);
            b.show(99);
            // The 1 s series lasts longer and gives the X scale, so X 20 is 20 s. In the 0.5 s
            // series that time is sample 20 / 0.5 = 40.
            QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(20, 8.0));
            QCOMPARE(b.graph->m_cursorPlot, 1);
            QCOMPARE(b.graph->m_cursorIndex, 40);
        }
    }

    // A series whose X values lie far out (a damaged or foreign file): placing, clicking, a
    // second cursor, dragging and the XY search all land on samples of the series or on none,
    // worked out without an overflowing cast or sum.
    void farOutXValues_data()
    {
        QTest::addColumn<double>("firstX");
        // 3e9 is above 2147483647, the largest 32-bit int, so casting such an X value to int would
        // overflow. With 1e300 the steps of 1 between samples are lost to rounding too, and all
        // ten X values are equal.
        QTest::newRow("past the int range") << 3e9;
        QTest::newRow("far negative") << -3e9;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("hugely negative") << -1e300;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }
    void farOutXValues()
    {
        QFETCH(double, firstX);
        CursorBench b;
        const int key = b.add(ramp(10));
        const int xKey = b.add(ramp(10), 1.0, Qt::red);
        CDataBranch *series = b.f.branch(key);
        // The X values are replaced before show(), so the first drawing already runs with them.
        series->m_X.RemoveAll();
        for (int i = 0; i < 10; ++i)
            series->m_X.Add(firstX + i);
        b.show(10);
        // -1 means that no sample was found and is as good a result as an index from 0 to 9.
        const auto inSeries = [](int index) { return index >= -1 && index < 10; };

        // For a negative first X the index is not compared; the row only makes the call. A NaN is
        // not below zero, so that row does check the index.
        QVERIFY(inSeries(b.graph->FindSampleIndexByTime(series, 5.0)) || firstX < 0);
        int index = 3;
        b.graph->FindMatchingTimeY(series, 4.0, index, 2);
        QVERIFY(inSeries(index));
        b.graph->SelectCursorPlot(-1, true, nullptr);
        QVERIFY(inSeries(b.graph->m_cursorIndex));
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(5, 0.5));
        QVERIFY(inSeries(b.graph->m_cursorIndex));
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->SelectCursor2Plot(nullptr, false);
        QVERIFY(inSeries(b.graph->m_cursor2Index));
        QPoint p = b.at(7, 0.7);
        b.graph->SelectCursor2Plot(&p, false);
        QVERIFY(inSeries(b.graph->m_cursor2Index));
        b.graph->m_draggedCursor = 1;
        b.graph->DoDragCursor(b.at(6, 0.6));
        QVERIFY(inSeries(b.graph->m_cursorIndex));
        // The text itself is not compared. The call only has to get through with X values of this
        // size.
        b.graph->cursor1Text();

        // As the Y of an XY graph over a normal X series: no sample of it has an X value (a first X
        // without a value counts as 0).
        CGraphPlot xPlot = b.graph->GetPlot(1);
        b.graph->SetXPlot(&xPlot, false, 1);
        b.graph->m_graphType = CGraphWindow::XYGraph;
        // The X series is hidden so that it is not a candidate itself; the search is left with
        // plot 0, whose X values are the far-out ones.
        b.graph->m_plots[1].m_bVisible = false;
        int plotIndex = 0;
        int sample = 0;
        b.graph->FindNearestXYPlot(&p, plotIndex, sample);
        // Both variables start at 0, so a result of -1 must have been written by the search. In
        // the NaN row a sample may be found, and then it has to lie in the series.
        QCOMPARE(plotIndex, std::isnan(firstX) ? 0 : -1);
        QVERIFY(std::isnan(firstX) ? inSeries(sample) : sample == -1);
        QCOMPARE(xKey, b.graph->m_xPlot.m_key);
    }

    void clampedIndexes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        // The view runs from 0 to 10, so its middle lies past the end of each of these series and
        // the index has to be held at count - 1. For the empty series that gives -1, no sample.
        QTest::newRow("empty") << 0 << -1;
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("two") << 2 << 1;
    }
    void clampedIndexes()
    {
        QFETCH(int, count);
        QFETCH(int, expected);
        CursorBench b;
        b.add(ramp(count));
        b.show(10);
        b.graph->SelectCursorPlot(0, false, nullptr);
        QCOMPARE(b.graph->m_cursorIndex, expected);
        // The toolbar command toggles, so the cursor is removed first; otherwise OnCursor() would
        // switch it off instead of placing it.
        b.graph->SelectCursorPlot(-1, false, nullptr);
        b.graph->OnCursor();
        QCOMPARE(b.graph->m_cursorIndex, expected);
        if (expected >= 0) {
            b.graph->SelectCursor2Plot(nullptr, false);
            QVERIFY(b.graph->m_cursor2Index >= 0 && b.graph->m_cursor2Index < count);
        }
        // Reading one past the end gives no value and keeps the index.
        int index = 5;
        const double y = b.graph->FindMatchingTimeY(b.f.branch(b.graph->m_plots.at(0).m_key), 1000, index, 0);
        QCOMPARE(index, count == 0 ? 0 : 5);
        QCOMPARE(y, count == 0 ? 0.0 : kNoValue);
    }

    void readouts_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<bool>("slope");
        QTest::addColumn<bool>("xy");
        QTest::addColumn<QString>("cursor1");
        QTest::addColumn<QString>("cursor2");
        // The differences come from samples 5 and 8 at one sample per second: dx is 3 s, dy is 1.6
        // - 1.0 = 0.6 and 1/dt is 1 / 3, shown as 0.33.
        QTest::newRow("time rate 7") << 7 << 0 << false << false << "S x=5s  y=1u F"
                                     << "x=8s  y=1.6u dx=3s dy=0.6u  1/dt=0.33";
        // Prefix 2 multiplies the value by 1000 and puts an m before the unit: 1.0 becomes 1000mu.
        QTest::newRow("time rate 13 milli") << 13 << 2 << false << false << "S x=5s  y=1000mu F"
                                            << "x=8s  y=1600mu dx=3s dy=600mu  1/dt=0.33";
        // The samples rise by 0.2 each second, which is the slope shown. It stands between the
        // value and the formula text.
        QTest::newRow("slope") << 3 << 0 << true << false << "S x=5s  y=1u Slope = 0.2 F"
                               << "x=8s  y=1.6u dx=3s dy=0.6u  1/dt=0.33";
        // On an XY graph the X read-out uses the X plot's unit, and 1/dt is dropped. Slope mode is
        // on in both XY rows and must add no text.
        QTest::newRow("xy") << 7 << 0 << true << true << "S x=5v  y=1u F" << "x=8v  y=1.6u dx=3 dy=0.6u";
        // Both axes in a chosen prefix: the read-outs agree with the scales.
        QTest::newRow("xy milli") << 7 << 2 << true << true << "S x=5000mv  y=1000mu F"
                                  << "x=8000mv  y=1600mu dx=3 dy=600mu";
    }
    void readouts()
    {
        QFETCH(int, rateCode);
        QFETCH(int, prefix);
        QFETCH(bool, slope);
        QFETCH(bool, xy);
        QFETCH(QString, cursor1);
        QFETCH(QString, cursor2);
        CursorBench b;
        const int key = b.add(QVector<double> { 0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8 });
        CDataBranch *s = b.f.branch(key);
        s->m_Name = QStringLiteral("S");
        s->m_Formula = QStringLiteral("F");
        s->m_RateCode = rateCode;
        b.show(9);
        b.graph->m_plots[0].m_unit = QStringLiteral("u");
        b.graph->m_plots[0].m_unitPrefix = prefix;
        b.graph->m_bSlopeMode = slope;
        if (xy) {
            b.graph->m_graphType = CGraphWindow::XYGraph;
            b.graph->m_xPlot.m_unit = QStringLiteral("v");
            b.graph->m_xPlot.m_unitPrefix = prefix;
        }
        // The cursors are written member by member, position and value alike, so that only the
        // formatting is tested and not the placing.
        b.graph->m_cursorPlot = b.graph->m_cursor2Plot = 0;
        b.graph->m_cursorIndex = 5;
        b.graph->m_cursor2Index = 8;
        b.graph->m_cursorX = 5;
        b.graph->m_cursor2X = 8;
        b.graph->m_cursorY = 1.0;
        b.graph->m_cursor2Y = 1.6;
        b.graph->m_cursorSpan = 3;
        QCOMPARE(b.graph->cursor1Text(), cursor1);
        QCOMPARE(b.graph->cursor2Text(), cursor2);
    }

    void errorBarsAndCompareReadout()
    {
        CursorBench b;
        const int key = b.add(ramp(10));
        CDataBranch *s = b.f.branch(key);
        s->m_Name = QStringLiteral("S");
        // The bars lie 0.5 above and below the index itself, so the text also tells the sample:
        // 6.5 and 5.5 belong to sample 6.
        for (int i = 0; i < 10; ++i)
            s->addErrorBarValues(i + 0.5, i - 0.5);
        const int other = b.add(ramp(10), 2.0);
        b.show(9);
        b.graph->m_plots[0].m_unit = QStringLiteral("u");
        b.graph->m_plots[1].m_unit = QStringLiteral("u");
        b.graph->SelectCursorPlot(0, false, nullptr);
        QVERIFY(b.graph->cursor1Text().endsWith(QStringLiteral(" Above:6.5u Below:5.5u")));
        // The comparison cursor on another run: dx is the difference of the two times.
        b.graph->m_cursor3Plot = 1;
        b.graph->m_cursor3Index = 4;
        b.graph->m_cursor3X = 4;
        b.graph->m_cursor3Y = 0.4;
        // Each run is timed by its own interval: sample 4 at 2 s is 8 s and cursor 1 on sample 6
        // at 1 s is 6 s. That gives dx 2 s, 1/dt 0.5 and dy 0.4 - 0.6 = -0.2.
        QCOMPARE(b.graph->cursor3Text(), QStringLiteral("x=8s  y=0.4u dx=2s dy=-0.2u 1/dt=0.5"));
        Q_UNUSED(other);
        // Zero interval: 1/dt prints 0, not inf.
        s->m_Interval = 0.0;
        b.graph->m_cursor2Plot = 0;
        b.graph->m_cursor2Index = 7;
        b.graph->m_cursorSpan = 1;
        QVERIFY(b.graph->cursor2Text().endsWith(QStringLiteral("1/dt=0")));
    }

    void slopeAndArea()
    {
        CursorBench b;
        const int key = b.add(QVector<double> { 1, 2, 4, kNoValue, 8, -2, -2 }, 0.5);
        b.show(6);
        // The slope needs a sample on either side, so the first and the last sample have none and
        // give the no-value marker.
        QCOMPARE(b.graph->CalculateSlope(0, 0), kNoValue);
        QCOMPARE(b.graph->CalculateSlope(6, 0), kNoValue);
        // The neighbours of sample 1 are 1 and 4, and they are two intervals of 0.5 s apart: (4 -
        // 1) / 1.0 = 3.0.
        QCOMPARE(b.graph->CalculateSlope(1, 0), 3.0);
        QCOMPARE(b.graph->CalculateSlope(4, 0), kNoValue); // neighbour without value
        CSafeArray<double> none;
        long from = 0, to = 6;
        // 0.5 × (2 + 4 + 8 − 2 − 2): the marker is skipped.
        QCOMPARE(b.graph->GetArea(0, from, to, nullptr, none), 5.0);
        from = to = 2;
        QCOMPARE(b.graph->GetArea(0, from, to, nullptr, none), 0.0);
        b.graph->m_plots[0].m_unit = QStringLiteral("u");
        b.graph->m_cursorPlot = 0;
        // The area is shown with four significant digits, and its unit is the plot's unit times
        // seconds.
        QCOMPARE(b.graph->areaText(1.23456), QStringLiteral("Area = 1.235 (u*s)"));
        Q_UNUSED(key);
    }

    // A read-out wider than the room on either side of the cursor stays inside the plot, its
    // text elided, instead of running off past the graph's left edge.
    void readOutStaysInThePlot()
    {
        CursorBench b;
        QVector<double> y;
        for (int i = 0; i < 100; ++i)
            y << 5 + 4 * std::sin(i / 15.0);
        const int key = b.add(y);
        b.f.branch(key)->m_Name = QStringLiteral("Temperature of the water in the second beaker");
        b.show(99);
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->m_cursorIndex = 50;
        b.graph->m_cursorX = 50;
        b.graph->m_cursorY = y.at(50);
        b.graph->m_bSlopeMode = true;
        // The window is narrowed only after the cursor stands, which leaves too little room on
        // both sides of it for the long series name. The plot rectangle is updated before it is
        // copied, so the comparison uses the narrow layout.
        b.graph->resize(420, 560);
        b.graph->UpdateInternalrect();
        const QRect plot = b.graph->m_plotRect;
        quvarin::test::PaintRecorder recorder(b.graph->size());
        {
            // The painter lives in its own block so that it has finished with the recorder before
            // the recorded texts are read.
            QPainter painter(&recorder);
            b.graph->DrawCursor(&painter);
        }
        bool found = false;
        for (const quvarin::test::PaintRecorder::Text &text : recorder.texts) {
            if (!text.text.startsWith(QLatin1String("Temperature")))
                continue;
            found = true;
            QVERIFY2(text.pos.x() >= plot.left(), qPrintable(QString::number(text.pos.x())));
            // 0x2026 is the ellipsis character, which shows that the text was shortened and not
            // just moved.
            QVERIFY(text.text.endsWith(QChar(0x2026)));
        }
        // Without this the test would also pass if the read-out had not been drawn at all, since
        // the loop would skip every text.
        QVERIFY(found);
    }

    void tangentAndAreaPixels()
    {
        CursorBench b;
        QVector<double> y;
        for (int i = 0; i < 100; ++i)
            y << 5 + 4 * std::sin(i / 15.0);
        b.add(y, 1.0, QColor(0, 0, 255));
        b.show(99);
        // Slope mode: a tangent in the plot colour runs 70 px each way of the cursor.
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->m_cursorIndex = 0;
        b.graph->m_cursorX = 0;
        b.graph->m_cursorY = y.at(0);
        b.graph->m_bSlopeMode = true;
        // Taken at sample 0 with slope mode on; it is compared further down with the picture of
        // the same cursor with slope mode off.
        QImage none = b.render();
        b.graph->m_cursorIndex = 30;
        b.graph->m_cursorX = 30;
        b.graph->m_cursorY = y.at(30);
        QImage with = b.render();
        const QPoint c = b.graph->m_cursorPos;
        // The strip covers 68 to 63 px left of the cursor, just inside the far end of the tangent,
        // and its 80 px of height leave room for the slope.
        QVERIFY(hasColour(with, QRect(c.x() - 68, c.y() - 40, 6, 80), QColor(0, 0, 255)));
        // No slope at the first sample: the same picture as without slope mode.
        b.graph->m_cursorIndex = 0;
        b.graph->m_cursorX = 0;
        b.graph->m_cursorY = y.at(0);
        b.graph->m_bSlopeMode = false;
        QCOMPARE(b.render(), none);
        QVERIFY(with.save(reviewFolder() + QStringLiteral("/graph_cursor_slope.png")));

        // Area mode: shaded between the cursors, above the zero line.
        b.graph->m_bSlopeMode = false;
        b.graph->m_cursorIndex = 20;
        b.graph->m_cursorX = 20;
        b.graph->m_cursorY = y.at(20);
        b.graph->SelectCursor2Plot(nullptr, false);
        b.graph->m_bAreaMode = true;
        const QImage area = b.render();
        // The point lies about midway between the cursors, moved by 0.3 so that it is not on a
        // sample, and just above the zero line. The small tolerance of 5 lets even a light shade
        // count as not white.
        const QPoint mid = b.at((20 + b.graph->m_cursor2Index) / 2.0 + 0.3, 0.25);
        QVERIFY(!hasColour(area, QRect(mid, QSize(1, 1)), Qt::white, 5));
        // X 5.3 lies left of cursor 1 at sample 20, at the same height, so the shading must not
        // reach it.
        const QPoint outside = b.at(5.3, 0.25);
        QVERIFY(hasColour(area, QRect(outside, QSize(1, 1)), Qt::white, 5));
        QVERIFY(area.save(reviewFolder() + QStringLiteral("/graph_cursor_area.png")));
    }

    void boxSides()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        // Near the right edge the box goes left; near the top it goes below.
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->m_cursorIndex = 98;
        b.graph->m_cursorX = 98;
        b.graph->m_cursorY = 9.8;
        const QImage image = b.render();
        const QPoint c = b.graph->m_cursorPos;
        // The probe is a column 1 px wide, 50 px right of the cursor. The second condition covers
        // a window too narrow to have that column.
        QVERIFY(!hasColour(image, QRect(c.x() + 50, c.y() + 25, 1, 10), Qt::white, 2) || c.x() + 50 > image.width());
        // Looks for the plot's blue 100 to 41 px left of the cursor and 22 to 38 px below it,
        // where the box stands after moving left and down.
        QVERIFY(hasColour(image, QRect(c.x() - 100, c.y() + 22, 60, 17), Qt::blue, 30));
    }

    // Cursor 1 and 2 close together under the share button, with the Area label: each read-out
    // keeps clear of the others and of the button, inside the plot.
    void readOutsKeepClearOfEachOtherAndTheShareButton()
    {
        CursorBench b;
        QVector<double> y;
        for (int i = 0; i < 100; ++i)
            y << 5 + 3 * std::sin(i / 15.0);
        b.add(y, 1.0, QColor(0, 120, 0));
        b.show(99);
        // The window lays the button out over the plot's middle once the plot has its size.
        b.graph->resize(801, 560);
        b.graph->resize(800, 560);
        const QPushButton *share = b.graph->m_pShareButton;
        QVERIFY(share && share->isVisible());
        const QRect button = share->geometry();
        // A reference, so the two lambdas and the checks below follow the graph's current plot
        // rectangle. The button's rectangle above is a copy.
        const QRect &r = b.graph->m_plotRect;
        QVERIFY(r.contains(button));
        // Turns a pixel row back into a value on the 0 to 10 axis, the reverse of at(). indexAt
        // does the same for X over 0 to 99 and rounds to the nearest sample, as a cursor can only
        // stand on one.
        const auto valueAt = [&r](int py) { return 10.0 * (r.bottom() - py) / double(r.bottom() - r.top()); };
        const auto indexAt = [&r](int px) {
            return int(std::lround(99.0 * (px - r.left()) / double(r.right() - r.left())));
        };
        // Cursor 1's box would stand on the button, cursor 2's on both.
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->m_cursorIndex = indexAt(button.left() + 20);
        b.graph->m_cursorX = b.graph->m_cursorIndex;
        b.graph->m_cursorY = valueAt(button.bottom() + 40);
        b.graph->SelectCursor2Plot(nullptr, false);
        b.graph->m_cursor2Index = indexAt(button.left() + 10);
        b.graph->m_cursor2X = b.graph->m_cursor2Index;
        // The cursors end up about 10 px apart across and 22 px apart in height, too close for two
        // boxes at their usual places. The values need not lie on the curve, because they are
        // written directly.
        b.graph->m_cursor2Y = valueAt(button.bottom() + 62);
        b.graph->m_bAreaMode = true;
        // The read-out rectangles are taken after this drawing, which lays them out for the
        // cursors set above.
        b.render();

        const QVector<QRect> boxes { b.graph->m_readOuts.at(CGraphWindow::AreaReadOut),
            b.graph->m_readOuts.at(CGraphWindow::Cursor1ReadOut),
            b.graph->m_readOuts.at(CGraphWindow::Cursor2ReadOut) };
        const auto text = [](const QRect &box) {
            return QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
        };
        for (int i = 0; i < boxes.size(); ++i) {
            // An empty rectangle intersects nothing, so a read-out that was never placed would
            // pass the overlap checks below.
            QVERIFY2(!boxes.at(i).isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(r.contains(boxes.at(i)), qPrintable(text(boxes.at(i))));
            QVERIFY2(!boxes.at(i).intersects(button),
                qPrintable(text(boxes.at(i)) + QStringLiteral(" / ") + text(button)));
            // Starting at i + 1 compares each pair once and never a box with itself.
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes.at(i).intersects(boxes.at(j)),
                    qPrintable(text(boxes.at(i)) + QStringLiteral(" / ") + text(boxes.at(j))));
        }
        // The area label stays centred over the plot.
        QVERIFY(std::abs(boxes.at(0).center().x() - r.center().x()) <= 1);
        QVERIFY(b.graph->grab().save(reviewFolder() + QStringLiteral("/graph_readouts_share_button.png")));

        // Area mode off: no area label is kept.
        b.graph->m_bAreaMode = false;
        b.render();
        QVERIFY(b.graph->m_readOuts.at(CGraphWindow::AreaReadOut).isEmpty());
    }

    void twoCursorsReviewPicture()
    {
        CursorBench b;
        QVector<double> y;
        for (int i = 0; i < 200; ++i)
            y << 5 + 3 * std::sin(i / 20.0);
        const int key = b.add(y, 0.1, QColor(200, 30, 30));
        // There is no value to compare here: the test passes when the window can be grabbed and
        // the picture saved.
        b.f.branch(key)->m_RateCode = 11;
        b.show(199);
        b.graph->OnCursor();
        b.graph->OnCursor2();
        QVERIFY(b.graph->grab().save(reviewFolder() + QStringLiteral("/graph_two_cursors.png")));
    }

    void zoomBothDirections()
    {
        QList<QPair<double, double>> results;
        for (int direction = 0; direction < 2; ++direction) {
            CursorBench b;
            b.add(ramp(100));
            b.show(99);
            b.graph->m_toolMode = 1;
            // Both corners are worked out before the drag, while the view is still 0 to 99. The
            // second round swaps them, so the band is pulled from bottom right to top left and
            // must give the same view.
            QPoint a = b.at(20, 8), c = b.at(60, 2);
            if (direction)
                std::swap(a, c);
            QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, a);
            QMouseEvent move(QEvent::MouseMove, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b.graph, &move);
            QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, c);
            // A pixel covers a fraction of a sample, so the new ends can only be near 20 and 60.
            // The upper Y end is 8 whichever corner was pressed first.
            QVERIFY(std::abs(b.graph->m_xMin - 20) < 0.5);
            QVERIFY(std::abs(b.graph->m_xMax - 60) < 0.5);
            QVERIFY(std::abs(b.graph->m_plots.at(0).m_max - 8) < 0.1);
            QCOMPARE(b.graph->m_zoomRect, QRect(0, 0, 0, 0));
            results << qMakePair(b.graph->m_xMin, b.graph->m_xMax);
        }
        QCOMPARE(results.at(0), results.at(1));

        // A band of 4 px or less changes nothing.
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        b.graph->m_toolMode = 1;
        const QPoint a = b.at(20, 8);
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, a);
        // The band is 4 px wide but 30 px high, so its width alone is enough to rule out the zoom.
        QMouseEvent move(QEvent::MouseMove, a + QPoint(4, 30), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &move);
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, a + QPoint(4, 30));
        QCOMPARE(b.graph->m_xMin, 0.0);
        QCOMPARE(b.graph->m_xMax, 99.0);
    }

    void panAndBarBounds()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(50);
        b.graph->m_toolMode = 4;
        const QPoint a = b.at(30, 5);
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, a);
        QMouseEvent move(QEvent::MouseMove, b.at(20, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &move);
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(20, 5));
        // Dragging from 30 back to 20 pulls the content left by 10, so the view 0 to 50 becomes
        // about 10 to 60.
        QVERIFY(std::abs(b.graph->m_xMin - 10) < 0.3);
        QVERIFY(std::abs(b.graph->m_xMax - 60) < 0.3);

        // A bar graph keeps its view inside 0 … n.
        b.graph->m_graphType = CGraphWindow::BarGraph;
        b.graph->m_xMin = 0;
        b.graph->m_xMax = 50;
        b.graph->m_bPanning = true;
        b.graph->m_lastDragPoint = b.at(10, 5);
        b.graph->DoDragPan(b.at(30, 5));
        // Dragging right by 20 would take the view to -20 to 30. It is held at 0 and keeps its
        // width of 50 instead of being cut short.
        QCOMPARE(b.graph->m_xMin, 0.0);
        QCOMPARE(b.graph->m_xMax, 50.0);
        // This point is worked out with the view still at 0 to 50, and the one passed below with
        // 40 to 90. They lie 1.4 plot widths apart, a shift of 70, which would give 110 to 160;
        // the view stops at 50 to 100 with its width unchanged.
        b.graph->m_lastDragPoint = b.at(40, 5);
        b.graph->m_xMin = 40;
        b.graph->m_xMax = 90;
        b.graph->DoDragPan(b.at(10, 5));
        QCOMPARE(b.graph->m_xMax, 100.0);
        QCOMPARE(b.graph->m_xMin, 50.0);
    }

    void removePlot_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("plotsLeft");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 2;
    }
    void removePlot()
    {
        QFETCH(int, answer);
        QFETCH(int, plotsLeft);
        CursorBench b;
        b.add(ramp(100));
        b.add(QVector<double>(100, 8.0), 1.0, Qt::red);
        b.show(99);
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->RepaintGraph(0);
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        b.f.prompt.m_answers << QMessageBox::StandardButton(answer);
        const QRect button = b.graph->GetPlotRemoveButonRect(0);
        QVERIFY(button.isValid());
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, button.center());
        // Comparing the whole list also shows that the question was asked exactly once.
        QCOMPARE(b.f.prompt.texts(), QStringList { QStringLiteral("Are you sure you want to remove this plot?") });
        QCOMPARE(b.f.prompt.m_requests.first().title, QStringLiteral("Quvarin"));
        QCOMPARE(b.graph->GetNumPlots(), plotsLeft);
        // The cursor stood on the removed plot and goes with it. After No it stays on plot 0.
        QCOMPARE(b.graph->m_cursorPlot, plotsLeft == 1 ? -1 : 0);
    }

    void scaleDrags()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        // X drag: dragging right of the press stretches the maximum down by the factor.
        const QRect &r = b.graph->m_plotRect;
        b.graph->m_scaleDrag = -1;
        b.graph->m_scaleDragXMax = 99;
        // The distances are measured from the plot's left edge: pressed at 100 px and dragged to
        // 200 px gives 100 / 200 = 0.5, and 99 x 0.5 is 49.5. The maximum at the press is kept
        // separately, so repeated moves do not multiply up.
        b.graph->m_pressPoint = QPoint(r.left() + 100, r.bottom() + 5);
        b.graph->DoDragScale(QPoint(r.left() + 200, r.bottom() + 5));
        QCOMPARE(b.graph->m_xMax, 49.5);
        // Factor 0 leaves the range.
        b.graph->DoDragScale(QPoint(r.left(), r.bottom() + 5));
        QCOMPARE(b.graph->m_xMax, 49.5);

        // Y drag from the press: the minimum stays, the maximum follows the ratio.
        b.graph->m_plots[0].m_dragMax = 10;
        b.graph->m_leftScaleIndex = 0;
        b.graph->m_scaleDrag = 1;
        b.graph->m_pressPoint = QPoint(r.left() - 5, r.top() + 100);
        b.graph->DoDragScale(QPoint(r.left() - 5, r.top() + 200));
        // The pointer goes from 100 to 200 px below the top, which doubles the maximum of 10 held
        // in m_dragMax.
        QCOMPARE(b.graph->m_plots.at(0).m_max, 20.0);
        QCOMPARE(b.graph->m_plots.at(0).m_min, 0.0);
    }

    void cyclicChildListEnds()
    {
        CursorBench b;
        const int k1 = b.add(ramp(10));
        const int k2 = b.add(ramp(10));
        b.show(9);
        // Each series lists the other as its child, so following the child keys without an end
        // condition would never return.
        b.f.branch(k1)->m_ChildKeys.Add(k2);
        b.f.branch(k2)->m_ChildKeys.Add(k1);
        for (CGraphPlot &p : b.graph->m_plots)
            p.m_dragMax = 10;
        b.graph->m_scaleDrag = 1;
        // The ratio 2.0 / 1.0 is applied to the maximum kept for the drag: 10 x 2 = 20 for both
        // plots.
        b.graph->DoDragScaleFactor(0, 1.0, 2.0);
        QCOMPARE(b.graph->m_plots.at(0).m_max, 20.0);
        QCOMPARE(b.graph->m_plots.at(1).m_max, 20.0);
        // A maximum not above the minimum keeps the range.
        b.graph->DoDragScaleFactor(0, 1.0, -1.0);
        QCOMPARE(b.graph->m_plots.at(0).m_max, 20.0);
    }

    void crop()
    {
        CursorBench b;
        const int key = b.add(ramp(100));
        b.show(99);
        b.graph->SelectCursorPlot(0, false, nullptr);
        b.graph->m_cursorIndex = 10;
        b.graph->SelectCursor2Plot(nullptr, false);
        b.graph->m_cursor2Index = 30;
        b.graph->OnCrop();
        QCOMPARE(b.graph->GetNumPlots(), 1);
        const CGraphPlot plot = b.graph->GetPlot(0);
        QVERIFY(plot.m_key != key);
        CDataBranch *cropped = b.f.branch(plot.m_key);
        QVERIFY(cropped);
        // Both cursor samples belong to the crop: 10 to 30 is 30 - 10 + 1 = 21 samples.
        QCOMPARE(cropped->m_Y.GetSize(), 21);
        QVERIFY(plot.m_name.endsWith(QStringLiteral("-crop of ") + b.f.branch(key)->m_Name));
        // The old series stays in its run.
        QVERIFY(b.f.branch(key));
        QCOMPARE(b.graph->m_cursorPlot, -1);
    }

    void xyClickAndToolbarCursor()
    {
        CursorBench b;
        b.add(QVector<double> { 1, 9, 2, 8, 3 });
        b.add(QVector<double> { 0, 2, 4, 6, 8 }, 1.0, Qt::red);
        CGraphPlot xPlot = b.graph->GetPlot(1);
        b.graph->SetXPlot(&xPlot, false, 1);
        b.graph->m_graphType = CGraphWindow::XYGraph;
        b.show(10);
        b.graph->m_plots[1].m_bVisible = false;
        b.graph->m_xMin = 0;
        b.graph->m_xMax = 10;
        // Sample 3 pairs X 6 with Y 8. The click is 3 px and 2 px off, so the nearest sample must
        // be found, and the cursor takes the sample's values, not those of the mouse.
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(6, 8) + QPoint(3, 2));
        QCOMPARE(b.graph->m_cursorPlot, 0);
        QCOMPARE(b.graph->m_cursorIndex, 3);
        QCOMPARE(b.graph->m_cursorX, 6.0);
        QCOMPARE(b.graph->m_cursorY, 8.0);
        b.graph->RepaintGraph(0);
        QCOMPARE(b.graph->m_cursorPos.x(), b.at(6, 8).x());
        // The toolbar cursor on the hidden X plot goes to the first visible plot of its scale.
        b.graph->OnCursor();
        b.graph->m_leftScaleIndex = 1;
        b.graph->m_plots[1].m_scaleIndex = b.graph->m_plots[0].m_scaleIndex;
        b.graph->OnCursor();
        QCOMPARE(b.graph->m_cursorPlot, 0);
        QCOMPARE(b.graph->m_cursorIndex, 2); // X value 4 nearest the middle 5 (first of equals)
    }

    void compareLineAndBarTooltip()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        b.f.host.m_compareMode = true;
        b.graph->m_compareLineX = b.graph->m_plotRect.center().x();
        // The press is 2 px beside the line, which is still close enough to take hold of it.
        const QPoint line(b.graph->m_compareLineX + 2, b.graph->m_plotRect.center().y());
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, line);
        QVERIFY(b.graph->m_bDraggingCompareLine);
        QMouseEvent move(QEvent::MouseMove, line + QPoint(60, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &move);
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, line + QPoint(60, 0));
        // The line goes to the pointer itself, so it moves 62 px in all: the 2 px offset of the
        // press is not kept.
        QCOMPARE(b.graph->m_compareLineX, line.x() + 60);
        QVERIFY(!b.graph->m_bDraggingCompareLine);
        // The press was used for the line, so it must not place a cursor as well.
        QCOMPARE(b.graph->m_cursorPlot, -1);

        // A bar graph shows the value of the bar under the mouse, during a run too.
        b.f.host.m_compareMode = false;
        b.graph->m_graphType = CGraphWindow::BarGraph;
        b.graph->m_bRunning = true;
        CBarData bar;
        bar.m_rect = QRect(200, 200, 40, 100);
        bar.m_value = 3.14159;
        b.graph->m_bars = { bar };
        // The point is inside the bar's rectangle, and no button is held: the tooltip comes from
        // hovering alone.
        QMouseEvent over(QEvent::MouseMove, QPoint(220, 250), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &over);
        // The tooltip may take a moment to appear, so the check is repeated for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
        QCOMPARE(QToolTip::text(), QStringLiteral("3.142"));
        // Hidden again so that it does not stay on screen during the tests that follow.
        QToolTip::hideText();
    }

    void runningIgnoresMouse()
    {
        CursorBench b;
        b.add(ramp(100));
        b.show(99);
        b.graph->m_bRunning = true;
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(30, 3));
        QCOMPARE(b.graph->m_cursorPlot, -1);
        // Running mode is ended first, since the shapes below are checked for a graph at rest.
        b.graph->m_bRunning = false;
        // Cursor shapes per band.
        const QRect &r = b.graph->m_plotRect;
        // Just below the plot lies the X scale, where a drag goes sideways; left of the plot lies
        // the Y scale, where it goes up and down. Inside the plot the normal arrow must come back.
        QMouseEvent overX(QEvent::MouseMove, QPoint(r.center().x(), r.bottom() + 5), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(b.graph, &overX);
        QCOMPARE(b.graph->cursor().shape(), Qt::SizeHorCursor);
        QMouseEvent overY(QEvent::MouseMove, QPoint(r.left() - 5, r.center().y()), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(b.graph, &overY);
        QCOMPARE(b.graph->cursor().shape(), Qt::SizeVerCursor);
        QMouseEvent inside(QEvent::MouseMove, r.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b.graph, &inside);
        QCOMPARE(b.graph->cursor().shape(), Qt::ArrowCursor);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// it; without that the program would not link.
QUVARIN_TEST_MAIN(TestGraphCursors)
#include "tst_graphcursors.moc"
