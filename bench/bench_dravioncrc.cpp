// Boot-loader CRC over a 1 MiB firmware image fed in 1024-byte packets, as the transfer
// sends it. Target: at least 50 MB/s.

#include "logger/dravionframes.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_BootCrcImage(benchmark::State &state)
{
    std::vector<char> image(1 << 20);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = char(i * 131 + (i >> 9));
    for (auto _ : state) {
        quint16 crc = 0;
        for (size_t offset = 0; offset < image.size(); offset += 1024)
            crc = dravion::bootCrc16(crc, image.data() + offset, 1024);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_BootCrcImage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
