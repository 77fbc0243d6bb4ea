#pragma once
// Program-update checker, feed downloader and firmware wizard. Placeholders: the updates
// work fills them.

#include <QDialog>
#include <QList>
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
    void updateConnectionStatus(bool connected, int fwMajor, int fwMinor, int blMajor, int blMinor)
    {
        m_connected = connected;
        m_versions = {fwMajor, fwMinor, blMajor, blMinor};
    }

    bool m_connected = false;
    QList<int> m_versions;

    MainWindow *m_pMainWindow = nullptr;
};
