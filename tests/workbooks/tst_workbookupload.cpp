/*
 * Publishes workbooks to a fake server and checks both directions: the multipart form that arrives
 * there, and what each scripted reply does to the record, its saved folder, the signal and the
 * message box. init() builds settings, hub, manager and prompt anew for every data row, while the
 * server is started once and only reset. A typical test builds a record with workbook(), scripts
 * the reply, sets a spy on WorkbookUploaded, calls uploadWorkbook() and then waits for the signal
 * or the logged request. The reply and the spy have to be in place before the upload starts.
 * Results arrive through the event loop, so most checks wait with a limit instead of reading at
 * once.
 */
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "fakeworkbooksserver.h"
#include "scriptedprompt.h"
#include "workbookreadonlyfolder.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

using namespace quvarin::test;

// The publish as the fake server's python email parser reads it, and its replies handled
// through a real manager and store.
class TestWorkbookUpload : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // The backend that setBackend() handed back in init(); cleanup() reinstalls it.
    CPrompt *m_previousPrompt = nullptr;
    // Taken from the manager in init(), so it is stale once cleanup() has reset the manager and
    // until the next init().
    CWorkbooksAPI *api = nullptr;
    // Folder below the config folder for the files to be published. init() wipes the config
    // folder, so nothing written here reaches the next test.
    QString m_files;
    // Used both to script replies and to find the upload in the server's log, so the two cannot
    // drift apart.
    const QString m_path = "/api/v1/uploadWorkbook.json";

    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = m_files + "/" + name;
        writeFile(path, content);
        return path;
    }

    // A record with just the fields that yield the base set of form parts. Source id, second and
    // third thumbnails, measurements and grade levels stay unset, so a test that wants those parts
    // has to fill them in. The icon and the first thumbnail are real files, because the upload
    // opens them.
    CWorkbook *workbook(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        // A letter outside ASCII, so that the title check in partsInOrder() also covers the
        // encoding.
        w->m_title = QString::fromUtf8("Kräfte");
        w->m_description = "About forces";
        w->m_topicCode = 3;
        w->m_languageName = "English";
        w->m_workgroupId = "";
        w->m_icon = file("icon.png", "ICON");
        w->m_thumb1 = file("thumb1.png", "T1");
        return w;
    }

    // Publishes the workbook for the first time, the server naming it by the id; true once the
    // upload reported success.
    bool publishedFirstAs(CWorkbook *w, const QString &id)
    {
        // An id of s77 gives the reply {"data":{"workbook_id":"s77"},"error_code":""}.
        m_server.script(m_path,
            { FakeWorkbooksServer::reply(
                "{\"data\":{\"workbook_id\":\"" + id.toUtf8() + "\"},\"error_code\":\"\"}") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        // The chain stops at the first failure: a refused start returns false without the 30
        // second wait, and the signal's argument is read only once a signal is there. The result
        // goes back as a bool, since a QVERIFY in here would leave only this helper and not the
        // calling test.
        return api->uploadWorkbook(w, file("pack.zip", "PK"))
            && QTest::qWaitFor([&uploaded] { return !uploaded.isEmpty(); }, 30000)
            && uploaded.first().first().toBool();
    }

    // Polls the server's log, 600 rounds of 100 ms or about a minute, and returns the first entry
    // for the upload path. QTest::qWait() keeps the event loop running meanwhile, which the upload
    // needs to make progress. After a timeout the object is empty, so the caller's comparisons
    // with real values fail.
    QJsonObject waitForUpload()
    {
        for (int i = 0; i < 600; ++i) {
            for (const QJsonValue &entry : m_server.log())
                if (entry.toObject().value("path").toString() == m_path)
                    return entry.toObject();
            QTest::qWait(100);
        }
        return {};
    }

    // The part names in the order the parser met them, repeats included, so that a comparison also
    // pins the order.
    static QStringList names(const QJsonObject &request)
    {
        QStringList out;
        for (const QJsonValue &part : request.value("parts").toObject().value("parts").toArray())
            out << part.toObject().value("name").toString();
        return out;
    }

    static QJsonObject part(const QJsonObject &request, const QString &name)
    {
        return FakeWorkbooksServer::formPart(request, name);
    }

    // True when the API object holds none of the five files of an upload. It is checked after
    // success, after failure and after a refused start, as each of these has to let go of the
    // files.
    bool slotsEmpty() const
    {
        return !api->m_pUploadDataFile && !api->m_pUploadIconFile && !api->m_pUploadThumb1File
            && !api->m_pUploadThumb2File && !api->m_pUploadThumb3File;
    }

private slots:
    // Qt Test runs this once before all tests; init() and cleanup() run around each test function
    // and each of its data rows.
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        // Replies scripted by one row must not answer the next one.
        m_server.reset();
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_settings->m_debugMode = true;
        m_settings->SaveSettings();
        // Comes after SaveSettings(), as it works on the settings file that call has written, and
        // before the manager is made. It hands over the server's two address prefixes and its CA
        // file.
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), m_server.caFile());
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->m_pCache->init();
        m_manager->m_pCache->setUserSaveFolder("anna");
        // These two values come back as the user_id and user_name parts checked in partsInOrder().
        m_manager->m_userId = "42";
        m_manager->m_currentUser = "anna";
        api = m_manager->m_pAPI;
        api->m_uploadResetWaitMs = 0;
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_files = QDir(configFolder()).filePath("publish");
    }

    // The manager goes first, while the prompt, hub and settings it was created among still exist.
    // The former backend is put back before the scripted prompt is destroyed, so CPrompt is never
    // left with a pointer to a deleted object.
    void cleanup()
    {
        m_manager.reset();
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    // The id decides whether a workbook_id part is sent: s1 counts as published and sends it,
    // while ab_tmp and an empty id do not. The base list includes workgroup_id although workbook()
    // leaves the workgroup empty, so that part is sent even without a value.
    void partsInOrder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("expected");
        const QStringList base { "user_id", "user_name", "version", "datafile", "title", "description",
            "topic_id", "country_id", "language_id", "workbook_icon", "workbook_thumb1", "workgroup_id" };
        // The fullest form: workbook_id in front, the 12 base names, then 9 more, 22 parts in all.
        // Lists go out as one part per element with an index from 0, so three measurements end at
        // [2] and two grade levels at [1]. The price stays last in every row.
        QTest::newRow("published before, everything") << "s1" << true
                                                      << QStringList { "workbook_id" } + base
                + QStringList { "source_id", "workbook_measurements[0]", "workbook_measurements[1]",
                      "workbook_measurements[2]", "grade_levels[0]", "grade_levels[1]", "workbook_thumb2",
                      "workbook_thumb3", "price" };
        QTest::newRow("never published") << "ab_tmp" << false << base + QStringList { "price" };
        QTest::newRow("empty id") << "" << false << base + QStringList { "price" };
    }

    void partsInOrder()
    {
        QFETCH(QString, id);
        QFETCH(bool, full);
        QFETCH(QStringList, expected);
        CWorkbook *w = workbook(id);
        // The values differ from their indexes, so a part that carried its index instead of its
        // value would show: measurement [2] is 12 and grade level [1] is 3.
        if (full) {
            w->m_sourceId = "src9";
            w->m_thumb2 = file("thumb2.png", "T2");
            w->m_thumb3 = file("thumb3.png", "T3");
            w->m_measurements = { WorkbookMeasurement(4), WorkbookMeasurement(7), WorkbookMeasurement(12) };
            w->m_gradeLevels = { 1, 3 };
        }
        m_server.script(m_path,
            { FakeWorkbooksServer::reply("{\"data\":{\"workbook_id\":\"s1\"},\"error_code\":\"\"}") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QVERIFY(api->uploadWorkbook(w, file("pack.zip", "PK-zip")));
        const QJsonObject request = waitForUpload();
        // Holds for an empty value as well as for an absent one, since toString() gives an empty
        // string for both.
        QCOMPARE(request.value("wsse").toString(), QString());
        const QJsonObject headers = request.value("headers").toObject();
        QCOMPARE(headers.value("Content-Type").toString(),
            QString("multipart/form-data; boundary=X-ZEPHALON-BOUNDARY"));
        QCOMPARE(
            headers.value("If-Modified-Since").toString(), QString("Thu, 01 Jan 2018 00:00:00 GMT+00:00"));
        // A missing count would read as 0 too; the list of names compared next shows that the
        // parts really were parsed.
        QCOMPARE(request.value("parts").toObject().value("defects").toInt(), 0);
        QCOMPARE(names(request), expected);

        const QJsonObject data = part(request, "datafile");
        // JSON arrays compare in order, so Content-Type has to come before Content-Disposition.
        QCOMPARE(data.value("headers").toArray(), (QJsonArray { "Content-Type", "Content-Disposition" }));
        // Compared to the letter, including the missing space before filename, and with the bare
        // file name instead of the full path.
        QCOMPARE(data.value("disposition").toString(),
            QString("form-data; name=\"datafile\";filename=\"pack.zip\""));
        QCOMPARE(data.value("content_type").toString(), QString("application/zip"));
        QCOMPARE(data.value("body").toString(), QString("PK-zip"));
        QCOMPARE(part(request, "workbook_icon").value("content_type").toString(), QString("image/png"));
        QCOMPARE(part(request, "workbook_icon").value("body").toString(), QString("ICON"));
        QCOMPARE(part(request, "workbook_thumb1").value("filename").toString(), QString("thumb1.png"));
        const QJsonObject title = part(request, "title");
        // Text parts carry no Content-Type, unlike the file parts above.
        QCOMPARE(title.value("headers").toArray(), QJsonArray { "Content-Disposition" });
        QCOMPARE(title.value("body").toString(), QString::fromUtf8("Kräfte"));
        QCOMPARE(part(request, "user_id").value("body").toString(), QString("42"));
        QCOMPARE(part(request, "user_name").value("body").toString(), QString("anna"));
        // workbook() sets neither version, country nor price, so the checks for 2.2, US and 0 pin
        // values that the upload gets from elsewhere.
        QCOMPARE(part(request, "version").value("body").toString(), QString("2.2"));
        QCOMPARE(part(request, "topic_id").value("body").toString(), QString("3"));
        QCOMPARE(part(request, "country_id").value("body").toString(), QString("US"));
        QCOMPARE(part(request, "language_id").value("body").toString(), QString("English"));
        QCOMPARE(part(request, "price").value("body").toString(), QString("0"));
        if (full) {
            QCOMPARE(part(request, "workbook_id").value("body").toString(), QString("s1"));
            QCOMPARE(part(request, "workbook_measurements[2]").value("body").toString(), QString("12"));
            QCOMPARE(part(request, "grade_levels[1]").value("body").toString(), QString("3"));
            QCOMPARE(part(request, "workbook_thumb3").value("body").toString(), QString("T3"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QCOMPARE(uploaded.first().first().toBool(), true);
        // Read without a further wait: once the signal has been seen, the files must already be
        // released.
        QVERIFY(slotsEmpty());
    }

    // A quote, a carriage return or a line feed in a file name would end the quoted name or start
    // a new header line. They are dropped and the rest is kept, so ic"on, CR, LF, X-Evil: 1.png
    // arrives as iconX-Evil: 1.png. The part still has its two headers and its whole body.
    void progressAndAFileNameThatCannotSplitAHeader()
    {
        CWorkbook *w = workbook("s1");
        w->m_icon = file("ic\"on\r\nX-Evil: 1.png", "ICON");
        QSignalSpy progress(m_hub.get(), &CSorvantaSignals::WorkbookUploadProgress);
        // Two MiB, 2,097,152 bytes, which gives the progress check below a size to measure
        // against.
        QVERIFY(api->uploadWorkbook(w, file("pack.zip", QByteArray(2 * 1024 * 1024, 'z'))));
        const QJsonObject request = waitForUpload();
        const QJsonObject icon = part(request, "workbook_icon");
        QCOMPARE(icon.value("filename").toString(), QString("iconX-Evil: 1.png"));
        QCOMPARE(icon.value("headers").toArray(), (QJsonArray { "Content-Type", "Content-Disposition" }));
        QCOMPARE(icon.value("body").toString(), QString("ICON"));
        // The network layer ends with (0, 0) after the last real step.
        auto complete = [&progress] {
            // Looks for a step whose two numbers are equal and above 2 MiB. The form is larger
            // than the zip alone, as it also holds the other parts and the boundaries. The size
            // condition rules out the closing (0, 0), whose numbers are equal too, and searching
            // all steps means that pair may come last.
            return std::any_of(progress.cbegin(), progress.cend(), [](const QList<QVariant> &step) {
                return step.at(0).toLongLong() > 2 * 1024 * 1024 && step.at(0) == step.at(1);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(complete(), 30000);
    }

    // Each row gives the id before the upload, the reply's body, the success flag of the signal,
    // the text of the box (empty means no box) and the id the record must end with.
    void replies_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("finalId");
        QTest::newRow("new id moves the saved folder")
            << "ab_tmp"
            << QByteArray("{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\",\"error\":\"\"}") << true
            << ""
            << "s77";
        // A record that already has a server id ignores the different one in the reply: s1 stays
        // s1 although the answer says s2.
        QTest::newRow("published before keeps its id")
            << "s1" << QByteArray("{\"data\":{\"workbook_id\":\"s2\"},\"error_code\":\"\"}") << true << ""
            << "s1";
        const QString failed = "The upload operation failed.\n";
        const QString unreadable = failed + "The workbooks server's answer could not be read.";
        const QString unnamed = failed + "The workbooks server's answer did not name the published workbook.";
        // The id also selects the save folder, and ../x would lead out of its parent. The reply
        // therefore counts as one that names no workbook, and the record keeps ab_tmp.
        QTest::newRow("unusable new id is not applied")
            << "ab_tmp" << QByteArray("{\"data\":{\"workbook_id\":\"../x\"},\"error_code\":\"\"}") << false
            << unnamed << "ab_tmp";
        QTest::newRow("first publish without the new id")
            << "ab_tmp" << QByteArray("{\"data\":{},\"error_code\":\"\",\"error\":\"\"}") << false << unnamed
            << "ab_tmp";
        // The same empty data fails a first publish in the row above but is enough here, because
        // the record already has its id.
        QTest::newRow("published before needs no new id")
            << "s1" << QByteArray("{\"data\":{},\"error_code\":\"\"}") << true << ""
            << "s1";
        // Valid JSON alone is not enough; without a data object the answer gets the same message
        // as an empty body or an HTML page.
        QTest::newRow("empty object") << "s1" << QByteArray("{}") << false << unreadable << "s1";
        QTest::newRow("empty body") << "s1" << QByteArray() << false << unreadable << "s1";
        QTest::newRow("a page, not JSON")
            << "s1" << QByteArray("<html>Welcome</html>") << false << unreadable << "s1";
        QTest::newRow("data not an object")
            << "s1" << QByteArray("{\"data\":\"s2\",\"error_code\":\"\"}") << false << unreadable << "s1";
        // The error code has to be a string. The number 7 makes the whole answer unreadable, so
        // the usable id s77 beside it is not applied either.
        QTest::newRow("error code as a number")
            << "ab_tmp" << QByteArray("{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":7}") << false
            << unreadable << "ab_tmp";
        // An empty code does not mean success when the error text is filled: the upload fails, the
        // text is shown and s77 is not applied.
        QTest::newRow("error without a code")
            << "ab_tmp"
            << QByteArray(
                   "{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\",\"error\":\"ERROR_TITLE_TAKEN\"}")
            << false << failed + "The workbooks server refused the workbook: ERROR_TITLE_TAKEN"
            << "ab_tmp";
        // Error text that contains markup is left out of the box; only the general sentence
        // remains.
        QTest::newRow("error in markup")
            << "s1" << QByteArray("{\"data\":{},\"error_code\":\"\",\"error\":\"<img src='x'>\"}") << false
            << failed + "The workbooks server refused the workbook."
            << "s1";
        // This error has a sentence of its own, but only while the code is empty. In the next row
        // the code 7 sends the same error down the general refusal path, which shows the raw text
        // under a different first line.
        QTest::newRow("workgroup in use")
            << "s1" << QByteArray("{\"data\":{},\"error_code\":\"\",\"error\":\"ERROR_WORKGROUP_INUSE\"}")
            << false << "The requested workgroup is already in use by another user."
            << "s1";
        QTest::newRow("workgroup in use with a code")
            << "s1" << QByteArray("{\"data\":{},\"error_code\":\"7\",\"error\":\"ERROR_WORKGROUP_INUSE\"}")
            << false
            << "The operation failed.\nThe workbooks server refused the request: ERROR_WORKGROUP_INUSE"
            << "s1";
        // A refusal names the service's own words.
        QTest::newRow("refused with a code")
            << "ab_tmp"
            << QByteArray(
                   R"({"data":{"workbook_id":"s77"},"error_code":"ERROR_NOT_AUTHOR","error":"not allowed"})")
            << false << "The operation failed.\nThe workbooks server refused the request: not allowed"
            << "ab_tmp";
        // An answer with this error and no data gives the bare failure line, without a cause below
        // it.
        QTest::newRow("request failed") << "s1" << QByteArray("{\"error\":\"error_request_failed\"}") << false
                                        << "The upload operation failed."
                                        << "s1";
    }

    void replies()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, box);
        QFETCH(QString, finalId);
        CWorkbook *w = workbook(id);
        w->m_saved = true;
        // Saved first, so that a folder exists under the old id for a successful first publish to
        // move.
        QVERIFY(m_manager->m_pCache->saveWorkbook(w));
        m_server.script(m_path, { FakeWorkbooksServer::reply(body) });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QVERIFY(api->uploadWorkbook(w, file("pack.zip", "PK")));
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QCOMPARE(uploaded.first().first().toBool(), success);
        // A failure's box comes from the event loop, after the signal.
        if (box.isEmpty()) {
            // Nothing signals that no box will come, so the event loop gets 50 ms in which a late
            // one could still appear.
            QTest::qWait(50);
            QCOMPARE(m_prompt->texts(), QStringList());
        } else {
            QTRY_COMPARE(m_prompt->texts(), QStringList { box });
        }
        QCOMPARE(w->m_id, finalId);
        // Whatever the outcome, the folder has to match the id the record ended with. Where the id
        // changed, as from ab_tmp to s77, the next check makes sure that the old folder is gone
        // and no second copy is left.
        QVERIFY(QFileInfo(m_manager->m_pCache->workbookSaveDir(finalId)).isDir());
        if (finalId != id)
            QVERIFY(!QFileInfo::exists(m_manager->m_pCache->workbookSaveDir(id)));
        // Only the row with the unusable id gets here; the refused id also has to be in the log.
        if (body.contains("../x"))
            QVERIFY(logText().contains("handleUploadResponse refused workbook id ../x"));
        QVERIFY(slotsEmpty());
    }

    // A first publish whose earlier copy, under the workbook's first id, the system does not let
    // go (the folder is read-only): the upload is done, the workbook has the server's id, and the
    // box says the earlier copy stays, which would otherwise come back beside it unexplained.
    void earlierCopyThatStaysIsTold()
    {
        CWorkbook *w = workbook("ab_tmp");
        w->m_saved = true;
        QVERIFY(m_manager->m_pCache->saveWorkbook(w));
        const QString earlier = m_manager->m_pCache->workbookSaveDir("ab_tmp");
        // Made after the save, which still has to write into the folder, and before the publish,
        // which then fails to remove it. The object stays in scope until the last check.
        WorkbookReadOnlyFolder readOnly(earlier, WorkbookReadOnlyFolder::Itself);
        QVERIFY(publishedFirstAs(w, "s77"));
        QCOMPARE(w->m_id, QString("s77"));
        // The last line is the system's own reason, passed on to the user.
        QTRY_COMPARE(m_prompt->texts(),
            QStringList { "The workbook was published, but its earlier copy could not be "
                          "removed.\nPermission denied" });
        // Both folders exist now: the earlier one that could not be removed and the new one under
        // the server's id.
        QVERIFY(QFileInfo(earlier).isDir());
        QVERIFY(QFileInfo(m_manager->m_pCache->workbookSaveDir("s77")).isDir());
    }

    // A first publish whose local copy cannot take the server's id (a file holds the new folder's
    // name): the upload is done, but the record keeps the id its folder is still named by, and the
    // box says the local copy was not renamed, and why.
    void localCopyThatCannotBeRenamedIsTold()
    {
        CWorkbook *w = workbook("ab_tmp");
        w->m_saved = true;
        QVERIFY(m_manager->m_pCache->saveWorkbook(w));
        const QString earlier = m_manager->m_pCache->workbookSaveDir("ab_tmp");
        const QString taken = m_manager->m_pCache->workbookSaveDir("s77");
        // An ordinary file under the name s77, so a folder of that name cannot be made.
        QVERIFY(writeFile(taken, "not a folder"));
        // True even here: the signal reports the publish on the server, not the local rename.
        QVERIFY(publishedFirstAs(w, "s77"));
        QCOMPARE(w->m_id, QString("ab_tmp"));
        QTRY_COMPARE(m_prompt->texts(),
            QStringList { "The workbook was published, but its local copy could not be renamed.\nThe folder "
                + taken + " could not be made.\nFile exists" });
        // The failed rename must leave everything local as it was: the saved workbook in its old
        // folder, the blocking file with its content, and the entry for ab_tmp in the saved list.
        QVERIFY(QFileInfo(earlier + "/saveWorkbook.j").isFile());
        QCOMPARE(readFile(taken), QByteArray("not a folder"));
        QVERIFY(m_manager->m_pSavedList->containsId("ab_tmp"));
    }

    // A server that fails, never answers or answers a byte at a time: the upload ends well
    // before it would have, as a failure that says why.
    void failedRequestReleasesTheFiles_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("cause");
        QTest::newRow("server error")
            << FakeWorkbooksServer::reply("oops", 500) << "The workbooks server answered with an error.";
        QTest::newRow("no answer") << FakeWorkbooksServer::reply("{}", 200, 60)
                                   << "The workbooks server did not answer in time.";
        QTest::newRow("answer trickles")
            << FakeWorkbooksServer::shapedReply("{}", { { "trickle", 0.3 }, { "pad", 100 } })
            << "The workbooks server did not answer in time.";
    }
    void failedRequestReleasesTheFiles()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, cause);
        // Lowered before the upload starts, so that the rows without a complete answer end well
        // inside the 15 second wait below.
        api->m_limits.stallMs = 1000;
        api->m_limits.callDeadlineMs = 2000;
        m_server.script(m_path, { reply });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QVERIFY(api->uploadWorkbook(workbook("s1"), file("pack.zip", "PK")));
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 15000);
        QCOMPARE(uploaded.first().first().toBool(), false);
        // The box comes from the event loop after the signal, hence another wait. The first line
        // is the same for each row; only the cause differs.
        QTRY_COMPARE(m_prompt->texts(), QStringList { "The upload operation failed.\n" + cause });
        QVERIFY(slotsEmpty());
    }

    // Names the one file that does not exist. With preview 3 missing, the data file, icon and
    // first thumbnail can all be opened, so the row also covers releasing files after a later one
    // fails.
    void unopenableFileSendsNothing_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("data file") << "data";
        QTest::newRow("icon") << "icon";
        QTest::newRow("preview 3") << "thumb3";
    }

    // A file that cannot be opened makes uploadWorkbook() return false right away, so nothing here
    // waits. No file and no form may be left behind, and the access manager having no
    // QNetworkReply child shows that no request was started. No box appears either; the return
    // value alone tells the caller.
    void unopenableFileSendsNothing()
    {
        QFETCH(QString, missing);
        CWorkbook *w = workbook("s1");
        w->m_thumb3 = missing == "thumb3" ? m_files + "/none.png" : file("thumb3.png", "T3");
        if (missing == "icon")
            w->m_icon = m_files + "/none.png";
        const QString zip = missing == "data" ? m_files + "/none.zip" : file("pack.zip", "PK");
        QVERIFY(!api->uploadWorkbook(w, zip));
        QVERIFY(slotsEmpty());
        QVERIFY(!api->m_pUploadForm);
        QVERIFY(api->m_pAccessManager->findChildren<QNetworkReply *>().isEmpty());
        QVERIFY(m_prompt->texts().isEmpty());
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so its moc output has to be included here,
// below the class definition.
QUVARIN_TEST_MAIN(TestWorkbookUpload)
#include "tst_workbookupload.moc"
