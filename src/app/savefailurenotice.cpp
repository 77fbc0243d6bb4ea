#include "app/savefailurenotice.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

namespace
{

// The files whose last save failed and whose user was told (or is about to be), and who tells.
struct Failing {
    QMutex mutex;
    QSet<QString> files;
    CSaveFailureNotice::Reporter reporter;
};

Failing &failing()
{
    static Failing state;
    return state;
}

// The reporter to tell the failure of `file` with, or none when that word is no longer due.
CSaveFailureNotice::Reporter reporterFor(const QString &file)
{
    Failing &state = failing();
    QMutexLocker lock(&state.mutex);
    if (!state.files.contains(file))
        return {};
    // Nobody to tell yet: the next failure of the file is told once someone is.
    if (!state.reporter)
        state.files.remove(file);
    return state.reporter;
}

} // namespace

CSaveFailureNotice::Reporter CSaveFailureNotice::setReporter(Reporter reporter)
{
    Failing &state = failing();
    QMutexLocker lock(&state.mutex);
    std::swap(state.reporter, reporter);
    return reporter;
}

void CSaveFailureNotice::failed(const QString &file, const QString &message)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    {
        Failing &state = failing();
        QMutexLocker lock(&state.mutex);
        if (state.files.contains(file))
            return;
        state.files.insert(file);
    }
    QMetaObject::invokeMethod(
        app,
        [file, message]() {
            // Called outside the mutex: the reporter may wait for the user, who may save again.
            if (const Reporter tell = reporterFor(file))
                tell(message);
        },
        Qt::QueuedConnection);
}

void CSaveFailureNotice::succeeded(const QString &file)
{
    Failing &state = failing();
    QMutexLocker lock(&state.mutex);
    state.files.remove(file);
}
