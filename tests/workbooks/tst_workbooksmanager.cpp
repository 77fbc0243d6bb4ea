/*
 * Runs the workbooks manager inside a real workspace against a local server and checks its
 * lookups, lists, download queues, cache folders and requests. Each test gets a new settings file,
 * workspace and browser from init(), and cleanup() takes them down in reverse order. Many checks
 * depend on the event loop standing still: a download that was just started stays listed as
 * running, and a timer does not fire, until a test waits. Tests that need a reply or a dialog
 * therefore wait explicitly, with a time limit. During a login, records are sorted into lists and
 * mostly just queued, and loginFinished() then starts the queued work.
 */
#include "dialoganswerer.h"
#include "fakeworkbooksserver.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "setup/runduration.h"
#include "shell/windowsmanager.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookstranslationview.h"
#include "workbooks/ui/workbooksview.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include "ui_workbooksdialog.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>

#include <functional>
#include <memory>

using quvarin::test::DialogAnswerer;
using quvarin::test::FakeWorkbooksServer;

// The manager as the workspace makes it, with a browser, its requests going to the fake
// workbooks server. What it does shows in the downloader's queues, the browser, the requests
// the server receives and the hub signals it raises.
class TestWorkbooksManager : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    // The owning pointers are declared in the order init() fills them, so implicit destruction
    // also runs from the last to the first.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_workspace;
    // Receiver for the hub connections. Deleting it cuts them all, including lambdas that captured
    // a test's local variables by reference.
    std::unique_ptr<QObject> m_hubContext;
    // Borrowed from the workspace, which creates it in its own init(); usable from init() to
    // cleanup().
    CWorkbooksManager *m = nullptr;
    CWorkbooksDialog *b = nullptr;
    // Signals in the order they arrived, with the status number where there is one. It outlives a
    // single test, so init() empties it.
    QStringList m_hubEvents;

    // The downloader's work, as "queued" or "running", the kind and the workbook id, in the
    // order of its lists.
    QStringList downloads() const
    {
        // Icons come first, then previews, then data files, and queued before running within each
        // kind. The text therefore shows order inside one list only, not which kind was started
        // first.
        const CWorkbooksDownloader *d = m->m_pDownloader;
        QStringList out;
        auto queued = [&out](const char *kind, const QList<CWorkbook *> &queue) {
            for (const CWorkbook *w : queue)
                out << QString("queued %1 %2").arg(kind, w->m_id);
        };
        // A running entry is a downloader object rather than a workbook, so the id is read through
        // the workbook it points to, which must still exist.
        auto running = [&out](const char *kind, const QList<CWorkbookFileDownloader *> &active) {
            for (const CWorkbookFileDownloader *t : active)
                out << QString("running %1 %2").arg(kind, t->m_pWorkbook->m_id);
        };
        queued("icon", d->m_iconQueue);
        running("icon", d->m_activeIcons);
        queued("preview", d->m_thumbsQueue);
        running("preview", d->m_activeThumbs);
        queued("data", d->m_dataFileQueue);
        running("data", d->m_activeDataFiles);
        return out;
    }

    // A refresh of the browser lays the store view out again when one is due: due now, and
    // refreshed() tells whether a refresh came since.
    void expectRefresh()
    {
        // Both flags are set to the opposite of what a refresh leaves behind, so an earlier
        // refresh cannot pass for a new one. Call this again before each action to be checked.
        b->m_storeViewRelayout = true;
        b->m_pStoreView->m_promoteOnPaint = false;
    }
    // A refresh uses up the pending layout and asks for promotion at the next paint; both must
    // have happened.
    bool refreshed() const { return !b->m_storeViewRelayout && b->m_pStoreView->m_promoteOnPaint; }

    // Waits until the server has received a request to the path with this JSON body.
    bool received(const QString &path, const QByteArray &body)
    {
        // Waiting runs the event loop, which the manager's requests need in order to go out at
        // all. It returns as soon as a match is found, or false after 30 seconds.
        return QTest::qWaitFor(
            [&] {
                // The whole log is searched on each try, so requests may arrive in any order and
                // the checks can come at the end of a test.
                for (const QJsonValue &entry : m_server.log()) {
                    const QJsonObject request = entry.toObject();
                    // The body is compared byte for byte: expected texts need their keys in
                    // alphabetical order and no blanks between the parts, as Qt writes a compact
                    // JSON object.
                    if (request.value("path").toString() == path
                        && request.value("body").toString().toUtf8() == body)
                        return true;
                }
                return false;
            },
            30000);
    }

    // Only builds the text; whether the file is there matters only once a download gets under way.
    QString fileAddress(const QString &name) const { return m_server.plainPrefix() + "/files/" + name; }

    CWorkbook *record(const QString &id, int topic = 1)
    {
        // The record comes from the manager but is on no list until a test puts it there. Tests
        // that need equal ids simply ask twice.
        CWorkbook *w = m->newWorkbook();
        w->m_id = id;
        w->m_topicCode = topic;
        return w;
    }

    static QStringList ids(const CWorkbooksList *list)
    {
        // Keeps the list's order, so comparing the result checks sorting and replacement as well
        // as content.
        QStringList out;
        for (const CWorkbook *w : list->m_list)
            out << w->m_id;
        return out;
    }

