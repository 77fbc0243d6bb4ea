// Speed of the application core's hot paths: number formatting, a full settings save and the
// debug log from several threads. Runs in a temporary HOME so the real configuration is untouched.

#include "app/helpers.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{

void BM_Double2String(benchmark::State &state)
{
    // Mixed magnitudes, signs and decimals, so every notation branch is taken.
    std::mt19937 random(42);
    // The exponent is drawn evenly, not the value, so every decade from 1e-9 to 1e9 is equally
    // likely. Even values up to 1e9 would nearly all be large.
    std::uniform_real_distribution<double> exponent(-9.0, 9.0);
    std::uniform_int_distribution<int> decimals(0, 7);
    // The size must stay a power of two, because the loop wraps its index with a mask of size - 1.
    std::vector<std::pair<double, int>> cases(4096);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        cases[i] = { (i % 3 == 0 ? -magnitude : magnitude), decimals(random) };
    }
    std::size_t i = 0;
    for (auto _ : state) {
        // i has already moved on when the next line tests it, so the flag is false for the first 7
        // calls and then flips every 8.
        const auto &c = cases[i++ & (cases.size() - 1)];
        benchmark::DoNotOptimize(Double2String(c.first, c.second, (i & 8) != 0, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Double2String);

void BM_SaveSettings(benchmark::State &state)
{
    // Deletes the whole configuration folder, so main must have set up its HermeticHome before any
    // benchmark runs.
    QDir(configFolder()).removeRecursively();
    CSettings settings;
    for (int c = 0; c < CSettings::ChannelCount; ++c) {
        settings.m_sensorInfoIndex[c] = c * 7;
        for (int m = 0; m < CSettings::MeasurementCount; ++m)
            settings.m_measurementActive[c][m] = (c + m) % 2;
    }
    settings.m_lastPort = QStringLiteral("ttyUSB0");
    settings.m_workbookLastUser = QStringLiteral("teacher");
    settings.m_botUrl = QStringLiteral("https://assistant.example/page");

    double slowest = 0;
    int flip = 0;
    for (auto _ : state) {
        settings.m_lastPortType = ++flip % 4; // a real change each time
        // Each save is also timed by itself, since the mean would hide a single slow one.
        const auto start = std::chrono::steady_clock::now();
        if (!settings.SaveSettings()) {
            state.SkipWithError("save failed");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        slowest = std::max(slowest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["slowest_ms"] = slowest;
}
// Real time counts waiting for the disk, which CPU time leaves out.
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogFileFourThreads(benchmark::State &state)
{
    QDir(configFolder()).removeRecursively();
    CSettings settings;
    settings.m_debugMode = true;
    const QString path = configFolder() + QStringLiteral("/log_file.txt");
    constexpr int writers = 4;
    constexpr int linesEach = 1000;
    const QString padding(60, QLatin1Char('.'));

    for (auto _ : state) {
        state.PauseTiming();
        // Without this the lines of earlier passes could be counted too, and the total would no
        // longer be one pass's 4000.
        QFile::remove(path);
        state.ResumeTiming();

        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            // w is copied because the loop changes it; padding may be a reference because it
            // outlives the joins below.
            threads.emplace_back([w, &padding] {
                for (int n = 0; n < linesEach; ++n)
                    log_file(QStringLiteral("writer %1 line %2 %3").arg(w).arg(n).arg(padding));
            });
        }
        for (std::thread &t : threads)
            t.join();

        state.PauseTiming();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = file.readAll().split('\n');
        int whole = 0;
        // Splitting at the newline leaves the carriage return on each line. A line counts once,
        // and only with its prefix and its padded end in place, so two lines run together count as
        // one at most and the total falls short of 4000.
        for (const QByteArray &line : lines)
            whole += line.endsWith(".\r") && line.contains(": writer ") ? 1 : 0;
        if (whole != writers * linesEach) {
            state.SkipWithError("lines lost or mixed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * writers * linesEach);
}
// The writing happens on other threads, whose time the main thread's CPU clock does not include.
BENCHMARK(BM_LogFileFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object and the benchmarks, and stay in scope until they are
    // done.
    quvarin::bench::HermeticHome home(false);
    QCoreApplication app(argc, argv);

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
