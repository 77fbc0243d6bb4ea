/*
 * Runs the real client, manager and disk store against a fake server and checks both ends: what
 * the server logged, and what each reply did to the lists, folders, hub signals and message boxes.
 * A test usually scripts a reply for a path, calls the client and then waits, since requests
 * return before their answers are in. The signals are gathered as text in m_events and the boxes
 * in m_prompt, so their order and wording can be compared. Some tests skip the network and hand a
 * reply body straight to a handler.
 */
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "fakeworkbooksserver.h"
#include "scriptedprompt.h"
#include "workbookstorefixture.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>
#include <time.h>

using quvarin::test::FakeWorkbooksServer;


// The client against the fake server: requests as the server sees them, and each reply kind
// handled through a real manager and its store on disk.
class TestWorkbooksAPI : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    // Held by pointer so that init() can build them anew for each test, after the configuration
    // folder has been cleared.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<RecordingPrompt> m_prompt;
    // The backend that was in place before init(); cleanup() puts it back before m_prompt is
    // destroyed.
    CPrompt *m_previousPrompt = nullptr;
    // Belongs to the current m_manager and is fetched again in each init(), so a copy kept across
    // tests would point to a client that is gone.
    CWorkbooksAPI *api = nullptr;
    // What was raised, in order, as text such as "status 1", "refresh" or "storeDone". Tests
    // compare positions in it to prove that one thing came before another.
    QStringList m_events;

    // Rewrites the service values in the settings file. Tests call it after init() has built the
    // client and expect the next request to use the new values. Server index 0 uses the production
    // address and index 1 the development one. Without withCa the path of the CA file is left
    // empty, so the fake server's certificate cannot be verified.
    void configure(const QString &production, const QString &development, bool withCa = true, bool plain = false)
    {
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), production, development, withCa ? m_server.caFile() : QString(), plain);
    }

    // Waits until the server has logged n requests.
    QJsonArray waitForRequests(int n)
    {
        // At most 600 rounds of 100 ms, about a minute, with the event loop running in between so
        // that the client can send. When time runs out the shorter log is returned without a
        // failure, so a caller has to check what it got.
        QJsonArray log;
        for (int i = 0; i < 600 && log.size() < n; ++i) {
            log = m_server.log();
            if (log.size() < n)
                QTest::qWait(100);
        }
        return log;
    }

    static QByteArray item(const QByteArray &fields) { return "{" + fields + "}"; }

    // Sorted, because the order in a list follows the reply: the store reply below names s2 before
    // s1, for instance. Comparisons then depend only on which workbooks are present.
    static QStringList ids(const CWorkbooksList *list)
    {
        QStringList out;
        for (const CWorkbook *w : list->m_list)
            out << w->m_id;
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Created is the local wall-clock time labelled "Z": run away from UTC to see that.
        qputenv("TZ", "QTZ-5:30");
        // POSIX turns the sign round, so "-5:30" is a zone five and a half hours ahead of UTC. The
        // C library takes up the changed variable when tzset() is called.
        tzset();
        QVERIFY(m_server.start());
    }

    void init()
    {
        // The server lives through all tests. Without a reset, requests logged and replies
        // scripted by an earlier test would spoil the exact request counts and the answers of this
        // one.
        m_server.reset();
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        // Writes the settings file first; configure() then puts the service values into that file.
        m_settings->SaveSettings();
        configure(m_server.tlsPrefix(), m_server.plainPrefix());
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->m_pCache->init();
        api = m_manager->m_pAPI;
        m_prompt = std::make_unique<RecordingPrompt>();
        // From here on boxes are recorded instead of shown. setBackend() hands back the backend it
        // replaces, which cleanup() needs.
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_events.clear();
        CSorvantaSignals *hub = m_hub.get();
        // The connections end with the hub, which cleanup() destroys. Connecting again for the
        // next test therefore doesn't enter a signal twice.
        connect(hub, &CSorvantaSignals::WorkbooksLoginStatus, this,
            [this](int status) { m_events << QString("status %1").arg(status); });
        connect(hub, &CSorvantaSignals::WorkbooksRefresh, this, [this] { m_events << "refresh"; });
        connect(hub, &CSorvantaSignals::GetStoreDone, this, [this] { m_events << "storeDone"; });
        connect(hub, &CSorvantaSignals::GuiModallessMsg, this,
            [this](QString title, QString text, bool, bool) { m_events << "modeless " + title + ": " + text; });
    }

    void cleanup()
    {
        // The manager goes first, while the prompt and the hub it may still reach exist. The old
        // backend is back in place before the recording prompt is destroyed, so no pointer to a
        // dead prompt remains set.
        m_manager.reset();
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    void serviceConfigurationGroup()
    {
        // Absent: every value at its default, so no host is ever contacted.
        QSettings(m_settings->settingsFile(), QSettings::IniFormat).remove("WorkbooksService");
        const WorkbooksServiceConfig empty = m_settings->workbooksServiceConfig();
        QVERIFY(empty.m_productionPrefix.isEmpty() && empty.m_developmentPrefix.isEmpty());
        QVERIFY(empty.m_apiUser.isEmpty() && empty.m_apiPassword.isEmpty() && empty.m_deviceId.isEmpty());
        QVERIFY(empty.m_caFile.isEmpty());
        QVERIFY(!empty.m_allowPlainHttp);

        configure("https://a.test", "http://b.test", true, true);
        // Saving the settings must leave the service values alone, though they were written to the
        // file directly and not through the settings object. They are read back only after the
        // save for that reason.
        QVERIFY(m_settings->SaveSettings());
        const WorkbooksServiceConfig read = m_settings->workbooksServiceConfig();
        QCOMPARE(read.m_productionPrefix, QString("https://a.test"));
        QCOMPARE(read.m_developmentPrefix, QString("http://b.test"));
        QCOMPARE(read.m_apiUser, QString("testapi"));
        QCOMPARE(read.m_apiPassword, QString("Te5t-Secret!#%&x"));
        QCOMPARE(read.m_deviceId, QString("TESTDEV001"));
        QCOMPARE(read.m_caFile, m_server.caFile());
        QVERIFY(read.m_allowPlainHttp);
        // Index 1 chooses the development address. An index beyond the two known servers gives an
        // empty prefix instead of falling back to one of them.
        m_manager->setServer(1);
        QCOMPARE(api->GetServerPrefix(), QString("http://b.test"));
        m_manager->setServer(2);
        QVERIFY(api->GetServerPrefix().isEmpty());
        // The uuid text: braces, hyphens, lower-case hex.
        QVERIFY(QRegularExpression("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                    .match(CWorkbooksAPI::GetRandomString())
                    .hasMatch());
    }

    // --- requests -----------------------------------------------------------------------------

    void requestsReachTheServer_data()
    {
        // The number picks the call in the switch of requestsReachTheServer(), so a new row with a
        // new call needs a case there too.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        // Bodies are compared byte for byte. Qt writes the keys of a JSON object in sorted order,
        // so the expected text lists them alphabetically and without spaces. The password goes out
        // exactly as login() was given it.
        QTest::newRow("login") << 0 << "/api/v1/logins.json"
                               << QByteArray("{\"app_version\":\"10.00.00\",\"device_lang\":\"en_US\","
                                             "\"device_model\":\"Zephalon\",\"device_platform\":\"Desktop\","
                                             "\"device_uid\":\"TESTDEV001\",\"os_version\":\"22\","
                                             "\"password\":\"0123456789abcdef0123456789abcdef\","
                                             "\"protocol_version\":\"2.6\",\"username\":\"anna\"}");
        // Empty arguments are replaced by defaults: no topics become one empty text, no languages
        // become "fr", and an empty date becomes the fixed one of 2019. The indexes 0 and 1000
        // travel as text.
        QTest::newRow("store, empty lists and date")
            << 1 << "/api/v1/getStoreWorkbooks.json"
            << QByteArray("{\"end_index\":\"1000\",\"from_date\":\"2019-06-01 12:00:00\","
                          "\"language_filter\":[\"fr\"],\"start_index\":\"0\",\"topic_filter\":[\"\"]}");
        QTest::newRow("store with filters")
            << 2 << "/api/v1/getStoreWorkbooks.json"
            << QByteArray("{\"end_index\":\"20\",\"from_date\":\"2024-01-02 03:04:05\","
                          "\"language_filter\":[\"de\",\"he\"],\"start_index\":\"10\",\"topic_filter\":[\"1\",\"3\"]}");
        // The pass for deleted workbooks is marked by a start of -1 and an end of 0. Unlike the
        // ordinary store request, an empty language list goes out as one empty text here, not as
        // "fr".
        QTest::newRow("deleted pass") << 3 << "/api/v1/getStoreWorkbooks.json"
                                      << QByteArray("{\"end_index\":\"0\",\"from_date\":\"2019-06-01 12:00:00\","
                                                    "\"language_filter\":[\"\"],\"start_index\":\"-1\","
                                                    "\"topic_filter\":[\"\"]}");
        QTest::newRow("workgroup") << 4 << "/api/v1/getWorkgroup.json"
                                   << QByteArray("{\"deleted\":\"false\",\"from_date\":\"2019-06-01 12:00:00\","
                                                 "\"workgroup_id\":\"Klasse 7b\"}");
        // The user id is text in the call but a JSON number in this body; the delete request below
        // sends it as text.
        QTest::newRow("download mark") << 5 << "/api/v1/setWorkbookDownload.json"
                                       << QByteArray("{\"user_id\":42,\"workbook_id\":\"w1\"}");
        // The text "x" has no number in it, so 0 is sent; the request still goes out.
        QTest::newRow("download mark, user id not a number")
            << 6 << "/api/v1/setWorkbookDownload.json" << QByteArray("{\"user_id\":0,\"workbook_id\":\"w1\"}");
        QTest::newRow("approve") << 7 << "/api/v1/updateWorkbookStatus.json"
                                 << QByteArray("{\"comment\":\"fine\",\"status\":\"approved\",\"workbook_id\":\"w1\"}");
        QTest::newRow("reject") << 8 << "/api/v1/updateWorkbookStatus.json"
                                << QByteArray("{\"comment\":\"\",\"status\":\"rejected\",\"workbook_id\":\"w1\"}");
        // The flag travels as the text "true", not as a JSON boolean.
        QTest::newRow("delete") << 9 << "/api/v1/deleteWorkbook.json"
                                << QByteArray("{\"store_delete\":\"true\",\"user_id\":\"42\",\"workbook_id\":\"w2\"}");
    }

    void requestsReachTheServer()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = "w1";
        switch (operation) {
        case 0: QVERIFY(api->login("anna", "0123456789abcdef0123456789abcdef")); break;
        case 1: QVERIFY(api->getStoreWorkbooks(0, 1000, {}, {}, QString())); break;
        case 2: QVERIFY(api->getStoreWorkbooks(10, 20, { "1", "3" }, { "de", "he" }, "2024-01-02 03:04:05")); break;
        case 3: QVERIFY(api->getStoreDeletedWorkbooks({}, {}, QString())); break;
        case 4: QVERIFY(api->getWorkgroup("Klasse 7b", QString(), false, false)); break;
        case 5: QVERIFY(api->setWorkbookDownload(w, "42")); break;
        case 6: QVERIFY(api->setWorkbookDownload(w, "x")); break;
        case 7: QVERIFY(api->updateWorkbookStatus(w, true, "fine")); break;
        case 8: QVERIFY(api->updateWorkbookStatus(w, false, QString())); break;
        case 9: QVERIFY(api->deleteWorkbook("42", "w2", true)); break;
        }
        // The deleted pass asks for the store when its reply is in: look at the first request.
        const QJsonArray log = waitForRequests(1);
        // waitForRequests() may come back with nothing when time runs out; stop here instead of
        // comparing an empty request field by field.
        QVERIFY(!log.isEmpty());
        const QJsonObject request = log.at(0).toObject();
        QCOMPARE(request.value("server").toInt(), 0);
        QCOMPARE(request.value("method").toString(), QString("POST"));
        QCOMPARE(request.value("path").toString(), path);
        QCOMPARE(request.value("body").toString().toUtf8(), body);
        QCOMPARE(request.value("wsse").toString(), QString());
        const QJsonObject headers = request.value("headers").toObject();
        QCOMPARE(headers.value("Content-Type").toString(), QString("application/json"));
        QCOMPARE(headers.value("If-Modified-Since").toString(), QString("Thu, 01 Jan 2018 00:00:00 GMT+00:00"));
        // The length counts bytes, not characters, which is why the body is kept as a byte array
        // on both sides.
        QCOMPARE(headers.value("Content-Length").toString(), QString::number(body.size()));
    }

    void everyRequestHasItsOwnNonceAndLocalTime()
    {
        // The shape's three captures are digest, nonce and time. Base64 turns 3 bytes into 4
        // characters, so 56 characters hold 40 to 42 bytes and 44 characters hold 31 to 33.
        const QByteArray first = api->getWSSEHeader();
        const QRegularExpression shape("^UsernameToken Username=\"testapi\", PasswordDigest=\"([A-Za-z0-9+/=]{56})\", "
                                       "Nonce=\"([A-Za-z0-9+/=]{44})\", Created=\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)\"$");
        const auto match = shape.match(QString::fromLatin1(first));
        QVERIFY2(match.hasMatch(), first.constData());
        // Local wall-clock time, not UTC: five and a half hours apart in this zone.
        const QString format = "yyyy-MM-ddTHH:mm:ss";
        // The "Z" is cut off so that the text is read as plain wall-clock time. The two current
        // times go through the same format, which drops their milliseconds and zone, so the
        // differences compare clock readings only.
        const QDateTime created = QDateTime::fromString(match.captured(3).chopped(1), format);
        const QDateTime local = QDateTime::fromString(QDateTime::currentDateTime().toString(format), format);
        const QDateTime utc = QDateTime::fromString(QDateTime::currentDateTimeUtc().toString(format), format);
        // Two minutes leave room for a slow run. In the test's zone the distance to UTC is 5.5 *
        // 3600 = 19800 seconds, safely above the 18000 asked for in the next check.
        QVERIFY(qAbs(created.secsTo(local)) < 120);
        QVERIFY(qAbs(created.secsTo(utc)) > 5 * 3600);

        // Sent back to back without waiting for an answer, so the headers are made within moments
        // of each other. A nonce drawn from the clock in seconds would repeat here.
        api->login("a", "b");
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        api->deleteWorkbook("1", "w", false);
        const QJsonArray log = waitForRequests(3);
        // A set drops duplicates, so a nonce used twice would leave fewer than three entries.
        QSet<QString> nonces;
        for (const QJsonValue &entry : log) {
            QCOMPARE(entry.toObject().value("wsse").toString(), QString());
            nonces << shape.match(entry.toObject().value("headers").toObject().value("X-WSSE").toString()).captured(2);
        }
        QCOMPARE(nonces.size(), 3);
    }

    // --- failures -----------------------------------------------------------------------------

    void loginFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("server");
        // How many requests the server may have logged at the end. 0 means that the client gave up
        // before any HTTP request reached the server.
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("expected");
        // The login box's second line; one ending in ": " is followed by the TLS layer's words.
        QTest::addColumn<QString>("cause");

        const QString noConnection = "No connection to the workbooks server.";
        const QString serverError = "The workbooks server answered with an error.";
        const QString unreadable = "The workbooks server's answer could not be read.";
        QTest::newRow("refused connection") << "closed port" << 0 << 0 << "status 2" << noConnection;
        QTest::newRow("HTTP 500") << "500" << 0 << 1 << "status 2" << serverError;
        // An answer with an error field but no user is no login either. No cause is known for it,
        // so the cause text stays empty.
        QTest::newRow("marker in lower case") << "marker" << 0 << 1 << "status 2" << QString();
        // The TLS handshake fails before a request is sent, hence 0 requests. The words after the
        // colon come from the TLS layer and may differ, so only the beginning is fixed.
        QTest::newRow("unknown CA") << "no CA" << 0 << 0 << "status 2"
                                    << "The server's certificate could not be verified: ";
        QTest::newRow("unknown CA once configured") << "ok" << 0 << 1 << "status 1" << QString();
        // Plain HTTP is accepted for the loopback address even though the configuration does not
        // allow it in general; the next row shows that any other host is refused without a
        // request.
        QTest::newRow("plain HTTP to loopback") << "ok" << 1 << 1 << "status 1" << QString();
        // No address that may be used is no connection.
        QTest::newRow("plain HTTP elsewhere") << "remote http" << 1 << 0 << "status 2" << noConnection;
        QTest::newRow("no prefix configured") << "no prefix" << 0 << 0 << "status 2" << noConnection;
        QTest::newRow("unknown server index") << "ok" << 2 << 0 << "status 2" << noConnection;
        QTest::newRow("no answer") << "stall" << 0 << 1 << "status 2"
                                   << "The workbooks server did not answer in time.";
        // A redirect is not followed, and a web filter's or captive portal's page is no login.
        QTest::newRow("redirect without Location") << "302" << 0 << 1 << "status 2" << serverError;
        QTest::newRow("redirect to a closed port") << "302 closed" << 0 << 1 << "status 2" << serverError;
        QTest::newRow("HTML page") << "html" << 0 << 1 << "status 2" << unreadable;
        QTest::newRow("compressed though not asked") << "gzip" << 0 << 1 << "status 2" << unreadable;
        // Ended by something other than the user or a limit of ours.
        QTest::newRow("cancelled") << "cancel" << 0 << 1 << "status 2"
                                   << "The request to the workbooks server was cancelled.";
        // A refusal is no login, whatever else the answer holds; the service says why.
        QTest::newRow("refused") << "refused" << 0 << 1 << "status 2"
                                 << "The workbooks server refused the request: Wrong user name or password";
    }

    void loginFailures()
    {
        QFETCH(QString, setup);
        QFETCH(int, server);
        QFETCH(int, requests);
        QFETCH(QString, expected);
        QFETCH(QString, cause);
        // Setups not named in this chain keep the addresses from init(). Port 1 on loopback is
        // used as a port where nothing listens.
        if (setup == "closed port")
            configure("https://127.0.0.1:1", QString());
        else if (setup == "no CA")
            configure(m_server.tlsPrefix(), QString(), false);
        else if (setup == "remote http")
            configure(QString(), "http://workbooks.invalid");
        else if (setup == "no prefix")
            configure(QString(), QString());
        const QString path = "/api/v1/logins.json";
        if (setup == "500")
            m_server.script(path, { FakeWorkbooksServer::reply("{\"data\":{}}", 500) });
        if (setup == "marker")
            m_server.script(path, { FakeWorkbooksServer::reply("{\"error\":\"error_request_failed\"}") });
        // The answer is held back far longer than the stall limit, which is lowered to one second
        // so that the row ends quickly.
        if (setup == "stall") {
            m_server.script(path, { FakeWorkbooksServer::reply("{\"data\":{}}", 200, 60) });
            api->m_limits.stallMs = 1000;
        }
        // A complete, valid login answer. The redirect and gzip rows send it too, so the status or
        // the encoding is the only thing that can make them fail.
        const QByteArray user = R"({"data":{"user":{"name":"Anna","user_id":42},"topics":[]}})";
        if (setup == "302")
            m_server.script(path, { FakeWorkbooksServer::reply(user, 302) });
        // Following this Location would end in "No connection", because nothing listens on port 1.
        // The expected "answered with an error" therefore also proves that the redirect was not
        // followed.
        if (setup == "302 closed")
            m_server.script(path,
                { FakeWorkbooksServer::shapedReply(
                    user, { { "status", 302 }, { "location", "http://127.0.0.1:1/" } }) });
        if (setup == "html")
            m_server.script(path,
                { FakeWorkbooksServer::reply(
                    "<html><body>This site is blocked by your school.</body></html>") });
        if (setup == "gzip")
            m_server.script(path, { FakeWorkbooksServer::shapedReply(user, { { "gzip", true } }) });
        if (setup == "cancel")
            m_server.script(path, { FakeWorkbooksServer::reply("{}", 200, 30) });
        if (setup == "refused")
            m_server.script(path,
                { FakeWorkbooksServer::reply(
                    R"({"data":{"user":{"name":"Anna","user_id":42},"topics":[]},)"
                    R"("error_code":"ERROR_BAD_LOGIN","error":"Wrong user name or password"})") });
        m_manager->setServer(server);
        // login() returns true even in the rows where no request can be sent; the failure is told
        // later through the status signal.
        QVERIFY(api->login("anna", "hash"));
        // Waits until the request is at the server, then aborts the reply through Qt rather than
        // through abortLogin(). The client must not take this for the user's own cancelling or for
        // a timeout.
        if (setup == "cancel") {
            waitForRequests(1);
            for (QNetworkReply *reply : api->m_pAccessManager->findChildren<QNetworkReply *>())
                reply->abort();
        }
        // Every row ends in a status signal, so this wait is the point after which the request
        // count and the stored state can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(expected), 20000);
        QCOMPARE(m_server.log().size(), requests);
        if (expected == "status 2") {
            QVERIFY(!m_events.contains("status 1"));
            // Nothing of the user is kept: no folder that would later allow an offline login.
            QVERIFY(!m_manager->userNameFolderExists("anna"));
            // The id may be empty or the text "0"; either way no user counts as logged in.
            QVERIFY(m_manager->m_userId.isEmpty() || m_manager->m_userId == "0");
        }
        // A cause ending in ": " has to be followed by further text, so the name must be longer
        // than the fixed beginning. All other rows compare the whole text, including the empty
        // one.
        const QString named = api->loginFailureCause();
        if (cause.endsWith(": "))
            QVERIFY2(named.startsWith(cause) && named.size() > cause.size(), qPrintable(named));
        else
            QCOMPARE(named, cause);
    }

    void abortLeavesOtherRequestsRunning()
    {
        // With no login running there is nothing to end, and the call still reports success.
        QVERIFY(api->abortLogin());
        m_server.script("/api/v1/logins.json", { FakeWorkbooksServer::reply("{}", 200, 30) });
        m_server.script("/api/v1/getStoreWorkbooks.json",
            { FakeWorkbooksServer::reply("{\"data\":{\"a\":{\"id\":\"s1\",\"name\":\"one\"}}}", 200, 2) });
        // The store answer is held back so that the request is still open when the login is
        // aborted. An abort that ended all replies would lose s1, which is checked below.
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        api->login("anna", "hash");
        waitForRequests(2);
        QVERIFY(api->abortLogin());
        // The aborted login ends as a failed one with status 2, but without a box: the prompt is
        // still empty at the end.
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("status 2"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 60000);
        QCOMPARE(ids(m_manager->m_pStoreList), QStringList { "s1" });
        QVERIFY(m_prompt->texts().isEmpty());
    }

    void twoRequestsInFlightReachTheirOwnHandlers()
    {
        // The store answers last although it was sent first.
        m_server.script("/api/v1/getStoreWorkbooks.json",
            { FakeWorkbooksServer::reply("{\"data\":{\"a\":{\"id\":\"s1\"}}}", 200, 2) });
        m_server.script(
            "/api/v1/deleteWorkbook.json", { FakeWorkbooksServer::reply("{\"data\":\"d1\",\"error_code\":\"E\"}") });
        CWorkbook *downloaded = m_manager->newWorkbook();
        downloaded->m_id = "d1";
        // The refused delete must leave this entry in the list, which the last check of the test
        // confirms.
        m_manager->m_pDownloadsList->addWorkbook(downloaded);
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        api->deleteWorkbook("1", "d1", false);
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 60000);
        QCOMPARE(ids(m_manager->m_pStoreList), QStringList { "s1" });
        // The refusal carries a code but no "error" text, so the box shows the code "E" itself. It
        // can come after the store signal, hence a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts(),
            QStringList { "The operation failed.\nThe workbooks server refused the request: E" }, 60000);
        QCOMPARE(ids(m_manager->m_pDownloadsList), QStringList { "d1" });
    }

    // A Remove's answer that comes after the user downloaded the same workbook again: the Remove
    // took the old copy away here before it asked, so its answer leaves the new download listed
    // and on the disk.
    void removeAnswerLeavesADownloadMadeSince()
    {
        const QString folder = configFolder() + "/WB0/default/download/d1";
        m_server.script(
            "/api/v1/deleteWorkbook.json", { FakeWorkbooksServer::reply("{\"data\":\"d1\",\"error_code\":\"\"}") });
        // A delete that succeeds raises no hub signal and no box, so the access manager's own
        // signal is the only sign that the answer is in.
        QSignalSpy answered(api->m_pAccessManager, &QNetworkAccessManager::finished);
        // The request goes out before the new download is laid. Its answer is handled when the
        // event loop runs in the wait below, and by then the new copy is listed and on the disk.
        api->deleteWorkbook("1", "d1", false);
        CWorkbook *again = m_manager->newWorkbook();
        again->m_id = "d1";
        m_manager->m_pDownloadsList->addWorkbook(again);
        QVERIFY(quvarin::test::writeFile(folder + "/index.json", "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        QCOMPARE(ids(m_manager->m_pDownloadsList), QStringList { "d1" });
        QVERIFY(QFileInfo::exists(folder + "/index.json"));
        QVERIFY(m_prompt->texts().isEmpty());
        QVERIFY(m_events.isEmpty());
    }

    // --- replies ------------------------------------------------------------------------------

    void loginReply()
    {
        // Only activities whose type is the number 1 are taken: the text "1" and the number 2 are
        // skipped. Of those taken, the one marked for review goes to the review list and the one
        // with a workgroup to the workgroup list. The id "../escape" has the right type but must
        // be refused, as ids become folder names.
        const QByteArray body = "{\"data\":{\"user\":{\"name\":\"Anna K\",\"user_id\":42,\"reviewer\":\"1\"},"
                                "\"topics\":[{\"activities\":["
                                "{\"activity_type\":1,\"id\":\"r1\",\"for_review\":1,\"name\":\"Review me\","
                                "\"category\":\"Chemistry and more\",\"author_id\":7},"
                                "{\"activity_type\":\"1\",\"id\":\"skipped-text-type\"},"
                                "{\"activity_type\":2,\"id\":\"skipped-type\"},"
                                "{\"activity_type\":1,\"id\":\"../escape\",\"for_review\":1}]},"
                                "{\"activities\":[{\"activity_type\":1,\"id\":\"g1\",\"workgroup_id\":\"wg\","
                                "\"category\":\"no such topic\",\"author_id\":7,\"grade_levels\":[\"2\",\"x\"],"
                                "\"language\":[\"English\",\"German\"]}]}]}}";
        m_server.script("/api/v1/logins.json", { FakeWorkbooksServer::reply(body) });
        // Set beforehand to show that a user's login leaves the workgroup that was entered before.
        m_manager->m_workgroup = "old";
        m_settings->m_debugMode = true;
        api->login("anna", "5ecretd1gest");
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("status 1"), 60000);
        QCOMPARE(m_manager->m_currentUser, QString("anna"));
        QCOMPARE(m_manager->m_userId, QString("42"));
        QVERIFY(m_manager->m_isReviewer);
        QVERIFY(m_manager->m_workgroup.isEmpty());
        QCOMPARE(api->m_loginLogText, QString("CWorkbooksAPI::handleLoginResponseAnna K 42"));
        QVERIFY(quvarin::test::logText().contains("CWorkbooksAPI::handleLoginResponseAnna K 42"));
        // The digest given to login() must not turn up in the log, although the login itself is
        // logged by name and id.
        QVERIFY(!quvarin::test::logText().contains("5ecretd1gest"));
        QCOMPARE(ids(m_manager->m_pReviewList), QStringList { "r1" });
        QCOMPARE(ids(m_manager->m_pWorkgroupLoginList), QStringList { "g1" });
        const CWorkbook *review = m_manager->m_pReviewList->m_list.first();
        QCOMPARE(review->m_title, QString("Review me"));
        // "Chemistry and more" is filed under the topic "Chemistry", so a category may go on after
        // the topic's name. The expected code comes from the table, not from a number written
        // here.
        QCOMPARE(review->m_topicCode,
            CWorkbooksManager::topicsTable.at(CWorkbooksManager::categoryToIndex("Chemistry")).m_code);
        const CWorkbook *grouped = m_manager->m_pWorkgroupLoginList->m_list.first();
        // An unknown category gives topic code 0. A grade that is no number becomes 0 and keeps
        // its place, so "2" and "x" read as 2 and 0. Of several languages the first is taken.
        QCOMPARE(grouped->m_topicCode, 0);
        QCOMPARE(grouped->m_gradeLevels, (QList<int> { 2, 0 }));
        QCOMPARE(grouped->m_languageName, QString("English"));
        QCOMPARE(m_events.indexOf("refresh") < m_events.indexOf("status 1"), true);
    }

    void reviewerOnlyForTheText1_data()
    {
        QTest::addColumn<QByteArray>("reviewer");
        QTest::addColumn<bool>("expected");
        // The reviewer's rights hang on the exact text "1"; the JSON number 1 and the text "true"
        // do not grant them.
        QTest::newRow("text 1") << QByteArray("\"1\"") << true;
        QTest::newRow("number 1") << QByteArray("1") << false;
        QTest::newRow("text true") << QByteArray("\"true\"") << false;
    }

    void reviewerOnlyForTheText1()
    {
        QFETCH(QByteArray, reviewer);
        QFETCH(bool, expected);
        // login() is not called here, so the user name the handler relies on is set by hand.
        api->m_loginUserName = "anna";
        api->handleLoginResponse("{\"data\":{\"user\":{\"user_id\":1,\"reviewer\":" + reviewer + "}}}");
        QCOMPARE(m_manager->m_isReviewer, expected);
    }

    void storeReply()
    {
        // One reply with each kind of item: two workbooks to list, one marked deleted, and three
        // whose id is empty or holds a path. The names are given as escaped UTF-8 bytes, and s2
        // has an empty language list, so its language has to come from "language_code".
        const QByteArray body = "{\"data\":{"
            "\"b\":{\"id\":\"s2\",\"name\":\"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\",\"language\":[],\"language_code\":\"de\","
            "\"category\":\"3\",\"sensors\":[{\"id\":\"5\"}],\"workbook_measurements\":[]},"
            "\"a\":{\"id\":\"s1\",\"name\":\"\xe5\xb7\xa5\xe4\xbd\x9c\xe7\xb0\xbf\",\"language\":[\"English\"],"
            "\"sensors\":[{\"id\":\"5\"}],\"workbook_measurements\":[{\"workbook_measurement_id\":\"4\"}]},"
            "\"c\":{\"id\":\"gone\",\"deleted\":true},"
            "\"d\":{\"id\":\"\"},\"e\":{\"id\":\"../../x\"},\"f\":{\"id\":\"a/b\"}}}";
        // Laid in advance so that its removal for the item marked deleted can be seen.
        QDir(configFolder()).mkpath("WB0/default/workbooks/gone");
        m_server.script("/api/v1/getStoreWorkbooks.json", { FakeWorkbooksServer::reply(body) });
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 60000);
        QCOMPARE(ids(m_manager->m_pStoreList), (QStringList { "s1", "s2" }));
        const CWorkbook *s1 = m_manager->m_pStoreList->m_list.at(0);
        const CWorkbook *s2 = m_manager->m_pStoreList->m_list.at(1);
        // The list's order isn't part of the check, so the two are swapped when s2 comes first.
        if (s1->m_id != "s1")
            std::swap(s1, s2);
        // Raw UTF-8 arrives intact.
        QCOMPARE(s1->m_title, QString::fromUtf8("\xe5\xb7\xa5\xe4\xbd\x9c\xe7\xb0\xbf"));
        QCOMPARE(s2->m_title, QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"));
        // The code "de" is stored in capitals, and the language name is looked up from it because
        // the item's own list is empty.
        QCOMPARE(s2->m_languageCode, QString("DE"));
        QCOMPARE(s2->m_languageName, CWorkbooksManager::languageCodeToLanguage("DE"));
        QCOMPARE(s2->m_topicCode, 3);
        // The server's measurements replace the ones rebuilt from the sensors.
        QCOMPARE(s1->m_measurements.size(), 1);
        // The item sends the text "4", which is looked up among the known measurements. The record
        // must hold that one alone, without those that sensor 5 would bring.
        QCOMPARE(int(s1->m_measurements.first()),
            int(m_manager->m_sensorsMeasurements.getMeasurementitemFromID(4).m_id));
        QCOMPARE(s2->m_serverSensors.size(), 1);
        QCOMPARE(s2->m_serverSensors.first().m_sensorId, 5);
        // Side files through the store; the deleted item's folder goes; hostile ids touch nothing.
        const QString root = configFolder() + "/WB0/default/workbooks";
        // The side files may reach the disk after the signal has been raised, so the first of them
        // is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(root + "/s1/s.json"), 30000);
        QVERIFY(QFileInfo::exists(root + "/s2/s.json"));
        QVERIFY(QFileInfo::exists(root + "/store.json"));
        QVERIFY(!QFileInfo::exists(root + "/gone"));
        QVERIFY(!QFileInfo::exists(configFolder() + "/x"));
        QVERIFY(m_events.indexOf("refresh") < m_events.indexOf("storeDone"));
    }

    // The box names the cause it knows on a second line.
    void storeFailureShowsTheBox_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        const QByteArray store = R"({"data":{"a":{"id":"s1","name":"one"}}})";
        QTest::newRow("server error")
            << "500"
            << "The operation failed.\nThe workbooks server answered with an error.";
        QTest::newRow("no server") << "closed"
                                   << "The operation failed.\nNo connection to the workbooks server.";
        QTest::newRow("redirect") << "302"
                                  << "The operation failed.\nThe workbooks server answered with an error.";
        QTest::newRow("HTML page")
            << "html"
            << "The operation failed.\nThe workbooks server's answer could not be read.";
        QTest::newRow("no server address") << "no prefix"
                                           << "The operation failed.\nNo connection to the workbooks server.";
    }
    // Each row makes the store request fail in another way. The outcome is the same throughout:
    // the store signal is still raised, one box names the cause and no workbook is listed.
    void storeFailureShowsTheBox()
    {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        const QString path = "/api/v1/getStoreWorkbooks.json";
        if (setup == "500") {
            m_server.script(path, { FakeWorkbooksServer::reply("", 500) });
        } else if (setup == "302") {
            m_server.script(path, { FakeWorkbooksServer::reply(R"({"data":{"a":{"id":"s1"}}})", 302) });
        } else if (setup == "html") {
            m_server.script(path,
                { FakeWorkbooksServer::reply("<html><head><title>Sign in to the network</title></html>") });
        } else if (setup == "no prefix") {
            configure(QString(), QString());
        } else {
            // Listening for a moment yields a port number that was free. The server object ends
            // with this block, so the port is closed again before the request is sent.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            configure(
                QStringLiteral("https://127.0.0.1:%1").arg(closed.serverPort()), m_server.plainPrefix());
        }
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 60000);
        // The box may open only after the signal has been raised, so it is waited for separately.
        // Comparing the whole list also proves that there is just one box.
        QTRY_COMPARE(m_prompt->texts(), QStringList { text });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
        QCOMPARE(m_prompt->m_requests.first().title, QString("Quvarin"));
        QCOMPARE(m_manager->m_pStoreList->count(), 0);
    }

    // A failure box runs an event loop of its own: it waits until the reply's slot has
    // returned, and it is never shown over a passing dialog, which may go while it is open.
    void failureBoxWaitsForTheReplyAndKeepsOffPassingDialogs()
    {
        QDialog passing;
        passing.show();
        // The dialog is made the active window so that a box which simply takes the active window
        // as its parent would be caught by the last check.
        QApplication::setActiveWindow(&passing);
        QVERIFY(QTest::qWaitForWindowActive(&passing));
        // Puts the moment the box is asked for into the same list as the signals, which makes
        // their order comparable.
        m_prompt->m_onAsk = [this] { m_events << "box"; };
        m_server.script("/api/v1/getStoreWorkbooks.json", { FakeWorkbooksServer::reply("", 500) });
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_events.count("box"), 1, 30000);
        // indexOf() gives -1 for an entry that is missing, and -1 would pass the "less than" check
        // on the next line. So the entry's presence is checked first.
        QVERIFY(m_events.indexOf("storeDone") >= 0);
        QVERIFY(m_events.indexOf("storeDone") < m_events.indexOf("box"));
        QVERIFY(m_prompt->m_parents.first() != &passing);
    }

    // A store reply that never comes, trickles in past the deadline or brings more than a JSON
    // reply may: the request ends soon, as a failure that says why, and nothing is filed.
    void storeReplyOutsideTheLimits_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("cause");
        const QByteArray body = R"({"data":{"a":{"id":"s1","name":"one"}}})";
        const QString late = "The workbooks server did not answer in time.";
        const QString large = "The workbooks server's answer was too large.";
        QTest::newRow("no answer") << FakeWorkbooksServer::reply(body, 200, 60) << late;
        // Bytes keep coming in small pieces, so a limit on silence alone would not end this
        // request; the deadline for the whole call has to.
        QTest::newRow("trickle") << FakeWorkbooksServer::shapedReply(
            body, { { "trickle", 0.3 }, { "pad", 100 } })
                                 << late;
        // 1 << 20 is 1 MiB of padding against a cap of 64 KiB, sixteen times too much. The length
        // is announced here, while the next row leaves it out, so there the bytes have to be
        // counted as they arrive.
        QTest::newRow("announced too large")
            << FakeWorkbooksServer::shapedReply(body, { { "pad", 1 << 20 } }) << large;
        QTest::newRow("too large, unannounced")
            << FakeWorkbooksServer::shapedReply(body, { { "pad", 1 << 20 }, { "unsized", true } }) << large;
        // Qt would inflate it before any cap counted it.
        QTest::newRow("compressed, not asked for") << FakeWorkbooksServer::shapedReply(
            body, { { "gzip", true } }) << "The workbooks server's answer could not be read.";
        // 64 << 20 is 64 MiB before compression. The answer has to be turned away for being
        // compressed, so its cause is "could not be read" and not "too large".
        QTest::newRow("compressed bomb")
            << FakeWorkbooksServer::shapedReply(body, { { "gzip", true }, { "pad", 64 << 20 } })
            << "The workbooks server's answer could not be read.";
    }
    void storeReplyOutsideTheLimits()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, cause);
        // The limits are lowered so that each row ends within seconds. They are set before the
        // request is made, so they hold for it from its start.
        api->m_limits.stallMs = 1000;
        api->m_limits.callDeadlineMs = 2000;
        api->m_limits.replyBytes = 64 * 1024;
        m_server.script("/api/v1/getStoreWorkbooks.json", { reply });
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 15000);
        QTRY_COMPARE(m_prompt->texts(), QStringList { "The operation failed.\n" + cause });
        QCOMPARE(m_manager->m_pStoreList->count(), 0);
    }

    void deletedPassEmptiesBothListsFirst()
    {
        // The same workbook stands in the store list and in the displayed list, so a pass that
        // cleared just one of them would leave it behind in the other.
        CWorkbook *kept = m_manager->newWorkbook();
        kept->m_id = "k";
        m_manager->m_pStoreList->addWorkbook(kept);
        m_manager->m_pDisplayStoreList->addWorkbook(kept);
        QDir(configFolder()).mkpath("WB0/default/workbooks/old");
        QDir(configFolder()).mkpath("WB0/default/download/k");
        // Items of this pass need no "deleted" mark: being in the reply is enough, so the folder
        // of "old" goes. The empty id and ".." must remove nothing.
        m_server.script("/api/v1/getStoreWorkbooks.json",
            { FakeWorkbooksServer::reply("{\"data\":{\"x\":{\"id\":\"old\"},\"y\":{\"id\":\"\"},\"z\":{\"id\":\"..\"}}}") });
        api->getStoreDeletedWorkbooks({}, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("refresh"), 60000);
        QCOMPARE(m_manager->m_pStoreList->count(), 0);
        QVERIFY(!QFileInfo::exists(configFolder() + "/WB0/default/workbooks/old"));
        // ".." must not take the whole store folder with it.
        QVERIFY(QFileInfo::exists(configFolder() + "/WB0/default/workbooks"));
        // The folder of downloads is outside this pass's reach and has to survive it.
        QVERIFY(QFileInfo::exists(configFolder() + "/WB0/default/download"));
    }

    void workgroupReplies_data()
    {
        // Tells a search for a workgroup from a connection to one. The same answer can end
        // differently for each: an HTTP error fails the login with status 2 for a connection, but
        // raises only a box for a search.
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("setup");
        // The login status raised at the end; -1 for none.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Whether the workgroup is the current one at the end, which also means that the user who
        // was logged in before is no longer set.
        QTest::addColumn<bool>("entered");
        QTest::addColumn<int>("httpStatus");
        // The box's first line; empty for none.
        QTest::addColumn<QString>("box");

        const QByteArray items = "{\"data\":{\"a\":{\"id\":\"g1\",\"language\":[\"English\"],\"category\":\"2\"},"
                                 "\"b\":{\"id\":\"g2\",\"deleted\":true}}}";
        const QString searchError
            = "The workbooks service could not search for a workgroup. The Store shows the "
              "matches among the workbooks it already lists.";
        const QString searchOffline
            = "The workbooks service could not be reached, so Workbooks works offline. The "
              "Store shows the matches among the workbooks it already lists.";
        QTest::newRow("connection") << false << "" << 1 << items << true << 200 << "";
        // An error answer is no reason to work offline: the login fails and says why.
        QTest::newRow("connection answered with an error")
            << false << "" << 2 << QByteArray() << false << 500 << "";
        QTest::newRow("connection refused by the service")
            << false << "" << 2 << QByteArray("{\"error\":\"ERROR_REQUEST_FAILED\"}") << false << 200 << "";
        // An unreachable service still lets the user into the workgroup, offline. No final login
        // status follows, and a box explains why. The 0 is a filler, as no HTTP answer exists.
        QTest::newRow("connection, service unreachable")
            << false << "closed port" << -1 << QByteArray() << true << 0
            << "The workbooks service could not be reached, so Workbooks works offline with the workgroup's "
               "workbooks kept on this computer.";
        QTest::newRow("search finds the workgroup") << true << "" << 1 << items << true << 200 << "";
        // A search that finds no workgroup searched the store and logs nobody in.
        QTest::newRow("search, only deleted items")
            << true << "" << -1 << QByteArray("{\"data\":{\"b\":{\"id\":\"g2\",\"deleted\":true}}}") << false
            << 200 << "";
        QTest::newRow("search, no such workgroup")
            << true << "" << -1 << QByteArray("{\"error\":\"ERROR_REQUEST_FAILED\"}") << false << 200 << "";
        QTest::newRow("search answered with an error")
            << true << "" << -1 << QByteArray() << false << 500 << searchError;
        // Unlike the connection, an offline search does not enter the workgroup: the user "anna"
        // stays set.
        QTest::newRow("search, service unreachable")
            << true << "closed port" << -1 << QByteArray() << false << 0 << searchOffline;
    }

    void workgroupReplies()
    {
        QFETCH(bool, search);
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, entered);
        QFETCH(int, httpStatus);
        QFETCH(QString, box);
        if (setup == "closed port")
            configure("https://127.0.0.1:1", QString());
        else
            m_server.script("/api/v1/getWorkgroup.json", { FakeWorkbooksServer::reply(body, httpStatus) });
        // A user is logged in online beforehand. Entering a workgroup can then be seen to clear
        // the name, and offline mode can only be the result of this request.
        m_manager->setCurrentUser("anna", 3, false);
        m_manager->m_loginStatus = CWorkbooksManager::LoggedInOnline;
        api->getWorkgroup("Klasse 7b", QString(), false, search);
        // Every ending repaints the browser or raises a status; a box comes after either.
        QTRY_VERIFY_WITH_TIMEOUT(
            status >= 0 ? m_events.contains(QString("status %1").arg(status)) : m_events.contains("refresh"),
            60000);
        // Only the first line is compared, as a cause may follow on the next. value(0) gives an
        // empty text while no box has been asked for, so polling early does no harm.
        if (!box.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts().value(0).section('\n', 0, 0), box, 60000);
        // Status 3 is left out of this check on purpose, since entering a workgroup raises it even
        // in the offline row, which has no final status.
        if (status < 0)
            QVERIFY(!m_events.contains("status 1") && !m_events.contains("status 2")
                && !m_events.contains("status 4"));
        if (entered) {
            QCOMPARE(m_manager->m_workgroup, QString("Klasse 7b"));
            QVERIFY(m_manager->m_currentUser.isEmpty());
            QVERIFY(m_events.indexOf("status 3") >= 0);
            // When a final status follows, the one for entering the workgroup comes first.
            QVERIFY(status < 0
                || m_events.indexOf("status 3") < m_events.indexOf(QString("status %1").arg(status)));
        } else {
            QVERIFY(m_manager->m_workgroup.isEmpty());
            QCOMPARE(m_manager->m_currentUser, QString("anna"));
            QVERIFY(!m_events.contains("status 3"));
        }
        // Offline only when the service could not be reached.
        QCOMPARE(m_manager->m_loginStatus == CWorkbooksManager::OfflineMode, setup == "closed port");
        // Only the rows whose reply lists g1 get this far; g2 is marked deleted and must not be
        // listed.
        if (httpStatus == 200 && body.contains("g1")) {
            QCOMPARE(ids(m_manager->m_pWorkgroupList), QStringList { "g1" });
            const CWorkbook *g1 = m_manager->m_pWorkgroupList->m_list.first();
            // The item names no workgroup, so the record takes the name that was asked for. Its
            // language code is worked out from the language's name, because the item has no code
            // either.
            QCOMPARE(g1->m_workgroupId, QString("Klasse 7b"));
            QCOMPARE(g1->m_languageCode, CWorkbooksManager::languageToLanguageCode("English"));
        }
    }

    // A refusal (an "error_code" that is not empty) is told in a box the user closes, with the
    // service's own words; it changes nothing here.
    void shortReplies_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("body");
        // Events joined by commas, then the ids of the review list and of the downloads, all
        // separated by "|". "|r1|d1" means no event and both lists untouched. An emptied list adds
        // no part of its own, so a finished review gives "|d1".
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("told");

        const QString failed = "The operation failed.\nThe workbooks server refused the request";
        QTest::newRow("review refused")
            << 6 << QByteArray("{\"data\":\"r1\",\"error_code\":\"E1\"}") << "|r1|d1" << failed + ": E1";
        // When the answer holds both a code and an "error" text, the box shows the text and not
        // the code.
        QTest::newRow("review refused, the service's words")
            << 6 << QByteArray(R"({"data":"r1","error_code":"ERROR_NOT_REVIEWER","error":"not allowed"})")
            << "|r1|d1" << failed + ": not allowed";
        QTest::newRow("review done") << 6 << QByteArray("{\"data\":\"r1\",\"error_code\":\"\"}") << "|d1"
                                     << "";
        // A code that is a number still counts as a refusal, but it isn't shown: the sentence just
        // ends with a full stop.
        QTest::newRow("review, error code a number")
            << 6 << QByteArray("{\"data\":\"r1\",\"error_code\":5}") << "|r1|d1" << failed + ".";
        QTest::newRow("delete, error code a number")
            << 2 << QByteArray("{\"data\":\"d1\",\"error_code\":5}") << "|r1|d1" << failed + ".";
        // In the raw string the escape reaches the JSON parser, which turns it into a control
        // character. That character is dropped from the box, so the text reads "not yours".
        QTest::newRow("delete refused")
            << 2 << QByteArray(R"({"data":"d1","error_code":"ERROR_NOT_OWNER","error":"not\u0007 yours"})")
            << "|r1|d1" << failed + ": not yours";
        // The Remove took the local copy away before it asked: the answer removes nothing more.
        QTest::newRow("delete done") << 2 << QByteArray("{\"data\":\"d1\"}") << "|r1|d1"
                                     << "";
        QTest::newRow("delete, empty data") << 2 << QByteArray("{\"data\":\"\"}") << "|r1|d1"
                                            << "";
        // The id in an answer is not to be used as a path: ".." would name the folder above the
        // downloads.
        QTest::newRow("delete, hostile data") << 2 << QByteArray("{\"data\":\"..\"}") << "|r1|d1"
                                              << "";
        QTest::newRow("download mark refused")
            << 5 << QByteArray(R"({"data":"s1","error_code":"E","error":"limit reached"})") << "|r1|d1"
            << failed + ": limit reached";
    }

    void shortReplies()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(QString, told);
        CWorkbook *review = m_manager->newWorkbook();
        review->m_id = "r1";
        m_manager->m_pReviewList->addWorkbook(review);
        CWorkbook *downloaded = m_manager->newWorkbook();
        downloaded->m_id = "d1";
        m_manager->m_pDownloadsList->addWorkbook(downloaded);
        const QString downloadFolder = configFolder() + "/WB0/default/download";
        QDir().mkpath(downloadFolder + "/d1");
        // A second folder beside d1 that no row names; it shows whether a reply removed more than
        // it should.
        QDir().mkpath(downloadFolder + "/keep");

        // The server scripts replies by path, so this choice and the call further down must agree
        // for each operation.
        const char *path = operation == 6 ? "/api/v1/updateWorkbookStatus.json"
            : operation == 2             ? "/api/v1/deleteWorkbook.json"
                                         : "/api/v1/setWorkbookDownload.json";
        m_server.script(path, { FakeWorkbooksServer::reply(body) });
        if (operation == 6)
            api->updateWorkbookStatus(review, true, QString());
        else if (operation == 2)
            api->deleteWorkbook("1", "d1", false);
        else
            api->setWorkbookDownload(review, "1");
        waitForRequests(1);
        QTest::qWait(0);
        QStringList outcome;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Built anew on each poll, so it follows the lists and events as they change until
                // it matches or the time runs out.
                outcome = QStringList { m_events.join(',') } + ids(m_manager->m_pReviewList)
                    + ids(m_manager->m_pDownloadsList);
                return outcome.join('|') == expected;
            }(),
            30000);
        // The disk must tell the same as the list: the folder of d1 exists exactly when the row
        // expects d1 to be listed.
        QCOMPARE(QFileInfo::exists(downloadFolder + "/d1"), expected.contains("d1"));
        QVERIFY(QFileInfo::exists(downloadFolder + "/keep"));
        // The box comes from the event loop, after the reply's slot.
        if (told.isEmpty()) {
            // That no box comes can't be waited for, so the event loop gets 50 ms in which one
            // that is due would appear.
            QTest::qWait(50);
            QCOMPARE(m_prompt->texts(), QStringList());
        } else {
            QTRY_COMPARE(m_prompt->texts(), QStringList { told });
            QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
            QCOMPARE(m_prompt->m_requests.first().title, QString("Quvarin"));
        }
    }

    // Malformed replies, replayed through every handler: each must end in a clear state
    // without a crash, and nothing unsafe reaches the store.
    void malformedRepliesCorpus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("<html>502 Bad Gateway</html>");
        QTest::newRow("truncated") << QByteArray("{\"data\":{\"a\":{\"id\":\"s1\",\"name\":\"tr");
        QTest::newRow("data an array") << QByteArray("{\"data\":[1,2,3]}");
        QTest::newRow("data a number") << QByteArray("{\"data\":7,\"error_code\":5}");
        // Every field has a type other than the expected one, down to a number, a null and an
        // empty object among the measurements.
        QTest::newRow("items wrong types")
            << QByteArray("{\"data\":{\"a\":{\"id\":5,\"name\":[],\"author_id\":\"x\",\"language\":\"en\","
                          "\"sensors\":\"1\",\"workbook_measurements\":[1,null,{}],\"grade_levels\":{}}}}");
        QTest::newRow("items not objects") << QByteArray("{\"data\":{\"a\":\"s1\",\"b\":null,\"c\":[{\"id\":\"s1\"}]}}");
        QTest::newRow("topics wrong") << QByteArray("{\"data\":{\"user\":[],\"topics\":{\"activities\":1}}}");
        QTest::newRow("activities wrong")
            << QByteArray("{\"data\":{\"topics\":[1,{\"activities\":[null,\"x\",{\"activity_type\":1}]}]}}");
        // The length is given because a byte array made from a plain literal would end at the
        // zero. The JSON takes 26 bytes, the zero 1 and "garbage" 7, together 34.
        QTest::newRow("zero byte") << QByteArray("{\"data\":{\"a\":{\"id\":\"s1\"}}}\0garbage", 34);
        // Brackets nested 5000 deep, 10000 bytes in all. A parser that followed them by recursion
        // without a limit could run out of stack.
        QTest::newRow("deep nesting") << QByteArray(5000, '[') + QByteArray(5000, ']');
        // Ids that would be harmful as folder names: the parent folder, an absolute path, one with
        // a zero character and one with a backslash.
        QTest::newRow("hostile ids") << QByteArray("{\"data\":{\"a\":{\"id\":\"..\"},\"b\":{\"id\":\"/etc\"},"
                                                   "\"c\":{\"id\":\"x\\u0000y\"},\"d\":{\"id\":\"a\\\\b\"}}}");
        QTest::newRow("invalid utf-8") << QByteArray("{\"data\":{\"a\":{\"id\":\"s1\",\"name\":\"\xff\xfe\"}}}");
    }

    void malformedRepliesCorpus()
    {
        QFETCH(QByteArray, body);
        // Stands beside the places where a hostile id could delete, as does the folder laid in the
        // store below. Both must still exist at the end.
        const QString sentinel = configFolder() + "/WB0/default/download/keep";
        QDir().mkpath(sentinel);
        QDir().mkpath(configFolder() + "/WB0/default/workbooks/keep");
        // Handlers called directly get the text up to the first zero byte, which for the "zero
        // byte" row leaves the well-formed JSON in front of it. fromUtf8() replaces bytes that are
        // not valid UTF-8.
        int raw = body.indexOf('\0');
        const QString text = QString::fromUtf8(raw >= 0 ? body.left(raw) : body);
        api->m_loginUserName = "anna";
        // The handlers run one after another on the same manager, so each also meets whatever
        // state the one before it left. The user name set above is needed by the first.
        api->handleLoginResponse(text);
        api->handleGetStoreWorkbooksResponse(text);
        api->handleGetStoreDeletedWorkbooksResponse(text);
        api->handleGetWorkgroupResponse(text, true);
        api->handleGetWorkgroupResponse(text, false);
        api->handleSetWorkbookDownload(text);
        api->handleUpdateWorkbookStatus(text);
        api->handleDeleteWorkbook(text);
        // Some bodies do hold a usable item, so the lists may be filled. What counts is that no id
        // in them is empty, has a slash or is the parent folder.
        for (const CWorkbooksList *list : { m_manager->m_pStoreList, m_manager->m_pWorkgroupList })
            for (const CWorkbook *w : list->m_list)
                QVERIFY(!w->m_id.isEmpty() && !w->m_id.contains('/') && w->m_id != "..");
        QVERIFY(QFileInfo::exists(sentinel));
        QVERIFY(QFileInfo::exists(configFolder() + "/WB0/default/workbooks/keep"));

        // And once through the network, as the server sends it.
        m_server.script("/api/v1/getStoreWorkbooks.json", { FakeWorkbooksServer::reply(body) });
        // The direct calls above may already have entered "storeDone", which would end the wait
        // below before the server has answered.
        m_events.clear();
        api->getStoreWorkbooks(0, 1000, {}, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains("storeDone"), 60000);
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksAPI)
#include "tst_workbooksapi.moc"
