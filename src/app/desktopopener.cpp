#include "app/desktopopener.h"

#include "app/logfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace
{

// Runs the opener as a child of a shell the program watches: the shell's exit status is the
// opener's. Killing the shell (when nobody waits any more, or the program ends) leaves the
// opener and what it opened running. The status travels through the process itself, never
// through a file another account could prepare.
const QString kWrapper = QStringLiteral(R"("$1" "$2"; status=$?; exit "$status")");

} // namespace

void CDesktopOpener::open(const QUrl &url, QObject *context, Done done, StillRunning stillRunning)
{
    auto *opening = new CDesktopOpener(url, context, std::move(done), std::move(stillRunning));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        // No opener whose end can be watched: the desktop's own answer is all there is.
        QTimer::singleShot(0, opening, [opening] { opening->openByDesktop(); });
        return;
    }
    opening->start(program);
}

CDesktopOpener::CDesktopOpener(const QUrl &url, QObject *context, Done done, StillRunning stillRunning)
    : QObject(context ? context : QCoreApplication::instance())
    , m_url(url)
    , m_done(std::move(done))
    , m_stillRunning(std::move(stillRunning))
{
}

CDesktopOpener::~CDesktopOpener()
{
    if (m_watcher.state() == QProcess::NotRunning)
        return;
    // Only the watching shell ends; the opener it started goes on.
    m_watcher.disconnect(this);
    m_watcher.kill();
    m_watcher.waitForFinished();
}

void CDesktopOpener::start(const QString &program)
{
    m_program = program;
    m_watcher.setProgram(QStringLiteral("/bin/sh"));
    m_watcher.setArguments({ QStringLiteral("-c"), kWrapper, QStringLiteral("sh"), program,
        QString::fromUtf8(m_url.toEncoded()) });
    // Nothing the opener inherits may end with the program: a pipe would.
    m_watcher.setStandardInputFile(QProcess::nullDevice());
    m_watcher.setStandardOutputFile(QProcess::nullDevice());
    m_watcher.setStandardErrorFile(QProcess::nullDevice());
    connect(
        &m_watcher, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &CDesktopOpener::ended);
    // Queued: a start that fails at once reports it from within start(), and so from within open().
    connect(
        &m_watcher, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                openByDesktop();
        },
        Qt::QueuedConnection);
    m_watcher.start();
    QTimer::singleShot(kGraceMs, this, [this] {
        if (!m_done || !m_stillRunning)
            return;
        // The caller may show a box here, and the opener may end meanwhile: nothing of this object
        // is touched after the call.
        const StillRunning stillRunning = std::move(m_stillRunning);
        m_stillRunning = nullptr;
        stillRunning();
    });
}

void CDesktopOpener::ended(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QString name = QDir::toNativeSeparators(m_program);
    if (exitStatus != QProcess::NormalExit)
        finish(false, tr("%1 did not say how it ended.").arg(name));
    else if (exitCode == 0)
        finish(true, QString());
    else if (exitCode == 126 || exitCode == 127)
        finish(false, tr("%1 could not be started.").arg(name));
    else if (exitCode > 128)
        finish(false, tr("%1 crashed.").arg(name));
    else
        finish(false, tr("%1 ended with exit status %2.").arg(name).arg(exitCode));
}

void CDesktopOpener::openByDesktop()
{
    if (!m_done)
        return;
    const bool opened = QDesktopServices::openUrl(m_url);
    finish(opened, opened ? QString() : tr("The desktop has no program to open it."));
}

void CDesktopOpener::finish(bool opened, const QString &cause)
{
    if (!m_done)
        return;
    const Done done = std::move(m_done);
    m_done = nullptr;
    m_stillRunning = nullptr;
    deleteLater();
    if (!opened)
        log_file(QStringLiteral("Not opened: ") + m_url.toDisplayString() + QLatin1Char(' ') + cause);
    done(opened, cause);
}
