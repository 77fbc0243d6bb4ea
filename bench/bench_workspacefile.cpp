// Saving and opening a workspace file of 10 million samples (20 series x 500,000) with three
// window blocks. Targets (read from the output, not gated): save and load each reach at least
// half the bytes per second of BM_CopyFile, which reads a file of the same size whole and
// writes it through QSaveFile; during the save resident memory stays flat (save_peak_growth_MB
// near 0: the file is streamed, never buffered whole).

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/windowsmanager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "benchmain.h"

#include <sys/resource.h>

#include <memory>

namespace
{

constexpr int Series = 20;
constexpr int SamplesPerSeries = 500000;

QTemporaryDir *s_dir = nullptr;

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };

    Workspace()
    {
        manager.init();
        manager.resize(1600, 900);
        manager.m_documentsLocations = [] { return QStringList(); };
    }
    void fill()
    {
        CDataFolder *run = data.CreateDataFolder();
        for (int s = 0; s < Series; ++s) {
            const int key = data.CreateDataBranch(-1, 0.01, s, 0, run->m_Key);
            run->AddBranchKey(key);
            CDataBranch *series = data.GetDataBranch(key);
            series->reserveSamples(SamplesPerSeries);
            for (int i = 0; i < SamplesPerSeries; ++i)
                series->AddSample(i, 0.5 * i);
        }
        // With the graph every workspace has: graph, table and notes blocks.
        manager.ShowTableWindow();
        manager.ShowNotesWindow();
    }
};

QString workspacePath()
{
    return s_dir->filePath(QStringLiteral("bench.swk"));
}

void BM_SaveWorkspace(benchmark::State &state)
{
    Workspace workspace;
    workspace.fill();
    const double before = peakResidentMegabytes();
    for (auto _ : state) {
        if (CWorkspaceSaver::getInstance()->saveWorkspaceToFile(&workspace.manager, workspacePath()) != 0)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(workspacePath()).size());
    state.counters["file_MB"] = double(QFileInfo(workspacePath()).size()) / (1024.0 * 1024.0);
    state.counters["save_peak_growth_MB"] = peakResidentMegabytes() - before;
}
BENCHMARK(BM_SaveWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWorkspace(benchmark::State &state)
{
    Workspace workspace;
    for (auto _ : state) {
        state.PauseTiming();
        workspace.manager.clearWorkSpace();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        if (CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(&workspace.manager, workspacePath()) != 0)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(workspacePath()).size());
    state.counters["samples"] = double(workspace.data.GetNumDataBranches()) * SamplesPerSeries;
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFile(benchmark::State &state)
{
    const QString copy = s_dir->filePath(QStringLiteral("copy.swk"));
    for (auto _ : state) {
        QFile in(workspacePath());
        QSaveFile out(copy);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open");
            break;
        }
        const QByteArray bytes = in.readAll();
        out.write(bytes);
        if (!out.commit())
            state.SkipWithError("commit failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(workspacePath()).size());
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    QTemporaryDir files;
    s_dir = &files;

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
