// The graph window's workspace block: writing and reading a block of 10 plots with 100
// annotations each (target: at least 1,000 blocks per second each way).
// The graph's autoscale of 4 plots of 1 M samples each, beside a scan that locks once per
// sample (target: 10 ms, at least 5 times faster than the per-sample scan).

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>

#include <cmath>

#include "benchwidgets.h"

namespace
{

// Measures how fast a CGraphWindow writes and reads its workspace block, and how fast it
// autoscales long series. The block benchmarks each build a Graph outside the timed loop; the read
// one saves a single block and parses those same bytes over and over into a second window on the
// same data manager. The two scale benchmarks share one LongRun, filled on first use, and count
// the same number of items per iteration, so their rates compare directly.
constexpr int Plots = 10;
constexpr int Annotations = 100;

struct Graph {
    CSettings settings;
    CDataManager data;
    CGraphWindow window;

    Graph()
    {
        window.SetDataManager(&data);
        CDataFolder *run = data.CreateDataFolder();
        for (int p = 0; p < Plots; ++p) {
            // The series gets no samples; the plot is tied to it by this key alone.
            const int key = data.CreateDataBranch(-1, 1.0, p, 0, run->m_Key);
            CGraphPlot plot;
            plot.m_key = key;
            plot.m_name = QStringLiteral("Series %1").arg(p);
            plot.m_unit = QStringLiteral("V");
            for (int a = 0; a < Annotations; ++a) {
                CGraphTextAnnotation annotation(QStringLiteral("Note %1").arg(a), a);
                annotation.m_distance = 60.0;
                plot.AddAnnotation(annotation);
            }
            window.AddPlot(plot);
        }
    }

    QByteArray save()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        window.saveToFile(&out);
        return bytes;
    }
};

void BM_WriteGraphBlock(benchmark::State &state)
{
    Graph graph;
    for (auto _ : state)
        benchmark::DoNotOptimize(graph.save());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteGraphBlock)->Unit(benchmark::kMicrosecond);

void BM_ReadGraphBlock(benchmark::State &state)
{
    Graph graph;
    // Saved once before the loop, so that only reading is timed.
    const QByteArray bytes = graph.save();
    CGraphWindow read;
    read.SetDataManager(&graph.data);
    for (auto _ : state) {
        // A new stream per pass starts again at the first byte.
        QDataStream in(bytes);
        // Zero counts as success. The count must be exactly 10 after every pass, so a load that
        // added to the plots of the pass before would fail with 20.
        if (read.loadFromFile(&in) != 0 || read.GetNumPlots() != Plots)
            state.SkipWithError("block not read");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadGraphBlock)->Unit(benchmark::kMicrosecond);

constexpr int ScalePlots = 4;
constexpr int Samples = 1000000;

struct LongRun {
    CSettings settings;
    CDataManager data;
    CGraphWindow window;

    LongRun()
    {
        window.SetDataManager(&data);
        CDataFolder *run = data.CreateDataFolder();
        for (int p = 0; p < ScalePlots; ++p) {
            const int key = data.CreateDataBranch(-1, 0.001, 12, 0, run->m_Key);
            CDataBranch *series = data.GetDataBranch(key);
            series->reserveSamples(Samples);
            // The amplitude grows with the plot: plot 0 spans about -1 to 1, plot 3 about -4 to 4.
            // The overall extremes are therefore found only by reading the last plot too.
            for (int i = 0; i < Samples; ++i)
                series->AddSample(i, std::sin(i * 0.001) * (p + 1));
            CGraphPlot plot;
            plot.m_key = key;
            plot.m_name = QStringLiteral("Series %1").arg(p);
            window.AddPlot(plot);
        }
    }
};

LongRun &longRun()
{
    // Never deleted, so no widget destructor runs during static destruction, after main has
    // returned.
    static LongRun *run = new LongRun;
    return *run;
}

void BM_AutoScaleAllAxis(benchmark::State &state)
{
    LongRun &run = longRun();
    for (auto _ : state) {
        run.window.AutoScaleAllAxis(false);
        benchmark::DoNotOptimize(run.window.m_xMax);
    }
    // The 64-bit iteration count stands first and keeps the product in 64 bits: 537 iterations
    // already give 2,148,000,000, more than a 32-bit int holds.
    state.SetItemsProcessed(state.iterations() * ScalePlots * Samples);
}
BENCHMARK(BM_AutoScaleAllAxis)->Unit(benchmark::kMillisecond);

// The same extremes read one value at a time, each read taking the array's lock.
void BM_PerSampleLockedScan(benchmark::State &state)
{
    LongRun &run = longRun();
    for (auto _ : state) {
        double min = 9999999.0, max = -9999999.0;
        for (int p = 0; p < ScalePlots; ++p) {
            // The window looks a series up by plot index, whereas the data manager takes a key.
            CDataBranch *series = run.window.GetDataBranch(p);
            // Like the autoscale: every plot's Y values and one series' X values.
            QList<CSafeArray<double> *> arrays { &series->m_Y };
            if (p == 0)
                arrays << &series->m_X;
            for (CSafeArray<double> *values : arrays) {
                const int size = values->GetSize();
                for (int i = 0; i < size; ++i) {
                    const double v = values->GetAt(i);
                    // Entries equal to NoValue are passed over, or the marker itself could become
                    // an extreme.
                    if (v == CDataBranch::NoValue)
                        continue;
                    min = std::min(min, v);
                    max = std::max(max, v);
                }
            }
        }
        benchmark::DoNotOptimize(min);
        benchmark::DoNotOptimize(max);
    }
    state.SetItemsProcessed(state.iterations() * ScalePlots * Samples);
}
BENCHMARK(BM_PerSampleLockedScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
