// Painting a whole graph window into a 1200 x 800 image.
// Time graph (targets per frame): 1 M samples 7 ms, 10 M samples 25 ms, 4 plots x 1 M 30 ms;
// the 1 M frame at least 5 times faster than the per-sample locked walk below (the baseline).
// XY graph: 100,000 samples 25 ms, 1 M samples 250 ms.

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <memory>

#include "benchwidgets.h"
#include "../tests/support/graphreferencewalk.h"

namespace
{

// Times complete paints of a graph window into an image, for time graphs and for XY graphs. A
// PaintedGraph holds the data, the window and the image; it is filled through addSeries and
// addPlot, given an X range, and then drawn by each iteration. Graphs are cached by their
// parameters, so building them stays outside the timed loops. The baseline takes the cached graph
// of the plain 1,000,000-sample case, which makes its items per second directly comparable.
const QSize kFrame(1200, 800);

struct PaintedGraph {
    CSettings settings;
    CDataManager data;
    CGraphWindow window;
    QImage image { kFrame, QImage::Format_ARGB32_Premultiplied };
    int runKey = -1;

    PaintedGraph()
    {
        window.SetDataManager(&data);
        window.resize(kFrame);
        runKey = data.CreateDataFolder()->m_Key;
    }

    // Adds a series whose X is the sample number and returns its key. Y lies between 2 and 9, and
    // with error bars the whole spans 1.5 to 9.5, inside the range of 0 to 10 that addPlot sets.
    int addSeries(int samples, double phase, bool errorBars)
    {
        const int key = data.CreateDataBranch(-1, 0.001, 12, 0, runKey);
        CDataBranch *series = data.GetDataBranch(key);
        QVector<double> xs(samples), ys(samples);
        for (int i = 0; i < samples; ++i) {
            xs[i] = i;
            // A slow wave with fast noise: every pixel column holds a real envelope.
            ys[i] = 5.0 + 3.0 * std::sin(i * 6.0 / samples + phase) + ((qint64(i) * 7919) % 101) / 100.0;
        }
        series->m_X.Append(xs);
        series->m_Y.Append(ys);
        if (errorBars) {
            // The one array is shifted twice, after its values have gone into m_Y: 6.0 becomes 6.5
            // for the upper bar, then 5.5 for the lower.
            for (double &y : ys)
                y += 0.5;
            series->m_ErrorBarUpper.Append(ys);
            for (double &y : ys)
                y -= 1.0;
            series->m_ErrorBarLower.Append(ys);
        }
        return key;
    }

    void addPlot(int key, int style, const QColor &color)
    {
        CGraphPlot plot;
        plot.m_key = key;
        plot.m_name = QStringLiteral("Series %1").arg(key);
        plot.m_min = 0.0;
        plot.m_max = 10.0;
        plot.m_bAutoScale = false;
        plot.m_color = color;
        window.AddPlot(plot);
        // Set on the window's own entry, the last in the list because it has just been added.
        window.m_plots.last().m_plotStyle = style;
    }

    void draw()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Raised before every frame so that the plot itself is drawn; the baseline lowers it to
        // get the frame without the curve.
        window.m_bPlotNeedsPaint = true;
        window.DrawGraphWindow(&painter, nullptr);
    }
};

QColor colorForPlot(int p)
{
    // Hues step by 70 degrees and wrap to stay below 360: plot 5 gets 350, plot 6 gets 60.
    return QColor::fromHsv((p * 70) % 360, 220, 200);
}

// Time graphs by samples, plots, style and error bars; built once each.
PaintedGraph &timeGraph(int samples, int plots, int style, bool errorBars)
{
    static std::map<std::tuple<int, int, int, bool>, std::unique_ptr<PaintedGraph>> graphs;
    auto &slot = graphs[std::make_tuple(samples, plots, style, errorBars)];
    if (!slot) {
        slot = std::make_unique<PaintedGraph>();
        for (int p = 0; p < plots; ++p)
            slot->addPlot(slot->addSeries(samples, p, errorBars), style, colorForPlot(p));
        // X holds sample numbers, so this range shows the series from end to end.
        slot->window.m_xMin = 0.0;
        slot->window.m_xMax = samples;
    }
    return *slot;
}

