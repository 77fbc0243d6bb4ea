/*
 * Narrows the CPU affinity of running threads for the object's lifetime. The constructor lists
 * each process's threads under /proc and saves a thread's mask before replacing it; the destructor
 * puts the saved masks back.
 */
#pragma once

#include <QDir>
#include <QList>
#include <QPair>
#include <QStringList>

#include <sched.h>

namespace quvarin::test
{

// Every thread of the given processes on the first CPU this one may use, until it goes.
class OneCpu
{
public:
    explicit OneCpu(const QList<qint64> &pids)
    {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        // The lowest allowed CPU is taken: with 2 and 3 allowed, the new mask holds 2 alone.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        m_pinned = true;
        for (qint64 pid : pids) {
            const QStringList tids
                = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &tid : tids) {
                cpu_set_t before;
                if (sched_getaffinity(tid.toInt(), sizeof before, &before) != 0
                    || sched_setaffinity(tid.toInt(), sizeof one, &one) != 0) {
                    // One failed thread makes pinned() false for good, yet the loop goes on with
                    // the rest; the failed one is not stored, so the destructor leaves it alone.
                    m_pinned = false;
                    continue;
                }
                m_threads.append({ tid.toInt(), before });
            }
        }
    }
    ~OneCpu()
    {
        for (const auto &thread : qAsConst(m_threads))
            sched_setaffinity(thread.first, sizeof thread.second, &thread.second);
    }
    bool pinned() const { return m_pinned && !m_threads.isEmpty(); }

private:
    QList<QPair<pid_t, cpu_set_t>> m_threads;
    bool m_pinned = false;
};

} // namespace quvarin::test
