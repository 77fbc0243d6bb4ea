#pragma once

#include <QMdiArea>
#include <QString>

class CSorvantaSignals;
class MainWindow;

// The workspace of work windows inside the main window.
class CWindowsManager : public QMdiArea
{
    Q_OBJECT
public:
    explicit CWindowsManager(MainWindow *parent);
    ~CWindowsManager() override;

    // Opens a workspace, exchange or share file; the status is for the callers to ignore.
    int openFile(const QString &path);

    // The one gate for paths from outside (command line, a second instance, the system's
    // file-open event): only an existing regular file with a suffix we open reaches openFile;
    // anything else is logged and dropped. Returns whether the path went on.
    bool openRequestedFile(const QString &path);
    static bool isOpenableFile(const QString &path);

    QString lastOpenedFile() const { return m_lastOpenedFile; }

    bool m_alignToGrid = false;
    MainWindow *m_pMainWindow;
    // The process's one hub; it outlives the workspace (worker threads raise on it to the end).
    CSorvantaSignals *m_pSorvantaSignals;

public slots:
    void onAlign2Grid(bool on);

private:
    QString m_lastOpenedFile;
};
