#include "testmain.h"

#include "app/sorvantasignals.h"
#include "app/threadworker.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

constexpr int kTimeout = 30000;

// Work function state: counts passes and notes any pass that ran off the worker's thread or
// beside another one. A gated pass holds until the test releases it.
struct Probe {
    CThreadWorker *worker = nullptr;
    std::atomic<int> passes { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<int> inside { 0 };
    std::atomic<int> overlaps { 0 };
    std::atomic<int> foreign { 0 };
    std::atomic<bool> gated { false };
    QSemaphore entered;
    QSemaphore gate;

    static void work(void *p)
    {
        auto *probe = static_cast<Probe *>(p);
        if (probe->inside.fetch_add(1) != 0)
            probe->overlaps.fetch_add(1);
        if (QThread::currentThread() != probe->worker)
            probe->foreign.fetch_add(1);
        probe->passes.fetch_add(1);
        probe->entered.release();
        if (probe->gated.load())
            probe->gate.acquire();
        probe->inside.fetch_sub(1);
        probe->finished.fetch_add(1);
    }

    // Lets the held pass and every later one run through.
    void open()
    {
        gated.store(false);
        gate.release();
    }
};

// Opens the probe's gate first, so that a test that fails while a pass is held still ends.
struct OpenThenDelete {
    Probe *probe;
    void operator()(CThreadWorker *worker) const
    {
        probe->open();
        delete worker;
    }
};
using WorkerPtr = std::unique_ptr<CThreadWorker, OpenThenDelete>;

WorkerPtr makeWorker(Probe &probe, bool oneShot, bool withProc = true)
{
    WorkerPtr worker(new CThreadWorker, OpenThenDelete { &probe });
    worker->m_Name = QStringLiteral("test worker");
    worker->m_OneShot = oneShot;
    probe.worker = worker.get();
    if (withProc)
        worker->InitProc(&Probe::work, &probe);
    return worker;
}

// One call run on a worker's event loop. It is a slot invoked by name, so that nothing is
// copied into Qt's queue after the hand-off is marked.
class LoopTask : public QObject
{
    Q_OBJECT
public:
    explicit LoopTask(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
public slots:
    void run()
    {
        handOffAcquire(this);
        m_fn();
        deleteLater();
    }

private:
    std::function<void()> m_fn;
};

// Runs fn on the worker's event loop, behind every request queued so far.
void postToLoop(CThreadWorker *worker, std::function<void()> fn)
{
    auto *task = new LoopTask(std::move(fn));
    task->moveToThread(worker);
    handOffRelease(task);
    QMetaObject::invokeMethod(task, "run", Qt::QueuedConnection);
}

// Waits until the worker's loop has handled everything queued before this call.
bool drain(CThreadWorker *worker)
{
    auto done = std::make_shared<QSemaphore>();
    postToLoop(worker, [done] { done->release(); });
    return done->tryAcquire(1, kTimeout);
}

// Keeps the worker's event loop busy so that requests queue up behind it.
class LoopHold
{
public:
    explicit LoopHold(CThreadWorker *worker)
        : m_state(std::make_shared<State>())
    {
        auto state = m_state;
        postToLoop(worker, [state] {
            state->held.release();
            state->release.acquire();
        });
        m_state->held.acquire();
    }
    ~LoopHold() { release(); }
    void release()
    {
        if (!m_released)
            m_state->release.release();
        m_released = true;
    }

private:
    struct State {
        QSemaphore held;
        QSemaphore release;
    };
    std::shared_ptr<State> m_state;
    bool m_released = false;
};

bool waitIdle(CThreadWorker &worker)
{
    return QTest::qWaitFor([&] { return !worker.IsWorking(); }, kTimeout);
}

} // namespace

class TestThreadWorker : public QObject
{
    Q_OBJECT
private slots:
    void startRightAfterConstructionRuns_data()
    {
        QTest::addColumn<bool>("oneShot");
        QTest::newRow("one-shot") << true;
        QTest::newRow("loop") << false;
    }

    void startRightAfterConstructionRuns()
    {
        QFETCH(bool, oneShot);
        Probe probe;
        auto worker = makeWorker(probe, oneShot);
        worker->StartWork(0);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
        QCOMPARE(probe.foreign.load(), 0);
        QCOMPARE(probe.overlaps.load(), 0);
        if (oneShot)
            QCOMPARE(probe.passes.load(), 1);
    }