private slots:
    // Started once for the whole run. If this fails, Qt Test skips the tests, and init() only
    // resets the server between them.
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        m_server.reset();
        // Removes cached workbooks and settings of the previous test. It must come before the
        // settings object is made and saved.
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        // Puts the settings file in place before the server addresses are written to that same
        // path.
        m_settings->SaveSettings();
        // The addresses are in the file before the workspace exists, so nothing it starts goes
        // elsewhere. The certificate test rewrites this file later, and a running workspace takes
        // the change up.
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), m_server.caFile());
        m_data = std::make_unique<CDataManager>();
        m_workspace = std::make_unique<CWindowsManager>(nullptr);
        m_workspace->init();
        m = m_workspace->m_pWorkbooksManager;
        // A failed check in init() ends it and skips the test body, so the tests can use the
        // pointer unchecked.
        QVERIFY(m);
        QCOMPARE(CWorkbooksManager::p_WorkbooksManager, m);
        QCOMPARE(m->m_pWindowsManager, m_workspace.get());
        // This workspace has not opened a browser, so one is built by hand. Both links, workspace
        // to browser and browser to manager, are set before init() and initViews() run.
        b = new CWorkbooksDialog(m_workspace.get());
        m_workspace->m_pWorkbooksDialog = b;
        b->m_pWorkbooksManager = m;
        b->init();
        b->initViews();
        // Offline, showing the store tab fetches nothing: every request comes from the manager.
        b->settOffline(true);
        // Empty names leave the browser without a logged-in user.
        b->setUserName(QString(), QString());

        // The connections are made last, so signals raised while the workspace and browser were
        // being set up are not recorded.
        m_hubContext = std::make_unique<QObject>();
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        QCOMPARE(m->coreSignals(), hub);
        QObject *context = m_hubContext.get();
        m_hubEvents.clear();
        connect(hub, &CSorvantaSignals::WorkbooksLoginStatus, context,
            [this](int status) { m_hubEvents << QString("WorkbooksLoginStatus %1").arg(status); });
        connect(
            hub, &CSorvantaSignals::WorkbooksRefresh, context, [this] { m_hubEvents << "WorkbooksRefresh"; });
        connect(hub, &CSorvantaSignals::ShowMyWorkbooksTab, context,
            [this] { m_hubEvents << "ShowMyWorkbooksTab"; });
    }
    void cleanup()
    {
        // Goes first, so that a signal raised while the workspace is torn down cannot reach a
        // lambda whose captured locals are gone.
        m_hubContext.reset();
        m_workspace.reset();
        // The static pointer has to be cleared with the workspace, or the next init() would begin
        // with a stale one.
        QCOMPARE(CWorkbooksManager::p_WorkbooksManager, nullptr);
        m_data.reset();
        m_settings.reset();
    }

    void startState()
    {
        QCOMPARE(m->m_loginStatus, 0);
        QCOMPARE(m->m_pOpenedWorkbook, nullptr);
        QCOMPARE(m->m_loggedIn, false);
        QCOMPARE(m->m_pendingCreate, false);
        // Each list must exist from the start, not only be empty, since other tests add to them
        // without a check.
        for (CWorkbooksList *list : { m->m_pDownloadsList, m->m_pSavedList, m->m_pStoreList,
                 m->m_pDisplayStoreList, m->m_pReviewList, m->m_pWorkgroupList, m->m_pWorkgroupLoginList })
            QVERIFY(list && list->count() == 0);
        QVERIFY(m->m_pAPI && m->m_pCache && m->m_pDownloader);
        // The server number is passed on: the API object keeps its own copy, and the two must
        // agree.
        m->setServer(1);
        QCOMPARE(m->m_server, 1);
        QCOMPARE(m->m_pAPI->m_server, 1);
    }

    // Values typed from the tables as published, independently of the code.
    void tables()
    {
        const QList<QPair<int, QString>> topics { { 1, "Physics" }, { 2, "Chemistry" }, { 3, "Environment" },
            { 4, "Biology" }, { 5, "Energy" }, { 6, "The Human Body" }, { 7, "Math" } };
        // The size is compared first because a failing QCOMPARE leaves the test, so the loop
        // cannot read past a shorter table.
        QCOMPARE(CWorkbooksManager::topicsTable.size(), topics.size());
        for (int i = 0; i < topics.size(); ++i) {
            // Topic codes start at 1, so a code and its row differ by one: code 6 is row 5.
            QCOMPARE(CWorkbooksManager::topicsTable.at(i).m_code, topics.at(i).first);
            QCOMPARE(CWorkbooksManager::topicsTable.at(i).m_name, topics.at(i).second);
        }

        const QStringList rates { "Every hour", "Every 30 minutes", "Every 10 minutes", "Every minute",
            "Every 10 seconds", "Every second", "10 samples per second", "25 samples per second",
            "50 samples per second", "100 samples per second", "500 samples per second",
            "1000 samples per second", "10000 samples per second", "100000 samples per second" };
        QCOMPARE(CWorkbooksManager::samplingRatesTable.size(), 14);
        for (int i = 0; i < 14; ++i) {
            // Rate codes are the row number plus one, 1 to 14. Code 15, used in
            // conversions_data(), has no row here.
            QCOMPARE(CWorkbooksManager::samplingRatesTable.at(i).m_code, i + 1);
            QCOMPARE(CWorkbooksManager::samplingRatesTable.at(i).m_text, rates.at(i));
        }

        const QList<int> counts { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000, 100000,
            250000 };
        const QStringList countTexts { "10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000",
            "15000", "20000", "100000", "250000" };
        QCOMPARE(CWorkbooksManager::samplesTable.size(), 14);
        for (int i = 0; i < 14; ++i) {
            // This table has no codes; a row is found by the sample count itself.
            QCOMPARE(CWorkbooksManager::samplesTable.at(i).m_count, counts.at(i));
            QCOMPARE(CWorkbooksManager::samplesTable.at(i).m_text, countTexts.at(i));
        }

        // Name, code, native name, search name, welcome phrase, return phrase.
        const QList<QStringList> languages {
            { "English", "en", "English", "English", "Enjoy Learning in your language",
                "Returning to your language" },
            { "Russian", "ru", u8"Русский", "Russian", u8"Наслаждайтесь обучением на вашем языке",
                u8"Возвращение к вашему языку" },
            { "Chinese", "zh-CN", u8"中文", "Chinese", u8"享受用您的语言学习", u8"返回您的语言" },
            { "French", "fr", u8"Français", "French", u8"Profitez de l'apprentissage dans votre langue",
                u8"Retour à votre langue" },
            { "German", "de", "Deutsch", "German", u8"Genießen Sie das Lernen in Ihrer Sprache",
                u8"Rückkehr zu Ihrer Sprache" },
            { "Spanish", "es", u8"Español", "Spanish", "Disfruta aprendiendo en tu idioma",
                "Volviendo a tu idioma" },
            { "Italian", "it", "Italiano", "Italian", "Goditi l'apprendimento nella tua lingua",
                "Ritorno alla tua lingua" },
            { "Hebrew", "he", u8"עברית", "Hebrew", u8"תהנו מלמידה בשפתכם", u8"חזרה לשפתכם" },
            { "Albanian", "sq", "Shqip", "Albanian", u8"Shijoni të mësuarit në gjuhën tuaj",
                u8"Kthimi në gjuhën tuaj" },
            { "Turkish", "tr", u8"Türkçe", "Turkish", u8"Kendi dilinizde öğrenmenin keyfini çıkarın",
                u8"Dilinize geri dönmek" },
            { "Vietnamese", "vi", u8"Tiếng Việt", "Vietnamese",
                u8"Thưởng thức việc học bằng ngôn ngữ của bạn", u8"Quay lại ngôn ngữ của bạn" },
            { "Hungarian", "hu", "Magyar", "Hungarian", u8"Élvezd a tanulást a saját nyelveden",
                u8"Visszatérés a saját nyelvedre" },
            { "Romanian", "ro", u8"Română", "Romanian", u8"Bucură-te de învățare în limba ta",
                "Revenirea la limba ta" },
            { "Portuguese", "pt", u8"Português", "Portuguese", "Aproveite o aprendizado no seu idioma",
                "Retornando ao seu idioma" },
            { "Polish", "pl", "Polski", "Polish", u8"Ciesz się nauką w swoim języku",
                u8"Powrót do twojego języka" },
            { "Arabic", "ar", u8"العربية", "Arabic", u8"استمتع بالتعلم بلغتك", u8"العودة إلى لغتك" },
            { "Bulagarian", "bg", u8"Български", "Bulagarian", u8"Насладете се на ученето на вашия език",
                u8"Връщане към вашия език" },
            { "Kazakh", "kk", u8"Қазақша", "Kazakh ", u8"Өз тіліңізде оқуды рақаттаныңыз",
                u8"Өз тіліңізге оралу" },
            { "Hindi", "hi-IN", u8"हिन्दी", "Hindi ", u8"अपनी भाषा में सीखने का आनंद लें",
                u8"आपकी भाषा में वापस जा रहे हैं" },
        };
        // The order of the rows matters beyond this test: rows 2, 3, 16 and 18 are looked up by
        // index in lookups_data(), and the dialog's combo box follows the same order.
        QCOMPARE(CWorkbooksManager::languagesTable.size(), 19);
        for (int i = 0; i < 19; ++i) {
            const WorkbookLangauge &row = CWorkbooksManager::languagesTable.at(i);
            // The six fields are compared as one list, in the order given above the expected rows.
            // The blank at the end of two search names counts.
            const QStringList actual { row.m_name, row.m_code, row.m_nativeName, row.m_searchName,
                row.m_welcomePhrase, row.m_returnPhrase };
            QCOMPARE(actual, languages.at(i));
        }
    }

    void lookups_data()
    {
        // Names the function to run. Each function uses either the text or the number, and the
        // other column is filler.
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        // Always text, so that one column serves all functions; indexes are converted, and "-1"
        // stands for not found.
        QTest::addColumn<QString>("expected");

        QTest::newRow("code to language, any case") << "languageCodeToLanguage"
                                                    << "zH-cN" << 0 << "Chinese";
        QTest::newRow("code to language, upper") << "languageCodeToLanguage"
                                                 << "ZH-CN" << 0 << "Chinese";
        QTest::newRow("code to language, miss") << "languageCodeToLanguage"
                                                << "xx" << 0 << "";
        // Only codes are searched, so a language name finds nothing here, whereas
        // languageCodeToIndex accepts both.
        QTest::newRow("code to language, name is no code") << "languageCodeToLanguage"
                                                           << "French" << 0 << "";
        QTest::newRow("language to code, any case") << "languageToLanguageCode"
                                                    << "fRENCH" << 0 << "fr";
        // The reverse lookup goes by the English name alone, although it ignores case.
        QTest::newRow("language to code, native name") << "languageToLanguageCode" << u8"Français" << 0 << "";
        QTest::newRow("code to index, code") << "languageCodeToIndex"
                                             << "fr" << 0 << "3";
        QTest::newRow("code to index, name") << "languageCodeToIndex"
                                             << "French" << 0 << "3";
        // Unlike languageCodeToLanguage, this lookup is case-sensitive: "fr" gives 3 and "FR"
        // gives -1.
        QTest::newRow("code to index, exact case") << "languageCodeToIndex"
                                                   << "FR" << 0 << "-1";
        // Row 18 has the name "Hindi" and the search name "Hindi " with a blank. The plain name
        // matches, and the next row shows that the search name is not consulted.
        QTest::newRow("code to index, name without blank") << "languageCodeToIndex"
                                                           << "Hindi" << 0 << "18";
        QTest::newRow("code to index, search name") << "languageCodeToIndex"
                                                    << "Hindi " << 0 << "-1";
        QTest::newRow("index to code") << "indexToLanguageCode"
                                       << "" << 2 << "zh-CN";
        // The table has 19 rows, so 19 is the first index outside it. Indexes outside give empty
        // text rather than a failed access.
        QTest::newRow("index to code, past the end") << "indexToLanguageCode"
                                                     << "" << 19 << "";
        QTest::newRow("index to code, negative") << "indexToLanguageCode"
                                                 << "" << -1 << "";
        QTest::newRow("index to language") << "indexToLanguage"
                                           << "" << 16 << "Bulagarian";
        QTest::newRow("index to language, outside") << "indexToLanguage"
                                                    << "" << 19 << "";
        QTest::newRow("settings language") << "getWorkbooksLanguage"
                                           << "fr" << 0 << "fr";
        // A stored code must match exactly; otherwise the English row is used, as it is for an
        // unknown or empty one.
        QTest::newRow("settings language, exact case") << "getWorkbooksLanguage"
                                                       << "FR" << 0 << "en";
        QTest::newRow("settings language, unknown") << "getWorkbooksLanguage"
                                                    << "xx" << 0 << "en";
        QTest::newRow("settings language, empty") << "getWorkbooksLanguage"
                                                  << "" << 0 << "en";
        QTest::newRow("topic code to index") << "categoryCodeToIndex"
                                             << "" << 6 << "5";
        // Codes begin at 1, so 0 matches no topic.
        QTest::newRow("topic code to index, miss") << "categoryCodeToIndex"
                                                   << "" << 0 << "-1";
        QTest::newRow("topic code to name") << "categoryCodeToCategory"
                                            << "" << 7 << "Math";
        QTest::newRow("topic code to name, miss") << "categoryCodeToCategory"
                                                  << "" << 8 << "";
        QTest::newRow("index to topic") << "indexToCategory"
                                        << "" << 0 << "Physics";
        QTest::newRow("index to topic, outside") << "indexToCategory"
                                                 << "" << 7 << "";
        // The text is searched for a topic name inside it. "Biology" is there, but "The Human
        // Body" is not, so the answer is row 3.
        QTest::newRow("topic in text") << "categoryToIndex"
                                       << "Human Biology" << 0 << "3";
        // Energy stands first in the text, yet Physics wins because the rows are tried in table
        // order and Physics is row 0.
        QTest::newRow("topic in text, table order") << "categoryToIndex"
                                                    << "Energy and Physics" << 0 << "0";
        QTest::newRow("topic in text, whole name") << "categoryToIndex"
                                                   << "The Human Body" << 0 << "5";
        QTest::newRow("topic in text, case-sensitive") << "categoryToIndex"
                                                       << "physics" << 0 << "-1";
        QTest::newRow("rate code to index, first") << "rateCodeToIndex"
                                                   << "" << 1 << "0";
        QTest::newRow("rate code to index, last") << "rateCodeToIndex"
                                                  << "" << 14 << "13";
        // With 15 below, this checks both neighbours of the valid codes 1 to 14.
        QTest::newRow("rate code to index, 0") << "rateCodeToIndex"
                                               << "" << 0 << "-1";
        QTest::newRow("rate code to index, 15") << "rateCodeToIndex"
                                                << "" << 15 << "-1";
        QTest::newRow("samples to index") << "numSamplesToIndex"
                                          << "" << 250000 << "13";
        // There is no rounding to a near count: 30 lies between 20 and 50 and is simply not found.
        QTest::newRow("samples to index, miss") << "numSamplesToIndex"
                                                << "" << 30 << "-1";
    }
    void lookups()
    {
        QFETCH(QString, lookup);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, expected);
        using M = CWorkbooksManager;
        // Built anew for each data row, with lambdas that read the fetched values by reference.
        // Only the one asked for is called, which matters because one of them changes the
        // settings.
        const QHash<QString, std::function<QString()>> run {
            { "languageCodeToLanguage", [&] { return M::languageCodeToLanguage(text); } },
            { "languageToLanguageCode", [&] { return M::languageToLanguageCode(text); } },
            { "languageCodeToIndex", [&] { return QString::number(M::languageCodeToIndex(text)); } },
            { "indexToLanguageCode", [&] { return M::indexToLanguageCode(number); } },
            { "indexToLanguage", [&] { return M::indexToLanguage(number); } },
            { "getWorkbooksLanguage",
                [&] {
                    // getWorkbooksLanguage() takes no argument and reads the settings, so the
                    // row's text has to be stored there first.
                    m_settings->m_workbooksLanguage = text;
                    return M::getWorkbooksLanguage().m_code;
                } },
            { "categoryCodeToIndex", [&] { return QString::number(M::categoryCodeToIndex(number)); } },
            { "categoryCodeToCategory", [&] { return M::categoryCodeToCategory(number); } },
            { "indexToCategory", [&] { return M::indexToCategory(number); } },
            { "categoryToIndex", [&] { return QString::number(M::categoryToIndex(text)); } },
            { "rateCodeToIndex", [&] { return QString::number(M::rateCodeToIndex(number)); } },
            { "numSamplesToIndex", [&] { return QString::number(M::numSamplesToIndex(number)); } },
        };
        // A misspelt name in the data would otherwise yield an empty std::function, and calling
        // that throws.
        QVERIFY(run.contains(lookup));
        QCOMPARE(run.value(lookup)(), expected);
    }

    void conversions_data()
    {
        QTest::addColumn<bool>("toSeconds");
        // Seconds or samples, depending on the direction in the first column.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("expected");
        // The sample at time zero counts too: 60 intervals of 1 s need 61 samples.
        QTest::newRow("60 s at 1 s") << false << 60 << 6 << 61;
        // 10 s hold 1000 intervals of 0.01 s, plus the first sample.
        QTest::newRow("10 s at 0.01 s") << false << 10 << 10 << 1001;
        QTest::newRow("1 s at 0.1 s") << false << 1 << 7 << 11;
        QTest::newRow("0 s at code 0") << false << 0 << 0 << 1;
        // 7200 / 3600 = 2 intervals, so 3 samples.
        QTest::newRow("7200 s at 1 h") << false << 7200 << 1 << 3;
        // A single sample spans no interval, whatever the rate.
        QTest::newRow("1 sample at 1 s") << true << 1 << 6 << 0;
        QTest::newRow("1 sample at 1 h") << true << 1 << 1 << 0;
        QTest::newRow("61 samples at 1 s") << true << 61 << 6 << 60;
        // Two samples enclose one interval, here of 3600 s.
        QTest::newRow("2 samples at 1 h") << true << 2 << 1 << 3600;
        // Eleven samples are ten intervals of 0.01 s, or 0.1 s, and whole seconds leave 0.
        QTest::newRow("truncated toward zero") << true << 11 << 10 << 0;
        // Ten intervals at the fallback of 1 s give 10.
        QTest::newRow("unknown rate code is 1 s") << true << 11 << 99 << 10;
        // Values from downloaded and saved files, beyond what a run or an int can hold.
        QTest::newRow("largest duration at 1 us") << false << INT_MAX << 15 << runduration::MaxSamples;
        // 2147483647 / 3600 is 596523 whole hours, plus the first sample.
        QTest::newRow("largest duration at 1 h") << false << INT_MAX << 1 << 596524;
        // A duration below zero counts as zero and still gives the one starting sample.
        QTest::newRow("negative duration") << false << -5 << 6 << 1;
        QTest::newRow("smallest duration") << false << INT_MIN << 10 << 1;
        // The product of intervals and 3600 s does not fit an int, so the result stops at INT_MAX.
        QTest::newRow("largest count at 1 h") << true << INT_MAX << 1 << INT_MAX;
        // Taking one off INT_MIN would overflow an int; the expected answer for counts below one
        // is 0.
        QTest::newRow("smallest count") << true << INT_MIN << 6 << 0;
        // No samples must give 0, not minus one interval of 3600 s.
        QTest::newRow("no samples") << true << 0 << 1 << 0;
    }
    void conversions()
    {
        QFETCH(bool, toSeconds);
        QFETCH(int, value);
        QFETCH(int, rateCode);
        QFETCH(int, expected);
        // QCOMPARE prints the expression it is given, so separate calls let a failure name the
        // conversion that went wrong.
        if (toSeconds)
            QCOMPARE(CWorkbooksManager::numSamplesToSeconds(value, rateCode), expected);
        else
            QCOMPARE(CWorkbooksManager::secondsToNumSamples(value, rateCode), expected);
    }

    void userLoginOpensTheDialog()
    {
        // Some status other than 0, so that the reset by userLogin() shows.
        m->m_loginStatus = 4;
        m->userLogin();
        QCOMPARE(m->m_loginStatus, 0);
        WorkbookLoginDialog *dialog = m_workspace->m_pWorkbookLoginDialog;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The dialog stays on top without blocking the other windows.
        QVERIFY(!dialog->isModal());
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The workspace is the parent, so the dialog is deleted with it in cleanup().
        QCOMPARE(dialog->parent(), m_workspace.get());
        QCOMPARE(dialog->m_pSettings, m_settings.get());
        QCOMPARE(dialog->m_pSignals, CSorvantaSignals::m_pGlobalSorvantaSignals);
    }

    void userLogoutInOrder()
    {
        m->m_currentUser = "ann";
        m->m_workgroup = "group";
        m->m_loggedIn = true;
        m->m_pReviewList->addWorkbook(record("r"));
        m->m_pWorkgroupLoginList->addWorkbook(record("g"));
        // On the saved list, so that the count after logout shows which lists are left alone.
        m->m_pSavedList->addWorkbook(record("s"));
        QStringList atSignal;
        // Signal and receiver share a thread, so this runs inside userLogout() and records the
        // state halfway through it.
        connect(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::WorkbooksLoginStatus,
            m_hubContext.get(), [&] {
                atSignal << m->m_currentUser << m->m_workgroup << QString::number(m->m_pReviewList->count())
                         << QString::number(m->m_loggedIn);
            });
        m->userLogout();
        QCOMPARE(m_hubEvents, QStringList { "WorkbooksLoginStatus 3" });
        // The name goes before the status, the rest after it; the workspace, told first, has
        // already let the workgroup go.
        QCOMPARE(atSignal, (QStringList { "", "", "1", "1" }));
        QVERIFY(m->m_currentUser.isEmpty() && m->m_workgroup.isEmpty());
        QCOMPARE(m->m_pReviewList->count(), 0);
        QCOMPARE(m->m_pWorkgroupLoginList->count(), 0);
        // Logging out empties the review and workgroup login lists but keeps the saved workbooks.
        QCOMPARE(m->m_pSavedList->count(), 1);
        QCOMPARE(m->m_loggedIn, false);
    }

    void setCurrentUserDerivesTheStore()
    {
        // With no user, the id 0 is still stored as the text "0", not as an empty string.
        m->setCurrentUser(QString(), 0, false);
        QCOMPARE(m->m_userId, QString("0"));
        QVERIFY(m->m_currentUser.isEmpty());
        m->setCurrentUser("bob", 42, true);
        QCOMPARE(m->m_currentUser, QString("bob"));
        QCOMPARE(m->m_userId, QString("42"));
        QCOMPARE(m->m_isReviewer, true);
        // Changing the user only sets state; it starts no download and raises no signal.
        QCOMPARE(downloads(), QStringList());
        QCOMPARE(m_hubEvents, QStringList());
        // The saved folder's path follows from the user name. It is only worked out here: the next
        // check finds no folder for bob.
        QCOMPARE(m->m_pCache->m_savedFolder, configFolder() + "/WB0/bob/saved");
        QCOMPARE(m->userNameFolderExists("bob"), false);
        // The workspace reports a failed login in a box.
        ScriptedPrompt prompt;
        // The prompt backend is global, so the old one is kept and put back before the checks. A
        // failing check leaves the function at once, and the backend would then point to a local
        // object that is gone.
        CPrompt *previous = CPrompt::setBackend(&prompt);
        m->setLoginStatus(2);
        CPrompt::setBackend(previous);
        QCOMPARE(m_hubEvents, QStringList { "WorkbooksLoginStatus 2" });
        QCOMPARE(prompt.texts(), QStringList { "Login Failed!" });
    }

    // A refused certificate must not read as a wrong password.
    void loginRefusedForTheCertificateSaysSo()
    {
        // Writes the same addresses with an empty certificate file name, so the server's
        // certificate cannot be verified.
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), QString());
        m_settings->m_workbookLastUser = QString("anna");
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        m_workspace->onWorkbooksStartLogin(0);
        // The refusal comes back through the network code, so the event loop has to run until the
        // message appears.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.texts().isEmpty(), 30000);
        CPrompt::setBackend(previous);
        const QString prefix = "Login Failed!\nThe server's certificate could not be verified: ";
        QVERIFY2(prompt.texts().first().startsWith(prefix), qPrintable(prompt.texts().first()));
        // Something must follow the prefix, so that the user also reads the reason.
        QVERIFY(prompt.texts().first().size() > prefix.size());
        // The connection ends during the TLS handshake, so no request, and with it no login data,
        // gets as far as the server's log.
        QVERIFY(m_server.log().isEmpty());
    }

    void loginFinishedOpensTheCreateDialogOnce()
    {
        m->m_pendingCreate = true;
        // Starts as true, so that finding false later proves the lambda ran before the manager set
        // its flag.
        bool loggedInAtTab = true;
        connect(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::ShowMyWorkbooksTab,
            m_hubContext.get(), [&] { loggedInAtTab = m->m_loggedIn; });
        // Work the login reply queued: the login starts it.
        m->m_pDownloader->addIconDownload(record("i"));
        m->m_pDownloader->addDataFileDownload(record("d"));
        QStringList created;
        // Notes the class of each dialog that opens and rejects it, which lets a blocking dialog
        // return.
        DialogAnswerer answerer({ [&created](QDialog *dialog) {
            created << dialog->metaObject()->className();
            dialog->reject();
        } });
        QElapsedTimer clock;
        clock.start();
        m->loginFinished();
        // Both entries have moved from queued to running, while nothing has finished because the
        // event loop has not run.
        QCOMPARE(downloads(), (QStringList { "running icon i", "running data d" }));
        QCOMPARE(m_hubEvents, QStringList { "ShowMyWorkbooksTab" });
        QCOMPARE(loggedInAtTab, false);
        QCOMPARE(m->m_loggedIn, true);
        // The request is used up right away, although the dialog itself opens later from a timer.
        // This is what keeps a second login from asking again.
        QCOMPARE(m->m_pendingCreate, false);

        // A second login before the timer fires asks for nothing more.
        m->loginFinished();
        // Still none seen: the timer cannot fire before the wait below.
        QCOMPARE(answerer.m_seen, 0);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.m_seen, 1, 30000);
        // The 10 ms allow for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= CWorkbooksManager::CreateDialogDelayMs - 10);
        // Twice the delay is long enough for a second dialog to have appeared if the second login
        // had asked for one.
        QTest::qWait(2 * CWorkbooksManager::CreateDialogDelayMs);
        QCOMPARE(created, QStringList { "CWorkbookEditDialog" });
        QCOMPARE(answerer.m_seen, 1);
    }

    void addLoginWorkbook_data()
    {
        QTest::addColumn<bool>("forReview");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("preview");
        // The lists the record must end up on, in the order review, workgroup, saved.
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("downloads");
        // The kinds of file requested, in order: 0 is the icon, 1 the data file and 2 the preview.
        QTest::addColumn<QList<int>>("items");

        // The own workbook's previews start at once; the rest waits for the login's start.
        const QStringList own { "queued icon w", "running preview w", "queued data w" };
        const QStringList ownNoPreview { "queued icon w", "queued data w" };
        // The preview is left out for a record under review, even when it has one.
        const QStringList review { "queued icon w", "queued data w" };

        QTest::newRow("for review") << true << "" << false << true << QStringList { "review" } << review
                                    << QList<int> { 0, 1 };
        // A workgroup record is only listed; nothing is downloaded for it during the login.
        QTest::newRow("workgroup") << false << "g1" << false << true << QStringList { "workgroup" }
                                   << QStringList() << QList<int>();
        // With both marks set, the review list takes the record and the workgroup list does not.
        QTest::newRow("review wins over workgroup")
            << true << "g1" << false << false << QStringList { "review" } << review << QList<int> { 0, 1 };
        QTest::newRow("own") << false << "" << true << true << QStringList { "saved" } << own
                             << QList<int> { 0, 2, 1 };
        QTest::newRow("own without preview")
            << false << "" << true << false << QStringList { "saved" } << ownNoPreview << QList<int> { 0, 1 };
        // Being one's own is decided separately from the review mark, so the record is on two
        // lists, yet its icon and data file are queued only once.
        QTest::newRow("for review and own") << true << "" << true << true << QStringList { "review", "saved" }
                                            << own << QList<int> { 0, 2, 1 };
        QTest::newRow("workgroup and own")
            << false << "g1" << true << false << QStringList { "workgroup", "saved" } << ownNoPreview
            << QList<int> { 0, 1 };
        // Someone else's record with neither mark goes on no list and starts nothing.
        QTest::newRow("other") << false << "" << false << true << QStringList() << QStringList()
                               << QList<int>();
    }
    void addLoginWorkbook()
    {
        QFETCH(bool, forReview);
        QFETCH(QString, workgroup);
        QFETCH(bool, own);
        QFETCH(bool, preview);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, downloads);
        QFETCH(QList<int>, items);

        // Must come before the record is added, because ownership is decided by comparing the
        // author id with this user's 42.
        m->setCurrentUser("me", 42, false);
        CWorkbook *w = record("w");
        w->m_forReview = forReview;
        w->m_workgroupId = workgroup;
        w->m_authorId = own ? 42 : 7;
        if (preview)
            w->m_thumb1 = fileAddress("t1.png");
        m->addLoginWorkbook(w);

        QStringList in;
        if (m->m_pReviewList->m_list.contains(w))
            in << "review";
        if (m->m_pWorkgroupLoginList->m_list.contains(w))
            in << "workgroup";
        if (m->m_pSavedList->m_list.contains(w))
            in << "saved";
        QCOMPARE(in, lists);
        // Nothing from a login goes to the downloads list, whichever row it is.
        QCOMPARE(m->m_pDownloadsList->count(), 0);
        // The saved mark is set for the user's own records only.
        QCOMPARE(w->m_saved, own);
        // The fetched column hides the method of the same name, hence the explicit this.
        QCOMPARE(this->downloads(), downloads);
        QCOMPARE(w->m_downloadItems, items);
    }

    void loadCachedWorkbook()
    {
        CWorkbook *plain = record("p");
        CWorkbook *grouped = record("g");
        // The workgroup id alone decides which list a cached record joins.
        grouped->m_workgroupId = "team";
        m->loadCachedWorkbook(plain);
        m->loadCachedWorkbook(grouped);
        QCOMPARE(ids(m->m_pDownloadsList), QStringList { "p" });
        QCOMPARE(ids(m->m_pWorkgroupLoginList), QStringList { "g" });
        QVERIFY(m->workbookIsInDownloads("p"));
        // Being cached is not enough: the check covers the downloads list, and the grouped record
        // is on another one.
        QVERIFY(!m->workbookIsInDownloads("g"));
        // The records come from the cache, so loading them requests no files.
        QVERIFY(downloads().isEmpty());
    }

    void storeAndWorkgroupRecordsKeepTheListedOne()
    {
        CWorkbook *first = record("s");
        // Another object with the same id, to show that duplicates are told by id and not by
        // pointer.
        CWorkbook *again = record("s");
        m->addStoreWorkbook(first);
        // The store only queues its icons; getStoreFinished() below starts them together.
        QCOMPARE(downloads(), QStringList { "queued icon s" });
        QCOMPARE(m_hubEvents, QStringList { "WorkbooksRefresh" });
        QCOMPARE(first->m_downloadItems, QList<int> { 0 });
        m->addStoreWorkbook(again);
        QCOMPARE(downloads(), QStringList { "queued icon s" });
        // The duplicate is dropped silently, with neither a refresh signal nor a download.
        QCOMPARE(m_hubEvents.size(), 1);
        QCOMPARE(m->m_pStoreList->m_list, QList<CWorkbook *> { first });
        QVERIFY(again->m_downloadItems.isEmpty());
        m->getStoreFinished();
        QCOMPARE(downloads(), QStringList { "running icon s" });

        // A workgroup member starts its own icon and data file.
        CWorkbook *member = record("m");
        m->addWorkgroupWorkbook(member);
        // The store icon is still running because no events were processed since it was started.
        QCOMPARE(downloads(), (QStringList { "running icon s", "running icon m", "running data m" }));
        QCOMPARE(m_hubEvents, (QStringList { "WorkbooksRefresh", "WorkbooksRefresh" }));
        QCOMPARE(member->m_downloadItems, (QList<int> { 0, 1 }));
        m->addWorkgroupWorkbook(record("m"));
        // Three as before: the repeated member is not downloaded again.
        QCOMPARE(downloads().size(), 3);
        QCOMPARE(m->m_pWorkgroupList->m_list, QList<CWorkbook *> { member });

        m->clearStoreLists();
        m->clearWorkgroupLists();
        QCOMPARE(m->m_pStoreList->count() + m->m_pWorkgroupList->count(), 0);
        // Clearing the lists does not delete the records, so the member can still be read.
        QCOMPARE(member->m_id, QString("m"));
    }

    void addSavedWorkbookReplacesById()
    {
        CWorkbook *a = record("a");
        // This local name hides the browser member for the rest of the function.
        CWorkbook *b = record("b");
        CWorkbook *newA = record("a");
        m->addSavedWorkbook(a);
        m->addSavedWorkbook(b);
        m->addSavedWorkbook(newA);
        // The saved list works the other way round from the store: the new record replaces the old
        // one with its id and goes to the end, so b moves to the front.
        QCOMPARE(m->m_pSavedList->m_list, (QList<CWorkbook *> { b, newA }));
    }

    void removalsAndUpload()
    {
        CWorkbook *d = record("d");
        m->m_pDownloadsList->addWorkbook(d);
        // The same record is on two lists, and after the removals below it must be on neither.
        m->m_pWorkgroupLoginList->addWorkbook(d);
        m->m_pReviewList->addWorkbook(record("r"));
        // Each removal but the store's refreshes the browser.
        for (const auto &remove : QList<std::function<void()>> { [&] { m->removeDownloadWorkbook("d"); },
                 [&] { m->removeReviewWorkbook("r"); }, [&] { m->deleteSavedWorkbook("s"); } }) {
            // Armed again on each pass, since a refresh uses the flags up. The id "s" is on no
            // list here, yet its removal refreshes too.
            expectRefresh();
            remove();
            QVERIFY(refreshed());
        }
        expectRefresh();
        m->removeStoreWorkbook(d);
        QVERIFY(!refreshed());
        QCOMPARE(
            m->m_pDownloadsList->count() + m->m_pWorkgroupLoginList->count() + m->m_pReviewList->count(), 0);

        // The first publish moves the saved folder to the server's id; a failed save keeps it.
        m->setCurrentUser("anna", 7, false);
        // Read only after the user is set, because the folder is derived from the user name.
        const QString saved = m->m_pCache->m_savedFolder;
        QVERIFY(m->m_pCache->createSavedWorkbookfolder("x_tmp"));
        CWorkbook *uploading = record("x_tmp");
        // handleUploadedWorkbook() receives just the new id; the record it applies to is this one.
        m->m_pUploadingWorkbook = uploading;
        m->handleUploadedWorkbook("1234");
        QCOMPARE(uploading->m_id, QString("1234"));
        // The saved file is found under the new id and the old folder is gone, so the folder was
        // moved, not copied.
        QVERIFY(QFileInfo::exists(saved + "/1234/saveWorkbook.j"));
        QVERIFY(!QFileInfo::exists(saved + "/x_tmp"));
        QVERIFY(m->m_pCache->createSavedWorkbookfolder("y_tmp"));
        uploading->m_id = "y_tmp";
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        // The slash makes this a path rather than one folder name, so the rename fails.
        m->handleUploadedWorkbook("a/b");
        // The message may come through the event loop, so the check is repeated until it matches.
        QTRY_COMPARE(prompt.texts(),
            QStringList { "The workbook was published, but its local copy could not be renamed." });
        CPrompt::setBackend(previous);
        // The record keeps its old id so that it still matches the folder on disk.
        QCOMPARE(uploading->m_id, QString("y_tmp"));
        QVERIFY(QFileInfo::exists(saved + "/y_tmp"));
    }

    void storeDisplay_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QList<int>>("measurements");
        QTest::addColumn<QList<int>>("grades");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");

        const QStringList all { "1", "2", "3", "4", "9" };
        const QList<int> allKinds { WM_TEMPERATURE, WM_PRESSURE, WM_PH };
        const QList<int> allGrades { 0, 1, 2, 3 };
        // An empty topic filter lets nothing through, whereas records without measurements or
        // grades pass even when those filters are empty.
        QTest::newRow("empty topic filter shows nothing")
            << QStringList() << allKinds << allGrades << "" << QStringList();
        // The expected ids follow topic codes 1, 2, 3, 4 and 9, not the order in which the store
        // holds them.
        QTest::newRow("everything, sorted by topic")
            << all << allKinds << allGrades << ""
            << QStringList { "motion", "acids", "water", "boyle", "odd" };
        QTest::newRow("topics") << QStringList { "2", "4" } << allKinds << allGrades << ""
                                << QStringList { "acids", "boyle" };
        // The other three are dropped because they carry a measurement that the empty filter does
        // not contain.
        QTest::newRow("records without measurements pass any measurement filter")
            << all << QList<int>() << QList<int>() << "" << QStringList { "motion", "odd" };
        // Only acids falls out: its single measurement is pH, which is not in the filter.
        QTest::newRow("measurements") << all << QList<int> { WM_PRESSURE, WM_TEMPERATURE } << allGrades << ""
                                      << QStringList { "motion", "water", "boyle", "odd" };
        // One shared grade is enough: acids has 2 and 3. Water with 1 and boyle with 0 go, while
        // motion and odd have no grades and pass.
        QTest::newRow("grade levels")
            << all << allKinds << QList<int> { 3 } << "" << QStringList { "motion", "acids", "odd" };
        // The search text becomes "temp" and is found in "Measuring temperature in water".
        QTest::newRow("search is lower-cased")
            << all << allKinds << allGrades << "TEMP" << QStringList { "water" };
        QTest::newRow("search with no hit") << all << allKinds << allGrades << "xyz" << QStringList();
    }
    void storeDisplay()
    {
        QFETCH(QStringList, topics);
        QFETCH(QList<int>, measurements);
        QFETCH(QList<int>, grades);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);

        struct Item {
            const char *id;
            int topic;
            QList<WorkbookMeasurement> kinds;
            QList<int> grades;
            const char *title;
        };
        // Listed out of topic order on purpose, so that the sorting shows in the result.
        const QList<Item> store {
            { "odd", 9, {}, {}, "Odd One" },
            { "water", 3, { WM_TEMPERATURE }, { 1 }, "Measuring temperature in water" },
            { "boyle", 4, { WM_PRESSURE }, { 0 }, "Boyle's Law" },
            { "motion", 1, {}, {}, "Motion" },
            { "acids", 2, { WM_PH }, { 2, 3 }, "Acids" },
        };
        for (const Item &item : store) {
            CWorkbook *w = record(item.id, item.topic);
            w->m_measurements = item.kinds;
            w->m_gradeLevels = item.grades;
            w->m_title = item.title;
            m->m_pStoreList->addWorkbook(w);
        }
        // Kept but not applied: the store request carries the language.
        m->m_languagesFilter = QStringList { "zz" };
        m->m_searchText = search;
        // Left over from an earlier display. It must vanish, since the display list is rebuilt and
        // not added to.
        m->m_pDisplayStoreList->addWorkbook(record("stale"));
        expectRefresh();
        m->updateFilters(topics, measurements, grades);
        QCOMPARE(ids(m->m_pDisplayStoreList), shown);
        QCOMPARE(m->m_topicsFilter, topics);
        QCOMPARE(m->m_measurementsFilter, measurements);
        QCOMPARE(m->m_gradeLevelsFilter, grades);
        QCOMPARE(m->m_searchText, search);
        QVERIFY(refreshed());
        // Filtering works on records already listed and requests no files.
        QVERIFY(downloads().isEmpty());
    }

    void storeRequests()
    {
        m_settings->m_workbooksLanguage = QString("de");
        // The search text is also sent to the server as a workgroup id, besides filtering the
        // store.
        m->searchWorkbooks("Group 7");
        QCOMPARE(m->m_searchText, QString("Group 7"));
        // Once the deleted records are dealt with, the full store request follows, in the language
        // from the settings.
        m->getStoreDeletedFinished();
        // This request differs by its range, start -1 and end 0, and passes the given topic,
        // language and date on.
        m->getStoreDeletedWorkbooks({ "1" }, { "fr" }, "2020-01-01");
        // The language form keeps the language filter without applying it.
        m->m_pStoreList->addWorkbook(record("p", 1));
        // "Group 7" would otherwise filter out the untitled record added above.
        m->m_searchText.clear();
        expectRefresh();
        m->updateFilters(QStringList { "1" }, QStringList { "xx" });
        QCOMPARE(m->m_languagesFilter, QStringList { "xx" });
        QCOMPARE(ids(m->m_pDisplayStoreList), QStringList { "p" });
        QVERIFY(refreshed());
        // The requests are looked for only now; received() scans the whole log, so their order
        // does not matter.
        QVERIFY(received("/api/v1/getWorkgroup.json",
            R"({"deleted":"false","from_date":"2019-06-01 12:00:00","workgroup_id":"Group 7"})"));
        QVERIFY(received("/api/v1/getStoreWorkbooks.json",
            R"({"end_index":"1000","from_date":"1950-01-01 23:59:00","language_filter":["de"],)"
            R"("start_index":"0","topic_filter":[""]})"));
        QVERIFY(received("/api/v1/getStoreWorkbooks.json",
            R"({"end_index":"0","from_date":"2020-01-01","language_filter":["fr"],"start_index":"-1",)"
            R"("topic_filter":["1"]})"));
    }

    void languageChangeRefetchesTheStore()
    {
        m_settings->m_workbooksLanguage = QString("he");
        // Sets up the cache folders, so that a workbook folder can be created and its removal
        // seen.
        m->m_pCache->init();
        m->m_pCache->createWorkbookFolder("old");
        // Makes sure the folder is really there, or its absence later would prove nothing.
        QVERIFY(QFileInfo::exists(m->m_pCache->m_workbooksFolder + "/old"));
        m->m_pDisplayStoreList->addWorkbook(record("shown"));
        // One icon and one preview are left waiting, and the language change must drop them both.
        m->m_pDownloader->addIconDownload(record("q"));
        m->m_pDownloader->addThumbsDownload(record("q"));
        m->languageChanged();
        QVERIFY(downloads().isEmpty());
        // The browser is never shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the overlay itself was asked to show.
        QVERIFY(!b->m_pTranslationView->isHidden());
        // This flag makes the overlay greet in the new language instead of announcing a return.
        QVERIFY(b->m_pTranslationView->m_languageChanged);
        QVERIFY(!QFileInfo::exists(m->m_pCache->m_workbooksFolder + "/old"));
        QCOMPARE(m->m_pDisplayStoreList->count(), 0);
        // The emptied store view lays its tiles out again.
        QVERIFY(refreshed());
        // The store cache went, so the store is asked for from the beginning.
        QVERIFY(received("/api/v1/getStoreWorkbooks.json",
            R"({"end_index":"1000","from_date":"1950-01-01 23:59:00","language_filter":["he"],)"
            R"("start_index":"0","topic_filter":[""]})"));
    }

    void downloadStoreWorkbook()
    {
        CWorkbook *source = record("s1", 2);
        source->m_thumb1 = fileAddress("t1.png");
        // Set on the source only, to show further down that the copy does not take the grade
        // levels over.
        source->m_gradeLevels = { 1 };
        m->m_pStoreList->addWorkbook(source);
        // The cache folders have to be set up before a download can create its own below them.
        m->m_pCache->init();
        QWidget *shownTab = b->ui->workbooksTabWidget->currentWidget();
        // The browser must start on another tab, or the switch to My Workbooks could not be seen.
        QVERIFY(shownTab != b->m_pMyWorkbooksTab);

        // An id that is not in the store changes nothing: no queue entry, no list entry and no tab
        // switch.
        m->downloadStoreWorkbook("unknown");
        QVERIFY(downloads().isEmpty());
        QCOMPARE(m->m_pDownloadsList->count(), 0);
        QCOMPARE(b->ui->workbooksTabWidget->currentWidget(), shownTab);

        m->downloadStoreWorkbook("s1");
        // All three files start at once here, without waiting for a later call to start them.
        QCOMPARE(downloads(), (QStringList { "running icon s1", "running preview s1", "running data s1" }));
        QCOMPARE(b->ui->workbooksTabWidget->currentWidget(), b->m_pMyWorkbooksTab);
        QVERIFY(QFileInfo::exists(m->m_pCache->m_downloadFolder + "/s1"));
        m->downloadStoreWorkbook("s1");

        // Asking twice for the same id gives two entries; unlike the store list, this one does not
        // drop duplicates.
        QCOMPARE(m->m_pDownloadsList->count(), 2);
        CWorkbook *copy = m->m_pDownloadsList->getWorkbook(0);
        // Each download makes its own record, so later changes to it do not touch the store's.
        QVERIFY(copy != source && copy != m->m_pDownloadsList->getWorkbook(1));
        QCOMPARE(copy->m_id, QString("s1"));
        QCOMPARE(copy->m_thumb1, source->m_thumb1);
        // The copy has no QObject parent, so no parent will delete it.
        QCOMPARE(copy->parent(), nullptr);
        QVERIFY(copy->m_gradeLevels.isEmpty());
        QCOMPARE(copy->m_downloadItems, (QList<int> { 0, 2, 1 }));
        // The requested files are noted on the copy only, and the store keeps its single,
        // unchanged record.
        QVERIFY(source->m_downloadItems.isEmpty());
        QCOMPARE(m->m_pStoreList->count(), 1);
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksManager)
#include "tst_workbooksmanager.moc"
