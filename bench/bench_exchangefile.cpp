// The mobile exchange file: exporting 10 series x 100,000 samples (target: at least 2.5 M
// samples per second, items_per_second) and reading a 16 MB mobile file (target: at least
// 50 MB/s, bytes_per_second, with peak_to_file below 3: the growth of resident memory while
// reading, over the file's size).

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/filedialog.h"
#include "shell/windowsmanager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "benchmain.h"

#include <malloc.h>

namespace
{

constexpr int Series = 10;
constexpr int ExportSamples = 100000;
// 16 bytes a sample (X and Y): 16 MiB of values.
constexpr int ReadSamples = 16 * 1024 * 1024 / 16 / Series;

QTemporaryDir *s_dir = nullptr;

// Answers every save dialog with one path.
class FixedAnswer : public CFileDialog
{
public:
    explicit FixedAnswer(QString path)
        : m_path(std::move(path))
    {
        m_previous = CFileDialog::setBackend(this);
    }
    ~FixedAnswer() override { CFileDialog::setBackend(m_previous); }
    QStringList ask(const Request &) override { return { m_path }; }

private:
    QString m_path;
    CFileDialog *m_previous = nullptr;
};

// VmRSS or VmHWM of this process in bytes.
double statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() * 1024.0;
    }
    return 0;
}

// Starts the peak of resident memory again from the present.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };

    Workspace()
    {
        manager.init();
        manager.m_documentsLocations = [] { return QStringList(); };
    }
    void fill(int samples)
    {
        CDataFolder *run = data.CreateDataFolder();
        for (int s = 0; s < Series; ++s) {
            const int key = data.CreateDataBranch(-1, 0.01, s, 0, run->m_Key);
            run->AddBranchKey(key);
            CDataBranch *series = data.GetDataBranch(key);
            series->reserveSamples(samples);
            for (int i = 0; i < samples; ++i)
                series->AddSample(i * 0.01, 0.5 * i);
        }
    }
};

void BM_MobileExport(benchmark::State &state)
{
    Workspace workspace;
    workspace.fill(ExportSamples);
    const QString path = s_dir->filePath(QStringLiteral("export.qvd"));
    FixedAnswer answer(path);
    for (auto _ : state) {
        if (CWorkspaceSaver::getInstance()->exportToMobileFile(&workspace.manager, QString()) != 0)
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * Series * ExportSamples);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MobileExport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadMobileFile(benchmark::State &state)
{
    const QString path = s_dir->filePath(QStringLiteral("read.qvd"));
    {
        Workspace source;
        source.fill(ReadSamples);
        FixedAnswer answer(path);
        CWorkspaceSaver::getInstance()->exportToMobileFile(&source.manager, QString());
    }
    const double fileBytes = double(QFileInfo(path).size());
    Workspace workspace;
    double worstGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        workspace.data.ClearAllData();
        malloc_trim(0);
        const double before = statusBytes("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        if (CWorkspaceLoader::getInstance()->loadWorkspaceFromQvdFile_new(file) != 0)
            state.SkipWithError("read failed");
        state.PauseTiming();
        worstGrowth = std::max(worstGrowth, statusBytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(fileBytes));
    state.counters["file_MB"] = fileBytes / (1024.0 * 1024.0);
    state.counters["peak_to_file"] = worstGrowth / fileBytes;
}
BENCHMARK(BM_ReadMobileFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Large blocks come from and go back to the system, so the resident peak shows what a read
    // needs, not what an earlier one left in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    QTemporaryDir files;
    s_dir = &files;
    return quvarin::bench::runBenchmarks(argc, argv);
}
