#pragma once

#include <QTime>

#include <atomic>
#include <functional>

// Clocks a test moves by hand, for code that measures time through an injected source
// (CLogicManager::setMonotonicClock and setTimeOfDay).
class ManualClock
{
public:
    std::function<qint64()> monotonic()
    {
        return [this] { return m_ms.load(); };
    }
    // The time of day the monotonic reading stands for, from a start time (wraps at midnight).
    std::function<QTime()> timeOfDay(QTime start = QTime(12, 0))
    {
        return [this, start] { return start.addMSecs(int(m_ms.load() % (24 * 3600 * 1000))); };
    }
    void advance(qint64 ms) { m_ms += ms; }
    qint64 now() const { return m_ms.load(); }

private:
    std::atomic<qint64> m_ms{0};
};
