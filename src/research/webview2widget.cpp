/*
 * Embeds a web page and turns the values it posts into botAnswered signals. The first navigate or
 * show queues the building of profile, channel, page and view, after which the pending address is
 * loaded. A posted value travels from the bridge's postMessage through messagePosted to
 * onPageMessage, which checks the page's address with pageMayPost and lets readBotPageMessage
 * decide what to emit. Until setAllowedHosts has named a host, every message is dropped. Failed
 * loads end in onLoadFinished, which puts a local page in their place.
 */
#include "research/webview2widget.h"

#include "app/settings.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace
{
const char *const kProfileName = "Mentarix";
// Pages find the bridge in the web channel under this name, so the scripts that use it must spell
// it the same way.
const char *const kBridgeName = "quvarinBridge";

// Remembers the address of the last main-frame navigation, whoever started it: a failed load
// reports no address of its own.
class AssistantPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    QUrl lastNavigation() const { return m_lastNavigation; }

protected:
    // Only records the address and lets every navigation through. Subframes are skipped, since
    // onLoadFinished needs the address of the page itself.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame)
            m_lastNavigation = url;
        return true;
    }

private:
    QUrl m_lastNavigation;
};

// Empty text leaves emitted false, so botAnswered never carries an empty string.
BotPageMessage emitted(const QString &text)
{
    BotPageMessage message;
    message.emitted = !text.isEmpty();
    message.text = text;
    return message;
}

// A missing script is logged and comes back empty, so the view still starts without it.
QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Web view script missing:" << path;
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// DocumentCreation runs the script before the page's own code, and MainWorld lets that code see
// the objects the script defines. Both are needed for a page to find a posting function ready.
QWebEngineScript documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}
} // namespace

// Takes the clock values as arguments and keeps no state, so the same input always gives the same
// result. Typed objects are tried first, then other objects, then JSON strings; any remaining
// value, such as an array or a number, is handed on as its JSON text.
BotPageMessage readBotPageMessage(const QString &json, qint64 nowMs, qint64 lastActivityMs)
{
    if (json.isEmpty())
        return BotPageMessage();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        const QString type = object.value(QLatin1String("type")).toString();
        if (type == QLatin1String("botActivity")) {
            const bool minimized = object.value(QLatin1String("minimized")).toBool(false);
            const int count = object.value(QLatin1String("count")).toInt(0);
            // The gap must be exceeded: with the last notice at 10000, a count of 3 while
            // minimized is dropped at 11500 and gives "[activity 3]" at 11501.
            if (count <= 0 || !minimized || nowMs - lastActivityMs <= QWebView2Widget::ActivityNoticeGapMs)
                return BotPageMessage();
            BotPageMessage notice = emitted(QStringLiteral("[activity %1]").arg(count));
            notice.activityNotice = true;
            return notice;
        }
        if (type == QLatin1String("botAnswer"))
            return emitted(object.value(QLatin1String("text")).toString());

        QString text;
        // The first key present decides, even if its value is not a string.
        // {"text":5,"message":"hi"} stops at text with an empty result, so the whole object is
        // emitted as compact JSON.
        for (const char *key : { "text", "message", "answer" }) {
            if (object.contains(QLatin1String(key))) {
                text = object.value(QLatin1String(key)).toString();
                break;
            }
        }
        if (!text.isEmpty())
            return emitted(text);
        return emitted(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
    }

    // A posted string arrives as its JSON text; Qt's parser takes only objects and arrays.
    if (json.size() >= 2 && json.startsWith(QLatin1Char('"')) && json.endsWith(QLatin1Char('"'))) {
        const QJsonDocument wrapped
            = QJsonDocument::fromJson(QStringLiteral("{\"s\":%1}").arg(json).toUtf8());
        const QString s = wrapped.object().value(QLatin1String("s")).toString();
        if (!s.isEmpty())
            return emitted(s);
        return emitted(json.mid(1, json.size() - 2));
    }
    return emitted(json);
}

void CWebViewBridge::postMessage(const QString &json)
{
    emit messagePosted(json);
}

