// Receive ring throughput: 1 KiB writes on one thread, 8 KiB reads on another.
// Target: 200 MB/s or more.
#include "logger/cyclicbuffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

static void BM_RingWriterReader(benchmark::State &state)
{
    constexpr long kTotal = 64L * 1024 * 1024;
    constexpr int kWrite = 1024;
    constexpr int kRead = 8 * 1024;
    auto ring = std::make_unique<CCyclicBuffer>();
    std::vector<unsigned char> chunk(kWrite);
    for (int i = 0; i < kWrite; ++i)
        chunk[size_t(i)] = static_cast<unsigned char>(i);
    for (auto _ : state) {
        // The ring is emptied and told the read size before the writer starts, while only this
        // thread uses it.
        ring->ClearCyclicCBuffer();
        ring->setWantedBytes(kRead);
        std::thread writer([&] {
            for (long sent = 0; sent < kTotal; sent += kWrite) {
                // Waits until a whole chunk fits, so a write does not run over bytes that are
                // still unread.
                while (ring->numAvailableBytes() > CCyclicBuffer::Capacity - kWrite)
                    std::this_thread::yield();
                ring->WriteCycliceBuffer(kWrite, chunk.data());
            }
        });
        long received = 0;
        long sum = 0;
        // The count goes up by kRead per read, so kTotal must be a multiple of both sizes: 64 MiB
        // is 65536 writes and 8192 reads, with nothing left over at the join.
        while (received < kTotal) {
            if (!ring->SomethingInCycliceBufferFunction()) {
                std::this_thread::yield();
                continue;
            }
            benchmark::DoNotOptimize(ring->ReadCycliceBuffer(kRead, sum));
            received += kRead;
        }
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_RingWriterReader)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
