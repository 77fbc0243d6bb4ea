#include "app/desktopopener.h"

#include "app/logfile.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace
{

// Runs the opener and leaves its exit status as the name of an empty file "exit-<status>" in the
// folder watched: a name appears whole, so it is never read half-written. Once nobody waits any
// more the folder is gone, and the note fails quietly (the wrapper's output goes nowhere).
const QString kWrapper = QStringLiteral(R"("$1" "$2"; : >"$3/exit-$?")");
const QString kStatusPrefix = QStringLiteral("exit-");

} // namespace

void CDesktopOpener::open(const QUrl &url, QObject *context, Done done)
{
    auto *opening = new CDesktopOpener(url, context, std::move(done));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty() || !opening->start(program)) {
        // No opener whose end can be watched: the desktop's own answer is all there is.
        const bool opened = QDesktopServices::openUrl(url);
        opening->finishLater(opened, opened ? QString() : tr("The desktop has no program to open it."));
    }
}

CDesktopOpener::CDesktopOpener(const QUrl &url, QObject *context, Done done)
    : QObject(context ? context : QCoreApplication::instance())
    , m_url(url)
    , m_done(std::move(done))
{
}

CDesktopOpener::~CDesktopOpener() = default;

bool CDesktopOpener::start(const QString &program)
{
    m_statusFolder
        = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quvarin-open-XXXXXX"));
    if (!m_statusFolder->isValid() || !m_watcher.addPath(m_statusFolder->path()))
        return false;
    m_program = program;
    // Started detached, through the wrapper that notes its end: neither this object nor the end of
    // the program can kill an opener that keeps running with what it opened (a QProcess would).
    QProcess wrapper;
    wrapper.setProgram(QStringLiteral("/bin/sh"));
    wrapper.setArguments({ QStringLiteral("-c"), kWrapper, QStringLiteral("sh"), program,
        QString::fromUtf8(m_url.toEncoded()), m_statusFolder->path() });
    wrapper.setStandardInputFile(QProcess::nullDevice());
    wrapper.setStandardOutputFile(QProcess::nullDevice());
    wrapper.setStandardErrorFile(QProcess::nullDevice());
    if (!wrapper.startDetached())
        return false;
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { takeStatus(); });
    QTimer::singleShot(kGraceMs, this, [this] {
        if (!takeStatus())
            finish(true, QString());
    });
    return true;
}

bool CDesktopOpener::takeStatus()
{
    if (!m_done)
        return true;
    const QStringList notes
        = QDir(m_statusFolder->path()).entryList({ kStatusPrefix + QLatin1Char('*') }, QDir::Files);
    if (notes.isEmpty())
        return false;
    bool number = false;
    const int status = notes.first().mid(kStatusPrefix.size()).toInt(&number);
    const QString name = QDir::toNativeSeparators(m_program);
    if (!number)
        finish(false, tr("%1 did not say how it ended.").arg(name));
    else if (status == 0)
        finish(true, QString());
    else if (status == 126 || status == 127)
        finish(false, tr("%1 could not be started.").arg(name));
    else if (status > 128)
        finish(false, tr("%1 crashed.").arg(name));
    else
        finish(false, tr("%1 ended with exit status %2.").arg(name).arg(status));
    return true;
}

void CDesktopOpener::finish(bool opened, const QString &cause)
{
    if (!m_done)
        return;
    const Done done = std::move(m_done);
    m_done = nullptr;
    m_watcher.disconnect(this);
    deleteLater();
    if (!opened)
        log_file(QStringLiteral("Not opened: ") + m_url.toDisplayString() + QLatin1Char(' ') + cause);
    done(opened, cause);
}

void CDesktopOpener::finishLater(bool opened, const QString &cause)
{
    QTimer::singleShot(0, this, [this, opened, cause] { finish(opened, cause); });
}
