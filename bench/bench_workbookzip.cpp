// The checked extraction of a workbook's data file. Targets (read from the output, not gated):
// a 50 MB archive of 200 entries extracts in under 2 s and at no less than half the speed of
// QuaZip's own JlCompress::extractDir on the same archive.

#include "workbooks/workbookzip.h"

#include <JlCompress.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Entries = 200;
constexpr int EntryBytes = 50 * 1024 * 1024 / Entries;

// One archive for the whole run: half random bytes (stored nearly as they are), half text.
struct Archive {
    QTemporaryDir dir;
    QString path;
    Archive()
    {
        const QString content = dir.filePath("content");
        QDir().mkpath(content + "/assets");
        QRandomGenerator rng(56);
        for (int i = 0; i < Entries; ++i) {
            QByteArray bytes(EntryBytes, Qt::Uninitialized);
            for (int k = 0; k < EntryBytes / 2; k += 4) {
                const quint32 v = rng.generate();
                memcpy(bytes.data() + k, &v, 4);
            }
            for (int k = EntryBytes / 2; k < EntryBytes; ++k)
                bytes[k] = char('a' + (k % 23));
            QFile file(content + QStringLiteral("/assets/f%1.bin").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        path = dir.filePath("data.file");
        JlCompress::compressDir(path, content, true);
    }
};

Archive &archive()
{
    static Archive a;
    return a;
}

void BM_CheckedExtract(benchmark::State &state)
{
    Archive &a = archive();
    for (auto _ : state) {
        QTemporaryDir out;
        const QStringList files = extractWorkbookArchive(a.path, out.filePath("target"));
        if (files.size() != Entries)
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(Entries) * EntryBytes);
}
BENCHMARK(BM_CheckedExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JlCompressExtractDir(benchmark::State &state)
{
    Archive &a = archive();
    for (auto _ : state) {
        QTemporaryDir out;
        const QStringList files = JlCompress::extractDir(a.path, out.filePath("target"));
        // Its list also names the folder entry.
        if (files.size() < Entries)
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(Entries) * EntryBytes);
}
BENCHMARK(BM_JlCompressExtractDir)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