void BM_DrawTimeGraph(benchmark::State &state)
{
    const int samples = int(state.range(0));
    const int plots = int(state.range(1));
    // The ranges come in the order of the ArgNames below: samples, plots, style, error bars.
    PaintedGraph &graph = timeGraph(samples, plots, int(state.range(2)), state.range(3) != 0);
    for (auto _ : state)
        graph.draw();
    state.SetItemsProcessed(state.iterations() * samples * plots);
}
BENCHMARK(BM_DrawTimeGraph)
    ->ArgNames({ "samples", "plots", "style", "errorbars" })
    ->Args({ 1000000, 1, 0, 0 })
    ->Args({ 1000000, 1, 2, 0 })
    ->Args({ 1000000, 1, 0, 1 })
    ->Args({ 1000000, 1, 2, 1 })
    ->Args({ 10000000, 1, 0, 0 })
    ->Args({ 1000000, 4, 0, 0 })
    ->Args({ 1000000, 4, 2, 1 })
    ->Unit(benchmark::kMillisecond);

void BM_PerSampleWalkBaseline(benchmark::State &state)
{
    PaintedGraph &graph = timeGraph(1000000, 1, 0, false);
    for (auto _ : state) {
        graph.image.fill(Qt::white);
        QPainter painter(&graph.image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The frame, scales and titles as in the drawing, then the baseline walk for the plot.
        graph.window.m_bPlotNeedsPaint = false;
        graph.window.DrawGraphWindow(&painter, nullptr);
        // The baseline: the per-sample locked walk of the tests.
        const CGraphPlot plot = graph.window.GetPlot(0);
        // Applied after the frame is drawn, so that it limits only the walk and leaves the titles
        // and scales whole.
        painter.setClipRect(graph.window.m_plotRect);
        quvarin::test::referenceWalk(&painter, graph.window.GetDataBranch(0), graph.window.m_plotRect,
            graph.window.m_xMin, graph.window.m_xMax, plot.m_min, plot.m_max, plot.m_color);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PerSampleWalkBaseline)->Unit(benchmark::kMillisecond);

void BM_DrawXYGraph(benchmark::State &state)
{
    const int samples = int(state.range(0));
    static std::map<int, std::unique_ptr<PaintedGraph>> graphs;
    auto &slot = graphs[samples];
    if (!slot) {
        slot = std::make_unique<PaintedGraph>();
        const int yKey = slot->addSeries(samples, 0.0, false);
        const int xKey = slot->addSeries(samples, 1.0, false);
        // A Lissajous figure that crosses the plot many times.
        QVector<double> xs(samples), ys(samples);
        for (int i = 0; i < samples; ++i) {
            // X repeats about every 2027 samples and Y about every 1337, so 1,000,000 samples
            // sweep the plot's width some 490 times.
            xs[i] = 5.0 + 4.5 * std::cos(i * 0.0031);
            ys[i] = 5.0 + 4.5 * std::sin(i * 0.0047);
        }
        // Only Y is replaced. X keeps its sample numbers, so the new values must be exactly as
        // many as the old ones.
        slot->data.GetDataBranch(xKey)->m_Y.RemoveAll();
        slot->data.GetDataBranch(xKey)->m_Y.Append(xs);
        slot->data.GetDataBranch(yKey)->m_Y.RemoveAll();
        slot->data.GetDataBranch(yKey)->m_Y.Append(ys);
        slot->addPlot(yKey, 0, Qt::blue);
        // Added second and so plot 1, the index that makes it the X plot below.
        slot->addPlot(xKey, 0, Qt::red);
        CGraphPlot xPlot = slot->window.GetPlot(1);
        slot->window.SetXPlot(&xPlot, false, 1);
        slot->window.m_xPlotIndex = 1;
        slot->window.m_graphType = CGraphWindow::XYGraph;
        // The horizontal axis now carries the X plot's values, 0.5 to 9.5, instead of sample
        // numbers.
        slot->window.m_xMin = 0.0;
        slot->window.m_xMax = 10.0;
    }
    for (auto _ : state)
        slot->draw();
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_DrawXYGraph)->ArgName("samples")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
