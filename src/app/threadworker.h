#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>

class ObjWorker;

// Qt is not built with ThreadSanitizer, so the locks inside its event queue and thread join are
// invisible to it. Code that hands data to another thread through Qt marks the hand-off with the
// same token on both sides: release before handing over, acquire after taking over. They do
// nothing in other builds.
void handOffRelease(const void *token);
void handOffAcquire(const void *token);

// A background thread with its own event loop that runs one plain work function on request:
// once per request (m_OneShot) or pass after pass with a pause in between until stopped.
// Owners construct it, set m_Name and m_OneShot, call InitProc, then StartWork/StopWork as
// their link changes, and finally Exit() and wait().
// A request that comes while a pass runs, or while a stopped loop finishes its last pass and
// pause, is remembered and run once that is over; a StopWork or Exit drops it.
class CThreadWorker : public QThread
{
    Q_OBJECT
public:
    using WorkFunction = void (*)(void *);

    CThreadWorker();
    ~CThreadWorker() override;

    void InitProc(WorkFunction function, void *argument);
    // Asks the worker thread for work. Ignored while a loop is armed; while the worker is busy
    // otherwise, remembered (any number of requests as one) and run when it is done.
    void StartWork(int interval);
    // Lets a running loop end after its current pass and pause; drops a remembered request.
    void StopWork();
    bool IsWorking() const;
    // The kernel's id of the worker thread, 0 until it runs; tools find its CPU time by it.
    qint64 systemThreadId() const { return m_SystemThreadId.load(); }
    // Ends the event loop (a running pass is not interrupted); returns at once.
    void Exit();
    // Runs the work; called on the worker thread by the receiver only.
    void WorkToDo();

    bool m_OneShot = false;

signals:
    void StartWorkingSignal();

protected:
    bool event(QEvent *e) override;
    void run() override;

private:
    // Ends the loop and drops a remembered request; with exiting, nothing is remembered again.
    void cancel(bool exiting);

    WorkFunction m_pWorkFunction = nullptr;
    void *m_pWorkArgument = nullptr;
    // Written by StartWork on the owner's thread while a stale queued pass may already read it.
    std::atomic<int> m_Interval { 0 };
    // The flags below change under m_StateMutex, so that a request either finds the worker busy
    // and is remembered or finds it idle and is queued; the pass reads m_Loop without it.
    std::mutex m_StateMutex;
    std::atomic<bool> m_Loop { false };
    std::atomic<bool> m_Busy { false };
    bool m_StartAsked = false;
    int m_AskedInterval = 0;
    bool m_Exiting = false;
    std::atomic<qint64> m_SystemThreadId { 0 };

public:
    QString m_Name;

private:
    // Lives on the worker thread; created and connected here so no early request is lost.
    ObjWorker *m_pReceiver = nullptr;
};

// Receives the start requests on the worker thread and runs the worker's pass there.
class ObjWorker : public QObject
{
    Q_OBJECT
public:
    explicit ObjWorker(CThreadWorker *worker);

public slots:
    void WorkFun();

private:
    CThreadWorker *m_pWorker;
};