    // The kernel id it reports is the worker thread's own, so its CPU time can be found.
    void systemThreadIdIsTheWorkersOwn()
    {
        Probe probe;
        auto worker = makeWorker(probe, true);
        auto seen = std::make_shared<std::atomic<qint64>>(0);
        postToLoop(worker.get(), [seen] { seen->store(qint64(::gettid())); });
        QVERIFY(drain(worker.get()));
        QVERIFY(seen->load() > 0);
        QCOMPARE(worker->systemThreadId(), seen->load());
        QVERIFY(worker->systemThreadId() != qint64(::gettid()));
    }

    // A request is ignored while a loop is armed, during a pass and during its pause: the
    // loop goes on as it was. Once stopped, the worker takes requests again.
    void startIgnoredWhileLoopArmed_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("inPause");
        QTest::newRow("pass runs") << 0 << false;
        // The pause is long so that the second request surely falls into it.
        QTest::newRow("pausing") << 3000 << true;
    }

    void startIgnoredWhileLoopArmed()
    {
        QFETCH(int, interval);
        QFETCH(bool, inPause);

        Probe probe;
        probe.gated = !inPause;
        auto worker = makeWorker(probe, false);
        QSignalSpy requests(worker.get(), &CThreadWorker::StartWorkingSignal);
        worker->StartWork(interval);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        if (inPause)
            QVERIFY(QTest::qWaitFor([&] { return probe.finished.load() >= 1; }, kTimeout));

        worker->StartWork(0);
        QCOMPARE(requests.count(), 1);
        QVERIFY(worker->IsWorking());

        probe.open();
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
        QVERIFY(drain(worker.get()));

        // Nothing stays armed: the next request is taken and runs.
        probe.entered.tryAcquire(probe.entered.available());
        worker->StartWork(0);
        QCOMPARE(requests.count(), 2);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
        QCOMPARE(probe.foreign.load(), 0);
        QCOMPARE(probe.overlaps.load(), 0);
    }

    // A request that comes while a one-shot pass runs, or while a stopped loop still finishes
    // its last pass or pause, is not lost: the worker runs it once that is over, not beside it.
    // However many came, one more run follows; a stop or exit after them drops it.
    void startWhileBusyRunsOnceAfter_data()
    {
        QTest::addColumn<bool>("oneShot");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("inPause");
        QTest::addColumn<int>("starts");
        QTest::addColumn<QString>("then");
        QTest::newRow("one-shot, pass runs") << true << 0 << false << 1 << "";
        QTest::newRow("one-shot, many starts") << true << 0 << false << 5 << "";
        QTest::newRow("one-shot, stopped after") << true << 0 << false << 1 << "stop";
        QTest::newRow("one-shot, exit after") << true << 0 << false << 1 << "exit";
        QTest::newRow("loop, stopped, last pass runs") << false << 0 << false << 1 << "";
        QTest::newRow("loop, stopped, many starts") << false << 0 << false << 5 << "";
        // The pause is long so that the request surely falls into it.
        QTest::newRow("loop, stopped, last pause") << false << 3000 << true << 1 << "";
        QTest::newRow("loop, stopped, last pass, stopped again") << false << 0 << false << 1 << "stop";
        QTest::newRow("loop, stopped, last pause, exit") << false << 3000 << true << 1 << "exit";
    }

    void startWhileBusyRunsOnceAfter()
    {
        QFETCH(bool, oneShot);
        QFETCH(int, interval);
        QFETCH(bool, inPause);
        QFETCH(int, starts);
        QFETCH(QString, then);

        Probe probe;
        probe.gated = !inPause;
        auto worker = makeWorker(probe, oneShot);
        worker->StartWork(interval);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        if (inPause)
            QVERIFY(QTest::qWaitFor([&] { return probe.finished.load() >= 1; }, kTimeout));
        if (!oneShot)
            worker->StopWork();
        const int passesBefore = probe.passes.load();

        for (int i = 0; i < starts; ++i)
            worker->StartWork(0);
        // The pass under way goes on alone.
        QVERIFY(worker->IsWorking());
        QCOMPARE(probe.passes.load(), passesBefore);
        if (then == QLatin1String("stop"))
            worker->StopWork();
        else if (then == QLatin1String("exit"))
            worker->Exit();

        probe.open();
        if (then.isEmpty()) {
            QVERIFY(probe.entered.tryAcquire(1, kTimeout));
            // A loop started again runs until it is stopped.
            if (!oneShot)
                worker->StopWork();
        }
        if (then == QLatin1String("exit"))
            QVERIFY(worker->wait(kTimeout));
        QVERIFY(waitIdle(*worker));
        if (then != QLatin1String("exit"))
            QVERIFY(drain(worker.get()));
        if (oneShot || !then.isEmpty())
            QCOMPARE(probe.passes.load(), then.isEmpty() ? passesBefore + 1 : passesBefore);
        QCOMPARE(probe.finished.load(), probe.passes.load());
        QCOMPARE(probe.overlaps.load(), 0);
        QCOMPARE(probe.foreign.load(), 0);
    }

