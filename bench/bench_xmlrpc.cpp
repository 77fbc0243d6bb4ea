// Writing the call document of a large SendReading: 16 series of 10001 readings each (about
// 1.5 MB of document), with its UTF-8 encoding as the client sends it. Targets (read from the
// output, not gated): at least 25 MB of document per second (under 60 ms per document), and
// transient memory (peak_growth_x: growth of the peak resident size over the document's size)
// under 10.

#include "upload/xmlrpc/maiaobject.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{

constexpr int Series = 16;
constexpr int Readings = 10001;

double peakResidentBytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

QVariantList sendReadingArguments()
{
    QVariantList sets;
    for (int series = 0; series < Series; ++series) {
        QString readings;
        for (int i = 0; i < Readings; ++i) {
            if (i > 0)
                readings += QLatin1Char(',');
            readings += QString::number(20.0 + series + (i % 1000) * 0.00137, 'f', 5);
        }
        sets << readings;
    }
    return { QStringLiteral("4711"), Readings, sets };
}

void BM_PrepareSendReading(benchmark::State &state)
{
    const QVariantList args = sendReadingArguments();
    MaiaObject call;
    // Google Benchmark runs this function more than once; the peak is taken from before the first.
    static const double peakBefore = peakResidentBytes();
    qint64 documentBytes = 0;
    for (auto _ : state) {
        const QByteArray body = call.prepareCall(QStringLiteral("SendReading"), args).toUtf8();
        documentBytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.SetBytesProcessed(state.iterations() * documentBytes);
    state.counters["document_MB"] = double(documentBytes) / 1e6;
    state.counters["peak_growth_x"] = (peakResidentBytes() - peakBefore) / double(documentBytes);
}

} // namespace

BENCHMARK(BM_PrepareSendReading)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
