// The table window: a repaint of 40 x 30 visible cells while a writer appends at 10 kHz (target:
// at most 8 ms, and with 10^6 samples per series within 1.5 times the cost with 10^4); the live
// update step (target: at most 1 ms); printing 10,000 rows to PDF (target: at most 5 s).

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "views/tabledelegate.h"
#include "views/tablewindow.h"

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include "benchwidgets.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

constexpr int SeriesCount = 20;

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };
    CTableWindow *table = nullptr;

    // Members are destroyed in reverse order, so the manager goes before the data and settings
    // declared ahead of it. The samples are all in place before the table is shown and started.
    explicit Workspace(int samples)
    {
        manager.init();
        CDataFolder *run = data.CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        for (int s = 0; s < SeriesCount; ++s) {
            const int key = data.CreateDataBranch(-1, 0.001, s, 0, run->m_Key);
            run->m_BranchKeys.Add(key);
            CDataBranch *series = data.GetDataBranch(key);
            // The Writer adds at most 10,000 samples a second to each series, so the extra 200,000
            // last it at least 20 seconds.
            series->reserveSamples(samples + 200000);
            for (int i = 0; i < samples; ++i)
                series->AddSample(i, i * 0.25 + s);
        }
        manager.ShowTableWindow();
        table = manager.m_pTableWindow;
        manager.m_pCurrentTable = table;
        manager.resize(3600, 2000);
        manager.show();
        table->StartRunning();
        // 40 rows of 30 cells in view.
        table->changeTableDefaultTextCellSize(100, 40);
        table->resize(32 * 100, 40 * 40 + 200);
        // Handles the pending show and resize events now, because BM_RepaintWhileWriting reads the
        // viewport size straight afterwards.
        QCoreApplication::processEvents();
    }
};

// Appends one sample to every series every 100 microseconds until stopped.
class Writer
{
public:
    // The thread keeps a reference to the data, so a Writer must be declared after its Workspace
    // and thus be destroyed first. It carries on from the first series' length: after 10,000
    // samples the next x is 10000, with y 2500 in every series. The run needs at least one series.
    explicit Writer(CDataManager &data)
    {
        m_thread = std::thread([this, &data] {
            int x = data.GetDataBranchAt(data.GetLastDataFolder()->m_BranchKeys, 0)->m_X.GetSize();
            CDataFolder *run = data.GetLastDataFolder();
            while (!m_stop.load()) {
                for (int s = 0; s < SeriesCount; ++s)
                    data.GetDataBranchAt(run->m_BranchKeys, s)->AddSample(x, x * 0.25);
                ++x;
                // The sleep is a minimum and the appends come on top, so the real rate stays
                // somewhat below 10 kHz.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    // The flag must be set before the join, or the loop would never end; destroying a thread that
    // is still joinable would terminate the process.
    ~Writer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

void BM_RepaintWhileWriting(benchmark::State &state)
{
    Workspace workspace(int(state.range(0)));
    QTableView *body = workspace.table->bodyView();
    // Half the sample count, 5000 for 10,000 samples; the scroll bar clamps a value beyond its
    // range.
    body->verticalScrollBar()->setValue(int(state.range(0)) / 2);
    QImage image(body->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    Writer writer(workspace.data);
    for (auto _ : state)
        body->viewport()->render(&image);
    // Whole rows times an assumed 30 columns: a viewport 1650 high gives 41 rows and 1230 cells.
    state.counters["cells"] = double(body->viewport()->height() / 40 * 30);
}
BENCHMARK(BM_RepaintWhileWriting)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_UpdateNewData(benchmark::State &state)
{
    Workspace workspace(10000);
    Writer writer(workspace.data);
    for (auto _ : state)
        workspace.table->UpdateNewData();
}
BENCHMARK(BM_UpdateNewData)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// No Writer runs here, so the row count stays at 10,000 throughout.
void BM_Print10000Rows(benchmark::State &state)
{
    Workspace workspace(10000);
    workspace.table->EndRunning();
    workspace.table->on_btn_print_clicked();
    QTemporaryDir dir;
    for (auto _ : state) {
        // A new printer for each pass writes the same file again, and its set-up is part of the
        // measured time.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("table.pdf")));
        workspace.table->on_print(&printer);
    }
}
BENCHMARK(BM_Print10000Rows)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
