// The graph window's painting checked from pixels of fixed-size images (±2 px, ±12 per channel):
// frame and bands, column envelopes against a per-sample reference walk, the no-value marker,
// plot styles and error bars, bars, marked points, titles, the compare view, paint modes,
// rescale flags, and the copy, image-file and print paths (real PNG and PDF files).
#include "filesizelimit.h"
#include "graphfixture.h"
#include "graphreferencewalk.h"
#include "paintrecorder.h"
#include "testmain.h"

#include "app/helpers.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <limits>

using namespace quvarin::test;

namespace
{

constexpr double kNoValue = CDataBranch::NoValue;
// Both corner points belong to the rectangle, so width() gives 501 and right() gives 550, while
// the distance between the edges is 500 px. An X range of 10 therefore has 50 px per unit, and a Y
// range of 10 has 30 px per unit; the row numbers in the tests below follow from that.
const QRect kPlot(QPoint(50, 50), QPoint(550, 350)); // 500 px wide, 300 px high

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Each channel is compared alone and alpha is ignored: 200 against 212 passes, 200 against 213
// does not.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

// Channels of 244 and above count as white. A faint antialiased edge is therefore lit as soon as
// one channel falls to 243.
bool white(QRgb c)
{
    return qRed(c) > 243 && qGreen(c) > 243 && qBlue(c) > 243;
}

// Lit (non-white) rows of one image column inside the plot; {-1, -1} when none.
QPair<int, int> litRows(const QImage &image, int x, const QRect &area = kPlot)
{
    // The area's first and last rows are left out, so a frame drawn on them does not count. Only
    // the outermost lit rows are returned; a hole between them goes unnoticed, and tests that care
    // about holes look at single pixels.
    int top = -1, bottom = -1;
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        if (!white(image.pixel(x, y))) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    return { top, bottom };
}

// Whether a colour occurs within ±2 px of the point.
bool colourNear(const QImage &image, QPoint p, const QColor &color)
{
    // Searches a square of 5 by 5 pixels. Points beyond the image are skipped, so a point near the
    // border can be asked for too.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && near(image.pixelColor(q), color))
                return true;
        }
    }
    return false;
}

// Prints the graph to an A4 PDF through its print slot.
void printToPdf(CGraphWindow *graph, const QString &pdf, bool landscape)
{
    // The slot gets a prepared printer directly, so no dialog opens and the page size and
    // orientation are fixed by the caller.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    graph->on_print(&printer);
}

// The PDF's first page as pdftoppm draws it at the given resolution; null when it cannot.
QImage renderedPage(const QString &pdf, int dpi, const QString &pngBase)
{
    QProcess render;
    // With -singlefile pdftoppm adds no page number to the name, which is what lets the result be
    // loaded as pngBase plus ".png" below.
    render.start(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), pdf, pngBase });
    // False also when the program could not be started. If it ran but wrote no file, loading the
    // missing PNG gives a null image as well, so callers need only check isNull().
    if (!render.waitForFinished(60000))
        return QImage();
    return QImage(pngBase + QStringLiteral(".png"));
}

