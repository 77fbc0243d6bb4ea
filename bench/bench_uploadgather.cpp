// Gathering one full upload message: 10001 rows of 16 series from a data manager holding 200
// series, each value looked up by key and read under its series' lock as the worker does.
// Target (read from the output, not gated): at least 2.5 million readings per second, that is
// one message in at most 60 ms.

#include "benchmain.h"

#include "core/databranch.h"
#include "core/datamanager.h"
#include "upload/xmlrpc.h"

#include <QGuiApplication>
#include <mutex>

namespace
{

constexpr int SeriesInModel = 200;
constexpr int SeriesInMessage = 16;
constexpr int Samples = 12000;

void BM_GatherOneMessage(benchmark::State &state)
{
    CDataManager data;
    QList<int> keys;
    for (int s = 0; s < SeriesInModel; ++s) {
        const int key = data.CreateDataBranch(-1, 0.01, 0, 0, -1);
        CDataBranch *series = data.GetDataBranch(key);
        for (int i = 0; i < Samples; ++i)
            series->AddSample(i * 0.01, 20.0 + s + (i % 1000) * 0.00137);
        keys << key;
    }
    XMLRPC upload;
    CDataQueue &queue = upload.m_queue;
    XMLDataPacket packet;
    packet.m_seriesCount = SeriesInMessage;
    // Spread over the model, so the lookups are not all at one end of it.
    for (int s = 0; s < SeriesInMessage; ++s)
        packet.m_keys << keys.at(s * (SeriesInModel / SeriesInMessage));
    int rows = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(queue.m_packetsMutex);
            queue.m_nextIndex = 0;
            queue.m_totalSamples = Samples;
            queue.m_sending = true;
        }
        bool exiting = false;
        rows = queue.collectRows(&packet, false, &exiting);
        benchmark::DoNotOptimize(packet.m_pRows);
    }
    state.counters["rows"] = rows;
    state.counters["readings_per_s"]
        = benchmark::Counter(double(rows) * SeriesInMessage * double(state.iterations()), benchmark::Counter::kIsRate);
    upload.Exit();
}
BENCHMARK(BM_GatherOneMessage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true);
    QGuiApplication app(argc, argv); // the uploader keeps a picture
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
