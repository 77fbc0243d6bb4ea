// Cursor work per mouse move (targets): DoDragCursor on a 1 M-sample time series 5 ms;
// FindNearestXYPlot on 100,000 XY samples 10 ms; one paint-mode-4 frame (cached image plus
// cursors) and one zoom rubber-band frame 3 ms each; a pan frame no more than a full paint.

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <memory>

#include "benchwidgets.h"

namespace
{

// Times what the graph window does for one mouse move by calling its methods directly and painting
// into an image, with no real mouse events. A CursorGraph is filled through addSeries, given its X
// range and then laid out, after which the benchmarks read the plot rectangle. The drag, cursor
// and pan benchmarks share one time graph, so each resets the drag state it has set, while the XY
// search keeps a graph of its own. The zoom band needs no graph at all.
const QSize kFrame(1200, 800);

struct CursorGraph {
    CSettings settings;
    CDataManager data;
    CGraphWindow window;
    int runKey = -1;

    CursorGraph()
    {
        window.SetDataManager(&data);
        window.resize(kFrame);
        runKey = data.CreateDataFolder()->m_Key;
    }
    // Stores the sample numbers as X and ys as Y, and adds a plot with a fixed range of 0 to 10.
    // Plots are numbered in the order of these calls, which the XY benchmark relies on.
    int addSeries(const QVector<double> &ys)
    {
        const int key = data.CreateDataBranch(-1, 0.001, 12, 0, runKey);
        CDataBranch *series = data.GetDataBranch(key);
        QVector<double> xs(ys.size());
        for (int i = 0; i < ys.size(); ++i)
            xs[i] = i;
        series->m_X.Append(xs);
        series->m_Y.Append(ys);
        CGraphPlot plot;
        plot.m_key = key;
        plot.m_min = 0.0;
        plot.m_max = 10.0;
        plot.m_bAutoScale = false;
        plot.m_color = Qt::blue;
        window.AddPlot(plot);
        return key;
    }
    // Call this after the last addSeries. The scales are rebuilt first because the loop writes its
    // range into the entries found there; the rectangle is updated last, with the ranges in place.
    void layout()
    {
        window.RebuildScales();
        for (CGraphScale &s : window.m_scales) {
            s.m_min = 0.0;
            s.m_max = 10.0;
        }
        window.UpdateInternalrect();
    }
};

// The angle runs from 0 to just under 6 radians whatever n is, a little less than one period. The
// values stay between 2 and 8, inside the plots' range of 0 to 10.
QVector<double> wave(int n)
{
    QVector<double> ys(n);
    for (int i = 0; i < n; ++i)
        ys[i] = 5.0 + 3.0 * std::sin(i * 6.0 / n);
    return ys;
}

CursorGraph &timeGraph()
{
    static std::unique_ptr<CursorGraph> g;
    // The benchmark function can be called several times while the library settles the iteration
    // count; the million samples are built only the first time.
    if (!g) {
        g = std::make_unique<CursorGraph>();
        g->addSeries(wave(1000000));
        g->window.m_xMin = 0;
        g->window.m_xMax = 1000000;
        g->layout();
        g->window.SelectCursorPlot(0, false, nullptr);
        g->window.SelectCursor2Plot(nullptr, false);
    }
    return *g;
}

void BM_DragCursor(benchmark::State &state)
{
    CursorGraph &g = timeGraph();
    const QRect r = g.window.m_plotRect;
    g.window.m_draggedCursor = 1;
    int step = 0;
    for (auto _ : state) {
        // Moves 37 pixels per step and wraps, staying at least 10 pixels inside both edges. With a
        // width of 1000 the offsets are 10, 47, 84 and so on up to 972, then 29. The width must
        // exceed 20, or the remainder has no valid divisor.
        g.window.DoDragCursor(QPoint(r.left() + 10 + (step++ * 37) % (r.width() - 20), r.center().y()));
    }
    // The graph is shared, so the drag must not stay active for the next benchmark.
    g.window.m_draggedCursor = 0;
}
BENCHMARK(BM_DragCursor)->Unit(benchmark::kMillisecond);

void BM_FindNearestXYPlot(benchmark::State &state)
{
    static std::unique_ptr<CursorGraph> g;
    if (!g) {
        g = std::make_unique<CursorGraph>();
        const int n = 100000;
        QVector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = 5.0 + 4.5 * std::cos(i * 0.0031);
            ys[i] = 5.0 + 4.5 * std::sin(i * 0.0047);
        }
        g->addSeries(ys);
        // Added second, so the X values belong to plot 1, the index used in the two calls below.
        const int xKey = g->addSeries(xs);
        CGraphPlot xPlot = g->window.GetPlot(1);
        g->window.SetXPlot(&xPlot, false, 1);
        g->window.m_graphType = CGraphWindow::XYGraph;
        g->window.m_xMin = 0.0;
        g->window.m_xMax = 10.0;
        g->layout();
        Q_UNUSED(xKey);
    }
    QPoint p = g->window.m_plotRect.center();
    int plot = -1, sample = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(g->window.FindNearestXYPlot(&p, plot, sample));
}
BENCHMARK(BM_FindNearestXYPlot)->Unit(benchmark::kMillisecond);

void BM_CursorFrame(benchmark::State &state)
{
    CursorGraph &g = timeGraph();
    QPixmap cached(kFrame);
    cached.fill(Qt::white);
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Created inside the loop, so that beginning and ending the painter belongs to the frame
        // time.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(0, 0, cached);
        g.window.DrawCursors(&painter);
    }
}
BENCHMARK(BM_CursorFrame)->Unit(benchmark::kMillisecond);

void BM_ZoomBandFrame(benchmark::State &state)
{
    QPixmap cached(kFrame);
    cached.fill(Qt::white);
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, cached);
        // The alpha of 60 makes this a blend over 150,000 pixels rather than a plain fill.
        painter.fillRect(QRect(200, 150, 500, 300), QColor(0, 0, 255, 60));
    }
}
BENCHMARK(BM_ZoomBandFrame)->Unit(benchmark::kMillisecond);

// A pan step: the ranges move, then the whole graph is painted once.
void BM_PanFrame(benchmark::State &state)
{
    CursorGraph &g = timeGraph();
    QImage image(kFrame, QImage::Format_ARGB32_Premultiplied);
    const QRect r = g.window.m_plotRect;
    int step = 0;
    for (auto _ : state) {
        g.window.m_bPanning = true;
        g.window.m_lastDragPoint = QPoint(r.center().x(), r.center().y());
        // Even steps go 5 pixels left and odd steps 5 right, each from the centre set above, so
        // the view swings to and fro instead of drifting away from the data.
        g.window.DoDragPan(QPoint(r.center().x() + ((step++ % 2) ? 5 : -5), r.center().y()));
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        g.window.m_bPlotNeedsPaint = true;
        g.window.DrawGraphWindow(&painter, nullptr);
    }
    g.window.m_bPanning = false;
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
