/*
 * Checks the assistant's web view from the inside out: first the pure helpers that read a posted
 * message and scale bounds, then a QWebView2Widget against a live local server, and last
 * AIBotWindow with its settings and the hub signal. The server is started once and its log is
 * kept, so a test can prove not only what a page shows but also which requests were made. Pages
 * are steered by scripts run inside them, and what they post is watched with signal spies at the
 * bridge, at the widget and at the hub. The engine works asynchronously, so the tests turn the
 * event loop until a condition holds. The slots run in the order they are declared, and the first
 * one to build a widget relies on that.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "research/aibotwindow.h"
#include "research/webview2widget.h"
#include "shell/mainwindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// The assistant's web view over Qt WebEngine, with pages served by Python's http.server on
// 127.0.0.1. Runs on the minimal platform without the engine's sandbox (its own CTest entry):
// the engine cannot draw offscreen, and CI runs as root.
namespace
{
// Warnings caught while recordWarnings is installed. The list is never emptied on its own, so a
// test that counts warnings clears it before installing the handler.
QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Keeps the text of warnings only, then hands each message of whatever type to the handler that
// was there before, so the test log loses nothing while the recording is on.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

    QProcess m_server;
    // All the server has written since it started. readAll() takes the output out of the process,
    // so each reader has to append it here; output read and thrown away would be missing from
    // requests().
    QByteArray m_serverLog;
    QString m_port;

    QUrl page(const QString &host, const QString &query = QString()) const
    {
        QUrl url(QStringLiteral("http://%1:%2/bot_redirect.html").arg(host, m_port));
        if (!query.isEmpty())
            url.setQuery(query);
        return url;
    }

    // The request lines the server logged so far, such as "GET /bot_redirect.html?x".
    QStringList requests()
    {
        // The whole log is split again on each call, so a line that arrived torn in two reads is
        // complete the next time.
        m_serverLog += m_server.readAll();
        QStringList lines;
        for (const QByteArray &line : m_serverLog.split('\n')) {
            const int at = line.indexOf("\"GET ");
            // Cuts from behind the opening quote up to " HTTP/". For a line starting "GET /a
            // HTTP/1.1" with its quote at 0 and " HTTP/" at 7, this takes 7 - 0 - 1 = 6 characters
            // from position 1, giving GET /a.
            if (at >= 0)
                lines << QString::fromLatin1(line.mid(at + 1, line.indexOf(" HTTP/", at) - at - 1));
        }
        return lines;
    }

    // Runs a script in the page and waits for its result.
    static QVariant evaluate(QWebEngineView *view, const QString &script)
    {
        bool done = false;
        QVariant result;
        // The engine runs the script in another process and answers through the callback, which
        // can only arrive while the event loop turns; that is why the wait below is needed before
        // the result can be returned.
        view->page()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        // After 20 seconds without an answer the result is an invalid QVariant, which reads as an
        // empty text or 0, so the caller's comparison fails with this warning as the explanation.
        if (!QTest::qWaitFor([&]() { return done; }, 20000))
            qWarning() << "script did not finish:" << script;
        return result;
    }

    // Waits until the view is at the address and its document is complete. The address is compared
    // first, so no script is sent to the page being left, whose own "complete" would otherwise
    // pass for the new page's. Returns false after the time-out, so callers wrap it in QVERIFY.
    static bool pageLoaded(QWebEngineView *view, const QUrl &url)
    {
        return QTest::qWaitFor(
            [&]() {
                return view->url() == url
                    && evaluate(view, QStringLiteral("document.readyState")).toString()
                    == QLatin1String("complete");
            },
            30000);
    }

    // The first argument of each recorded emission as text, in the order the signals came, so that
    // a test can compare a whole sequence at once.
    static QStringList texts(const QSignalSpy &spy)
    {
        QStringList list;
        for (const QList<QVariant> &arguments : spy)
            list << arguments.at(0).toString();
        return list;
    }

    // Where the pictures of the drawn windows are saved, beside the folder of the test program. It
    // is only a path: a test creates the folder with mkpath before saving, since QImage::save does
    // not make folders.
    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    // Chromium makes some state of its own on the first page a process shows and keeps it to the
    // end, where no exported name tells it apart from ours: that first page loads here, before
    // any code of ours runs, with leak recording off on this thread.
    void warmUpEngine()
    {
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        {
            // The inner block destroys the view while recording is still off. The spy is made
            // before load() so that the signal cannot be missed, and wait() is content with the
            // signal itself, whatever success flag it carries.
            QWebEngineView view;
            QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
            view.load(page(QStringLiteral("127.0.0.1"), QStringLiteral("warm-up")));
            QVERIFY(loaded.wait(30000));
        }
        // Turns the event loop a little longer, so that work the engine put off until after the
        // view's end still falls into the unrecorded time.
        QTest::qWait(100);
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
    }

private slots:
    void initTestCase()
    {
        // With both channels merged, the port line and the request lines arrive through the same
        // readAll(), whichever stream the script writes them to.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(
            quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("assistant_site.py")) });
        QVERIFY(m_server.waitForStarted());
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QRegularExpressionMatch match;
        // The comma expression runs on each retry: it appends new output, then matches the whole
        // log again, so a port line arriving in pieces is still found. A log holding "port 40123"
        // leaves "40123" in the match for the capture below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_serverLog += m_server.readAll(), match = portLine.match(QString::fromLatin1(m_serverLog)))
                .hasMatch(),
            10000);
        m_port = match.captured(1);
        // Has to come last, as page() needs the port.
        warmUpEngine();
    }

    void cleanupTestCase()
    {
        // The server would run for ever, so it is ended by force; waiting for it keeps the
        // QProcess from being destroyed with its process still running.
        m_server.kill();
        m_server.waitForFinished();
    }

    // Each row gives a posted text, the time it is read and the time of the last activity notice,
    // then what must come out. The rows fall into four groups: bot answers, activity reports,
    // other objects, and texts that are no object at all.
    void messageReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("activity");
        // The value only has to be large: with a last notice at 0 the gap is t itself, far above
        // the 1500 ms an activity report has to wait.
        const qint64 t = 1700000000000;
        // The report's own "ts" does not decide the gap. Measured from it, the first row would be
        // 5 - 0 = 5 ms after the last notice and be held back, yet it is expected to pass, because
        // the caller's time counts.
        const QString activity = QStringLiteral(
            "{\"type\":\"botActivity\",\"minimized\":true,\"count\":3,\"reason\":\"mutations\",\"ts\":5}");

        QTest::newRow("answer") << "{\"type\":\"botAnswer\",\"text\":\"Hi\"}" << t << 0LL << true << "Hi"
                                << false;
        QTest::newRow("answer, empty text")
            << "{\"type\":\"botAnswer\",\"text\":\"\"}" << t << 0LL << false << "" << false;
        QTest::newRow("answer, no text") << "{\"type\":\"botAnswer\"}" << t << 0LL << false << "" << false;
        // A bot answer takes only a real, non-empty string. The number 5 is not turned into "5",
        // and unlike other objects the message is not passed on whole either.
        QTest::newRow("answer, number as text")
            << "{\"type\":\"botAnswer\",\"text\":5}" << t << 0LL << false << "" << false;

        QTest::newRow("activity, first after start-up")
            << activity << t << 0LL << true << "[activity 3]" << true;
        QTest::newRow("activity, 1000 ms after a notice")
            << activity << t + 1000 << t << false << "" << false;
        // The limit itself is still too early: a gap of exactly 1500 ms is held back, while 1600
        // ms passes.
        QTest::newRow("activity, 1500 ms after a notice")
            << activity << t + 1500 << t << false << "" << false;
        QTest::newRow("activity, 1600 ms after a notice")
            << activity << t + 1600 << t << true << "[activity 3]" << true;
        QTest::newRow("activity, not minimised")
            << "{\"type\":\"botActivity\",\"minimized\":false,\"count\":3}" << t << 0LL << false << ""
            << false;
        // A missing flag counts as not minimised, so the report stays silent.
        QTest::newRow("activity, minimised missing")
            << "{\"type\":\"botActivity\",\"count\":3}" << t << 0LL << false << "" << false;
        QTest::newRow("activity, count 0") << "{\"type\":\"botActivity\",\"minimized\":true,\"count\":0}" << t
                                           << 0LL << false << "" << false;
        // A count given as text is not converted: "3" is treated like a count of 0 and nothing is
        // emitted.
        QTest::newRow("activity, count as text")
            << "{\"type\":\"botActivity\",\"minimized\":true,\"count\":\"3\"}" << t << 0LL << false << ""
            << false;

        // An object of another type yields its text, message or answer when that is a usable
        // string, and otherwise its whole JSON, so that unknown messages are not lost.
        QTest::newRow("other, only foo") << "{\"foo\":1}" << t << 0LL << true << "{\"foo\":1}" << false;
        QTest::newRow("other, message") << "{\"message\":\"x\"}" << t << 0LL << true << "x" << false;
        QTest::newRow("other, answer")
            << "{\"answer\":\"y\",\"type\":\"reply\"}" << t << 0LL << true << "y" << false;
        QTest::newRow("other type, text")
            << "{\"type\":\"note\",\"text\":\"t\",\"message\":\"m\"}" << t << 0LL << true << "t" << false;
        // An empty "text" ends the search instead of falling through to "message", so the whole
        // object is emitted. Its keys come out sorted, as QJsonObject keeps them, which is why
        // "message" now stands first.
        QTest::newRow("other, empty text before a message")
            << "{\"text\":\"\",\"message\":\"x\"}" << t << 0LL << true << "{\"message\":\"x\",\"text\":\"\"}"
            << false;
        QTest::newRow("other, number as text")
            << "{\"text\":5}" << t << 0LL << true << "{\"text\":5}" << false;
        QTest::newRow("other, type not a text")
            << "{\"type\":7,\"message\":\"m\"}" << t << 0LL << true << "m" << false;

        QTest::newRow("JSON string") << "\"hello\"" << t << 0LL << true << "hello" << false;
        QTest::newRow("JSON string with escapes")
            << "\"a\\\"b\\n\\u00e9\"" << t << 0LL << true << QStringLiteral("a\"b\n\u00e9") << false;
        QTest::newRow("JSON empty string") << "\"\"" << t << 0LL << false << "" << false;
        // The inner quote makes this invalid JSON, so it cannot be parsed as a string; the outer
        // pair of quotes is still taken off, leaving a"b.
        QTest::newRow("quoted, not JSON") << "\"a\"b\"" << t << 0LL << true << "a\"b" << false;
        QTest::newRow("number") << "42" << t << 0LL << true << "42" << false;
        QTest::newRow("array") << "[1,\"a\"]" << t << 0LL << true << "[1,\"a\"]" << false;
        QTest::newRow("plain text") << "hello there" << t << 0LL << true << "hello there" << false;
        // JSON cut off in the middle is passed on as it came, not dropped, even though it starts
        // like a bot answer.
        QTest::newRow("torn object") << "{\"type\":\"botAnswer\",\"te" << t << 0LL << true
                                     << "{\"type\":\"botAnswer\",\"te" << false;
        QTest::newRow("nothing") << "" << t << 0LL << false << "" << false;
    }
    void messageReading()
    {
        QFETCH(QString, json);
        QFETCH(qint64, now);
        QFETCH(qint64, last);
        QFETCH(bool, emitted);
        QFETCH(QString, text);
        QFETCH(bool, activity);
        const BotPageMessage message = readBotPageMessage(json, now, last);
        QCOMPARE(message.emitted, emitted);
        // The text is a promise only for emitted messages; for the silent rows it is left
        // unchecked. The activity flag is compared for each row, since the caller must not restart
        // the gap for a report that was held back.
        if (emitted)
            QCOMPARE(message.text, text);
        QCOMPARE(message.activityNotice, activity);
    }

    // Replayed odd inputs a page could post: each is read without harm, and whatever is
    // emitted is not empty.
    void oddMessages_data()
    {
        QTest::addColumn<QString>("json");
        // Deep enough to trouble a parser that calls itself for each level: 5000 arrays here, 3000
        // objects in the next row.
        QTest::newRow("deep nesting") << QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
        QTest::newRow("deep object") << QStringLiteral("{\"a\":").repeated(3000) + QStringLiteral("1")
                + QString(3000, QLatin1Char('}'));
        // The first half of a surrogate pair without its second half, which is no complete
        // character in UTF-16.
        QTest::newRow("lone surrogate") << QStringLiteral("\"\\ud800\"");
        QTest::newRow("NUL inside") << QStringLiteral("{\"text\":\"a\\u0000b\"}");
        // Far beyond a 64-bit integer; in C++, converting such a double to an integer type is
        // undefined, so the range matters before the conversion.
        QTest::newRow("huge count") << QStringLiteral(
            "{\"type\":\"botActivity\",\"minimized\":true,\"count\":1e300}");
        QTest::newRow("negative count")
            << QStringLiteral("{\"type\":\"botActivity\",\"minimized\":true,\"count\":-4}");
        QTest::newRow("fractional count")
            << QStringLiteral("{\"type\":\"botActivity\",\"minimized\":true,\"count\":2.5}");
        // The first and the last character are the same one here, so taking off a pair of quotes
        // must not end in a negative length.
        QTest::newRow("only a quote") << QStringLiteral("\"");
        QTest::newRow("two quotes around a quote") << QStringLiteral("\"\"\"");
        QTest::newRow("long text") << QStringLiteral("{\"type\":\"botAnswer\",\"text\":\"%1\"}")
                                          .arg(QString(1 << 20, QLatin1Char('x')));
        QTest::newRow("duplicate keys")
            << QStringLiteral("{\"type\":\"botAnswer\",\"text\":\"a\",\"text\":\"b\"}");
        QTest::newRow("whitespace") << QStringLiteral(" \n\t ");
    }
    void oddMessages()
    {
        QFETCH(QString, json);
        // Reads each text on both sides of the activity gap: with 0 the last notice is long past,
        // with 1700000000000 it is only 500 ms old and a report has to be held back.
        for (const qint64 last : { qint64(0), qint64(1700000000000) }) {
            const BotPageMessage message = readBotPageMessage(json, 1700000000500, last);
            QVERIFY(!message.emitted || !message.text.isEmpty());
            // Whatever the count looks like, a message flagged as a notice must carry the notice
            // text; the flag may not be set on ordinary text.
            QVERIFY(!message.activityNotice || message.text.startsWith(QLatin1String("[activity ")));
        }
    }

    void bounds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("1x") << QSize(400, 300) << 1.0 << QRect(0, 0, 400, 300);
        // Both sides end in a half: 401 * 1.5 = 601.5 becomes 601 and 301 * 1.5 = 451.5 becomes
        // 451.
        QTest::newRow("1.5x truncates") << QSize(401, 301) << 1.5 << QRect(0, 0, 601, 451);
        // The height tells truncating from rounding: 3 * 1.25 = 3.75 becomes 3, where rounding
        // would give 4.
        QTest::newRow("1.25x truncates") << QSize(10, 3) << 1.25 << QRect(0, 0, 12, 3);
        QTest::newRow("2x") << QSize(0, 7) << 2.0 << QRect(0, 0, 0, 14);
    }
    void bounds()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(QRect, bounds);
        QCOMPARE(QWebView2Widget::clientBounds(size, ratio), bounds);
    }

    // Runs first, before any view has made the folder its storage.
    void blankWithoutUserDataFolder()
    {
        const QString folder = QWebView2Widget::userDataFolder();
        QVERIFY(folder.endsWith(QLatin1String("/WebView2")));
        // Puts an ordinary file where the folder belongs, so that creating the folder must fail. A
        // folder left by an earlier run has to go first, and the parent has to exist, or the file
        // could not be opened.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QWebView2Widget widget;
        widget.resize(200, 100);
        // Registered before show(), which sets off the attempt. Qt Test also fails the test when
        // an expected message never comes, so this proves that the failure is reported.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Failed to create WebView2 user-data folder: .*/WebView2$")));
        widget.show();
        // The attempt counts as started even though it fails, and that is what keeps the later
        // ensureInitialized() from trying again.
        QVERIFY(widget.initializationStarted());
        widget.navigate(page(QStringLiteral("127.0.0.1")));
        QTest::qWait(100);
        QVERIFY(!widget.view());
        QVERIFY(widget.findChildren<QWebEngineView *>().isEmpty());

        // Not tried again once the folder could be made.
        QVERIFY(QFile::remove(folder));
        widget.ensureInitialized();
        widget.navigate(page(QStringLiteral("127.0.0.1"), QStringLiteral("again")));
        QTest::qWait(100);
        QVERIFY(!widget.view());
        // Without a view the address is only remembered, and the newest one replaces the older.
        QCOMPARE(widget.pendingUrl(), page(QStringLiteral("127.0.0.1"), QStringLiteral("again")));
    }

    void navigateBeforeTheViewOpensOnlyTheLast()
    {
        const QUrl first = page(QStringLiteral("127.0.0.1"), QStringLiteral("first"));
        const QUrl second = page(QStringLiteral("127.0.0.1"), QStringLiteral("second"));
        QWebView2Widget widget;
        widget.resize(400, 300);
        widget.show();
        widget.navigate(first);
        widget.navigate(second);
        // The view is made later, from the event loop, which has not been run since show(). Until
        // then navigate() only stores the address, so the second call overwrites the first.
        QVERIFY(!widget.view());
        QCOMPARE(widget.pendingUrl(), second);

        QTRY_VERIFY_WITH_TIMEOUT(widget.view(), 10000);
        QWebEngineView *view = widget.view();
        QVERIFY(pageLoaded(view, second));
        // The server's log is the real proof: a first page loaded and quickly replaced would leave
        // no trace in the view, but its request would be listed here.
        QVERIFY(requests().contains(QStringLiteral("GET /bot_redirect.html?second")));
        QVERIFY(!requests().contains(QStringLiteral("GET /bot_redirect.html?first")));

        // The view is made once and follows the widget's size.
        widget.ensureInitialized();
        // Gives a second, queued creation time to happen, so that the checks below would see its
        // view.
        QTest::qWait(50);
        QCOMPARE(widget.view(), view);
        QCOMPARE(widget.findChildren<QWebEngineView *>().size(), 1);
        QCOMPARE(view->geometry(), QRect(0, 0, 400, 300));
        widget.resize(500, 350);
        QTRY_COMPARE(view->geometry(), QRect(0, 0, 500, 350));

        // Later addresses go straight to the view.
        const QUrl third = page(QStringLiteral("127.0.0.1"), QStringLiteral("third"));
        widget.navigate(third);
        QVERIFY(pageLoaded(view, third));
        // The profile keeps its data in the very folder that blankWithoutUserDataFolder() blocked.
        QCOMPARE(view->page()->profile()->persistentStoragePath(), QWebView2Widget::userDataFolder());
    }

    void pageMessagesReachTheProgram()
    {
        QWebView2Widget widget;
        widget.setAllowedHosts({ QStringLiteral(" 127.0.0.1 "), QString() });
        QCOMPARE(widget.allowedHosts(), QStringList { QStringLiteral("127.0.0.1") });
        widget.resize(400, 300);
        widget.show();
        // A first page is needed only to bring the view and its bridge into being. The spies are
        // then in place before the page under test loads, so its first report cannot slip by.
        widget.navigate(page(QStringLiteral("127.0.0.1"), QStringLiteral("start")));
        QTRY_VERIFY_WITH_TIMEOUT(widget.view(), 10000);
        QWebEngineView *view = widget.view();
        auto *bridge = widget.findChild<CWebViewBridge *>();
        QVERIFY(bridge);
        QSignalSpy posted(bridge, &CWebViewBridge::messagePosted);
        QSignalSpy answers(&widget, &QWebView2Widget::botAnswered);
        QSignalSpy network(&widget, &QWebView2Widget::chatNetworkActivity);

        // A fresh document: the observer's first report comes by itself and, with the chat not
        // minimised, says nothing to the program.
        const QUrl url = page(QStringLiteral("127.0.0.1"));
        widget.navigate(url);
        QVERIFY(pageLoaded(view, url));
        // The reasons of the activity reports posted so far. Posts that are no JSON object, such
        // as "hello" or 42, parse to an empty object here and are skipped.
        const auto reportReasons = [&posted]() {
            QStringList reasons;
            for (const QList<QVariant> &arguments : posted) {
                const QJsonObject report
                    = QJsonDocument::fromJson(arguments.at(0).toString().toUtf8()).object();
                if (report.value(QLatin1String("type")).toString() == QLatin1String("botActivity"))
                    reasons << report.value(QLatin1String("reason")).toString();
            }
            return reasons;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reportReasons().contains(QStringLiteral("ready")), 20000);
        QCOMPARE(
            evaluate(view, QStringLiteral("typeof window.postBot")).toString(), QStringLiteral("function"));

        // The closing "true" gives the script a plain value to return, whatever the function
        // before it returns.
        evaluate(view, QStringLiteral("postSamples(); true"));
        // The exact count also shows that the "ready" report added no answer. The "[activity 3]"
        // among the five is the first notice and starts the gap that the next part waits out.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 5, 20000);
        QCOMPARE(texts(answers), (QStringList { "Hi", "hello", "42", "[activity 3]", "bye" }));
        // What the shim hands over is the JSON text of each posted value.
        QVERIFY(texts(posted).contains(QStringLiteral("\"hello\"")));
        QVERIFY(texts(posted).contains(QStringLiteral("42")));
        QVERIFY(texts(posted).contains(QStringLiteral("{\"type\":\"botAnswer\",\"text\":\"bye\"}")));

        // A launcher without a chat panel means the chat is minimised: the change is reported
        // as activity once the 1500 ms since the last notice have passed.
        QTest::qWait(QWebView2Widget::ActivityNoticeGapMs + 100);
        evaluate(view,
            QStringLiteral("var b = document.createElement('button'); b.className = 'chat-launcher';"
                           "document.body.appendChild(b); true"));
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 6, 20000);
        // How many changes the observer counts for one added button is left open; the number only
        // must not be 0.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[activity [1-9]\\d*\\]$"))
                     .match(texts(answers).last())
                     .hasMatch(),
            qPrintable(texts(answers).last()));
        QCOMPARE(network.count(), 0);
    }

    // Only pages of an allowed host reach the program; the others' posts are dropped.
    void otherHostsMayNotPost()
    {
        QWebView2Widget widget;
        widget.setAllowedHosts({ QStringLiteral("127.0.0.1") });
        widget.resize(400, 300);
        widget.show();
        QSignalSpy answers(&widget, &QWebView2Widget::botAnswered);

        // Emptied and installed before the first navigation, so that the count below covers this
        // test's warnings and no earlier ones.
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(recordWarnings);
        // The same server and page under another host name: only the name differs from the allowed
        // entry, and that is enough to shut the page out.
        const QUrl foreign = page(QStringLiteral("localhost"));
        widget.navigate(foreign);
        QTRY_VERIFY_WITH_TIMEOUT(widget.view(), 10000);
        QWebEngineView *view = widget.view();
        QSignalSpy posted(widget.findChild<CWebViewBridge *>(), &CWebViewBridge::messagePosted);
        QVERIFY(pageLoaded(view, foreign));
        evaluate(view, QStringLiteral("postSamples(); true"));
        // The page's posts reach the bridge, which drops them.
        QTRY_VERIFY_WITH_TIMEOUT(
            texts(posted).contains(QStringLiteral("{\"type\":\"botAnswer\",\"text\":\"bye\"}")), 20000);
        // Meaningful only after the wait above: "bye" is the last of the samples, so by now the
        // earlier ones have been through the bridge too.
        QCOMPARE(answers.count(), 0);
        // The page has posted several messages, but the warning is expected just once, not once
        // for each dropped post.
        QCOMPARE(
            g_warnings
                .filter(QRegularExpression(QStringLiteral("^Web view: messages of http://localhost:\\d+/")))
                .size(),
            1);

        // In the same view an allowed page's answer comes through.
        const QUrl allowed = page(QStringLiteral("127.0.0.1"));
        widget.navigate(allowed);
        QVERIFY(pageLoaded(view, allowed));
        evaluate(view, QStringLiteral("postBot('marker'); true"));
        QTRY_VERIFY_WITH_TIMEOUT(answers.count() >= 1, 20000);
        qInstallMessageHandler(g_previousHandler);
        // Comparing the whole list shows that the dropped posts were not stored up and delivered
        // once an allowed page was open.
        QCOMPARE(texts(answers), QStringList { QStringLiteral("marker") });
    }

    // A page that cannot be loaded gives way to our own page in the same view; a load cut short
    // by a newer one does not.
    void offlinePage()
    {
        QTcpServer closed;
        // Listening without a port number lets the system pick a free one. The port is read while
        // the server still listens, since serverPort() gives 0 afterwards; once closed,
        // connections to it are refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/bot_redirect.html").arg(closed.serverPort()));
        closed.close();
        QTcpServer hanging; // accepts and never answers
        QVERIFY(hanging.listen(QHostAddress::LocalHost));
        const QUrl slow(QStringLiteral("http://127.0.0.1:%1/slow").arg(hanging.serverPort()));
        // The body may not exist yet while a document is being replaced, so the script falls back
        // to an empty text instead of failing.
        const auto bodyText = [](QWebEngineView *view) {
            return evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        };
        const QString needs = QStringLiteral("The assistant needs a connection to the internet.");

        QWebView2Widget widget;
        widget.resize(500, 350);
        widget.show();
        widget.navigate(nowhere);
        QTRY_VERIFY_WITH_TIMEOUT(widget.view(), 10000);
        QWebEngineView *view = widget.view();
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(view).contains(needs), 30000);
        QVERIFY(bodyText(view).contains(nowhere.toString()));
        QCOMPARE(widget.findChildren<QWebEngineView *>().size(), 1);
        QVERIFY(QDir().mkpath(reviewFolder()));
        QImage picture;
        // The engine draws in its own time and early pictures can still be black, so the grab is
        // repeated until the pixel in the middle has another colour.
        QVERIFY(QTest::qWaitFor(
            [&]() {
                picture = widget.grab().toImage();
                return picture.pixelColor(picture.width() / 2, picture.height() / 2) != QColor(Qt::black);
            },
            20000));
        QVERIFY(picture.save(reviewFolder() + QStringLiteral("/assistant_offline.png")));

        // Once the address answers, the page comes back.
        const QUrl online = page(QStringLiteral("127.0.0.1"), QStringLiteral("online"));
        widget.navigate(online);
        QVERIFY(pageLoaded(view, online));
        QVERIFY(!bodyText(view).contains(needs));

        // A load still waiting for its server, replaced by one that answers.
        widget.navigate(slow);
        // Makes sure the slow load has really reached its server before it is replaced. A
        // connection shows either as still pending or as a socket that is a child of the server.
        QTRY_VERIFY_WITH_TIMEOUT(
            !hanging.findChildren<QTcpSocket *>().isEmpty() || hanging.hasPendingConnections(), 20000);
        const QUrl after = page(QStringLiteral("127.0.0.1"), QStringLiteral("after"));
        widget.navigate(after);
        QVERIFY(pageLoaded(view, after));
        // Time for a late failure of the abandoned load to arrive; if it were taken for a failure
        // of the current page, our own page would appear now.
        QTest::qWait(500);
        QCOMPARE(view->url(), after);
        QVERIFY(bodyText(view).contains(QStringLiteral("Ask me about your experiment.")));

        // The same, replaced by one that fails: the failed address is named.
        widget.navigate(slow);
        QTest::qWait(500);
        widget.navigate(nowhere);
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(view).contains(needs), 30000);
        QVERIFY(bodyText(view).contains(nowhere.toString()));
        QVERIFY(!bodyText(view).contains(slow.toString()));
    }

    // The pop-up opens the update server's redirect page on the first ShowWindow only, keeps it
    // across a close, and hands the page's answers to the hub.
    void assistantWindowKeepsItsPage()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        MainWindow main;
        // The settings are shared by the whole program and the page's address is built from them,
        // so this comes before ShowWindow(), and the default is put back at the end for the tests
        // that follow.
        CSettings::m_pSettings->m_updateServerRoot = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        const QUrl url = page(QStringLiteral("127.0.0.1"));
        QCOMPARE(AIBotWindow::assistantPageUrl(), url);
        // Earlier tests asked for the same address, so only the difference counts. Whole entries
        // are compared, so lines with a query, such as ?warm-up, are not included.
        const int before = requests().count(QStringLiteral("GET /bot_redirect.html"));

        AIBotWindow window(main.windowsManager());
        QSignalSpy hubAnswers(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::BotAnswerd);
        window.ShowWindow();
        QWebView2Widget *web = window.webView();
        QVERIFY(web);
        QCOMPARE(web->parentWidget(), &window);
        QCOMPARE(web->allowedHosts(), QStringList { QStringLiteral("127.0.0.1") });
        // ShowWindow() prepares the web view but leaves the window hidden; the caller shows it, as
        // each test here does.
        QVERIFY(window.isHidden());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(web->view(), 10000);
        QWebEngineView *view = web->view();
        QVERIFY(pageLoaded(view, url));
        QCOMPARE(requests().count(QStringLiteral("GET /bot_redirect.html")), before + 1);
        // It fills the window.
        auto *layout = qobject_cast<QHBoxLayout *>(window.layout());
        QVERIFY(layout);
        QCOMPARE(layout->count(), 1);
        QTRY_COMPARE(web->geometry(), window.rect());

        window.ShowWindow();
        QCOMPARE(window.webView(), web);
        QCOMPARE(layout->count(), 1);

        // The marker lives only in the memory of this document. A reload would wipe it, so finding
        // it again after the close proves that the page was kept.
        evaluate(view,
            QStringLiteral("window.marker = 7; document.getElementById('greeting').textContent = "
                           "'Hello! Ask me about your experiment.'; true"));
        // The page is drawn in the window: dark text on white.
        QImage picture;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                picture = window.grab().toImage();
                // Looks for one dark pixel in every second row, which is enough to hit a letter.
                // An empty white page has a grey value of 255 throughout and never falls below 80.
                for (int y = 0; y < picture.height(); y += 2) {
                    for (int x = 0; x < picture.width(); ++x) {
                        if (qGray(picture.pixel(x, y)) < 80)
                            return true;
                    }
                }
                return false;
            },
            20000));
        QVERIFY(picture.save(reviewFolder() + QStringLiteral("/assistant_window.png")));

        // Set to 0 first, so that the 1 found afterwards can only come from the close.
        main.m_aiBotButtonState = 0;
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        // The window refuses the close and hides itself instead, which is how the view and its
        // page live on.
        QVERIFY(!close.isAccepted());
        QCOMPARE(main.m_aiBotButtonState, 1);
        // Collapsed, then hidden.
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 10000);

        window.ShowWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.webView()->view(), view);
        QCOMPARE(evaluate(view, QStringLiteral("window.marker")).toInt(), 7);
        QCOMPARE(requests().count(QStringLiteral("GET /bot_redirect.html")), before + 1);

        evaluate(view, QStringLiteral("postBot('Here is how to set up the run.'); true"));
        QTRY_COMPARE_WITH_TIMEOUT(hubAnswers.count(), 1, 20000);
        CSettings::m_pSettings->m_updateServerRoot = QString::fromLatin1(CSettings::kDefaultUpdateServerRoot);
    }

    // Our page for an assistant page that could not be loaded tells the user to close the
    // assistant and open it again: opening it again tries the page again, in the same view.
    void reopeningTriesAFailedPageAgain()
    {
        MainWindow main;
        QTcpServer server;
        // Borrows a free port and gives it back, so the first load is refused; the same number is
        // listened on again later, as the address in the settings stays the same.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close();
        CSettings::m_pSettings->m_updateServerRoot = QStringLiteral("http://127.0.0.1:%1").arg(port);
        const auto bodyText = [](QWebEngineView *view) {
            return evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        };
        const QString needs = QStringLiteral("The assistant needs a connection to the internet.");

        AIBotWindow window(main.windowsManager());
        window.ShowWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.webView()->view(), 10000);
        QWebEngineView *view = window.webView()->view();
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(view).contains(needs), 30000);
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 10000);

        // The connection is back: the update server answers on its address.
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        // Counts requests for the assistant page alone. Anything else the engine may ask for is
        // neither answered nor counted, so the exact comparisons with 1 hold.
        int served = 0;
        connect(&server, &QTcpServer::newConnection, &server, [&]() {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&served, socket]() {
                    if (!socket->readAll().contains("GET /bot_redirect.html"))
                        return;
                    ++served;
                    const QByteArray body("<html><body><p id=\"greeting\">Mentarix is here.</p></body></html>");
                    // The length is computed from the body so that the two cannot drift apart.
                    // disconnectFromHost() first sends what is still waiting to be written, so the
                    // answer is not cut off.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
        window.ShowWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.webView()->view(), view);
        QTRY_VERIFY_WITH_TIMEOUT(bodyText(view).contains(QStringLiteral("Mentarix is here.")), 30000);
        QCOMPARE(served, 1);

        // Once shown, the page stays across a close: opening again asks for nothing.
        QCloseEvent again;
        QApplication::sendEvent(&window, &again);
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), 10000);
        window.ShowWindow();
        window.show();
        // A second request would need a moment to arrive; without this wait the count could be
        // right merely because it was read too early.
        QTest::qWait(1000);
        QCOMPARE(served, 1);
        QVERIFY(bodyText(view).contains(QStringLiteral("Mentarix is here.")));
        CSettings::m_pSettings->m_updateServerRoot = QString::fromLatin1(CSettings::kDefaultUpdateServerRoot);
    }
};

// Written out instead of using QTEST_MAIN, which makes the application object itself and leaves no
// room for the attribute that must be set before it.
int main(int argc, char **argv)
{
    quvarin::test::environment();
    // Qt WebEngine needs it before the application object exists, as the program sets it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Made after the application and therefore destroyed before it, so the server process it holds
    // is gone while Qt is still up.
    TestWebView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_webview.moc"