QWebView2Widget::QWebView2Widget(QWidget *parent)
    : QWidget(parent)
{
}

// Left to QObject, the children would be deleted in order of creation, profile first. The page is
// a child of the view and goes with it.
QWebView2Widget::~QWebView2Widget()
{
    // The page goes before the profile it was made with.
    delete m_pView;
    m_pView = nullptr;
    delete m_pProfile;
    m_pProfile = nullptr;
}

QString QWebView2Widget::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/WebView2");
}

// Replaces the former list. Hosts are later compared whole, so a subdomain needs its own entry.
void QWebView2Widget::setAllowedHosts(const QStringList &hosts)
{
    m_allowedHosts.clear();
    for (const QString &host : hosts) {
        const QString trimmed = host.trimmed();
        if (!trimmed.isEmpty())
            m_allowedHosts << trimmed;
    }
}

void QWebView2Widget::navigate(const QUrl &url)
{
    m_offlineShown = false;
    if (m_pView) {
        m_pView->load(url);
        return;
    }
    m_pendingUrl = url;
    ensureInitialized();
}

// Reached from both navigate and showEvent, whichever comes first. The flag is set before any
// work, so calls made before the queued step runs do not queue a second one. With this as context
// object, the step is dropped if the widget is destroyed first.
void QWebView2Widget::ensureInitialized()
{
    if (m_initStarted || m_pView)
        return;
    m_initStarted = true;

    const QString folder = userDataFolder();
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "Failed to create WebView2 user-data folder:" << folder;
        return;
    }

    // The view is made on the next pass of the event loop, as the engine's own start is
    // asynchronous: navigations asked for meanwhile replace the pending address.
    QMetaObject::invokeMethod(
        this,
        [this, folder]() {
            // A profile made with a name keeps its data on disk; one made without would be off the
            // record.
            m_pProfile = new QWebEngineProfile(QString::fromLatin1(kProfileName), this);
            m_pProfile->setPersistentStoragePath(folder);

            m_pChannel = new QWebChannel(this);
            m_pBridge = new CWebViewBridge(m_pChannel);
            m_pChannel->registerObject(QString::fromLatin1(kBridgeName), m_pBridge);
            connect(m_pBridge.data(), &CWebViewBridge::messagePosted, this, &QWebView2Widget::onPageMessage);

            m_pView = new QWebEngineView(this);
            auto *page = new AssistantPage(m_pProfile, m_pView);
            page->setWebChannel(m_pChannel);
            connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        qWarning() << "WebView2 render process ended, status" << status << "exit code"
                                   << exitCode;
                });
            // Our own page replaces Chromium's error page (Chromium's speaks of DNS and servers).
            page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
            connect(page, &QWebEnginePage::loadFinished, this, &QWebView2Widget::onLoadFinished);
            m_pView->setPage(page);
            // Needs setPage first, as it adds to the view's current page, and must precede load so
            // that the first document already gets the scripts.
            addScripts();
            setBoundsToClient();
            // A child created after its parent was shown stays hidden until shown itself.
            m_pView->show();
            // A widget that was shown but never given an address has an invalid one here and stays
            // blank.
            if (m_pendingUrl.isValid())
                m_pView->load(m_pendingUrl);
        },
        Qt::QueuedConnection);
}

void QWebView2Widget::addScripts()
{
    QWebEngineScriptCollection &scripts = m_pView->page()->scripts();
    const QString channel = readScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString shim = readScript(QStringLiteral(":/assistant/channelshim.js"));
    // Joined into one script so the channel library is defined before the shim runs; without
    // either half, neither is added.
    if (!channel.isEmpty() && !shim.isEmpty())
        scripts.insert(documentScript(QStringLiteral("channel"), channel + QLatin1Char('\n') + shim));
    // Both go into every document: the answer script run only once would live in the blank
    // document and never reach the assistant's page.
    scripts.insert(
        documentScript(QStringLiteral("postBot"), readScript(QStringLiteral(":/assistant/postbot.js"))));
    scripts.insert(documentScript(
        QStringLiteral("activity"), readScript(QStringLiteral(":/assistant/activityobserver.js"))));
}

