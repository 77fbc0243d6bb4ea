// The graph window's workspace block: writing and reading a block of 10 plots with 100
// annotations each (target: at least 1,000 blocks per second each way).

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>

#include "benchmain.h"

namespace
{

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
    const QByteArray bytes = graph.save();
    CGraphWindow read;
    read.SetDataManager(&graph.data);
    for (auto _ : state) {
        QDataStream in(bytes);
        if (read.loadFromFile(&in) != 0 || read.GetNumPlots() != Plots)
            state.SkipWithError("block not read");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadGraphBlock)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    CSorvantaSignals hub;

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    CSorvantaSignals::m_pGlobalSorvantaSignals = nullptr;
    return 0;
}
