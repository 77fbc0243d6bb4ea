// The Dravion manager connected to the simulated logger over a pseudo-terminal shown as a USB
// port, then left idle (no run) for 10 s while the CPU time of its worker threads is measured.
// Target: all logger threads together ("logger_cpu_percent") under 1 % of one core.
// The same for 5 s after the link is closed, where the workers should not wake at all.
// Also reported: each worker's share, the logger threads' wake-ups per second and the whole
// process's share (the controller's timers on the main thread included).

#include "dravionmanagerfixture.h"
#include "testmain.h"

#include "app/threadworker.h"
#include "logger/dravionmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "benchmain.h"

#include <sys/resource.h>

#include <vector>

namespace
{
constexpr int kIdleMs = 10000;
constexpr int kClosedMs = 5000;

struct ThreadTimes {
    qint64 cpuNs = 0;
    qint64 slices = 0;
};

// Time on a CPU and the number of times the thread was scheduled, from the scheduler's counters.
ThreadTimes threadTimes(qint64 tid)
{
    ThreadTimes times;
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (tid <= 0 || !file.open(QIODevice::ReadOnly))
        return times;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    if (fields.size() >= 3) {
        times.cpuNs = fields.at(0).toLongLong();
        times.slices = fields.at(2).toLongLong();
    }
    return times;
}

double processCpuNs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval &t) { return double(t.tv_sec) * 1e9 + double(t.tv_usec) * 1e3; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Worker {
    const char *counter;
    const CThreadWorker *thread;
};

// Spins the main thread's event loop for `ms` and reports what the manager's workers used.
void measure(benchmark::State &state, CDravionManager *manager, int ms)
{
    const std::vector<Worker> workers = {
        { "rx_percent", &manager->m_RxWorker },
        { "tx_percent", &manager->m_TxWorker },
        { "process_data_percent", &manager->m_ProcessDataWorker },
        { "detection_percent", &manager->m_DetectionWorker },
        { "keepalive_percent", &manager->m_KeepAliveWorker },
        { "monitor_percent", &manager->m_DownloadMonitorWorker },
    };
    std::vector<ThreadTimes> before(workers.size());
    std::vector<ThreadTimes> after(workers.size());
    double wallNs = 0;
    double processNs = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double process = processCpuNs();
        for (size_t i = 0; i < workers.size(); ++i)
            before[i] = threadTimes(workers[i].thread->systemThreadId());
        spin(ms);
        for (size_t i = 0; i < workers.size(); ++i)
            after[i] = threadTimes(workers[i].thread->systemThreadId());
        processNs = processCpuNs() - process;
        wallNs = double(wall.nsecsElapsed());
        state.SetIterationTime(wallNs / 1e9);
    }

    double loggerNs = 0;
    double slices = 0;
    for (size_t i = 0; i < workers.size(); ++i) {
        const double ns = double(after[i].cpuNs - before[i].cpuNs);
        loggerNs += ns;
        slices += double(after[i].slices - before[i].slices);
        state.counters[workers[i].counter] = 100.0 * ns / wallNs;
    }
    state.counters["logger_cpu_percent"] = 100.0 * loggerNs / wallNs;
    state.counters["logger_wakeups_per_s"] = slices / (wallNs / 1e9);
    state.counters["process_cpu_percent"] = 100.0 * processNs / wallNs;
}

bool connect(simdravion::ManagerFixture &fixture)
{
    if (!fixture.start() || !fixture.connectLogger() || !fixture.waitFrames(0x02, 1) || !fixture.status())
        return false;
    // Let the connection's last replies and settings saves pass before measuring.
    spin(500);
    return true;
}

void BM_IdleLink(benchmark::State &state)
{
    simdravion::ManagerFixture fixture;
    if (!connect(fixture)) {
        state.SkipWithError("the simulated logger did not connect");
        return;
    }
    measure(state, fixture.manager(), kIdleMs);
    if (!fixture.manager()->IsConnected())
        state.SkipWithError("the link dropped while idle");
}
BENCHMARK(BM_IdleLink)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// After the link is closed the threads stay for the next search; none of them may keep polling.
void BM_ClosedLink(benchmark::State &state)
{
    simdravion::ManagerFixture fixture;
    if (!connect(fixture)) {
        state.SkipWithError("the simulated logger did not connect");
        return;
    }
    fixture.manager()->CloseLogger(false);
    spin(500);
    measure(state, fixture.manager(), kClosedMs);
}
BENCHMARK(BM_ClosedLink)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Own HOME and XDG folders: the search saves the port it found in the settings file.
    quvarin::test::environment();
    QApplication app(argc, argv);
    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    return 0;
}
