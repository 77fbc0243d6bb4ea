// The landing page with the software renderer at 1920 x 1080: loading it to its first frame, and
// the process's CPU time while it sits idle with the ticker scrolling.

#include "shell/landingpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "benchmain.h"

#include <sys/resource.h>

namespace
{

// Measures two costs of the landing page: loading and rendering it, and the CPU share it takes
// while left alone. No application-wide exec() runs here, so the benchmarks drive events
// themselves, with spin() serving timers and posted events for a fixed time. The idle case reads
// the process's CPU time before and after such a spell. main() picks the renderer before either
// benchmark builds a page.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_LoadToFirstFrame(benchmark::State &state)
{
    CLandingPage page;
    page.setGeometry(0, 0, 1920, 1080);
    spin(50);
    for (auto _ : state) {
        page.initLandingWidget();
        page.setGeometry(0, 0, 1920, 1080);
        QCoreApplication::processEvents();
        // Grabbing the framebuffer renders the scene at once, so the iteration ends with a
        // finished frame and not a scheduled one.
        benchmark::DoNotOptimize(page.quickWidget()->grabFramebuffer());
    }
}
BENCHMARK(BM_LoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// Reported as "cpu_per_wall": CPU seconds over wall seconds (1.0 is one busy core).
void BM_IdleWithTicker(benchmark::State &state)
{
    CLandingPage page;
    page.setGeometry(0, 0, 1920, 1080);
    QQuickItem *root = page.rootItem();
    for (int i = 1; i <= 3; ++i) {
        QQmlExpression append(qmlContext(root), root,
            QStringLiteral("tickerModel.append({ url: 'qrc:/images/Landing/image%1@2x.png' })").arg(i));
        append.evaluate();
    }
    // Lets the start-up work settle, so that it stays out of the measured spell.
    spin(500);
    double ratio = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpu = processCpuSeconds();
        spin(2000);
        // CPU time covers all threads of the process: 0.1 s of it over 2 s of wall time gives
        // 0.05.
        ratio = (processCpuSeconds() - cpu) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_per_wall"] = ratio;
}
BENCHMARK(BM_IdleWithTicker)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    // Qt takes this choice only before the first QQuickWindow is constructed.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
