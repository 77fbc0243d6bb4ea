#pragma once
// Program-update checker, the file downloader it and the workspace manager use, and the
// firmware wizard (update/firmwaredialog.h).

#include "shell/prompt.h"
#include "update/downloadlimits.h"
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

#include <functional>

class CWindowsManager;
class MainWindow;
class QProgressDialog;

// Hands a downloaded installer to the desktop and ends the program afterwards. Tests install a
// recorder in place of the default.
class CInstallerLauncher
{
public:
    virtual ~CInstallerLauncher() = default;
    // How far the desktop got with the folder.
    enum class Handover {
        Opened, // the desktop's opener ended with success
        NotOpened, // it ended otherwise
        StillOpening, // it has not ended after the grace; Opened or NotOpened follows at its end
    };
    // The default opens the folder holding the installer, never the file itself: the user
    // starts it from there, as the box that follows says. `told` gets each step, from the event
    // loop, and nothing once `context` is gone.
    virtual void launch(const QString &installerPath, QObject *context, std::function<void(Handover)> told);
    virtual void quitApplication();

    // Installs a launcher (null restores the default); returns the previous one.
    static CInstallerLauncher *setBackend(CInstallerLauncher *launcher);
    static CInstallerLauncher &current();
};

// What the update feed says; a field whose element is missing stays empty.
struct CUpdateFeed {
    bool m_isXml = false; // the document parsed
    bool m_hasBotElement = false; // an AIBOT_URL element with child nodes
    QString m_botUrl;
    bool m_hasWindowsElement = false; // a QUVAR_WINDOWS element with child nodes
    QString m_version;
    QString m_installerUrl;
    QString m_sha256;

    static CUpdateFeed parse(const QByteArray &document);
    // The three numbers of the version text; false unless it has exactly three parts, each a
    // whole number.
    bool versionParts(int &a, int &b, int &c) const;
};

class CHTTPFileDownload;

class CUpdateManager : public QWidget
{
    Q_OBJECT
public:
    explicit CUpdateManager(QWidget *parent = nullptr);

    // Reads the downloaded feed and acts on it; `verbose` when the user asked for the check,
    // which then always ends with a box: the offer, up to date, or the check's failure.
    void checkQuvarUpdates(bool verbose);
    // `cause`: a second line saying why, where it is known.
    void updateFailed(bool show, const QString &cause = QString());
    void checkForUpdatesFailed(bool show, const QString &cause = QString());

    // The feed document in the per-user data folder.
    static QString feedPath();
    static QString feedFileName() { return QStringLiteral("quvar_dekstop.xml"); }
    // Removes what downloads cut off by the end of the process left in the data folder.
    static void removeStaleParts();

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
    // True while quitting would lose work (what Exit would ask about, a running logger); the
    // workspace sets it.
    std::function<bool()> m_workspaceBusy;
    // The limits of the feed download (the workspace manager's) and of the installer download.
    CDownloadLimits m_feedLimits = CDownloadLimits::feed();
    CDownloadLimits m_installerLimits = CDownloadLimits::installer();

private:
    QWidget *boxParent() const;
    // The box once the desktop has opened the installer's folder, failed to, or is still at it;
    // quits only when it is open and that costs no work, before the box and after it.
    void installerHandedOver(const QString &installerPath, CInstallerLauncher::Handover handover);
    bool workspaceBusy() const;
    // True when the address lies on the update server (same scheme, host and port).
    static bool onUpdateServer(const QUrl &url);

    QByteArray m_expectedSha256; // lower-case hex; empty when the feed names none
};

// Fetches one file into the per-user data folder; the outcome comes as one signal (or none on
// failure). Never shown: the parent of its progress dialog and message boxes. The bytes go to a
// ".part" file of their own beside the target first; the file takes its name only when it is
// complete (and, where the caller commits it, checked), so a transfer cut off never leaves a
// file under the final name, and an earlier file of that name stays until it is replaced.
class CHTTPFileDownload : public QWidget
{
    Q_OBJECT
public:
    explicit CHTTPFileDownload(QWidget *parent = nullptr);
    ~CHTTPFileDownload() override;

    void downloadFile(const QUrl &url, bool showProgress);

    void setLimits(const CDownloadLimits &limits) { m_limits = limits; }
    // The progress dialog gets a Cancel button (closing its window cancels in any case).
    void setCancelable(bool cancelable) { m_cancelable = cancelable; }
    // Off: a finished download stays under partPath() until commit() (the caller checks it first).
    void setCommitWhenDone(bool commit) { m_commitWhenDone = commit; }
    // Gives the finished file its name, replacing an older one; false when that failed.
    bool commit();
    // The cause named when the file could not be written or take its name.
    static QString diskFailureText();

    // Where the file of `url` is written: the data folder and the last segment of its path.
    static QString targetPath(const QUrl &url);
    // Of the last download: the path written, where its bytes went until it was complete
    // ("<name>.<random>.part") and the address it finally came from.
    QString filePath() const { return m_filePath; }
    QString partPath() const { return m_partPath; }
    QUrl finalUrl() const { return m_finalUrl; }
    // A request is under way; a failed download is idle afterwards and says nothing more.
    bool isDownloading() const { return !m_pReply.isNull(); }
    // The request under way; null when idle.
    QNetworkReply *reply() const { return m_pReply; }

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
    // Why the last transfer failed, in the words of the second line of "Download failed!".
    QString failureCause(const QNetworkReply &reply, bool written, bool committed) const;
    // Boxes wait until the event loop runs again and belong to the owner's window: whatever is
    // done while one is open (a new check letting this downloader go) finds no slot of this
    // object on the stack and no box among its children.
    void showLater(CPrompt::Kind kind, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    QNetworkAccessManager m_qnam;
    CDownloadLimits m_limits;
    bool m_commitWhenDone = true;
    bool m_cancelable = false;
    qint64 m_received = 0;
    QPointer<QNetworkReply> m_pReply;
    QFile *m_pFile = nullptr;
    bool m_canceled = false;
    bool m_writeFailed = false;
    QProgressDialog *m_pProgressDialog = nullptr;
    bool m_showProgress = false;
    QString m_filePath;
    QString m_partPath;
    QUrl m_finalUrl;
};
