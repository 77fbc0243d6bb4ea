// The checked extraction of a workbook's data file. Targets (read from the output, not gated):
// a 50 MB archive of 200 entries extracts in under 2 s and at no less than half the speed of
// QuaZip's own JlCompress::extractDir on the same archive; an archive of many small entries costs
// the same per entry at 10,000 names (a workbook's limit) as at 40,000 (limit raised here), so
// the name checks grow linearly.

#include "workbooks/workbookzip.h"

#include <JlCompress.h>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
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

// One archive per count of tiny entries, spread over a few folders.
const QString &manyNames(int count)
{
    static QTemporaryDir dir;
    static QMap<int, QString> archives;
    if (!archives.contains(count)) {
        const QString path = dir.filePath(QStringLiteral("names%1.zip").arg(count));
        QuaZip zip(path);
        zip.open(QuaZip::mdCreate);
        for (int i = 0; i < count; ++i) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("assets/d%1/n%2.txt").arg(i % 50).arg(i)));
            file.write("x");
            file.close();
        }
        zip.close();
        archives.insert(count, path);
    }
    return archives[count];
}

void BM_ManyNames(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString &path = manyNames(count);
    WorkbookZipLimits limits;
    limits.maxEntries = count;
    for (auto _ : state) {
        QTemporaryDir out;
        if (extractWorkbookArchive(path, out.filePath("target"), nullptr, {}, limits).size() != count)
            state.SkipWithError("extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManyNames)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
