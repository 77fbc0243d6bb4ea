// The graph's CSV export of 4 plots of 1 M samples each into a file (target: at least 200,000
// rows per second, with flat memory: the resident growth while writing stays far below the size
// of the file).

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphexport.h"
#include "graph/graphwindow.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

#include "benchwidgets.h"

namespace
{

// Measures the speed of the CSV export and the memory the process gains while it runs. Graph fills
// four plots once, before timing; each iteration then exports the window to a file through
// SamplingFile, which reads the resident size at every write. The peak less the size before the
// export gives the growth, and the largest growth of all iterations is reported.
constexpr int Plots = 4;
constexpr int Rows = 1000000;

// A file that notes the highest resident size seen at each write.
class SamplingFile : public QFile
{
public:
    using QFile::QFile;
    double m_peak = 0.0;

protected:
    // QIODevice passes its writes through this virtual function. The size is read before the data
    // goes on, so text the exporter still holds is counted.
    qint64 writeData(const char *data, qint64 size) override
    {
        m_peak = std::max(m_peak, quvarin::bench::residentMegabytes());
        return QFile::writeData(data, size);
    }
};

struct Graph {
    CSettings settings;
    CDataManager data;
    CGraphWindow window;

    Graph()
    {
        window.SetDataManager(&data);
        CDataFolder *run = data.CreateDataFolder();
        for (int p = 0; p < Plots; ++p) {
            const int key = data.CreateDataBranch(-1, 0.01, p, 0, run->m_Key);
            CDataBranch *series = data.GetDataBranch(key);
            series->reserveSamples(Rows);
            QVector<double> xs(Rows);
            QVector<double> ys(Rows);
            for (int i = 0; i < Rows; ++i) {
                xs[i] = i;
                // A ramp that restarts every 1000 rows: row 1999 of plot 2 holds 20 + 999 * 0.0123
                // = 32.2877.
                ys[i] = p * 10.0 + (i % 1000) * 0.0123;
            }
            series->m_X.Append(xs);
            series->m_Y.Append(ys);
            CGraphPlot plot;
            plot.m_key = key;
            plot.m_name = QStringLiteral("Series %1").arg(p);
            plot.m_unit = QStringLiteral("V");
            window.AddPlot(plot);
        }
    }
};

void BM_ExportCsv(benchmark::State &state)
{
    Graph graph;
    QTemporaryDir dir;
    double growth = 0.0;
    qint64 bytes = 0;
    for (auto _ : state) {
        SamplingFile file(dir.filePath(QStringLiteral("export.CSV")));
        file.open(QIODevice::WriteOnly);
        const double before = quvarin::bench::residentMegabytes();
        // Starting at the baseline keeps the growth from going below zero.
        file.m_peak = before;
        if (!graphexport::writeCsv(&file, graph.window, QLocale::c()))
            state.SkipWithError("write failed");
        bytes = file.size();
        file.close();
        growth = std::max(growth, file.m_peak - before);
    }
    // The library multiplies by the iterations and divides by the time: three exports in 6 s give
    // 500,000 rows per second.
    state.counters["rows_per_s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["growth_MB"] = growth;
}
// Wall time is used so that waiting for the disk counts as well.
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
