// The graph window during a live run.
// Soak (4 channels x 100,000 samples/s, 50 ms run timer, a data notice every 1 ms): frame p95
// 25 ms or less and at least 15 frames/s; a 10 ms probe timer late by 50 ms or less (p95);
// producer append p99 1 ms or less; no sample lost.
// A live frame of 4 plots x 6 M samples: 10 ms or less. UpdateNewData with the flags set: 1 ms.

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphhost.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "benchwidgets.h"
#include "../tests/support/liveproducer.h"

namespace
{

// Measures the graph window while samples keep arriving, in two ways. The frame benchmarks take a
// LiveGraph from a cache, append samples from the same thread and paint into an image. The soak
// shows a real window, lets a producer thread append for a set number of seconds and runs an event
// loop, while paint times and the lateness of a probe timer are collected for percentiles. Each
// window gets a SoloHost, which must be pointed back at it once it is constructed.
const QSize kFrame(1200, 800);

// Takes a copy because it sorts. The rank is cut to a whole index and capped at the last one: 10
// values at 0.95 give 9.5, so index 9, the largest. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}

// The only graph of the workspace, so that it takes the run.
class SoloHost : public CGraphHost
{
public:
    CGraphWindow *currentGraph() const override { return m_graph; }
    void setCurrentGraph(CGraphWindow *graph) override { m_graph = graph; }
    void SetLastGraphActive(CGraphWindow *) override { }
    bool inCompareMode() override { return false; }
    CSorvantaSignals *graphSignals() const override { return CSorvantaSignals::m_pGlobalSorvantaSignals; }
    QString appTitle() const override { return QStringLiteral("Quvarin"); }
    void onGraphSharePressed(int) override { }
    void OpenVideoWindow(QString, int) override { }
    void syncDataColors() override { }
    CHistoryWindow *historyWindow() const override { return nullptr; }
    CFunctions *functionLibrary() override { return nullptr; }
    // Null while the window is being constructed, because the window needs the host first. The
    // host does not own it.
    CGraphWindow *m_graph = nullptr;
};

// Times every paint of the window.
class TimedGraph : public CGraphWindow
{
public:
    explicit TimedGraph(CGraphHost *host)
        : CGraphWindow(nullptr, Qt::WindowFlags(), host)
    {
    }
    std::vector<double> m_frameMs;

protected:
    // Only the base class's painting is timed. Paint events run on the GUI thread, which also
    // reads the list after the loop, so no lock is needed.
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        CGraphWindow::paintEvent(event);
        m_frameMs.push_back(timer.nsecsElapsed() / 1e6);
    }
};

struct LiveGraph {
    CSettings settings;
    CDataManager data;
    // Declared before window, which takes its address; members are destroyed in reverse, so the
    // host also outlives the window.
    SoloHost host;
    CGraphWindow window { nullptr, Qt::WindowFlags(), &host };
    QImage image { kFrame, QImage::Format_ARGB32_Premultiplied };
    QList<CDataBranch *> series;
    // Index of the next sample to append, the same for all series. It starts behind the prefilled
    // samples and is not wound back between benchmarks.
    int next = 0;
    // Sample count at which appending stops, and the right end of the X range: one and a half
    // times the prefill, so 9,000,000 for 6,000,000.
    int limit = 0;

    // A slow wave plus repeatable noise of 0 to 1, together between 2 and 9. The index is widened
    // to 64 bits because i * 7919 no longer fits an int from i = 271,182 on.
    static double value(int i, int p, int samples)
    {
        return 5.0 + 3.0 * std::sin(i * 6.0 / samples + p) + ((qint64(i) * 7919) % 101) / 100.0;
    }

    LiveGraph(int plots, int samples)
        : next(samples)
        , limit(samples + samples / 2)
    {
        host.m_graph = &window;
        window.SetDataManager(&data);
        window.resize(kFrame);
        const int run = data.CreateDataFolder()->m_Key;
        for (int p = 0; p < plots; ++p) {
            const int key = data.CreateDataBranch(CGraphWindow::DerivedCode, 1e-5, 0, 0, run);
            data.GetDataFolder(run)->AddBranchKey(key);
            CDataBranch *s = data.GetDataBranch(key);
            QVector<double> xs(samples), ys(samples);
            for (int i = 0; i < samples; ++i) {
                xs[i] = i * 1e-5;
                ys[i] = value(i, p, samples);
            }
            s->m_X.Append(xs);
            s->m_Y.Append(ys);
            series << s;
        }
        window.StartRunning();
        // Late in a long run: the whole run in view, room on the right for what follows.
        window.AutoScaleAllAxis(false);
        // Set after the autoscale, so that this range is the one that stays. With 1,000,000
        // samples the data ends at 10 s and the range at 15 s.
        window.SetAxisMinMax(-1, 0.0, limit * 1e-5, false);
    }
    // What 50 ms of a 100 kS/s run adds to each series.
    void appendFrameOfSamples()
    {
        // Refuses a batch that would pass the limit. A graph of 1,000,000 samples takes 100
        // batches of 5000; later frames are drawn without new samples.
        if (next + 5000 > limit)
            return;
        for (int p = 0; p < series.size(); ++p) {
            for (int i = next; i < next + 5000; ++i)
                series.at(p)->AddSample(i * 1e-5, value(i, p, limit));
        }
        next += 5000;
    }
    void draw()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Both are set again for every frame, so no frame depends on what the one before left
        // there.
        window.m_paintMode = 3;
        window.m_bPlotNeedsPaint = true;
        window.DrawGraphWindow(&painter, nullptr);
    }
};

