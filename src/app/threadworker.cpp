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
    if (!m_pWorkFunction || m_Busy.load())
        return;
    if (!m_OneShot) {
        if (m_Loop.load())
            return;
        m_Interval.store(interval);
        m_Loop.store(true);
    }
    // What the owner set before this request is what the worker thread reads.
    handOffRelease(this);
    emit StartWorkingSignal();
}

void CThreadWorker::StopWork()
{
    m_Loop.store(false);
}

bool CThreadWorker::IsWorking() const
{
    return m_Busy.load();
}

void CThreadWorker::Exit()
{
    m_Loop.store(false);
    // QThread remembers an exit requested before its event loop runs, so this is not lost
    // even right after construction.
    exit(0);
}

void CThreadWorker::WorkToDo()
{
    handOffAcquire(this);
    m_Busy.store(true);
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
    m_Busy.store(false);
}

bool CThreadWorker::event(QEvent *e)
{
    // The base handling of a deferred delete destroys this object: clear the flag first.
    if (e->type() == QEvent::DeferredDelete)
        m_Loop.store(false);
    QThread::event(e);
    return true;
}

void CThreadWorker::run()
{
    m_SystemThreadId.store(qint64(::gettid()));
    exec();
    // Requests that have not begun are dropped with the receiver.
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
