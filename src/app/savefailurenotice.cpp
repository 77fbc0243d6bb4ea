#include "app/savefailurenotice.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>

#include <mutex>
#include <utility>

namespace
{

// The files whose last save failed and whose user was told (or is about to be), the words still
// waiting for someone to tell them, and who tells.
// A standard mutex, not QMutex: a contended QMutex waits inside Qt, where a race detector cannot
// see it order the threads.
struct Failing {
    std::mutex mutex;
    QSet<QString> files;
    QMap<QString, QString> untold;
    CSaveFailureNotice::Reporter reporter;
};

Failing &failing()
{
    static Failing state;
    return state;
}

void tellLater(const QString &file, const QString &message)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [file, message]() {
            CSaveFailureNotice::Reporter tell;
            {
                Failing &state = failing();
                std::lock_guard<std::mutex> lock(state.mutex);
                // A save that succeeded since has made the word untrue.
                if (!state.files.contains(file))
                    return;
                if (!state.reporter) {
                    state.untold.insert(file, message);
                    return;
                }
                tell = state.reporter;
            }
            // Called outside the mutex: the reporter may wait for the user, who may save again.
            tell(message);
        },
        Qt::QueuedConnection);
}

// Passes the word on from the GUI thread's event loop, or keeps it until a reporter and the
// application are there. Called with the mutex held.
void tellWhenPossible(Failing &state, const QString &file, const QString &message)
{
    if (state.reporter && QCoreApplication::instance())
        tellLater(file, message);
    else
        state.untold.insert(file, message);
}

} // namespace

CSaveFailureNotice::Reporter CSaveFailureNotice::setReporter(Reporter reporter)
{
    Failing &state = failing();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::swap(state.reporter, reporter);
    // What failed before anyone could tell it is told now.
    const QMap<QString, QString> untold = std::exchange(state.untold, {});
    for (auto it = untold.cbegin(); it != untold.cend(); ++it)
        tellWhenPossible(state, it.key(), it.value());
    return reporter;
}

void CSaveFailureNotice::failed(const QString &file, const QString &message)
{
    Failing &state = failing();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.files.contains(file))
        return;
    state.files.insert(file);
    tellWhenPossible(state, file, message);
}

void CSaveFailureNotice::succeeded(const QString &file)
{
    Failing &state = failing();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.files.remove(file);
    state.untold.remove(file);
}
