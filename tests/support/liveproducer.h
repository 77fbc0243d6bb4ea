#pragma once
// A logger stand-in for live graph tests: a thread that appends samples to the series of a run
// in 1 ms batches and raises the run's hub signals from its own thread, as the logger and
// process threads do.
#include "app/sorvantasignals.h"
#include "core/databranch.h"

#include <QList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace quvarin::test
{

class LiveProducer : public QThread
{
public:
    // Each of `series` gets samplesPerSecond samples a second for `milliseconds`.
    LiveProducer(QList<CDataBranch *> series, int samplesPerSecond, int milliseconds)
        : m_series(std::move(series))
        , m_perBatch(std::max(1, samplesPerSecond / 1000))
        , m_batches(milliseconds)
        , m_interval(1.0 / std::max(1, samplesPerSecond))
    {
    }

    // Samples every series holds when the producer is done.
    int expectedCount() const { return m_perBatch * m_batches; }
    int batchesDone() const { return m_done.load(); }
    // Microseconds each batch took to append; read after the thread finished.
    const std::vector<double> &appendMicros() const { return m_appendMicros; }
    void stop() { m_stop = true; }

protected:
    void run() override
    {
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        hub->SignalLoggerStartedRun();
        auto next = std::chrono::steady_clock::now();
        long sample = 0;
        m_appendMicros.reserve(size_t(m_batches));
        for (int batch = 0; batch < m_batches && !m_stop; ++batch) {
            const auto began = std::chrono::steady_clock::now();
            for (int i = 0; i < m_perBatch; ++i, ++sample) {
                const double x = double(sample) * m_interval;
                for (int s = 0; s < m_series.size(); ++s)
                    m_series.at(s)->AddSample(x, double(s + 1) * std::sin(x));
            }
            m_appendMicros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
            hub->SignalLoggerNewDataArrived();
            m_done.store(batch + 1);
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
        hub->SignalLoggerExperimentEnd();
    }

private:
    QList<CDataBranch *> m_series;
    int m_perBatch;
    int m_batches;
    double m_interval;
    std::vector<double> m_appendMicros;
    std::atomic<int> m_done { 0 };
    std::atomic<bool> m_stop { false };
};

} // namespace quvarin::test
