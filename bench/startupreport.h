#pragma once
// What a started program tells bench_startup: the milliseconds from the moment the benchmark
// started it (the monotonic time in QUVARIN_BENCH_SPAWN_NS) to a point of its start-up, as a line
// "<what> <ms>" on its standard output. Qt only, so the baselines that use it link nothing else.

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace quvarin::bench
{

constexpr const char *kSpawnVariable = "QUVARIN_BENCH_SPAWN_NS";

inline qint64 monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void reportSinceSpawn(const char *what)
{
    const double ms = double(monotonicNs() - qEnvironmentVariable(kSpawnVariable).toLongLong()) / 1e6;
    std::printf("%s %.3f\n", what, ms);
    std::fflush(stdout);
}

// Calls `then` once, just after the first paint of `widget` for which `ready` holds.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<bool()> ready, std::function<void()> then)
        : QObject(widget)
        , m_ready(std::move(ready))
        , m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then && (!m_ready || m_ready())) {
            watched->removeEventFilter(this);
            // After the paint itself, so the frame is on the screen.
            QTimer::singleShot(0, this, std::exchange(m_then, nullptr));
        }
        return false;
    }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_then;
};

} // namespace quvarin::bench
