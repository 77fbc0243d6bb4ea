#include "app/threadworker.h"

#include <QEvent>

#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
void handOffRelease(const void *token)
{
    __tsan_release(const_cast<void *>(token));
}
void handOffAcquire(const void *token)
{
    __tsan_acquire(const_cast<void *>(token));
}
#else
void handOffRelease(const void *) { }
void handOffAcquire(const void *) { }
#endif

CThreadWorker::CThreadWorker()
{
    // The receiver is made and connected before the thread starts, so a StartWork issued right
    // after construction is queued for it and runs once the event loop is up.
    m_pReceiver = new ObjWorker(this);
    m_pReceiver->moveToThread(this);
    connect(this, &CThreadWorker::StartWorkingSignal, m_pReceiver, &ObjWorker::WorkFun);
    start(QThread::InheritPriority);
}

CThreadWorker::~CThreadWorker()
{
    // Destroying a running QThread aborts the process: stop and join first. A running loop
    // still ends only after its current pass and pause.
    if (isRunning()) {
        Exit();
        wait();
    }
    handOffAcquire(&m_pReceiver);
    // The thread deletes the receiver as it ends; this only covers a thread that never ran.
    delete m_pReceiver;
}

void CThreadWorker::InitProc(WorkFunction function, void *argument)
{
    m_pWorkFunction = function;
    m_pWorkArgument = argument;
}

void CThreadWorker::StartWork(int interval)
{
    // Nothing to run yet: arming a loop now would leave it armed and block later requests.
    if (!m_pWorkFunction)
        return;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        if (!m_OneShot && m_Loop.load())
            return;
        if (m_Busy.load()) {
            // The pass under way (or a stopped loop's last pass and pause) is not cut short;
            // the worker thread takes this request up once it is done.
            if (!m_Exiting) {
                m_StartAsked = true;
                m_AskedInterval = interval;
            }
            return;
        }
        // Once the loop is ending, the receiver may already be going away on the worker thread.
        if (m_Exiting)
            return;
        if (!m_OneShot) {
            m_Interval.store(interval);
            m_Loop.store(true);
        }
        // What the owner set before this request is what the worker thread reads. Queued under
        // the lock, so the request never races the receiver's deletion at the end of run():
        // Qt loses the connection's slot object when the two meet.
        handOffRelease(this);
        emit StartWorkingSignal();
    }
}

void CThreadWorker::StopWork()
{
    cancel(false);
}

void CThreadWorker::cancel(bool exiting)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Loop.store(false);
    m_StartAsked = false;
    m_Exiting = m_Exiting || exiting;
}

bool CThreadWorker::IsWorking() const
{
    return m_Busy.load();
}

void CThreadWorker::Exit()
{
    cancel(true);
    // QThread remembers an exit requested before its event loop runs, so this is not lost
    // even right after construction.
    exit(0);
}

void CThreadWorker::WorkToDo()
{
    handOffAcquire(this);
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Busy.store(true);
    }
    for (;;) {
        // Without a work function a request runs nothing.
        if (m_pWorkFunction) {
            if (m_OneShot) {
                m_pWorkFunction(m_pWorkArgument);
            } else {
                while (m_Loop.load()) {
                    m_pWorkFunction(m_pWorkArgument);
                    QThread::msleep(static_cast<unsigned long>(qMax(0, m_Interval.load())));
                }
            }
        }
        // The owner's data behind a remembered request is published by the same lock.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        if (!m_StartAsked) {
            m_Busy.store(false);
            return;
        }
        m_StartAsked = false;
        if (!m_OneShot) {
            m_Interval.store(m_AskedInterval);
            m_Loop.store(true);
        }
    }
}

bool CThreadWorker::event(QEvent *e)
{
    // The base handling of a deferred delete destroys this object: end the loop first, and
    // let no remembered request start another one.
    if (e->type() == QEvent::DeferredDelete)
        cancel(true);
    QThread::event(e);
    return true;
}

void CThreadWorker::run()
{
    m_SystemThreadId.store(qint64(::gettid()));
    exec();
    // Requests that have not begun are dropped with the receiver; none is queued from now on.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Exiting = true;
    m_Loop.store(false);
    m_StartAsked = false;
    delete m_pReceiver;
    m_pReceiver = nullptr;
    handOffRelease(&m_pReceiver);
}

ObjWorker::ObjWorker(CThreadWorker *worker)
    : m_pWorker(worker)
{
}

void ObjWorker::WorkFun()
{
    m_pWorker->WorkToDo();
}
