#include "app/savefailurenotice.h"

#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

namespace
{

// The files whose last save failed and whose user was told (or is about to be).
struct Failing {
    QMutex mutex;
    QSet<QString> files;
};

Failing &failing()
{
    static Failing state;
    return state;
}

bool stillFailing(const QString &file)
{
    Failing &state = failing();
    QMutexLocker lock(&state.mutex);
    return state.files.contains(file);
}

} // namespace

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
            if (stillFailing(file))
                CPrompt::warning(p_MainWindow, QStringLiteral("Quvarin"), message);
        },
        Qt::QueuedConnection);
}

void CSaveFailureNotice::succeeded(const QString &file)
{
    Failing &state = failing();
    QMutexLocker lock(&state.mutex);
    state.files.remove(file);
}
