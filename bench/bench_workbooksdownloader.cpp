// Five parallel 20 MB workbook downloads from the local fake server, each streamed into its
// file. Targets: resident memory grows by less than 10 MB (the bodies go to disk, not to
// memory), and the total rate is at least 50 MB per second.

#include "fakeworkbooksserver.h"
#include "workbooks/workbooksdownloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "benchmain.h"

namespace
{

// Each pass starts all transfers on one shared network manager, then pumps the event loop until
// every download has reported its end. A timer samples resident memory from the same loop while
// they run. The server is reached through s_server, which main sets after a successful start and
// before the benchmarks run.
constexpr int Transfers = 5;
// 20,971,520 bytes: the size asked of the server in the query and the exact size each file must
// have afterwards.
constexpr qint64 Size = 20 * 1024 * 1024;

quvarin::test::FakeWorkbooksServer *s_server = nullptr;

// Reads the VmRSS line of the process status: "VmRSS: 12345 kB" loses its label, keeps the first
// word and becomes 12345 * 1024 = 12,641,280 bytes. The result is 0 if the file can't be opened or
// has no such line.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

void BM_FiveParallelDownloads(benchmark::State &state)
{
    QNetworkAccessManager network;
    QTemporaryDir folder;
    qint64 peakGrowth = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        // The callbacks hold a reference to this counter, so it is declared before the downloads
        // and outlives them.
        int finished = 0;
        std::vector<std::unique_ptr<CWorkbookFileDownloader>> downloads;
        for (int i = 0; i < Transfers; ++i) {
            auto download = std::make_unique<CWorkbookFileDownloader>();
            download->m_pAccessManager = &network;
            // A failed transfer counts as finished too, otherwise the wait below would not end;
            // the file size check then reports it.
            QObject::connect(download.get(), &CWorkbookFileDownloader::downloadFinished,
                [&finished](QString, QNetworkReply::NetworkError) { ++finished; });
            download->downloadFile(
                QUrl(s_server->plainPrefix() + QStringLiteral("/files/big%1?size=%2").arg(i).arg(Size)),
                folder.filePath(QStringLiteral("big%1").arg(i)));
            downloads.push_back(std::move(download));
        }
        QTimer sampler;
        QObject::connect(
            &sampler, &QTimer::timeout, [&] { peakGrowth = std::max(peakGrowth, residentBytes() - before); });
        sampler.start(10);
        while (finished < Transfers)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        sampler.stop();
        // One last sample, since growth after the final timer tick would be missed.
        peakGrowth = std::max(peakGrowth, residentBytes() - before);
        for (int i = 0; i < Transfers; ++i)
            if (QFile(folder.filePath(QStringLiteral("big%1").arg(i))).size() != Size)
                state.SkipWithError("incomplete file");
    }
    // One pass moves 5 * 20,971,520 bytes, or about 104.9 MB in millions of bytes.
    state.counters["MB/s"] = benchmark::Counter(
        double(state.iterations()) * Transfers * Size / 1e6, benchmark::Counter::kIsRate);
    state.counters["peak RSS growth MB"] = double(peakGrowth) / 1e6;
}
BENCHMARK(BM_FiveParallelDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(false);
    QCoreApplication app(argc, argv);
    quvarin::test::FakeWorkbooksServer server;
    if (!server.start())
        return 1;
    s_server = &server;
    return quvarin::bench::runBenchmarks(argc, argv);
}
