#pragma once
// Program-update checker, feed downloader and firmware wizard. Placeholders: the updates
// work fills them.

#include <QDialog>
#include <QNetworkReply>
#include <QUrl>
#include <QWidget>

class CWindowsManager;
class MainWindow;

class CUpdateManager : public QWidget
{
    Q_OBJECT
public:
    explicit CUpdateManager(QWidget *parent = nullptr);
    void checkQuvarUpdates(bool) { }
    void updateFailed(bool) { }

    CWindowsManager *m_pWindowsManager = nullptr;
};

class CHTTPFileDownload : public QWidget
{
    Q_OBJECT
public:
    explicit CHTTPFileDownload(QWidget *parent = nullptr);
    void downloadFile(const QUrl &, bool) { }

signals:
    void downloadFinished(bool ok, QNetworkReply::NetworkError error);
    void downloadCanceled();
};

class CFirmwareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CFirmwareDialog(QWidget *parent = nullptr);
    void init() { }
    void updateConnectionStatus(bool, int, int, int, int) { }

    MainWindow *m_pMainWindow = nullptr;
};
