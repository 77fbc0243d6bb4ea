#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <functional>

// Hands a file, a folder or a page to the desktop and tells afterwards whether it was opened.
// QDesktopServices::openUrl counts the desktop's opener (xdg-open) as a success as soon as it
// starts, whatever it ends with: a message that depends on the outcome needs its exit status.
class CDesktopOpener : public QObject
{
    Q_OBJECT
public:
    // `cause`: why it was not opened; empty when it was.
    using Done = std::function<void(bool opened, const QString &cause)>;
    using StillRunning = std::function<void()>;

    // Never blocks. `done` is called once, at the opener's end, from the event loop (never from
    // within this call), unless `context` is gone by then. An opener can run long and still fail:
    // `stillRunning`, when given, is called once if it has not ended after kGraceMs, so that the
    // caller can say what it knows without claiming anything was opened.
    static void open(const QUrl &url, QObject *context, Done done, StillRunning stillRunning = nullptr);

    static constexpr int kGraceMs = 3000;

private:
    CDesktopOpener(const QUrl &url, QObject *context, Done done, StillRunning stillRunning);
    ~CDesktopOpener() override;
    void start(const QString &program);
    void ended(int exitCode, QProcess::ExitStatus exitStatus);
    void openByDesktop();
    void finish(bool opened, const QString &cause);

    QUrl m_url;
    QString m_program;
    Done m_done;
    StillRunning m_stillRunning;
    QProcess m_watcher;
};
