// The weather window's gauges. Targets (read from the output, not gated): the chart page
// filled from 86,400 samples (a day at one per second) at >= 300,000 points/s; the ten-view
// grid at 320 x 400 per view repainted >= 60 times/s.

#include "core/databranch.h"
#include "weather/weatherview.h"
#include "weather/weatherwindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "benchmain.h"

namespace
{

// Two costs of the weather code are timed here: refilling a view's chart from a prepared series,
// and painting the whole grid of views into an image. Both benchmarks write the state they need
// straight into public members before the timed loop, so the loop holds just the calls being
// measured. The series is a local that the view borrows by raw pointer.
void BM_ChartPageFill(benchmark::State &state)
{
    const int n = 86400;
    CDataBranch series;
    for (int i = 0; i < n; ++i) {
        // A sawtooth: i % 600 runs from 0 to 599, so values climb from 20.00 to 25.99, then drop
        // back to 20.00.
        series.AddSample(i, 20.0 + (i % 600) * 0.01);
        series.addTimeStamp(1772618400 + i);
    }
    CWeatherView view;
    view.setViewType(0);
    view.resize(320, 400);
    view.setConnected(true);
    view.m_pDataBranch = &series;
    for (auto _ : state) {
        view.on24View(true);
        view.on24View(false);
    }
    // Detached here so that the view's destructor runs with no borrowed series.
    view.m_pDataBranch = nullptr;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ChartPageFill)->Unit(benchmark::kMillisecond);

void BM_GridRepaint(benchmark::State &state)
{
    CWeatherWindow window;
    window.initWindow();
    window.resize(1720, 1000);
    window.arrangeViews();
    window.arrangeViews();
    for (CWeatherView *view : window.m_views) {
        view->setConnected(true);
        // A third of the way up each view's own range: limits of 0 and 90 would give 30.
        view->m_value = view->m_min + (view->m_max - view->m_min) / 3;
    }
    QImage image(window.m_pViewsArea->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        window.m_pViewsArea->render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
