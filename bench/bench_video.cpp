// Video playback. Targets (read from the output, not gated): presenting a 1280 x 720 frame,
// copying it and smooth-scaling it into an 800 x 450 label at least 125 frames/s; mapping
// 10,000 played frames over a run of 100,000 frame and sample pairs under 5 ms in all.

#include "benchmain.h"

#include "core/datafolder.h"
#include "video/videosurface.h"

#include <QApplication>
#include <QImage>
#include <QVideoSurfaceFormat>

namespace
{

void BM_PresentAndScale(benchmark::State &state)
{
    QImage source(1280, 720, QImage::Format_RGB32);
    source.fill(QColor(40, 90, 160));
    CVideoSurface_Player surface;
    surface.start(QVideoSurfaceFormat(source.size(), QVideoFrame::Format_RGB32));
    QImage shown;
    QObject::connect(&surface, &CVideoSurface_Player::frameArived, [&](qint64) {
        const QImage current = surface.image();
        shown = current.scaled(QSize(800, 450), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    for (auto _ : state) {
        QVideoFrame frame(source);
        surface.present(frame);
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentAndScale)->Unit(benchmark::kMillisecond);

// Frames played at 30 frames/s over a run sampled at 100 per second: one pair per new sample.
void BM_FrameToSample(benchmark::State &state)
{
    CDataFolder run;
    for (int sample = 0; sample < 100000; ++sample)
        run.AddVideoFrameAndSampleIndex(sample * 3 / 10, sample);
    for (auto _ : state) {
        run.InitVideoPlayback();
        int total = 0;
        for (int frame = 0; frame < 10000; ++frame)
            total += run.GetSampleFromVideoFrame(frame);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FrameToSample)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    return quvarin::bench::runBenchmarks(argc, argv);
}
