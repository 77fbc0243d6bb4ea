// Races on purpose in a function Qt runs on another thread: with "queued" in a lambda queued to a
// thread's event loop, with "pool" in a function run in the thread pool. Its tests pass only when
// the race detector reports that race with the suppressions the tests run with: a suppression
// that names Qt's code on the way from the event loop or the pool to our function would hide
// every race in such a function.

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent>

#include <atomic>

namespace
{

int g_shared = 0;
int volatile g_copy = 0;
// Relaxed flags order nothing the race detector can see: the main thread's write and the read on
// the other thread stay unordered, whatever the timing.
std::atomic<bool> g_written { false };
std::atomic<bool> g_read { false };

void waitForTheWrite()
{
    while (!g_written.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
}

__attribute__((noinline)) void raceInQueuedLambda()
{
    waitForTheWrite();
    g_copy = g_shared;
    g_read.store(true, std::memory_order_relaxed);
}

__attribute__((noinline)) void raceInPoolFunction()
{
    waitForTheWrite();
    g_copy = g_shared;
    g_read.store(true, std::memory_order_relaxed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool pool = argc > 1 && qstrcmp(argv[1], "pool") == 0;
    QThread thread;
    QObject receiver;
    QFuture<void> task;
    if (pool) {
        task = QtConcurrent::run(&raceInPoolFunction);
    } else {
        receiver.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &receiver, [] { raceInQueuedLambda(); }, Qt::QueuedConnection);
    }
    g_shared = 1;
    g_written.store(true, std::memory_order_relaxed);
    while (!g_read.load(std::memory_order_relaxed))
        QThread::yieldCurrentThread();
    thread.quit();
    thread.wait();
    task.waitForFinished();
    return 0;
}
