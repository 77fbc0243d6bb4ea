#pragma once
// The assistant's web view: Qt WebEngine behind the interface the assistant window was written
// against. Pages post JSON values with window.chrome.webview.postMessage (a shim over Qt's web
// channel provides it); what they post becomes botAnswered texts.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// What one posted value turns into.
struct BotPageMessage {
    // The text botAnswered carries; none when the value says nothing to hand on.
    bool emitted = false;
    QString text;
    // An activity notice: the caller stores the current time as the last notice's.
    bool activityNotice = false;
};

// Reads one posted value, given as its JSON text; nowMs and lastActivityMs are milliseconds
// since the epoch (lastActivityMs 0 before the first notice).
BotPageMessage readBotPageMessage(const QString &json, qint64 nowMs, qint64 lastActivityMs);

// The one object the pages reach through the web channel.
class CWebViewBridge : public QObject
{
    Q_OBJECT
public:
    explicit CWebViewBridge(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    Q_INVOKABLE void postMessage(const QString &json);

signals:
    void messagePosted(const QString &json);
};

class QWebView2Widget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ActivityNoticeGapMs = 1500;

    explicit QWebView2Widget(QWidget *parent = nullptr);
    ~QWebView2Widget() override;

    // Opens the address now when the view exists; otherwise keeps it (the last one wins) and
    // starts the view.
    void navigate(const QUrl &url);
    // Creates the view once; a failed start is not tried again.
    void ensureInitialized();
    // Fits the view to the widget.
    void setBoundsToClient();
    // The view's bounds in device pixels for a widget size and device-pixel ratio.
    static QRect clientBounds(const QSize &size, qreal devicePixelRatio);

    // Hosts whose pages may post to the program; any other page's messages are dropped.
    void setAllowedHosts(const QStringList &hosts);
    QStringList allowedHosts() const { return m_allowedHosts; }

    // Null until ensureInitialized created it, and after a failed start.
    QWebEngineView *view() const { return m_pView; }
    QUrl pendingUrl() const { return m_pendingUrl; }
    bool initializationStarted() const { return m_initStarted; }
    // Persistent storage of the view's profile.
    static QString userDataFolder();
    // Our page in place of one that cannot be loaded: the assistant needs a connection, and
    // the address that was tried.
    static QString offlinePageHtml(const QUrl &address);
    // Whether the view shows that page now, in place of the last address asked for.
    bool showsOfflinePage() const { return m_offlineShown; }

signals:
    void botAnswered(QString text);
    void chatNetworkActivity();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onPageMessage(const QString &json);
    void onLoadFinished(bool ok);
    bool pageMayPost() const;
    void addScripts();

    QWebEngineProfile *m_pProfile = nullptr;
    QWebEngineView *m_pView = nullptr;
    QWebChannel *m_pChannel = nullptr;
    QPointer<CWebViewBridge> m_pBridge;
    bool m_initStarted = false;
    QUrl m_pendingUrl;
    qint64 m_lastActivityMs = 0;
    QStringList m_allowedHosts;
    QUrl m_lastRefusedPage;
    bool m_offlineShown = false;
};
