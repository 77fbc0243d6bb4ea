/*
 * Drives the landing page inside a real MainWindow and checks what each action on it sets off: the
 * signals raised on the global hub, the application mode, whether the page hides, and the
 * questions asked. HubRecorder listens to the hub, ScriptedPrompt answers the boxes, and
 * UrlRecorder catches links that would open a browser. One window serves all the tests; init()
 * puts back the mode and the run flag and loads the page anew before each test and each data row.
 * Actions reach the page as mouse clicks on its tiles or as signals raised on its QML root. The
 * ticker is tested against a small local web server.
 */
#include "testmain.h"

#include "app/logfile.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include "scriptedprompt.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QImage>
#include <QMetaMethod>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>


// Every signal of the hub in the order raised, with the application mode at that moment.
class HubRecorder : public QObject
{
    Q_OBJECT
public:
    // Connects through the meta object, so a signal added to the hub is recorded without a change
    // here.
    explicit HubRecorder(CSorvantaSignals *hub)
    {
        const QMetaObject *meta = hub->metaObject();
        // A slot without parameters can be connected to a signal with whatever arguments, so one
        // slot serves them all. The arguments are lost this way; a test that needs them uses a
        // QSignalSpy.
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("record()"));
        // Starts after QObject's own methods, so destroyed() and objectNameChanged() are left out.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(hub, meta->method(i), this, record);
        }
    }
    // The two lists run in step: entry i of m_modes is the mode at the moment signal i of m_names
    // was raised. Whoever clears one has to clear the other.
    QStringList m_names;
    QList<int> m_modes;

public slots:
    void record()
    {
        // The index is -1 when the slot is called other than by a signal; the name is then empty.
        const QString name = QString::fromLatin1(
            senderSignalIndex() >= 0 ? sender()->metaObject()->method(senderSignalIndex()).name() : QByteArray());
        // The logger search that ConnectLogger starts raises its own notices, some of them later.
        // So do the workspace's mode commands (the logout and the assistant's placing).
        static const QStringList search = {QStringLiteral("LoggerStartDetection"),
            QStringLiteral("LoggerEndDetection"), QStringLiteral("GuiModallessMsg"),
            QStringLiteral("HideModallessMsg"), QStringLiteral("WorkbooksLoginStatus"),
            QStringLiteral("RepositionAIBot")};
        // Returns before either list is touched, so they stay the same length. A signal named here
        // cannot be expected in a test's sequence.
        if (search.contains(name))
            return;
        m_names << name;
        m_modes << CSettings::m_pSettings->m_applicationMode;
    }
};

