// A 200 MB file fetched from a loopback HTTP server into the data folder by the update
// downloader. Targets: at least 100 MB/s, and resident memory growing by less than 20 MB while
// it runs (the body is streamed to disk, never held whole).

#include "update/updatemanager.h"

#include "fakeupdateserver.h"
#include "testmain.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "benchmain.h"

namespace
{

constexpr qint64 Bytes = 200LL * 1024 * 1024;

quvarin::test::FakeUpdateServer *s_server = nullptr;

void BM_Download200MB(benchmark::State &state)
{
    if (!s_server) {
        state.SkipWithError("the fake update server did not start");
        return;
    }
    const QUrl url(s_server->plainRoot() + QStringLiteral("/big/%1").arg(Bytes));
    double growth = 0;
    bool ok = true;
    for (auto _ : state) {
        CHTTPFileDownload download;
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&download, &CHTTPFileDownload::downloadFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        // A failure gives no signal: the loop also ends when the transfer has.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!download.isDownloading())
                loop.quit();
        });
        const double before = quvarin::bench::residentMegabytes();
        double peak = before;
        const auto measure = [&] { peak = qMax(peak, quvarin::bench::residentMegabytes()); };
        QObject::connect(&download, &CHTTPFileDownload::downloadFinished, &loop, measure);
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, &loop, measure);
        sample.start(20);
        download.downloadFile(url, false);
        poll.start(200);
        loop.exec();
        growth = qMax(growth, peak - before);
        ok = ok && finished && QFileInfo(CHTTPFileDownload::targetPath(url)).size() == Bytes;
        QFile::remove(CHTTPFileDownload::targetPath(url));
    }
    if (!ok)
        state.SkipWithError("the download failed");
    state.SetBytesProcessed(state.iterations() * Bytes);
    state.counters["rss_growth_mb"] = growth;
}
BENCHMARK(BM_Download200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QApplication app(argc, argv);
    quvarin::test::FakeUpdateServer server;
    if (server.start(quvarin::test::python(), quvarin::test::supportFile(QStringLiteral("update_server.py")), true))
        s_server = &server;
    return quvarin::bench::runBenchmarks(argc, argv);
}