QImage blank(const QSize &size = QSize(600, 400))
{
    // A new QImage has undefined contents; without the fill the tests for white pixels would read
    // leftovers.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// A graph whose plot rectangle is fixed, so the plot lines can be drawn alone.
struct PlotBench {
    GraphFixture f;
    CGraphWindow *graph = nullptr;

    PlotBench()
    {
        graph = f.graph();
        // paintModes() shows this flag dropping on a repaint of the toolbar alone and rising on a
        // full one. The bench paints without a paint event, so the flag is raised by hand.
        graph->m_bPlotNeedsPaint = true;
    }
    // Adds one series with a plot of its own and a fixed Y range, so autoscaling does not move the
    // expected rows. The colour goes to both the branch and the plot. The returned key leads back
    // to the branch for tests that add samples, error bars or marks.
    int add(const QVector<double> &y, double yMin, double yMax, int style = 0, const QColor &color = Qt::blue)
    {
        const int key = f.series(1, y);
        f.branch(key)->m_Color = color;
        CGraphPlot p = GraphFixture::plot(key, 0, yMin, yMax, false);
        p.m_color = color;
        p.m_plotStyle = style;
        graph->AddPlot(p);
        // Written once more on the stored plot, so the wanted style holds whatever AddPlot() did
        // with it.
        graph->m_plots.last().m_plotStyle = style;
        return key;
    }
    // Draws the plot lines alone on a white image, without frame, bands or legend, so that any lit
    // pixel comes from the lines or their markers. The X range and the plot rectangle are set anew
    // at each call, which lets a test draw the same bench over several ranges.
    QImage drawLines(double xMin, double xMax)
    {
        graph->m_xMin = xMin;
        graph->m_xMax = xMax;
        graph->m_plotRect = kPlot;
        QImage image = blank();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        graph->DrawLines(&painter, 0, -1);
        return image;
    }
};

// The second plot becomes the X axis of an XY graph, scaled to the data.
void makeXY(CGraphWindow *graph)
{
    // Works on a copy of plot 1, so two plots must have been added, the Y series first. The graph
    // type is set before the scales are rebuilt and autoscaled, so that both steps already see an
    // XY graph.
    CGraphPlot xPlot = graph->GetPlot(1);
    graph->SetXPlot(&xPlot, false, 1);
    graph->m_xPlotIndex = 1;
    graph->m_graphType = CGraphWindow::XYGraph;
    graph->RebuildScales();
    graph->AutoScaleAllAxis(false);
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Runs a short python program and returns its standard output.
QString runPython(const QString &code, const QStringList &args = {})
{
    // A program that does not start, or that stops at a failed assert before printing, gives an
    // empty string, so the caller's comparison fails instead of passing unnoticed.
    QProcess p;
    p.start(python(), QStringList { QStringLiteral("-c"), code } + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestGraphPaint : public QObject
{
    Q_OBJECT

private slots:
    // QImage::save() does not create directories, so the folder must exist before a test stores a
    // picture.
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void frameAndAreas()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 2, 3, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(700, 500);
        QImage image = blank(graph->size());
        {
            // The painter lives in a block of its own so that it has ended before the pixels are
            // read. The same pattern recurs throughout the tests below.
            QPainter painter(&image);
            graph->m_bPlotNeedsPaint = true;
            graph->DrawGraphWindow(&painter, nullptr);
        }
        const QRect r = graph->m_plotRect;
        QVERIFY(near(image.pixelColor(r.center().x(), r.top()), graphcolors::plotFrame));
        // The outline's right edge lies one pixel beyond the rectangle, as QPainter strokes it.
        QVERIFY(near(image.pixelColor(r.right() + 1, r.center().y()), graphcolors::plotFrame));
        // One point is taken per area, a few pixels off its edge to stay clear of the outline:
        // inside the plot, in the band above it, and in the toolbar strip at the bottom of the
        // window.
        QVERIFY(near(image.pixelColor(r.left() + 5, r.top() + 5), Qt::white));
        QVERIFY(near(image.pixelColor(r.center().x(), r.top() - 3), graphcolors::topBarColor));
        QVERIFY(near(image.pixelColor(r.center().x(), graph->height() - 5), graphcolors::toolbarBackColor));

        // XY graph: the X band takes the X plot's colour.
        QList<int> xy { f.series(1, { 0, 1, 2, 3 }) };
        graph->AddPlotsFromKeyArray(xy);
        CGraphPlot xPlot = graph->GetPlot(1);
        // The colour is changed on the copy given to SetXPlot(), so the band 30 px below the plot
        // must take its colour from that copy.
        xPlot.m_color = QColor(200, 40, 40);
        graph->SetXPlot(&xPlot, false, 1);
        graph->m_graphType = CGraphWindow::XYGraph;
        image = blank(graph->size());
        {
            QPainter painter(&image);
            graph->DrawGraphWindow(&painter, nullptr);
        }
        QVERIFY(near(image.pixelColor(graph->m_plotRect.center().x(), graph->m_plotRect.bottom() + 30),
            QColor(200, 40, 40)));
    }

    // With 100000 samples on 500 px, each column stands for 200 samples, so drawing has to reduce
    // them to their extremes. The alternating series has both 2 and 8 in every column, the ramp
    // climbs only 0.02 per column, and the sine runs through four periods of 125 px between 1 and
    // 9.
    void envelope_data()
    {
        QTest::addColumn<QVector<double>>("y");
        QVector<double> alternating, ramp, sine;
        for (int i = 0; i < 100000; ++i) {
            alternating << (i % 2 ? 8.0 : 2.0);
            ramp << 10.0 * i / 100000.0;
            sine << 5.0 + 4.0 * std::sin(i * 2.0 * M_PI / 25000.0);
        }
        QTest::newRow("alternating") << alternating;
        QTest::newRow("ramp") << ramp;
        QTest::newRow("sine") << sine;
    }
    void envelope()
    {
        QFETCH(QVector<double>, y);
        PlotBench b;
        const int key = b.add(y, 0, 10);
        const QImage image = b.drawLines(0, y.size());
        QImage reference = blank();
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            // Keeps the reference to the plot rectangle, so nothing it draws outside can disturb
            // the comparison.
            painter.setClipRect(kPlot);
            quvarin::test::referenceWalk(&painter, b.f.branch(key), kPlot, 0, y.size(), 0, 10, Qt::blue);
        }
        // Extremes of each pixel column's samples.
        QVector<double> lo(kPlot.width() + 1, 1e300), hi(kPlot.width() + 1, -1e300);
        // The extremes are gathered from the samples themselves, apart from both drawings. Sample
        // 50000 lies half way along the range and so belongs to column 250. The start values of
        // 1e300 and -1e300 give way to the first sample of a column.
        for (int k = 0; k < y.size(); ++k) {
            const int c = RealXToPtX(k, 0, y.size(), kPlot) - kPlot.left();
            lo[c] = std::min(lo[c], y[k]);
            hi[c] = std::max(hi[c], y[k]);
        }
        // Two columns at either side are left out, as the line ends there and its neighbours are
        // missing.
        for (int x = kPlot.left() + 2; x < kPlot.right() - 2; ++x) {
            const auto mine = litRows(image, x);
            const auto ref = litRows(reference, x);
            QVERIFY2(std::abs(mine.first - ref.first) <= 1 && std::abs(mine.second - ref.second) <= 1,
                qPrintable(QStringLiteral("column %1: %2-%3 vs %4-%5")
                               .arg(x)
                               .arg(mine.first)
                               .arg(mine.second)
                               .arg(ref.first)
                               .arg(ref.second)));
            const int c = x - kPlot.left();
            // Rows count downwards, so the largest value has the smallest row. These two checks
            // ask only that the drawing reaches the column's extremes within 2 px; drawing too far
            // is caught by the comparison with the reference above.
            QVERIFY(mine.first <= RealYToPtY(hi[c], 0, 10, kPlot) + 2);
            QVERIFY(mine.second >= RealYToPtY(lo[c], 0, 10, kPlot) - 2);
        }
        // With known extremes the rows can be worked out: 8 lies at 350 - 8 * 30 = 110 and 2 at
        // 350 - 2 * 30 = 290.
        if (QTest::currentDataTag() == QLatin1String("alternating")) {
            const auto rows = litRows(image, kPlot.center().x());
            QVERIFY(std::abs(rows.first - RealYToPtY(8, 0, 10, kPlot)) <= 2);
            QVERIFY(std::abs(rows.second - RealYToPtY(2, 0, 10, kPlot)) <= 2);
        }
    }

    void noValueMarker()
    {
        PlotBench b;
        // The marker is passed over and its neighbours are joined, unlike NaN, which breaks the
        // line in gapBreaksTheLine().
        b.add({ 3, kNoValue, 5 }, 0, 10);
        const QImage image = b.drawLines(0, 2);
        // One line from (left, row of 3) to (right, row of 5): lit at the middle column.
        const int mid = kPlot.center().x();
        // The value 3 lies at row 260 and 5 at row 200, so a straight join crosses the middle
        // column at row 230.
        const int expected = (RealYToPtY(3, 0, 10, kPlot) + RealYToPtY(5, 0, 10, kPlot)) / 2;
        QVERIFY(colourNear(image, QPoint(mid, expected), Qt::blue));
        // Had the marker been drawn as a number, the line would run off towards the top or bottom
        // edge and light one of these two rows.
        for (int x = kPlot.left() + 1; x < kPlot.right(); ++x) {
            QVERIFY(white(image.pixel(x, kPlot.bottom() - 1)));
            QVERIFY(white(image.pixel(x, kPlot.top() + 1)));
        }

        PlotBench only;
        // With no real value at all there is nothing to join, and the columns looked at must stay
        // empty.
        only.add({ kNoValue, kNoValue, kNoValue, kNoValue }, 0, 10);
        const QImage none = only.drawLines(0, 3);
        for (int x = kPlot.left(); x <= kPlot.right(); x += 3)
            QCOMPARE(litRows(none, x).first, -1);
    }

    // Samples that never came (NaN) break the line: nothing is drawn across the gap, in a time
    // graph, solid or dashed, and in an XY graph, while the samples on both sides are drawn.
    void gapBreaksTheLine_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("xy");
        QTest::newRow("time graph") << 0 << false;
        QTest::newRow("time graph, dashed") << 1 << false;
        QTest::newRow("XY graph") << 0 << true;
    }
    void gapBreaksTheLine()
    {
        QFETCH(int, style);
        QFETCH(bool, xy);
        const double gap = std::numeric_limits<double>::quiet_NaN();
        PlotBench b;
        // Samples 2 and 3 are missing, which leaves one drawn piece between samples 0 and 1 and
        // another between 4 and 5.
        b.add({ 5, 5, gap, gap, 5, 5 }, 0, 10, style);
        // The X series holds the sample numbers themselves, so each point falls on the same column
        // as in the time graph and one set of expectations serves both types.
        if (xy) {
            const int xKey = b.f.series(1, { 0, 1, 2, 3, 4, 5 });
            CGraphPlot xPlot = GraphFixture::plot(xKey);
            b.graph->AddPlot(xPlot);
            xPlot = b.graph->GetPlot(1);
            b.graph->SetXPlot(&xPlot, false, 1);
            b.graph->m_graphType = CGraphWindow::XYGraph;
        }
        const QImage image = b.drawLines(0, 5);
        const int row = RealYToPtY(5, 0, 10, kPlot);
        // Five units on 500 px make 100 px per unit: 1.1 is column 160 and 3.9 is column 440.
        auto column = [](double x) { return RealXToPtX(x, 0, 5, kPlot); };
        // One lit column in the stretch is enough, because a dashed line leaves some of them
        // white.
        auto litBetween = [&](double from, double to) {
            for (int x = column(from); x <= column(to); ++x) {
                if (colourNear(image, QPoint(x, row), Qt::blue))
                    return true;
            }
            return false;
        };
        QVERIFY(litBetween(0.2, 0.8));
        QVERIFY(litBetween(4.2, 4.8));
        // Every column of the gap is checked over its full height. The stretch starts and ends 10
        // px away from samples 1 and 4, so the ends of the drawn pieces do not count.
        for (int x = column(1.1); x <= column(3.9); ++x)
            QCOMPARE(litRows(image, x).first, -1);
    }

    void styles()
    {
        // Dashed: gaps along the line in a time graph.
        auto gaps = [](const QImage &image, int row) {
            int count = 0;
            // Counts white pixels along one row, leaving out 5 px at each side; 490 columns are
            // looked at.
            for (int x = kPlot.left() + 5; x < kPlot.right() - 5; ++x)
                count += white(image.pixel(x, row)) ? 1 : 0;
            return count;
        };
        PlotBench dashed;
        dashed.add({ 5, 5, 5, 5, 5 }, 0, 10, 1);
        const int row = RealYToPtY(5, 0, 10, kPlot);
        QVERIFY(gaps(dashed.drawLines(0, 4), row) > 50);

        // Solid in an XY graph.
        PlotBench xy;
        // The X series is created first but becomes plot 1, since add() puts the Y series in as
        // plot 0.
        const int xKey = xy.f.series(1, { 0, 1, 2, 3, 4 });
        xy.add({ 5, 5, 5, 5, 5 }, 0, 10, 1);
        CGraphPlot xPlot = GraphFixture::plot(xKey);
        xy.graph->AddPlot(xPlot);
        xPlot = xy.graph->GetPlot(1);
        xy.graph->SetXPlot(&xPlot, false, 1);
        xy.graph->m_graphType = CGraphWindow::XYGraph;
        const QImage xyImage = xy.drawLines(0, 4);
        // The plot still has the dashed style, yet not a single white pixel may appear along the
        // row: an XY graph draws it solid.
        QCOMPARE(gaps(xyImage, row), 0);

        // Dots only: 6-px dots at the samples, nothing between them.
        PlotBench dots;
        dots.add({ 5, 5, 5 }, 0, 10, 3);
        const QImage dotImage = dots.drawLines(0, 2);
        QVERIFY(colourNear(dotImage, QPoint(kPlot.center().x(), row), Qt::blue));
        // The samples lie at columns 50, 300 and 550, so column 175 is half way between two dots.
        // The second point is 6 px from a dot's centre, beyond its radius of 3 px.
        QVERIFY(white(dotImage.pixel(kPlot.left() + 125, row)));
        QVERIFY(white(dotImage.pixel(kPlot.center().x() + 6, row)));

        // Error bars: two 16-px whiskers per sample, no bar between them.
        PlotBench bars;
        const int key = bars.add({ 5, 5, 5 }, 0, 10, 3);
        // The two numbers are the upper and lower ends on the Y axis, not distances from the value
        // 5.
        for (int i = 0; i < 2; ++i) // shorter than the values: the third sample has none
            bars.f.branch(key)->addErrorBarValues(7, 3);
        bars.graph->m_plots.last().m_plotStyle = 3;
        const QImage errImage = bars.drawLines(0, 2);
        const int x = kPlot.center().x();
        // The whiskers are expected at rows 140 and 260, with the sample itself at row 200.
        const int up = RealYToPtY(7, 0, 10, kPlot), down = RealYToPtY(3, 0, 10, kPlot);
        // A 1-px whisker on a whole row is spread over two rows by the antialiasing.
        auto whisker = [&](int px, int py) {
            for (int y = py - 1; y <= py + 1; ++y) {
                const QColor c = errImage.pixelColor(px, y);
                // Blending with white changes the shade, so no fixed colour is compared; it is
                // enough that red is clearly reduced and lower than both other channels.
                if (c.red() < 200 && c.red() < c.green() && c.red() < c.blue())
                    return true;
            }
            return false;
        };
        // A whisker of 16 px reaches 8 px to each side of the sample: 7 px away is still on it, 11
        // px away is not.
        QVERIFY(whisker(x - 7, up));
        QVERIFY(whisker(x + 7, down));
        QVERIFY(white(errImage.pixel(x - 11, up)));
        // Row 170 lies between the upper whisker and the dot, where a connecting bar would show.
        QVERIFY(white(errImage.pixel(x, (up + row) / 2)));
        // Just inside the right edge, where the third sample's whisker would be if it had error
        // values.
        QVERIFY(white(errImage.pixel(kPlot.right() - 2, up)));
    }

    void bars()
    {
        PlotBench b;
        b.graph->m_graphType = CGraphWindow::BarGraph;
        b.add({ 5, -2, 8, 3, 6, 1, 7, 4, 9, 2 }, -5, 10, 0, Qt::darkGreen);
        b.add({ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, -5, 10, 0, Qt::red);
        b.graph->m_plots[0].m_min = -5;
        QImage image = b.drawLines(0, 10);
        QRect outer = kPlot;
        {
            QPainter painter(&image);
            b.graph->DrawLineGraph(&painter, outer);
        }
        // Two plots of ten values each were added, so ten bars mean that only the first plot is
        // drawn as bars.
        QCOMPARE(b.graph->m_bars.size(), 10);
        const int y0 = RealYToPtY(0, -5, 10, kPlot);
        // The range of 10 gives each value a slot of 50 px, and the bar fills its right half:
        // value 0 covers columns 75 to 100, value 1 columns 125 to 150.
        for (int k = 0; k < 8; ++k) {
            const QRect bar = b.graph->m_bars.at(k).m_rect;
            QCOMPARE(bar.left(), kPlot.left() + 50 * k + 25);
            QCOMPARE(bar.right(), kPlot.left() + 50 * (k + 1));
            QCOMPARE(b.graph->m_bars.at(k).m_value, QVector<double>({ 5, -2, 8, 3, 6, 1, 7, 4 }).at(k));
            // The Y range of 15 has 20 px per unit, so zero is at row 250. The value 5 reaches up
            // to row 150, while -2 hangs down to row 290; for that one the bottom edge carries the
            // value.
            QVERIFY(std::abs((k == 1 ? bar.bottom() : bar.top()) - RealYToPtY(b.graph->m_bars.at(k).m_value, -5, 10, kPlot)) <= 1);
            QVERIFY(near(image.pixelColor(bar.center()), Qt::darkGreen));
            // 12 px into the slot lies in its empty left half, beside the bar.
            QVERIFY(white(image.pixel(kPlot.left() + 50 * k + 12, bar.center().y())));
        }
        // The zero line, and nothing of the second plot.
        QVERIFY(near(image.pixelColor(kPlot.left() + 10, y0), Qt::black));
        // The second plot is red and its values of 1 would lie well inside the plot, so a grid of
        // 7 by 3 px would come across its bars if they were drawn.
        for (int x = kPlot.left() + 1; x < kPlot.right(); x += 7) {
            for (int y = kPlot.top() + 1; y < kPlot.bottom(); y += 3)
                QVERIFY(!near(image.pixelColor(x, y), Qt::red));
        }
        // Rebuilt with the values.
        b.f.branch(b.graph->m_plots.first().m_key)->AddSample(10, 4);
        // The bar list is built while drawing, so the appended value shows up in it only after
        // this call.
        b.drawLines(0, 12);
        QCOMPARE(b.graph->m_bars.size(), 11);
    }

    void markedPoints()
    {
        PlotBench b;
        const int key = b.add({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0, 10, 0, Qt::magenta);
        CDataBranch *s = b.f.branch(key);
        // Marks are kept as sample numbers, together with the key of the series they belong to.
        // Mark 4 is the fifth sample, with value 5, at row 200.
        s->m_MidPointsKey = key;
        s->m_MidPoints.Add(4);
        s->m_MidPoints.Add(5000); // beyond the series: passed over
        s->m_MidPoints.Add(-7);
        const QImage image = b.drawLines(0, 9);
        const int px = RealXToPtX(4, 0, 9, kPlot), py = RealYToPtY(5, 0, 10, kPlot);
        // The line rises about 5 px over 10 px here, so it passes above or below these points; the
        // colour found at them belongs to the marker.
        QVERIFY(near(image.pixelColor(px - 10, py), Qt::magenta));
        QVERIFY(near(image.pixelColor(px + 10, py), Qt::magenta));
        QVERIFY(near(image.pixelColor(px + 2, py + 10), Qt::magenta));
        // The label box's left edge and the dashed verticals to the plot's edges.
        QVERIFY(colourNear(image, QPoint(px + 20, py - 18), Qt::magenta));
        int dark = 0;
        // The vertical is one pixel wide and may be spread over two columns by the antialiasing,
        // so the darker of the two decides for each row.
        for (int y = kPlot.top() + 2; y < py - 20; ++y)
            dark += std::min(qGray(image.pixel(px - 1, y)), qGray(image.pixel(px, y))) < 200 ? 1 : 0;
        // With the point at row 200, 128 rows are looked at. More than 10 dark ones show that the
        // line is there, and fewer than 128 show that it has gaps.
        QVERIFY(dark > 10 && dark < py - 22 - kPlot.top());
    }

    void legend_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("plotUnit");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no unit") << int(CGraphWindow::DerivedCode) << QString() << 0 << "Speed";
        // The prefix is put in front of the unit: prefix 2 turns m/s into mm/s.
        QTest::newRow("function unit") << int(CGraphWindow::DerivedCode) << "m/s" << 2 << "Speed(mm/s)";
        // Any series shows its plot's own unit, whether or not the catalogue knows the series.
        QTest::newRow("outside catalogue") << int(CGraphWindow::VideoCode) << "m" << 0 << "Speed(m)";
    }
    void legend()
    {
        QFETCH(int, code);
        QFETCH(QString, plotUnit);
        QFETCH(int, prefix);
        QFETCH(QString, expected);
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        const int key = f.series(code, { 1, 2 });
        f.branch(key)->m_SourceSensorIndex = code;
        CGraphPlot p = GraphFixture::plot(key);
        p.m_name = QStringLiteral("Speed");
        p.m_unit = plotUnit;
        p.m_unitPrefix = prefix;
        graph->AddPlot(p);
        // A second plot is needed because the first title is set from the left edge and the last
        // one ends at the right edge.
        CGraphPlot right = GraphFixture::plot(f.series(CGraphWindow::DerivedCode, { 1 }));
        right.m_name = QStringLiteral("Right");
        graph->AddPlot(right);
        graph->m_plotRect = kPlot;
        // Records the strings and positions passed to the painter, so the titles are compared as
        // text and not as pixels of a font.
        PaintRecorder rec(QSize(600, 400));
        {
            QPainter painter(&rec);
            graph->DrawLegend(&painter);
        }
        QCOMPARE(rec.texts.size(), 2);
        QCOMPARE(rec.texts.at(0).text, expected);
        QCOMPARE(rec.texts.at(0).pos.toPoint(), QPoint(kPlot.left() + 20, kPlot.top() - 14));
        QCOMPARE(rec.texts.at(1).text, QStringLiteral("Right"));
        // Measured for the recorder as the device, since text width depends on the device's
        // resolution.
        const QFontMetrics metrics(QFont(QStringLiteral("Helvetica"), 10), &rec);
        QVERIFY(std::abs(rec.texts.at(1).pos.x() + metrics.horizontalAdvance(QStringLiteral("Right"))
                    - (kPlot.right() - 20))
            <= 2);
    }

    void removeButton()
    {
        PlotBench b;
        b.add({ 5, 6 }, 0, 10, 0, Qt::darkCyan);
        // The button's place follows from the plot rectangle and the scales, so they have to be
        // set by a drawing first.
        b.drawLines(0, 1);
        const int y = RealYToPtY(5, 0, 10, kPlot);
        // The first sample lies at row 200, which puts the button at columns 53 to 66 and rows 184
        // to 197, just above the start of the line.
        QCOMPARE(b.graph->GetPlotRemoveButonRect(0), QRect(QPoint(kPlot.left() + 3, y - 16), QPoint(kPlot.left() + 16, y - 3)));
        // The button is drawn for the plot named here, so it is set by hand in place of a mouse
        // move.
        b.graph->m_cursorPlot = 0;
        QImage image = blank();
        {
            QPainter painter(&image);
            b.graph->DrawPlotRemoveButon(&painter);
        }
        const QRect button = b.graph->GetPlotRemoveButonRect(0);
        QVERIFY(near(image.pixelColor(button.left() + 3, button.center().y()), Qt::darkCyan));
        QVERIFY(near(image.pixelColor(button.center() + QPoint(1, 1)), Qt::white));
    }

    void compareView()
    {
        GraphFixture f;
        // Switched on before the graph is asked for, so the graph meets the compare mode from its
        // start.
        f.host.m_compareMode = true;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(700, 500);
        graph->m_bPlotNeedsPaint = true;
        QImage image = blank(graph->size());
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            graph->DrawGraphWindow(&painter, nullptr);
        }
        const QRect r = graph->m_plotRect;
        QCOMPARE(graph->m_compareLineX, (r.left() + r.right()) / 2);
        // Orange at alpha 180 over white.
        int orange = 0;
        // With alpha 180 the white ground keeps a share of 75 out of 255, which is the blue value
        // looked for. A third of the rows is enough, as the line may have gaps or be covered by
        // the plot.
        for (int y = r.top() + 1; y < r.bottom(); ++y)
            orange += colourNear(image, QPoint(graph->m_compareLineX, y), QColor(255, 194, 75)) ? 1 : 0;
        QVERIFY(orange > r.height() / 3);
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/graph_compare.png")));

        // Drawn a second time on a recorder, because the caption is easier to check as a string
        // than in the pixels.
        PaintRecorder rec(graph->size());
        {
            QPainter painter(&rec);
            graph->DrawGraphWindow(&painter, nullptr);
        }
        const QStringList captions = rec.stringsIn(QRect(QPoint(r.center().x(), 0), QPoint(r.right(), r.top())));
        QVERIFY(captions.contains(QStringLiteral("Share To Compare")));

        // Without plots nothing is drawn there.
        graph->ClearAllPlots();
        // Clearing the plots already takes the line away; the drawing that follows must not bring
        // it back.
        QCOMPARE(graph->m_compareLineX, -1);
        QImage empty = blank(graph->size());
        {
            QPainter painter(&empty);
            graph->DrawGraphWindow(&painter, nullptr);
        }
        QCOMPARE(graph->m_compareLineX, -1);
    }

    void paintModes()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(600, 450);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));

        graph->SaveGraph();
        QCOMPARE(graph->m_paintMode, 0);
        // The cached picture is kept in device pixels, so on a screen with a ratio of 2 it is
        // twice as wide and high as the window.
        QCOMPARE(graph->m_cachedImage.size(), graph->size() * graph->m_cachedImage.devicePixelRatio());
        QVERIFY(graph->m_bCursorsWithGraph);

        // Mode 5: the cached image and the rubber band.
        graph->m_zoomRect = QRect(200, 150, 100, 80);
        // The mode is back at 0 as soon as the call returns. A mode holds for one painting, so the
        // steps below set it again before each grab().
        graph->RepaintGraph(5);
        QCOMPARE(graph->m_paintMode, 0);
        graph->m_paintMode = 5;
        const QImage zoom = graph->grab().toImage();
        QCOMPARE(graph->m_paintMode, 0);
        // The rubber band covers columns 200 to 299 and rows 150 to 229, so this point is well
        // inside it.
        QColor band = zoom.pixelColor(250, 190);
        QVERIFY(near(band, QColor(191, 191, 209)));

        // Mode 4: the cached image only (the cursors are drawn over it).
        graph->m_cachedImage.fill(Qt::yellow);
        // Yellow occurs nowhere in a real drawing of this graph, so finding it proves that the
        // picture came from the cache.
        graph->m_paintMode = 4;
        const QImage cached = graph->grab().toImage();
        QVERIFY(near(cached.pixelColor(300, 250), Qt::yellow));
        // Mode 1 and the rest: full drawing.
        graph->m_paintMode = 1;
        const QImage full = graph->grab().toImage();
        QVERIFY(near(full.pixelColor(graph->m_plotRect.left() + 3, graph->m_plotRect.top() + 3), Qt::white));
        QVERIFY(graph->m_bCursorsWithGraph);
        QCOMPARE(graph->m_paintMode, 0);

        // A cached picture that could not be made: the graph is drawn afresh under the band.
        graph->m_cachedImage = QPixmap();
        // A null pixmap stands for the picture that could not be made; the window then has to fall
        // back to a full drawing.
        graph->m_paintMode = 5;
        const QImage fresh = graph->grab().toImage();
        QVERIFY(near(fresh.pixelColor(250, 190), QColor(191, 191, 209)));
        QVERIFY(graph->m_bCursorsWithGraph);
        int differ = 0;
        // Outside the rubber band the fallback must match the full drawing to the pixel, with no
        // tolerance. The band itself is left out, as only one of the two pictures has it.
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x)
                differ += !graph->m_zoomRect.contains(x, y) && full.pixel(x, y) != fresh.pixel(x, y) ? 1 : 0;
        }
        QCOMPARE(differ, 0);

        // A repaint of the toolbar alone skips the plot lines.
        auto *toolbar = new QToolBar(graph);
        toolbar->setGeometry(10, graph->height() - 38, 200, 30);
        toolbar->show();
        graph->m_pToolBar = toolbar;
        // The rectangle lies wholly inside the toolbar, which starts at column 10 and 38 px above
        // the window's bottom. The full repaint afterwards must raise the flag again, or the lines
        // would stay missing.
        graph->repaint(QRect(12, graph->height() - 36, 50, 20));
        QVERIFY(!graph->m_bPlotNeedsPaint);
        graph->repaint();
        QVERIFY(graph->m_bPlotNeedsPaint);
        // The pointer is unset before the toolbar is deleted, so the graph is not left pointing at
        // a destroyed object.
        graph->m_pToolBar = nullptr;
        delete toolbar;
    }

    // A window larger than the device it is drawn on (its size may come from a file): the
    // layers hold no more than the device shows, and the picture is that part of the whole
    // window's picture.
    void layersCoverWhatCanBeSeen_data()
    {
        QTest::addColumn<int>("graphType");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("time, top left") << int(CGraphWindow::TimeGraph) << QPoint(0, 0);
        QTest::newRow("time, middle") << int(CGraphWindow::TimeGraph) << QPoint(700, 450);
        QTest::newRow("XY, top left") << int(CGraphWindow::XYGraph) << QPoint(0, 0);
        QTest::newRow("XY, middle") << int(CGraphWindow::XYGraph) << QPoint(700, 450);
    }
    void layersCoverWhatCanBeSeen()
    {
        QFETCH(int, graphType);
        QFETCH(QPoint, offset);
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        // Dense enough for filled columns in both graph types.
        QVector<double> a, b;
        // 20000 samples on a window 1600 px wide give more than 12 per column.
        for (int i = 0; i < 20000; ++i) {
            a << 5 + 4 * std::sin(i / 300.0);
            b << 5 + 4 * std::cos(i / 400.0);
        }
        QList<int> keys { f.series(1, a), f.series(1, b) };
        f.branch(keys[0])->m_Color = Qt::blue;
        f.branch(keys[1])->m_Color = Qt::red;
        graph->AddPlotsFromKeyArray(keys);
        if (graphType == CGraphWindow::XYGraph)
            makeXY(graph);
        graph->resize(1600, 1200);
        graph->m_bPlotNeedsPaint = true;
        auto draw = [graph](QPaintDevice *device, const QPoint &at) {
            QPainter painter(device);
            painter.setRenderHint(QPainter::Antialiasing);
            // Moves the window's point at the given offset to the device's corner. With an offset
            // of 700, 450 the device of 600 by 500 shows columns 700 to 1299 and rows 450 to 949
            // of the window.
            painter.translate(-at);
            graph->DrawGraphWindow(&painter, nullptr);
        };
        const QSize device(600, 500);
        PaintRecorder recorder(device);
        draw(&recorder, offset);
        QVERIFY(!recorder.pixmaps.isEmpty());
        // Each recorded rectangle is an intermediate image that was painted. A layer made as large
        // as the window, 1600 by 1200, would fail here.
        for (const QRect &drawn : qAsConst(recorder.pixmaps)) {
            QVERIFY2(drawn.width() <= device.width() && drawn.height() <= device.height(),
                qPrintable(QStringLiteral("an image of %1 x %2").arg(drawn.width()).arg(drawn.height())));
        }

        QImage whole = blank(graph->size());
        draw(&whole, QPoint(0, 0));
        QImage part = blank(device);
        draw(&part, offset);
        // The same piece cut from a drawing of the whole window, so clipping the layers must not
        // shift or drop anything.
        const QImage expected = whole.copy(QRect(offset, device));
        int differ = 0;
        QPoint first;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                // The post-increment counts every differing pixel but stores the position of the
                // first one only, for the message.
                if (!near(part.pixelColor(x, y), expected.pixelColor(x, y)) && differ++ == 0)
                    first = QPoint(x, y);
            }
        }
        QVERIFY2(differ == 0,
            qPrintable(QStringLiteral("%1 pixels differ, the first at %2,%3")
                           .arg(differ)
                           .arg(first.x())
                           .arg(first.y())));
    }

    void rescaleFlags()
    {
        // At most 3 values: raised at every drawing, also outside a run.
        PlotBench few;
        // The three values fit the Y range and fill only a small part of the X range of 100, so
        // nothing but their small number can raise the flag.
        few.add({ 1, 2, 3 }, 0, 10);
        few.graph->m_bYRescaleNeeded = false;
        few.drawLines(0, 100);
        QVERIFY(few.graph->m_bYRescaleNeeded);

        // Above the plot and beyond 70 %: only during a run.
        PlotBench outside;
        // The value 50 lies above the scale's 10, and the last sample, number 8 of a range of 10,
        // stands at 80 %. Both reasons for rescaling are there, so the first drawing shows that
        // they do not count outside a run.
        outside.add({ 1, 2, 3, 4, 50, 6, 7, 8, 9 }, 0, 10);
        outside.graph->m_bYRescaleNeeded = outside.graph->m_bXRescaleNeeded = false;
        outside.drawLines(0, 10);
        QVERIFY(!outside.graph->m_bYRescaleNeeded);
        QVERIFY(!outside.graph->m_bXRescaleNeeded);
        outside.graph->m_bRunning = true;
        outside.drawLines(0, 10);
        QVERIFY(outside.graph->m_bYRescaleNeeded);
        QVERIFY(outside.graph->m_bXRescaleNeeded);
        // Within 70 % and inside the plot: nothing.
        outside.graph->m_bYRescaleNeeded = outside.graph->m_bXRescaleNeeded = false;
        // With the maximum at 100 the value 50 fits, and over a range of 100 the last sample
        // stands at 8 %.
        outside.graph->m_scales[0].m_max = 100;
        outside.drawLines(0, 100);
        QVERIFY(!outside.graph->m_bYRescaleNeeded);
        QVERIFY(!outside.graph->m_bXRescaleNeeded);

        // Bars: above the plot always, beyond 90 % during playback.
        PlotBench bars;
        bars.graph->m_graphType = CGraphWindow::BarGraph;
        bars.add({ 1, 20, 3, 4, 5, 6, 7, 8, 9, 9 }, 0, 10);
        bars.graph->m_bYRescaleNeeded = bars.graph->m_bXRescaleNeeded = false;
        // The value 20 exceeds the scale, while ten bars fill only half of a range of 20. The
        // later drawing over a range of 10 has them reach its end, which matters only once
        // playback is on.
        bars.drawLines(0, 20);
        QVERIFY(bars.graph->m_bYRescaleNeeded);
        QVERIFY(!bars.graph->m_bXRescaleNeeded);
        bars.graph->m_bVideoPlayback = true;
        bars.drawLines(0, 10);
        QVERIFY(bars.graph->m_bXRescaleNeeded);
        // Lowered by hand, since the drawing before raised it and the next check could not tell an
        // old flag from a new one.
        bars.graph->m_bXRescaleNeeded = false;
        bars.drawLines(0, 20);
        QVERIFY(!bars.graph->m_bXRescaleNeeded);
    }

    void zeroSpanDrawsNothing()
    {
        PlotBench b;
        b.add({ 1, 2, 3, 4 }, 0, 10);
        // Equal limits give a span of zero, which cannot be scaled by; the infinite limit below
        // and the empty X range after it are the same kind of case. Each must leave the middle
        // column empty.
        b.graph->m_scales[0].m_min = b.graph->m_scales[0].m_max = 5;
        QImage image = b.drawLines(0, 3);
        QCOMPARE(litRows(image, kPlot.center().x()).first, -1);
        b.graph->m_scales[0].m_max = qInf();
        image = b.drawLines(0, 3);
        QCOMPARE(litRows(image, kPlot.center().x()).first, -1);
        // The Y scale is made usable again, so the last case tests the empty X range alone.
        b.graph->m_scales[0].m_max = 10;
        image = b.drawLines(2, 2);
        QCOMPARE(litRows(image, kPlot.center().x()).first, -1);
    }

    void copyAndImageFile()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(640, 480);
        const QMargins m = graph->contentsMargins();
        // The picture leaves out the side margins and parts of the height. With margins of zero it
        // is 640 wide and 439 less the title bar's height high. The clipboard and the PNG file
        // must both have this size.
        const QSize expected(640 - m.right() - m.left(), 480 - 42 - graph->GetTitleBarHeight() + 1);
        graph->OnCopyGraph();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("graph.png"));
        QFile old(path);
        // A file is already there, so the save has to replace it and not merely create one.
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
        old.close();
        QVERIFY(graph->SaveGraphImage(path));
        // The size is read from the file's own header, without Qt's reader: after the 8 signature
        // bytes, width and height stand as big-endian numbers in bytes 16 to 23.
        const QString size = runPython(QStringLiteral("import struct,sys\nd=open(sys.argv[1],'rb').read(24)\n"
                                                      "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
                                                      "print(*struct.unpack('>II',d[16:24]))"),
            { path });
        QCOMPARE(size, QStringLiteral("%1 %2").arg(expected.width()).arg(expected.height()));
        // An unknown suffix is written as PNG.
        const QString odd = dir.filePath(QStringLiteral("graph.picture"));
        QVERIFY(graph->SaveGraphImage(odd));
        QFile oddFile(odd);
        QVERIFY(oddFile.open(QIODevice::ReadOnly));
        QVERIFY(oddFile.read(4) == QByteArray("\x89PNG"));

        // Failures leave what was there and say so.
        QVERIFY(!graph->SaveGraphImage(dir.path()));
        // The target was a directory, which cannot be replaced by a picture and must still be
        // there after the failed save.
        QVERIFY(QFileInfo(dir.path()).isDir());
        const QByteArray before = [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        graph->resize(graph->minimumSize());
        // The minimum size has to be lifted first, or the next resize would stop at it. At a
        // height of 10 the formula above gives 10 - 42 + 1 = -31 even before the title bar, so
        // there is no picture to save.
        graph->setMinimumSize(0, 0);
        graph->resize(10, 10);
        QVERIFY(!graph->SaveGraphImage(path));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Compared byte by byte with what was read before, so a file that was emptied or partly
        // written would be noticed.
        QCOMPARE(after.readAll(), before);
    }

    // The disk fills while the last block of the picture is written out, which Qt's save file
    // does only as it commits: the save fails and the picture there before keeps its bytes.
    void imageFileOnAFullDisk()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(640, 480);
        QTemporaryDir dir;
        // Saving the same graph once without a limit tells how many bytes the picture needs.
        const QString probe = dir.filePath(QStringLiteral("probe.png"));
        QVERIFY(graph->SaveGraphImage(probe));
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(size > 0);

        const QString path = dir.filePath(QStringLiteral("graph.png"));
        const QByteArray old("an older picture");
        QVERIFY(writeAll(path, old));
        {
            // One byte less than needed lets nearly the whole file be written and fails at its
            // end. The block ends the limit's life before the checks below read the files.
            quvarin::test::FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            QVERIFY(!graph->SaveGraphImage(path));
        }
        QCOMPARE(readAll(path), old);
        // The save file writes to a temporary file beside the target, with a name that begins like
        // the target's. Finding graph.png alone shows that none was left behind.
        QCOMPARE(QDir(dir.path()).entryList({ QStringLiteral("graph*") }, QDir::Files),
            QStringList { QStringLiteral("graph.png") });
    }

    void print_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("window");
        QTest::newRow("landscape") << true << QSize(640, 480);
        QTest::newRow("portrait") << false << QSize(640, 480);
        // Taller than the sheet's shape: the whole graph still goes on the page.
        QTest::newRow("landscape, tall window") << true << QSize(420, 900);
        QTest::newRow("portrait, tall window") << false << QSize(300, 900);
    }
    void print()
    {
        QFETCH(bool, landscape);
        QFETCH(QSize, window);
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(window);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
        printToPdf(graph, pdf, landscape);
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), { pdf });
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // A4 measures 595 by 842 points, so the order of the two numbers tells the orientation.
        QVERIFY2(text.contains(landscape ? QStringLiteral("842 x 595 pts") : QStringLiteral("595 x 842 pts")),
            qPrintable(text));
        const QImage page = renderedPage(pdf, 40, dir.filePath(QStringLiteral("page")));
        QVERIFY(!page.isNull());
        // Bounding box of non-white pixels.
        QRect box;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // Uniting with a null rectangle gives the other one, so the first lit pixel starts
                // the box. On an empty page the box stays invalid, which is checked next.
                if (!white(page.pixel(x, y)))
                    box |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(box.isValid());
        // The graph may take nine tenths of a landscape page and the whole of a portrait one.
        const double share = landscape ? 0.9 : 1.0;
        const QImage shot = graph->captureGraphImage();
        double width = share * page.width();
        double height = width * shot.height() / shot.width();
        // The width is filled first, and the height decides only if the picture would be too tall.
        // A picture of 400 by 800 on a landscape page of 468 by 331 would be 421 wide and 842
        // high, which is over 298; so it becomes 298 high and 149 wide.
        if (height > share * page.height()) {
            height = share * page.height();
            width = height * shot.width() / shot.height();
        }
        QVERIFY2(std::abs(box.width() - width) <= 4,
            qPrintable(QStringLiteral("%1 vs %2").arg(box.width()).arg(width)));
        // The picture is centred on the page, which fixes its place as well as its size.
        QVERIFY(std::abs((box.left() + box.right()) / 2.0 - page.width() / 2.0) <= 3);
        // The image's top row is drawn (the scale band); its bottom rows are the white X band.
        QVERIFY2(std::abs(box.top() - (page.height() - height) / 2.0) <= 3,
            qPrintable(QStringLiteral("%1 vs %2").arg(box.top()).arg((page.height() - height) / 2.0)));
    }

    void printCancelled()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        graph->resize(640, 480);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
        bool seen = false;
        // OnPrint() blocks in the dialog's own event loop, so the dialog has to be handled from a
        // timer that fires inside that loop. Were no print dialog found, seen would stay false and
        // the test would fail.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            // The dialog's printer is pointed at a file before the dialog is rejected, so printing
            // that went on regardless would leave that file behind.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            dialog->reject();
        });
        graph->OnPrint();
        QVERIFY(seen);
        QVERIFY(!QFile::exists(pdf));
    }

    // The share button shows over the graph on screen; the copy, the image file and the print
    // are pictures of the graph alone, and the button stays on screen.
    void picturesLeaveOutTheShareButton()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QList<int> keys { f.series(1, { 1, 3, 2, 5, 4 }) };
        graph->AddPlotsFromKeyArray(keys);
        graph->resize(640, 480);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        QPushButton *share = graph->m_pShareButton;
        QVERIFY(share && !share->isHidden());
        // QImage's comparison includes the pixel format, and the clipboard, a loaded file and a
        // grab may differ in it. One common format leaves only size and colours to compare.
        const auto rgb = [](const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); };
        QTemporaryDir dir;
        // The name serves the PDF and the rendered page alike, so each call needs a name of its
        // own.
        const auto printed = [&](const QString &name) {
            const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
            printToPdf(graph, pdf, false);
            return rgb(renderedPage(pdf, 60, dir.filePath(name)));
        };

        // The pictures as they are with the button taken away by hand.
        share->hide();
        // These pictures are the measure for the later ones: the same graph at the same size, with
        // the button hidden.
        const QImage bare = rgb(graph->captureGraphImage());
        const QImage bareWindow = rgb(graph->grab().toImage());
        const QImage barePage = printed(QStringLiteral("bare"));
        share->show();
        QVERIFY(!barePage.isNull());
        // The button is to be seen where the pictures are taken.
        QVERIFY(rgb(graph->grab().toImage()) != bareWindow);

        // The button is visible from here on, so each picture that equals its bare counterpart has
        // left it out by itself.
        graph->OnCopyGraph();
        QCOMPARE(rgb(QGuiApplication::clipboard()->image()), bare);
        const QString file = dir.filePath(QStringLiteral("graph.png"));
        QVERIFY(graph->SaveGraphImage(file));
        QCOMPARE(rgb(QImage(file)), bare);
        const QImage page = printed(QStringLiteral("shown"));
        QCOMPARE(page, barePage);
        QVERIFY(page.save(reviewFolder() + QStringLiteral("/graph_printed_page.png")));
        // Taking the pictures must not leave the button hidden, so both its state and its pixels
        // on the window are checked.
        QVERIFY(!share->isHidden());
        QVERIFY(rgb(graph->grab().toImage()) != bareWindow);
    }

    void reviewPictures()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        QVector<double> a, b, c;
        for (int i = 0; i < 400; ++i) {
            a << 5 + 3 * std::sin(i / 30.0);
            b << 2 + i / 100.0;
            c << 7 + std::cos(i / 20.0);
        }
        QList<int> keys { f.series(1, a, 1.0, 0, QStringLiteral("Temperature")),
            f.series(1, b, 1.0, 0, QStringLiteral("Pressure")), f.series(1, c, 1.0, 0, QStringLiteral("Light")) };
        for (int i = 0; i < keys.size(); ++i)
            f.branch(keys[i])->m_Color = colorsTable[i * 7];
        f.branch(keys[0])->m_MidPointsKey = keys[0];
        f.branch(keys[0])->m_MidPoints.Add(120);
        graph->AddPlotsFromKeyArray(keys);
        // The styles are set on the stored plots after they were added, so one picture shows three
        // different line styles.
        graph->m_plots[1].m_plotStyle = 1;
        graph->m_plots[2].m_plotStyle = 2;
        graph->resize(800, 560);
        graph->m_bPlotNeedsPaint = true;
        // A failed QVERIFY in here leaves the lambda only, but the test is still marked as failed.
        auto draw = [&](const QString &name) {
            QImage image = blank(graph->size());
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            graph->DrawGraphWindow(&painter, nullptr);
            // Ended by hand, because the image is saved while the painter is still in scope.
            painter.end();
            QVERIFY(image.save(reviewFolder() + name));
        };
        draw(QStringLiteral("/graph_time.png"));

        GraphFixture g;
        CGraphWindow *xy = g.graph();
        QVector<double> xs, ys;
        // Dense enough that neighbouring points lie a pixel or two apart.
        for (int i = 0; i < 6000; ++i) {
            xs << 5 * std::cos(i / 400.0);
            ys << 5 * std::sin(i / 300.0);
        }
        // The Y series has to come first, as makeXY() takes plot 1 for the X axis.
        QList<int> xyKeys { g.series(1, ys, 1.0, 0, QStringLiteral("Y")), g.series(1, xs, 1.0, 0, QStringLiteral("X")) };
        xy->AddPlotsFromKeyArray(xyKeys);
        makeXY(xy);
        xy->resize(800, 560);
        xy->m_bPlotNeedsPaint = true;
        QImage image = blank(xy->size());
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            xy->DrawGraphWindow(&painter, nullptr);
        }
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/graph_xy.png")));

        // A bar graph and an error-bar series as whole windows.
        for (const bool errorBars : { false, true }) {
            // A new fixture for each turn, so the bar graph's type, range and plots do not carry
            // over to the error-bar picture.
            GraphFixture h;
            CGraphWindow *window = h.graph();
            QList<int> one { h.series(1, { 4, 7, 2, 8, 5, 6, 3, 9, 4, 6 }, 1.0, 0, QStringLiteral("Time")) };
            h.branch(one[0])->m_Color = colorsTable[errorBars ? 8 : 0];
            if (errorBars)
                h.branch(one[0])->calcPercentageErrorBar(15, 15);
            window->AddPlotsFromKeyArray(one);
            window->m_graphType = errorBars ? CGraphWindow::TimeGraph : CGraphWindow::BarGraph;
            // Ten bars take one unit each and fill 0 to 10. Error bars stand on the samples 0 to
            // 9, so half a unit is added at each end to keep the first and last whiskers whole.
            window->SetAxisMinMax(-1, errorBars ? -0.5 : 0.0, errorBars ? 9.5 : 10.0, false);
            window->resize(800, 560);
            window->m_bPlotNeedsPaint = true;
            QImage picture = blank(window->size());
            {
                QPainter painter(&picture);
                painter.setRenderHint(QPainter::Antialiasing);
                window->DrawGraphWindow(&painter, nullptr);
            }
            QVERIFY(picture.save(reviewFolder()
                + (errorBars ? QStringLiteral("/graph_errorbars.png") : QStringLiteral("/graph_bars.png"))));
        }
    }
};

// The moc include after this line is needed because the class with Q_OBJECT is declared in a
// source file and not in a header.
QUVARIN_TEST_MAIN(TestGraphPaint)
#include "tst_graphpaint.moc"
