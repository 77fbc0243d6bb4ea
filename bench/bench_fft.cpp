// The spectrum's transform beside an FFTW single-precision plan of the same size, and the
// whole spectrum function at 2^20 points including both result series.
#include "analysis/fft.h"
#include "analysis/functions.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "benchwidgets.h"

namespace {

std::vector<float> signal(int n)
{
    std::vector<float> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        y[size_t(i)] = float(std::sin(0.013 * i) + 0.3 * std::cos(0.71 * i));
    return y;
}

void BM_FftMobile(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<float> input = signal(n);
    FFT fft(n);
    QVector<float> re(n), im(n);
    for (auto _ : state) {
        std::memcpy(re.data(), input.data(), sizeof(float) * size_t(n));
        std::memset(im.data(), 0, sizeof(float) * size_t(n));
        fft.fftMobile(re, im);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_FftMobile)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The tables and the window the spectrum builds for every transform.
void BM_FftSetup(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        FFT fft(n);
        benchmark::DoNotOptimize(fft.m_cos.constData());
    }
}
BENCHMARK(BM_FftSetup)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// FFTW, complex to complex in place, planned with FFTW_ESTIMATE, fed the same way.
void BM_FftwFloat(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<float> input = signal(n);
    auto *data = static_cast<fftwf_complex *>(fftwf_malloc(sizeof(fftwf_complex) * size_t(n)));
    fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            data[i][0] = input[size_t(i)];
            data[i][1] = 0.0f;
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}
BENCHMARK(BM_FftwFloat)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// FunctionFourier end to end: the stretch, the transform, both series into the data model.
void BM_FunctionFourier(benchmark::State &state)
{
    const int n = int(state.range(0));
    CDataManager data;
    const int run = data.CreateDataFolder()->m_Key;
    const int key = data.CreateDataBranch(5, 1.0, 0, 0, run);
    data.GetDataFolder(run)->AddBranchKey(key);
    CDataBranch *source = data.GetDataBranch(key);
    const std::vector<float> input = signal(n);
    for (int i = 0; i < n; ++i)
        source->AddSample(i, input[size_t(i)]);
    CFunctions functions;
    for (auto _ : state) {
        CDataBranch *frequencies = nullptr;
        CDataBranch *magnitudes =
            functions.FunctionFourier(source, 0, n - 1, QStringLiteral("M"), QString(), &frequencies);
        benchmark::DoNotOptimize(magnitudes);
        state.PauseTiming();
        data.DeleteDataBranch(magnitudes->m_Key);
        data.DeleteDataBranch(frequencies->m_Key);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FunctionFourier)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runWidgetBenchmarks(argc, argv);
}