// Repeater-made items are found through the visual tree only.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    // Covers the end of the search and a null start in one: both give back the item as it is. The
    // search goes depth first, an item before its children.
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class TestLandingPage : public QObject
{
    Q_OBJECT
private:
    // Made once in initTestCase() and shared, so a test that changes window state which init()
    // does not reset has to put it back itself.
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<HubRecorder> m_hub;
    // CPrompt holds a pointer to this member, so cleanupTestCase() takes it back before the object
    // goes.
    ScriptedPrompt m_prompt { QMessageBox::Yes };

    CLandingPage *page() const { return m_window->m_pLandingPage; }
    // Fetched on each call, since every load of the page makes a new root; a pointer kept across
    // showAgain() would dangle.
    QQuickItem *root() const { return page()->rootItem(); }
    CSettings *settings() const { return CSettings::m_pSettings; }

    void showAgain()
    {
        m_window->showLandingPage(true);
        QVERIFY(QTest::qWaitForWindowExposed(page()));
        // The click positions are worked out from the tiles' sizes, so the page has to be laid out
        // first.
        QTRY_VERIFY(page()->quickWidget()->width() > 100);
        // Cleared last, so that what loading the page raised does not count as the test's own.
        m_hub->m_names.clear();
        m_hub->m_modes.clear();
    }

    // Sends a real mouse event and does not call the tile's handler, so a tile that is covered or
    // lies outside the page makes the test fail.
    void clickTile(const char *name)
    {
        QQuickItem *tile = findItem(root(), QString::fromLatin1(name));
        QVERIFY(tile);
        // The centre is taken in the tile's own coordinates and mapped to the scene, which the
        // widget's coordinates match. An unscaled tile of 200 by 100 at (40, 60) is clicked at
        // (140, 110).
        const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
        QTest::mouseClick(page()->quickWidget(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Gives -1 when the page has no ticker model, which keeps that case apart from a ticker that
    // is there but empty.
    int tickerCount() const
    {
        QObject *model = root()->property("tickerModel").value<QObject *>();
        return model ? model->property("count").toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // The logger search that ConnectLogger starts sees empty device folders: no real port.
        static QTemporaryDir devices;
        // Set before the window is made, so that a search started from it finds these folders. The
        // folder is static because a plain local would be deleted on return, while the tests still
        // use it.
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(devices.path()));
        // In place before the window is built, so boxes raised during start-up are answered by the
        // script too and do not block the run.
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        // connectUserStoresTheDigest() reads the log file and counts on everything being logged.
        settings()->m_debugMode = true;
        // No probing unless a test points the root at its own server.
        settings()->m_promoImageRoot = QString();
        // Made after the window is up, so the signals of start-up are not recorded.
        m_hub = std::make_unique<HubRecorder>(CSorvantaSignals::m_pGlobalSorvantaSignals);
        QTest::qWait(60);
    }
    void cleanupTestCase()
    {
        // The recorder goes before the window, and the prompt stays in place until last, so a box
        // raised while the window closes still gets its answer.
        m_hub.reset();
        m_window.reset();
        CPrompt::setBackend(nullptr);
    }
    void init()
    {
        m_prompt.reset();
        settings()->m_applicationMode = 0;
        m_window->m_windowsManager.m_runInProgress = false;
        // Comes last because it clears the recorder after the resets above. It also brings back a
        // page that the test or row before had hidden.
        showAgain();
    }

    void pageLoadsWithEverySignalConnected()
    {
        QVERIFY(root());
        QCOMPARE(root()->objectName(), QStringLiteral("main_item_obj"));
        QVERIFY(root()->property("landingVisible").toBool());
        // A signal that is renamed or dropped in the QML would fail to connect and leave the count
        // short.
        QCOMPARE(page()->connectedSignalCount(), CLandingPage::PageSignalCount);
        QCOMPARE(page()->windowTitle(), QStringLiteral("Quvarin"));
        QVERIFY(page()->windowState() & Qt::WindowMaximized);
        QCOMPARE(tickerCount(), 0);
        // Each load is a new root: the old one goes, and with it its connections.
        QPointer<QQuickItem> before = root();
        showAgain();
        // The QPointer turns null when the old root is destroyed, so this shows that it is gone
        // and not only replaced.
        QVERIFY(!before);
        QCOMPARE(page()->connectedSignalCount(), CLandingPage::PageSignalCount);
    }

    void tiles_data()
    {
        // The sequence is the full list of hub signals in order, and mode is the application mode
        // once the click has been handled.
        QTest::addColumn<QByteArray>("tile");
        QTest::addColumn<QStringList>("sequence");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hidesPage");
        QTest::newRow("lab") << QByteArray("lab_tile_obj")
                             << QStringList { "ConnectLogger", "StartStandardMode" } << 1 << true;
        QTest::newRow("workbooks") << QByteArray("workbooks_tile_obj") << QStringList { "ShowWorkbooks" } << 2
                                   << true;
        QTest::newRow("weather") << QByteArray("weather_tile_obj")
                                 << QStringList { "ConnectLogger", "StartWeatherStation" } << 3 << true;
        QTest::newRow("research") << QByteArray("research_tile_obj") << QStringList { "StartShowResearch" } << 4
                                  << true;
    }
    void tiles()
    {
        QFETCH(QByteArray, tile);
        QFETCH(QStringList, sequence);
        QFETCH(int, mode);
        QFETCH(bool, hidesPage);
        // Shown again before every row: one click still raises one sequence.
        clickTile(tile.constData());
        // A connection made twice would show here as a doubled sequence.
        QCOMPARE(m_hub->m_names, sequence);
        QCOMPARE(settings()->m_applicationMode.load(), mode);
        QCOMPARE(page()->isHidden(), hidesPage);
        // The tile asks nothing. The browser of the workbooks row may still report its unreachable
        // server while a later row runs.
        QVERIFY(m_prompt.texts().filter(QRegularExpression("^(?!The operation failed\\.(\n|$))")).isEmpty());
    }

    void weatherRunQuestion()
    {
        // The question depends on weather mode together with a run in progress, so both are set.
        // init() clears them again for the next test.
        settings()->m_applicationMode = 3;
        m_window->m_windowsManager.m_runInProgress = true;

        m_prompt.m_answers = { QMessageBox::No };
        clickTile("lab_tile_obj");
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].text,
            QStringLiteral("You have running Weather Station.\r\nStarting a new experiment will stop weather "
                           "station run. \r\n Do you want to stop weather station?"));
        // No leaves everything as it was: nothing raised, mode still 3, page still shown.
        QVERIFY(m_hub->m_names.isEmpty());
        QCOMPARE(settings()->m_applicationMode.load(), 3);
        QVERIFY(page()->isVisible());

        // The Weather Station tile never asks.
        clickTile("weather_tile_obj");
        // Still the one request from the first click, so this click asked nothing.
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_hub->m_names, (QStringList { "ConnectLogger", "StartWeatherStation" }));

        // The weather tile has hidden the page, so it is shown again before the next click; this
        // also empties the recorder.
        showAgain();
        settings()->m_applicationMode = 3;
        m_prompt.m_answers = { QMessageBox::Yes };
        clickTile("lab_tile_obj");
        // Lab mode stops the weather station's run on its way.
        QCOMPARE(m_hub->m_names, (QStringList { "ConnectLogger", "UserStopRun", "StartStandardMode" }));
        QCOMPARE(settings()->m_applicationMode.load(), 1);
        QVERIFY(page()->isHidden());
    }

    void researchStopsAWeatherRun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("sequence");
        QTest::addColumn<bool>("flagAfter");
        // The flag is m_hasDataToSave, set before the click. Stopping the weather run clears it;
        // in lab mode nothing is stopped and it stays set.
        QTest::newRow("weather mode") << 3 << QStringList { "UserStopRun", "StartShowResearch" } << false;
        QTest::newRow("lab mode") << 1 << QStringList { "StartShowResearch" } << true;
    }
    void researchStopsAWeatherRun()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, sequence);
        QFETCH(bool, flagAfter);
        settings()->m_applicationMode = mode;
        m_window->m_windowsManager.m_hasDataToSave = true;
        clickTile("research_tile_obj");
        QCOMPARE(m_hub->m_names, sequence);
        // The stop goes out while the old mode is still set.
        QCOMPARE(m_hub->m_modes.first(), sequence.size() == 2 ? mode : 4);
        QCOMPARE(m_hub->m_modes.last(), 4);
        QCOMPARE(m_window->m_windowsManager.m_hasDataToSave, flagAfter);
        // init() does not reset this flag, and the lab row leaves it set.
        m_window->m_windowsManager.m_hasDataToSave = false;
    }

    void connectUserStoresTheDigest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("ascii") << QStringLiteral("secret") << QStringLiteral("5eb65d433a752f20d1da4eb86c784c8a");
        // UTF-8 bytes, not Latin-1 (that would give 2ca67a2dbf3a2f52ef5126a2ae8f8a2f).
        QTest::newRow("non-ascii") << QString::fromUtf8("pässwörd")
                                   << QStringLiteral("12841e4ba5e37d2fbfc78458c6714ade");
        QTest::newRow("empty") << QString() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    }
    void connectUserStoresTheDigest()
    {
        QFETCH(QString, password);
        QFETCH(QString, digest);
        settings()->m_workbookServer = 2;
        // Something other than 0, so that the 0 expected below shows a reset and not a value left
        // untouched.
        settings()->m_workbookLPL = 7;
        // Invoking a signal raises it, just as the page's own QML would, without filling in the
        // form.
        QVERIFY(QMetaObject::invokeMethod(root(), "connectUserSignal", Q_ARG(QString, QStringLiteral("teacher")),
            Q_ARG(QString, password)));
        QCOMPARE(settings()->m_workbookLastUser.value(), QStringLiteral("teacher"));
        QCOMPARE(settings()->m_workbookLPH.value(), digest);
        QCOMPARE(settings()->m_workbookLPL.load(), 0);
        QCOMPARE(m_hub->m_names, (QStringList { "WorkbooksStartLogin", "ConnectLogger", "StartStandardMode" }));
        // The mode stays 2 although StartStandardMode comes last; from the lab tile the same
        // signal goes with mode 1.
        QCOMPARE(m_hub->m_modes.last(), 2);
        QVERIFY(page()->isVisible());

        // Debug mode is on, so everything logged is in the file; the digest is not.
        log_file(QStringLiteral("connectUser test done"));
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Shows that the log is written and read back; only then does the missing digest below
        // mean anything.
        QVERIFY(text.contains("connectUser test done"));
        QVERIFY(!text.contains(digest.toLatin1()));
    }

    void workgroupConnects()
    {
        settings()->m_workbookServer = 1;
        // The recorder keeps names alone; the spy is here for the arguments, the server number and
        // the workgroup.
        QSignalSpy spy(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::WorkgroupStartConnect);
        QVERIFY(QMetaObject::invokeMethod(root(), "connectWorkgroupSignal", Q_ARG(QString, QStringLiteral("class7b"))));
        QCOMPARE(m_hub->m_names, (QStringList { "WorkgroupStartConnect", "ConnectLogger" }));
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("class7b"));
        QCOMPARE(settings()->m_applicationMode.load(), 2);
        // Unlike connecting a user, which leaves the page on screen.
        QVERIFY(page()->isHidden());
    }

    void accountLinks_data()
    {
        // The language is an index into the list of language codes, and its code becomes the first
        // part of the path. Empty addresses mean that the root is refused and nothing is opened.
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("registerUrl");
        QTest::addColumn<QString>("forgotUrl");
        QTest::newRow("english") << QStringLiteral("https://accounts.example.test/") << 0
                                 << QStringLiteral("https://accounts.example.test/en/signup/um")
                                 << QStringLiteral("https://accounts.example.test/en/login/view/?retrievepassword=email");
        // The missing slash is put in between the root and "he", so both spellings of a root give
        // the same form of address.
        QTest::newRow("hebrew, no slash") << QStringLiteral("https://accounts.example.test") << 12
                                          << QStringLiteral("https://accounts.example.test/he/signup/um")
                                          << QStringLiteral(
                                                 "https://accounts.example.test/he/login/view/?retrievepassword=email");
        // Plain http is accepted here because the host is the machine itself; the next row has the
        // same scheme with another host.
        QTest::newRow("loopback http") << QStringLiteral("http://127.0.0.1:8/") << 0
                                       << QStringLiteral("http://127.0.0.1:8/en/signup/um")
                                       << QStringLiteral("http://127.0.0.1:8/en/login/view/?retrievepassword=email");
        QTest::newRow("plain http refused") << QStringLiteral("http://accounts.example.test/") << 0 << QString()
                                            << QString();
        QTest::newRow("other scheme refused") << QStringLiteral("file:///etc/") << 0 << QString() << QString();
    }
    void accountLinks()
    {
        QFETCH(QString, root);
        QFETCH(int, language);
        QFETCH(QString, registerUrl);
        QFETCH(QString, forgotUrl);
        // The Hebrew row relies on index 12, so a reordered language list fails here and not as a
        // puzzling address.
        QCOMPARE(m_window->m_language.m_languageCodes[12], QStringLiteral("he"));
        m_window->m_language.m_selectedLanguage = language;
        settings()->m_accountSiteRoot = root;
        UrlRecorder recorder;
        // The schemes to be refused get a handler as well: an address opened by mistake is then
        // recorded and does not start a program.
        for (const char *scheme : { "https", "http", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "handle");
        // Written with this-> because the fetched column called root hides the method.
        QVERIFY(QMetaObject::invokeMethod(this->root(), "openRegisterPageSignal"));
        QVERIFY(QMetaObject::invokeMethod(this->root(), "openForgotPasswordPageSignal"));
        for (const char *scheme : { "https", "http", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The language and the handlers are put back before the first check that can leave the
        // function, since the window is shared and the recorder is a local object.
        m_window->m_language.m_selectedLanguage = 0;
        if (registerUrl.isEmpty()) {
            QVERIFY(recorder.m_urls.isEmpty());
            return;
        }
        QCOMPARE(recorder.m_urls.size(), 2);
        QCOMPARE(recorder.m_urls[0].toString(), registerUrl);
        QCOMPARE(recorder.m_urls[1].toString(), forgotUrl);
    }

    void tickerProbesTheServer()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("promo")));
        // Only p1 and p2 exist, so the probe for p3 gets a 404, which ends the search.
        for (int i = 1; i <= 2; ++i) {
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(i == 1 ? Qt::red : Qt::green);
            QVERIFY(image.save(dir.path() + QStringLiteral("/promo/p%1.png").arg(i)));
        }
        QProcess server;
        // The Python server prints its port on one channel and logs its requests on the other, and
        // the test reads both.
        server.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system choose a free one, which is then read from the output. The -u
        // switch turns buffering off, so that line arrives at once.
        server.start(quvarin::test::python(),
            { QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), dir.path(), QStringLiteral("0") });
        QVERIFY(server.waitForStarted());
        QByteArray output;
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QRegularExpressionMatch match;
        // Each round of the wait adds what has arrived to output and matches the whole of it
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += server.readAll(), match = portLine.match(QString::fromLatin1(output))).hasMatch(), 10000);
        const QString rootUrl = QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
        settings()->m_promoImageRoot = rootUrl;

        // Turns the server's log into "path status" entries. In a line with "HEAD /promo/p1.png
        // HTTP/1.1" 200, the path starts 6 characters after the opening quote and runs to the next
        // blank, and the status is the 3 characters after the closing quote and its blank:
        // "/promo/p1.png 200". Each call parses all the output gathered so far.
        const auto probes = [&output, &server]() {
            output += server.readAll();
            QStringList lines;
            for (const QByteArray &line : output.split('\n')) {
                const int at = line.indexOf("\"HEAD ");
                if (at >= 0)
                    lines << QString::fromLatin1(line.mid(at + 6, line.indexOf(' ', at + 6) - at - 6)) + QLatin1Char(' ')
                            + QString::fromLatin1(line.mid(line.indexOf("\" ", at) + 2, 3));
            }
            return lines;
        };
        const QStringList expected { "/promo/p1.png 200", "/promo/p2.png 200", "/promo/p3.png 404" };

        // The root is read when the page loads, so the new one takes effect only with this.
        showAgain();
        QTRY_COMPARE_WITH_TIMEOUT(tickerCount(), 2, 10000);
        // The whole list has to match, so a probe repeated or out of order fails too.
        QTRY_COMPARE_WITH_TIMEOUT(probes(), expected, 10000);
        auto *ticker = root()->findChild<QQuickItem *>(QStringLiteral("ticker_obj"));
        QVERIFY(ticker);
        QTRY_VERIFY(ticker->property("running").toBool());

        // A reload probes again from the first index.
        output.clear();
        showAgain();
        QTRY_COMPARE_WITH_TIMEOUT(tickerCount(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(probes(), expected, 10000);

        // A hidden page stops animating.
        page()->hidePage();
        // Looked up again because the reload replaced the root and the ticker with it.
        ticker = root()->findChild<QQuickItem *>(QStringLiteral("ticker_obj"));
        QVERIFY(!ticker->property("running").toBool());

        // With the server gone the ticker stays empty and still.
        server.kill();
        // Waits until the process has ended, so the reload cannot still reach it.
        server.waitForFinished();
        showAgain();
        ticker = root()->findChild<QQuickItem *>(QStringLiteral("ticker_obj"));
        // An empty ticker gives no change to wait for, so the probe simply gets some time to fail.
        QTest::qWait(300);
        QCOMPARE(tickerCount(), 0);
        QVERIFY(!ticker->property("running").toBool());
        // The row has not moved from where it starts.
        QCOMPARE(ticker->property("rowX").toDouble(), 0.0);
        settings()->m_promoImageRoot = QString();
    }

    void promoRootMustBeHttpsOrLoopback_data()
    {
        QTest::addColumn<QString>("root");
        // An accepted root comes back exactly as given, with or without the slash at its end; a
        // refused one comes back empty.
        QTest::addColumn<QString>("accepted");
        QTest::newRow("https") << QStringLiteral("https://www.example.test") << QStringLiteral("https://www.example.test");
        QTest::newRow("http loopback") << QStringLiteral("http://localhost:81") << QStringLiteral("http://localhost:81");
        QTest::newRow("http ipv6 loopback") << QStringLiteral("http://[::1]:81/") << QStringLiteral("http://[::1]:81/");
        QTest::newRow("plain http") << QStringLiteral("http://www.example.test") << QString();
        // The right scheme is not enough: without a host there is no server to ask.
        QTest::newRow("no host") << QStringLiteral("https:///promo") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void promoRootMustBeHttpsOrLoopback()
    {
        QFETCH(QString, root);
        QFETCH(QString, accepted);
        QCOMPARE(CLandingPage::acceptedRoot(root), accepted);
    }

    void minimisedComesBackMaximised()
    {
        page()->setWindowState(Qt::WindowMinimized);
        // Checked without waiting, so the page has to correct its state within the call. The
        // comparison is exact: a minimised flag left beside the maximised one would fail.
        QCOMPARE(page()->windowState(), Qt::WindowMaximized);
        // Asking for the normal size ends maximised as well, so the page has no smaller form.
        page()->showNormal();
        QCOMPARE(page()->windowState(), Qt::WindowMaximized);
    }
};

QUVARIN_TEST_MAIN(TestLandingPage)
#include "tst_landingpage.moc"
