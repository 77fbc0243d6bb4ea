#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QTemporaryDir;

// Hands a file, a folder or a page to the desktop and tells afterwards whether it was opened.
// QDesktopServices::openUrl counts the desktop's opener (xdg-open) as a success as soon as it
// starts, whatever it ends with: a message that depends on the outcome needs its exit status.
class CDesktopOpener : public QObject
{
    Q_OBJECT
public:
    // `cause`: why it was not opened; empty when it was.
    using Done = std::function<void(bool opened, const QString &cause)>;

    // Never blocks. `done` is called once, from the event loop (never from within this call),
    // unless `context` is gone by then.
    static void open(const QUrl &url, QObject *context, Done done);

    // An opener still running after this long counts as having opened the address: some desktops
    // run the program that shows it in the opener's own foreground.
    static constexpr int kGraceMs = 3000;

private:
    CDesktopOpener(const QUrl &url, QObject *context, Done done);
    ~CDesktopOpener() override;
    bool start(const QString &program);
    // True once the opener's exit status is there (and has been told).
    bool takeStatus();
    void finish(bool opened, const QString &cause);
    void finishLater(bool opened, const QString &cause);

    QUrl m_url;
    QString m_program;
    Done m_done;
    std::unique_ptr<QTemporaryDir> m_statusFolder;
    QFileSystemWatcher m_watcher;
};