    void stopBeforeQueuedRequestRunsNoPass()
    {
        Probe probe;
        auto worker = makeWorker(probe, false);
        QSignalSpy requests(worker.get(), &CThreadWorker::StartWorkingSignal);
        {
            LoopHold hold(worker.get());
            worker->StartWork(0);
            worker->StopWork();
        }
        QVERIFY(drain(worker.get()));
        QCOMPARE(requests.count(), 1);
        QCOMPARE(probe.passes.load(), 0);
        QVERIFY(!worker->IsWorking());
    }

    void twoAcceptedOneShotRequestsRunTwoPasses()
    {
        Probe probe;
        auto worker = makeWorker(probe, true);
        QSignalSpy requests(worker.get(), &CThreadWorker::StartWorkingSignal);
        {
            LoopHold hold(worker.get());
            worker->StartWork(0);
            worker->StartWork(0);
            QCOMPARE(requests.count(), 2);
        }
        QVERIFY(drain(worker.get()));
        QCOMPARE(probe.passes.load(), 2);
        QCOMPARE(probe.overlaps.load(), 0);
        QVERIFY(!worker->IsWorking());
    }

    void startBeforeInitProcRunsNothing_data()
    {
        QTest::addColumn<bool>("oneShot");
        QTest::newRow("one-shot") << true;
        QTest::newRow("loop") << false;
    }

    void startBeforeInitProcRunsNothing()
    {
        QFETCH(bool, oneShot);
        Probe probe;
        auto worker = makeWorker(probe, oneShot, false);
        worker->StartWork(0);
        QVERIFY(drain(worker.get()));
        QVERIFY(!worker->IsWorking());

        // Once the function is given, a request runs it.
        worker->InitProc(&Probe::work, &probe);
        worker->StartWork(0);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
    }

    void loopWithZeroIntervalRepeats()
    {
        Probe probe;
        auto worker = makeWorker(probe, false);
        worker->StartWork(0);
        QVERIFY(probe.entered.tryAcquire(200, kTimeout));
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
        QVERIFY(drain(worker.get()));
        const int passes = probe.passes.load();
        QCOMPARE(probe.finished.load(), passes);
        QVERIFY(drain(worker.get()));
        QCOMPARE(probe.passes.load(), passes);
        QCOMPARE(probe.overlaps.load(), 0);
    }

    void isWorkingStaysTrueThroughPauses()
    {
        Probe probe;
        auto worker = makeWorker(probe, false);
        worker->StartWork(20);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        bool alwaysWorking = true;
        QElapsedTimer guard;
        guard.start();
        while (probe.finished.load() < 5 && guard.elapsed() < kTimeout)
            alwaysWorking &= worker->IsWorking();
        QVERIFY(probe.finished.load() >= 5);
        QVERIFY(alwaysWorking);
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
    }

