#pragma once
// Program-update checker, the file downloader it and the workspace manager use, and the
// firmware wizard (update/firmwaredialog.h).

#include "update/firmwaredialog.h"

#include <QAuthenticator>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QUrl>
#include <QWidget>

class CWindowsManager;
class MainWindow;
class QProgressDialog;

// Hands a downloaded installer to the desktop and ends the program afterwards. Tests install a
// recorder in place of the default.
class CInstallerLauncher
{
public:
    virtual ~CInstallerLauncher() = default;
    // The default opens the folder holding the installer, never the file itself: the user
    // starts it from there. False when the desktop could not open it.
    virtual bool launch(const QString &installerPath);
    virtual void quitApplication();

    // Installs a launcher (null restores the default); returns the previous one.
    static CInstallerLauncher *setBackend(CInstallerLauncher *launcher);
    static CInstallerLauncher &current();
};

// What the update feed says; a field whose element is missing stays empty.
struct CUpdateFeed {
    bool m_hasBotElement = false; // an AIBOT_URL element with child nodes
    QString m_botUrl;
    bool m_hasWindowsElement = false; // a QUVAR_WINDOWS element with child nodes
    QString m_version;
    QString m_installerUrl;
    QString m_sha256;

    static CUpdateFeed parse(const QByteArray &document);
    // The three numbers of the version text; false unless it has exactly three parts.
    bool versionParts(int &a, int &b, int &c) const;
};

class CHTTPFileDownload;

class CUpdateManager : public QWidget
{
    Q_OBJECT
public:
    explicit CUpdateManager(QWidget *parent = nullptr);

    // Reads the downloaded feed and acts on it; `verbose` when the user asked for the check.
    void checkQuvarUpdates(bool verbose);
    void updateFailed(bool show);
    void checkForUpdatesFailed(bool show);
    // Copies the source file's bytes over the target (no decompression).
    bool unzip(const QString &source, const QString &target);

    // The feed document in the per-user data folder.
    static QString feedPath();
    static QString feedFileName() { return QStringLiteral("quvar_dekstop.xml"); }

public slots:
    void downloadInstallerDone(bool showProgress, QNetworkReply::NetworkError error);
    void downloadInstallerFailed();
    void launchDownloadURL();

public:
    CWindowsManager *m_pWindowsManager = nullptr;
    QWidget *m_pParent = nullptr;
    QUrl m_installerUrl;
    QPointer<CHTTPFileDownload> m_pInstallerDownload;
    // Cancelling the installer download was the user's choice: nothing to report.
    bool m_cancelReport = false;

private:
    QWidget *boxParent() const;
    // True when the address lies on the update server (same scheme, host and port).
    static bool onUpdateServer(const QUrl &url);

    QByteArray m_expectedSha256; // lower-case hex; empty when the feed names none
};

// Kept for callers of the old interface; does nothing and succeeds.
bool gzipDecompress(const QByteArray &input, QByteArray &output);

// Fetches one file into the per-user data folder; the outcome comes as one signal (or none on
// failure). Never shown: the parent of its progress dialog and message boxes.
class CHTTPFileDownload : public QWidget
{
    Q_OBJECT
public:
    explicit CHTTPFileDownload(QWidget *parent = nullptr);
    ~CHTTPFileDownload() override;

    void downloadFile(const QUrl &url, bool showProgress);

    // Where the file of `url` is written: the data folder and the last segment of its path.
    static QString targetPath(const QUrl &url);
    // Of the last download: the path written and the address it finally came from.
    QString filePath() const { return m_filePath; }
    QUrl finalUrl() const { return m_finalUrl; }
    // A request is under way; a failed download is idle afterwards and says nothing more.
    bool isDownloading() const { return !m_pReply.isNull(); }

signals:
    void downloadFinished(bool ok, QNetworkReply::NetworkError error);
    void downloadCanceled();

public slots:
    void cancelDownload();
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    void slotAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    void discardFile();

    QNetworkAccessManager m_qnam;
    QPointer<QNetworkReply> m_pReply;
    QFile *m_pFile = nullptr;
    bool m_canceled = false;
    bool m_writeFailed = false;
    QProgressDialog *m_pProgressDialog = nullptr;
    bool m_showProgress = false;
    QString m_filePath;
    QUrl m_finalUrl;
};
