// Video tracking. Targets (read from the output, not gated): the template match with both
// conversions and the frame copy at least 50 frames/s at 640 x 480 with a 48 x 48 template and
// 16 frames/s at 1280 x 720 with 64 x 64; the display refresh with axes, tracking marks and a
// 500-point trail into an 800 x 450 label at least 125 frames/s for 1280 x 720 frames.

#include "benchmain.h"

#include "app/settings.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace
{

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };
    CVideoAnlysisWindow *window = nullptr;
    Workspace()
    {
        manager.init();
        window = new CVideoAnlysisWindow(&manager);
        window->initWindow();
    }
};

QImage frameWithSquare(QSize size, QPoint at, int side)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.fillRect(QRect(at, QSize(side, side)), QColor(200, 120, 40));
    return image;
}

void BM_TrackTemplateMatch(benchmark::State &state)
{
    // Kept to the end of the process: the window must not outlive the application's teardown.
    static Workspace *workspace = new Workspace;
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int side = int(state.range(2));
    CVideoAnlysisWindow *w = workspace->window;
    w->m_objectRect = QRect(QPoint(10, 10), QSize(side, side));
    QImage templ = frameWithSquare(size, QPoint(10, 10), side).copy(w->m_objectRect);
    QImage frame = frameWithSquare(size, QPoint(size.width() / 2, size.height() / 3), side);
    for (auto _ : state) {
        QImage shown = w->TrackTemplateMatch(frame, templ);
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time: the match runs on several cores, so the calling thread's CPU time would flatter it.
BENCHMARK(BM_TrackTemplateMatch)
    ->Args({ 640, 480, 48 })
    ->Args({ 1280, 720, 64 })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DisplayWithOverlays(benchmark::State &state)
{
    // Kept to the end of the process: the window must not outlive the application's teardown.
    static Workspace *workspace = new Workspace;
    CVideoAnlysisWindow *w = workspace->window;
    w->m_pLabel->resize(800, 450);
    w->m_currentFrame = frameWithSquare(QSize(1280, 720), QPoint(600, 300), 64);
    w->m_showAxes = true;
    w->m_trackingInProgress = true;
    w->m_trackingMode = 0;
    w->m_objectRect = QRect(QPoint(0, 0), QSize(64, 64));
    w->m_trackedPoint = QPoint(600, 300);
    w->m_trail.clear();
    for (int i = 0; i < 500; ++i)
        w->m_trail << QPoint(2 * i, 100 + i);
    for (auto _ : state)
        w->updateVideoDisplay();
    w->m_trackingInProgress = false;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayWithOverlays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