    void exitDuringLoopEndsAfterCurrentPass()
    {
        Probe probe;
        probe.gated = true;
        auto worker = makeWorker(probe, false);
        worker->StartWork(10);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));
        worker->Exit();
        // The held pass keeps the thread alive.
        QVERIFY(!worker->wait(50));
        QVERIFY(worker->isRunning());
        probe.open();
        QVERIFY(worker->wait(kTimeout));
        QCOMPARE(probe.passes.load(), 1);
        QCOMPARE(probe.finished.load(), 1);

        worker->StartWork(0);
        QVERIFY(!worker->IsWorking());
        QCOMPARE(probe.passes.load(), 1);
    }

    void exitOrDestroyRightAfterConstruction_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<bool>("request");
        QTest::newRow("exit and wait") << false << false;
        QTest::newRow("exit and wait after a request") << false << true;
        QTest::newRow("destroy") << true << false;
        QTest::newRow("destroy after a request") << true << true;
    }

    void exitOrDestroyRightAfterConstruction()
    {
        QFETCH(bool, destroy);
        QFETCH(bool, request);
        Probe probe;
        auto worker = makeWorker(probe, true);
        if (request)
            worker->StartWork(0);
        if (destroy) {
            worker.reset();
        } else {
            worker->Exit();
            QVERIFY(worker->wait(kTimeout));
        }
        QVERIFY(probe.passes.load() <= 1);
        QCOMPARE(probe.finished.load(), probe.passes.load());
    }

    // Destroying a worker whose loop runs waits for the current pass and pause instead of
    // aborting the process; a deferred delete does the same from the event loop.
    void destroyWhileLoopRuns_data()
    {
        QTest::addColumn<bool>("deferred");
        QTest::newRow("delete") << false;
        QTest::newRow("deleteLater") << true;
    }

    void destroyWhileLoopRuns()
    {
        QFETCH(bool, deferred);
        Probe probe;
        probe.gated = true;
        auto worker = makeWorker(probe, false);
        worker->StartWork(10);
        QVERIFY(probe.entered.tryAcquire(1, kTimeout));

        std::thread opener([&] {
            QThread::msleep(50);
            probe.open();
        });
        auto joinOpener = qScopeGuard([&] { opener.join(); });
        if (deferred) {
            QPointer<CThreadWorker> watch(worker.release());
            watch->deleteLater();
            QVERIFY(QTest::qWaitFor([&] { return watch.isNull(); }, kTimeout));
        } else {
            delete worker.release();
        }
        // The destructor returned only once the held pass was done.
        QCOMPARE(probe.inside.load(), 0);
        QCOMPARE(probe.finished.load(), probe.passes.load());
    }

    // Many threads asking, stopping and polling at once: passes still run only on the
    // worker's thread, one at a time.
    void concurrentCallersNeverOverlapPasses_data()
    {
        QTest::addColumn<bool>("oneShot");
        QTest::newRow("one-shot") << true;
        QTest::newRow("loop") << false;
    }

    void concurrentCallersNeverOverlapPasses()
    {
        QFETCH(bool, oneShot);
        Probe probe;
        auto worker = makeWorker(probe, oneShot);
        std::vector<std::thread> callers;
        for (int t = 0; t < 4; ++t) {
            callers.emplace_back([&, t] {
                for (int i = 0; i < 3000; ++i) {
                    worker->StartWork(i % 3);
                    if ((i + t) % 5 == 0)
                        worker->StopWork();
                    (void)worker->IsWorking();
                }
            });
        }
        for (auto &caller : callers)
            caller.join();
        worker->StopWork();
        QVERIFY(waitIdle(*worker));
        QVERIFY(drain(worker.get()));
        QVERIFY(!worker->IsWorking());
        // A loop request may always have been stopped before it began; a one-shot one runs.
        if (oneShot)
            QVERIFY(probe.passes.load() > 0);
        QCOMPARE(probe.finished.load(), probe.passes.load());
        QCOMPARE(probe.overlaps.load(), 0);
        QCOMPARE(probe.foreign.load(), 0);
    }

    void manyWorkersCreatedAndDestroyed()
    {
        Probe probes[8];
        for (int round = 0; round < 25; ++round) {
            std::vector<WorkerPtr> workers;
            for (int i = 0; i < 8; ++i) {
                workers.push_back(makeWorker(probes[i], i % 2 == 0));
                if (i % 3 != 0)
                    workers.back()->StartWork(0);
                if (i % 4 == 1)
                    workers.back()->Exit();
            }
            workers.clear();
        }
        for (const Probe &probe : probes) {
            QCOMPARE(probe.finished.load(), probe.passes.load());
            QCOMPARE(probe.overlaps.load(), 0);
            QCOMPARE(probe.foreign.load(), 0);
        }
    }

    // Another thread keeps asking for work while the worker ends: every request before the end
    // runs or is dropped, none after it is queued, and nothing is left behind (the leak checker
    // sees a lost request at exit).
    void requestsWhileTheWorkerEnds()
    {
        Probe probe;
        for (int round = 0; round < 200; ++round) {
            auto worker = makeWorker(probe, round % 2 == 0);
            std::atomic<bool> asking { true };
            std::thread caller([&] {
                while (asking.load())
                    worker->StartWork(0);
            });
            QThread::usleep(static_cast<unsigned long>(round % 7) * 50);
            worker->Exit();
            const bool ended = worker->wait(kTimeout);
            worker->StartWork(0);
            asking.store(false);
            caller.join();
            QVERIFY(ended);
            QVERIFY(!worker->IsWorking());
        }
        QCOMPARE(probe.finished.load(), probe.passes.load());
        QCOMPARE(probe.overlaps.load(), 0);
    }

    // A hub signal raised on a worker is queued for the GUI-thread receiver: the wrapper
    // returns without it having run.
    void hubSignalFromWorkerArrivesAfterWrapperReturned()
    {
        CSorvantaSignals hub;
        QObject receiver; // lives on the GUI thread
        int delivered = 0;
        bool offGuiThread = false;
        connect(&hub, &CSorvantaSignals::LoggerNewDataArrived, &receiver, [&] {
            offGuiThread |= QThread::currentThread() != qApp->thread();
            ++delivered;
        });
        QSemaphore returned;
        CThreadWorker worker;
        worker.m_OneShot = true;
        worker.InitProc(
            [](void *p) {
                CSorvantaSignals::m_pGlobalSorvantaSignals->SignalLoggerNewDataArrived();
                static_cast<QSemaphore *>(p)->release();
            },
            &returned);
        worker.StartWork(0);
        // The GUI thread handles no events while it waits here.
        QVERIFY(returned.tryAcquire(1, kTimeout));
        QCOMPARE(delivered, 0);
        QVERIFY(QTest::qWaitFor([&] { return delivered == 1; }, kTimeout));
        QVERIFY(!offGuiThread);
    }

    // Signals raised on several workers at once reach a GUI-thread receiver in the order each
    // worker raised them.
    void hubSignalsFromWorkersArriveInOrder()
    {
        constexpr int kWorkers = 3;
        constexpr int kRounds = 1000;
        CSorvantaSignals hub;
        int ids[kWorkers];

        QObject receiver; // lives on the GUI thread
        std::vector<QStringList> events(kWorkers);
        int total = 0;
        bool offGuiThread = false;
        auto record = [&](int id, const QString &event) {
            offGuiThread |= QThread::currentThread() != qApp->thread();
            events[id] << event;
            ++total;
        };
        connect(&hub, &CSorvantaSignals::LoggerStatusArrived, &receiver,
            [&](int code) { record(code / kRounds, QStringLiteral("status %1").arg(code % kRounds)); });
        connect(&hub, &CSorvantaSignals::LoggerBootLoaderProgUpdate, &receiver,
            [&](int id, const QString &text) { record(id, QStringLiteral("boot ") + text); });

        std::vector<std::unique_ptr<CThreadWorker>> workers;
        for (int id = 0; id < kWorkers; ++id) {
            ids[id] = id;
            workers.push_back(std::make_unique<CThreadWorker>());
            workers.back()->m_OneShot = true;
            workers.back()->InitProc(
                [](void *p) {
                    const int id = *static_cast<int *>(p);
                    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
                    for (int i = 0; i < kRounds; ++i) {
                        hub->SignalLoggerStatusArrived(id * kRounds + i);
                        hub->SignalLoggerBootLoaderProgUpdate(id, QString::number(i));
                    }
                },
                &ids[id]);
        }
        for (auto &worker : workers)
            worker->StartWork(0);

        QVERIFY(QTest::qWaitFor([&] { return total == kWorkers * 2 * kRounds; }, kTimeout));
        QVERIFY(!offGuiThread);
        for (int id = 0; id < kWorkers; ++id) {
            for (int i = 0; i < kRounds; ++i) {
                QCOMPARE(events[id].at(2 * i), QStringLiteral("status %1").arg(i));
                QCOMPARE(events[id].at(2 * i + 1), QStringLiteral("boot %1").arg(i));
            }
        }
    }
};

QUVARIN_TEST_MAIN(TestThreadWorker)
#include "tst_threadworker_threads.moc"