LiveGraph &liveGraph(int plots, int samples)
{
    static std::map<std::pair<int, int>, std::unique_ptr<LiveGraph>> graphs;
    // A missing key inserts a null pointer, filled below through the reference. Benchmarks asking
    // for the same pair share one graph, including the samples already appended to it.
    auto &slot = graphs[{ plots, samples }];
    if (!slot)
        slot = std::make_unique<LiveGraph>(plots, samples);
    return *slot;
}

// One run-timer frame: 50 ms of samples appended to each series (not timed), then the frame.
void BM_LiveFrame(benchmark::State &state)
{
    LiveGraph &g = liveGraph(4, int(state.range(0)));
    // An untimed first frame, so that the loop does not start with a graph that has never been
    // drawn.
    g.draw();
    for (auto _ : state) {
        state.PauseTiming();
        g.appendFrameOfSamples();
        state.ResumeTiming();
        g.draw();
    }
}
BENCHMARK(BM_LiveFrame)->ArgName("samples")->Arg(1000000)->Arg(6000000)->Unit(benchmark::kMillisecond);

// The frame after a rescale, which reads every sample again.
void BM_LiveFrameAfterRescale(benchmark::State &state)
{
    LiveGraph &g = liveGraph(4, int(state.range(0)));
    double xMax = g.limit * 1e-5;
    for (auto _ : state) {
        state.PauseTiming();
        // Widens the range by 0.01 % per pass, for instance from 90 to 90.009, so that no two
        // frames share a range.
        xMax *= 1.0001;
        g.window.SetAxisMinMax(-1, 0.0, xMax, false);
        state.ResumeTiming();
        g.draw();
    }
}
BENCHMARK(BM_LiveFrameAfterRescale)->ArgName("samples")->Arg(6000000)->Unit(benchmark::kMillisecond);

void BM_UpdateNewDataFlagsSet(benchmark::State &state)
{
    LiveGraph &g = liveGraph(4, int(state.range(0)));
    for (auto _ : state) {
        // Set in every pass, so each call starts with both flags raised even if the last one
        // cleared them.
        g.window.m_bYRescaleNeeded = true;
        g.window.m_bXRescaleNeeded = true;
        g.window.UpdateNewData();
    }
}
BENCHMARK(BM_UpdateNewDataFlagsSet)->ArgName("samples")->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A whole run fed by a producer thread; one iteration, figures as counters.
void BM_LiveSoak(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        CSettings settings;
        CDataManager data;
        SoloHost host;
        TimedGraph graph(&host);
        host.m_graph = &graph;
        graph.SetDataManager(&data);
        graph.resize(kFrame);
        graph.show();
        const int run = data.CreateDataFolder()->m_Key;
        QList<CDataBranch *> series;
        for (int c = 0; c < 4; ++c) {
            const int key = data.CreateDataBranch(CGraphWindow::DerivedCode, 1e-5, c, 0, run);
            data.GetDataFolder(run)->AddBranchKey(key);
            series << data.GetDataBranch(key);
        }
        // The rate of 100,000 matches the series' interval of 1e-5 s; the duration is passed in
        // milliseconds.
        quvarin::test::LiveProducer producer(series, 100000, seconds * 1000);
        const double residentBefore = quvarin::bench::residentMegabytes();
        std::vector<double> lateness;
        QElapsedTimer clock;
        QTimer probe;
        // Qt's default coarse timer may be off by 5 % of its interval, which would show up as
        // lateness.
        probe.setTimerType(Qt::PreciseTimer);
        qint64 last = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            // Measured from the previous tick: a gap of 23 ms counts as 13 ms late, one of 8 ms as
            // 0. A single stall is therefore not counted again in the ticks that follow.
            lateness.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
            last = now;
        });
        QEventLoop loop;
        // Connected before the start. The signal comes from another thread and is queued to the
        // loop, so it is not lost even if the producer ends before exec begins.
        QObject::connect(&producer, &QThread::finished, &loop, &QEventLoop::quit);
        clock.start();
        probe.start(10);
        producer.start();
        loop.exec();
        probe.stop();
        // Joins the thread, so the series and the append times are read only after the last write.
        producer.wait();
        // Lets paints still pending enter the frame list before the elapsed time is taken.
        QCoreApplication::processEvents();
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const double grownBytes = (quvarin::bench::residentMegabytes() - residentBefore) * 1024.0 * 1024.0;

        qint64 lost = 0;
        for (CDataBranch *s : qAsConst(series))
            lost += producer.expectedCount() - s->m_Y.GetSize();
        state.counters["frame_p95_ms"] = percentile(graph.m_frameMs, 0.95);
        state.counters["frames_per_s"] = graph.m_frameMs.size() / elapsed;
        state.counters["probe_late_p95_ms"] = percentile(lateness, 0.95);
        state.counters["append_p99_ms"] = percentile(producer.appendMicros(), 0.99) / 1000.0;
        state.counters["lost"] = double(lost);
        state.counters["bytes_per_sample"] = grownBytes / (double(series.size()) * producer.expectedCount());
    }
}
BENCHMARK(BM_LiveSoak)->ArgName("seconds")->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