// Fractions are cut off: 801 x 600 at a ratio of 1.25 gives 1001 x 750.
QRect QWebView2Widget::clientBounds(const QSize &size, qreal devicePixelRatio)
{
    return QRect(0, 0, int(size.width() * devicePixelRatio), int(size.height() * devicePixelRatio));
}

void QWebView2Widget::setBoundsToClient()
{
    if (!m_pView)
        return;
    // Widget geometry is in logical pixels, so the device size is divided back: 800 x 600 at 1.5
    // becomes 1200 x 900 and then 800 x 600 again. The fallback to 1.0 avoids dividing by zero.
    const qreal ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QRect bounds = clientBounds(size(), ratio);
    m_pView->setGeometry(0, 0, qRound(bounds.width() / ratio), qRound(bounds.height() / ratio));
}

void QWebView2Widget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureInitialized();
}

void QWebView2Widget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setBoundsToClient();
}

QString QWebView2Widget::offlinePageHtml(const QUrl &address)
{
    // One arg call with four values fills all markers in a single pass. Chained calls could
    // mistake a percent escape in the address, such as %20, for a marker. The texts are escaped so
    // that they cannot act as markup.
    return QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
        "<body style=\"font-family: sans-serif; margin: 2em; color: #333\">"
        "<h2>%1</h2><p>%2<br><span style=\"color: #777\">%3</span></p><p>%4</p></body></html>")
        .arg(tr("The assistant needs a connection to the internet.").toHtmlEscaped(),
            tr("Quvarin could not load its page:").toHtmlEscaped(), address.toDisplayString().toHtmlEscaped(),
            tr("Check the connection, then close the assistant and open it again.").toHtmlEscaped());
}

void QWebView2Widget::onLoadFinished(bool ok)
{
    auto *page = m_pView ? qobject_cast<AssistantPage *>(m_pView->page()) : nullptr;
    if (!page)
        return;
    // Nothing to add when our own page (a data address) is what failed.
    const bool ours = page->lastNavigation().scheme() == QLatin1String("data");
    // Loading our own page ends here as well and must leave m_offlineShown set; only a real page
    // that loaded clears it. Returning when our page fails also prevents an endless round of
    // replacing it.
    if (ok || ours) {
        if (ok && !ours)
            m_offlineShown = false;
        return;
    }
    // A load cut short by a newer one ends in that one's result: a failure is the last address's.
    page->setHtml(offlinePageHtml(page->lastNavigation()));
    m_offlineShown = true;
}

// Judges the address the view shows when the message arrives. It must use https, or http on a
// loopback host, and in both cases its host must be in the list, compared without regard to case.
bool QWebView2Widget::pageMayPost() const
{
    if (!m_pView)
        return false;
    const QUrl page = m_pView->page()->url();
    const QString scheme = page.scheme().toLower();
    const bool secure = scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && CSettings::isLoopbackHost(page.host()));
    if (!secure)
        return false;
    for (const QString &host : m_allowedHosts) {
        if (page.host().compare(host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void QWebView2Widget::onPageMessage(const QString &json)
{
    if (!pageMayPost()) {
        const QUrl page = m_pView ? m_pView->page()->url() : QUrl();
        // Our own offline page runs the same scripts; its messages are no news.
        if (page.scheme() == QLatin1String("data"))
            return;
        // Warns once for a run of messages from the same address, so a page that keeps posting
        // does not flood the log.
        if (page != m_lastRefusedPage) {
            m_lastRefusedPage = page;
            qWarning().noquote() << "Web view: messages of" << page.toDisplayString()
                                 << "ignored; its host may not post to the program";
        }
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const BotPageMessage message = readBotPageMessage(json, now, m_lastActivityMs);
    // Only notices that were passed on move the time. After one at 0, activity at 1000 is dropped
    // without restarting the wait, so activity at 2000 gets through.
    if (message.activityNotice)
        m_lastActivityMs = now;
    if (message.emitted)
        emit botAnswered(message.text);
}

#include "webview2widget.moc"
