#include "scriptedprompt.h"
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "setup/runduration.h"
#include "shell/windowsmanager.h"
#include "workbooks/placeholdercalls.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>

#include <functional>
#include <memory>

// The manager as the workspace makes it, with the browser placeholder in place. The store,
// downloader, client and browser placeholders record their calls; hub signals the manager
// raises go into the same record, so one list shows the order of everything it does.
class TestWorkbooksManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_workspace;
    std::unique_ptr<QObject> m_hubContext;
    CWorkbooksManager *m = nullptr;

    static QStringList &calls() { return workbooksPlaceholderCalls(); }
    // The store does its work on disk and records no calls.
    static QStringList withoutStore(QStringList expected)
    {
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                           [](const QString &call) { return call.startsWith("CWorkbooksCache::"); }),
            expected.end());
        return expected;
    }

    CWorkbook *record(const QString &id, int topic = 1)
    {
        CWorkbook *w = m->newWorkbook();
        w->m_id = id;
        w->m_topicCode = topic;
        return w;
    }

    static QStringList ids(const CWorkbooksList *list)
    {
        QStringList out;
        for (const CWorkbook *w : list->m_list)
            out << w->m_id;
        return out;
    }

private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_workspace = std::make_unique<CWindowsManager>(nullptr);
        m_workspace->init();
        m = m_workspace->m_pWorkbooksManager;
        QVERIFY(m);
        QCOMPARE(CWorkbooksManager::p_WorkbooksManager, m);
        QCOMPARE(m->m_pWindowsManager, m_workspace.get());
        m_workspace->m_pWorkbooksDialog = new CWorkbooksDialog(m_workspace.get());

        m_hubContext = std::make_unique<QObject>();
        CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
        QCOMPARE(m->coreSignals(), hub);
        QObject *context = m_hubContext.get();
        connect(hub, &CSorvantaSignals::WorkbooksLoginStatus, context,
            [](int status) { calls() << QString("hub::WorkbooksLoginStatus %1").arg(status); });
        connect(
            hub, &CSorvantaSignals::WorkbooksRefresh, context, [] { calls() << "hub::WorkbooksRefresh"; });
        connect(hub, &CSorvantaSignals::ShowMyWorkbooksTab, context,
            [] { calls() << "hub::ShowMyWorkbooksTab"; });
        calls().clear();
    }
    void cleanup()
    {
        m_hubContext.reset();
        m_workspace.reset();
        QCOMPARE(CWorkbooksManager::p_WorkbooksManager, nullptr);
        m_data.reset();
        m_settings.reset();
        calls().clear();
    }

    void startState()
    {
        QCOMPARE(m->m_loginStatus, 0);
        QCOMPARE(m->m_pOpenedWorkbook, nullptr);
        QCOMPARE(m->m_loggedIn, false);
        QCOMPARE(m->m_pendingCreate, false);
        for (CWorkbooksList *list : { m->m_pDownloadsList, m->m_pSavedList, m->m_pStoreList,
                 m->m_pDisplayStoreList, m->m_pReviewList, m->m_pWorkgroupList, m->m_pWorkgroupLoginList })
            QVERIFY(list && list->count() == 0);
        QVERIFY(m->m_pAPI && m->m_pCache && m->m_pDownloader);
        m->setServer(1);
        QCOMPARE(m->m_server, 1);
        QCOMPARE(m->m_pAPI->m_server, 1);
    }

    // Values typed from the tables as published, independently of the code.
    void tables()
    {
        const QList<QPair<int, QString>> topics { { 1, "Physics" }, { 2, "Chemistry" }, { 3, "Environment" },
            { 4, "Biology" }, { 5, "Energy" }, { 6, "The Human Body" }, { 7, "Math" } };
        QCOMPARE(CWorkbooksManager::topicsTable.size(), topics.size());
        for (int i = 0; i < topics.size(); ++i) {
            QCOMPARE(CWorkbooksManager::topicsTable.at(i).m_code, topics.at(i).first);
            QCOMPARE(CWorkbooksManager::topicsTable.at(i).m_name, topics.at(i).second);
        }

        const QStringList rates { "Every hour", "Every 30 minutes", "Every 10 minutes", "Every minute",
            "Every 10 seconds", "Every second", "10 samples per second", "25 samples per second",
            "50 samples per second", "100 samples per second", "500 samples per second",
            "1000 samples per second", "10000 samples per second", "100000 samples per second" };
        QCOMPARE(CWorkbooksManager::samplingRatesTable.size(), 14);
        for (int i = 0; i < 14; ++i) {
            QCOMPARE(CWorkbooksManager::samplingRatesTable.at(i).m_code, i + 1);
            QCOMPARE(CWorkbooksManager::samplingRatesTable.at(i).m_text, rates.at(i));
        }

        const QList<int> counts { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000, 100000,
            250000 };
        const QStringList countTexts { "10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000",
            "15000", "20000", "100000", "250000" };
        QCOMPARE(CWorkbooksManager::samplesTable.size(), 14);
        for (int i = 0; i < 14; ++i) {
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
        QCOMPARE(CWorkbooksManager::languagesTable.size(), 19);
        for (int i = 0; i < 19; ++i) {
            const WorkbookLangauge &row = CWorkbooksManager::languagesTable.at(i);
            const QStringList actual { row.m_name, row.m_code, row.m_nativeName, row.m_searchName,
                row.m_welcomePhrase, row.m_returnPhrase };
            QCOMPARE(actual, languages.at(i));
        }
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");

        QTest::newRow("code to language, any case") << "languageCodeToLanguage"
                                                    << "zH-cN" << 0 << "Chinese";
        QTest::newRow("code to language, upper") << "languageCodeToLanguage"
                                                 << "ZH-CN" << 0 << "Chinese";
        QTest::newRow("code to language, miss") << "languageCodeToLanguage"
                                                << "xx" << 0 << "";
        QTest::newRow("code to language, name is no code") << "languageCodeToLanguage"
                                                           << "French" << 0 << "";
        QTest::newRow("language to code, any case") << "languageToLanguageCode"
                                                    << "fRENCH" << 0 << "fr";
        QTest::newRow("language to code, native name") << "languageToLanguageCode" << u8"Français" << 0 << "";
        QTest::newRow("code to index, code") << "languageCodeToIndex"
                                             << "fr" << 0 << "3";
        QTest::newRow("code to index, name") << "languageCodeToIndex"
                                             << "French" << 0 << "3";
        QTest::newRow("code to index, exact case") << "languageCodeToIndex"
                                                   << "FR" << 0 << "-1";
        QTest::newRow("code to index, name without blank") << "languageCodeToIndex"
                                                           << "Hindi" << 0 << "18";
        QTest::newRow("code to index, search name") << "languageCodeToIndex"
                                                    << "Hindi " << 0 << "-1";
        QTest::newRow("index to code") << "indexToLanguageCode"
                                       << "" << 2 << "zh-CN";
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
        QTest::newRow("settings language, exact case") << "getWorkbooksLanguage"
                                                       << "FR" << 0 << "en";
        QTest::newRow("settings language, unknown") << "getWorkbooksLanguage"
                                                    << "xx" << 0 << "en";
        QTest::newRow("settings language, empty") << "getWorkbooksLanguage"
                                                  << "" << 0 << "en";
        QTest::newRow("topic code to index") << "categoryCodeToIndex"
                                             << "" << 6 << "5";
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
        QTest::newRow("topic in text") << "categoryToIndex"
                                       << "Human Biology" << 0 << "3";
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
        QTest::newRow("rate code to index, 0") << "rateCodeToIndex"
                                               << "" << 0 << "-1";
        QTest::newRow("rate code to index, 15") << "rateCodeToIndex"
                                                << "" << 15 << "-1";
        QTest::newRow("samples to index") << "numSamplesToIndex"
                                          << "" << 250000 << "13";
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
        const QHash<QString, std::function<QString()>> run {
            { "languageCodeToLanguage", [&] { return M::languageCodeToLanguage(text); } },
            { "languageToLanguageCode", [&] { return M::languageToLanguageCode(text); } },
            { "languageCodeToIndex", [&] { return QString::number(M::languageCodeToIndex(text)); } },
            { "indexToLanguageCode", [&] { return M::indexToLanguageCode(number); } },
            { "indexToLanguage", [&] { return M::indexToLanguage(number); } },
            { "getWorkbooksLanguage",
                [&] {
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
        QVERIFY(run.contains(lookup));
        QCOMPARE(run.value(lookup)(), expected);
    }

    void conversions_data()
    {
        QTest::addColumn<bool>("toSeconds");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("expected");
        QTest::newRow("60 s at 1 s") << false << 60 << 6 << 61;
        QTest::newRow("10 s at 0.01 s") << false << 10 << 10 << 1001;
        QTest::newRow("1 s at 0.1 s") << false << 1 << 7 << 11;
        QTest::newRow("0 s at code 0") << false << 0 << 0 << 1;
        QTest::newRow("7200 s at 1 h") << false << 7200 << 1 << 3;
        QTest::newRow("1 sample at 1 s") << true << 1 << 6 << 0;
        QTest::newRow("1 sample at 1 h") << true << 1 << 1 << 0;
        QTest::newRow("61 samples at 1 s") << true << 61 << 6 << 60;
        QTest::newRow("2 samples at 1 h") << true << 2 << 1 << 3600;
        QTest::newRow("truncated toward zero") << true << 11 << 10 << 0;
        QTest::newRow("unknown rate code is 1 s") << true << 11 << 99 << 10;
        // Values from downloaded and saved files, beyond what a run or an int can hold.
        QTest::newRow("largest duration at 1 us") << false << INT_MAX << 15 << runduration::MaxSamples;
        QTest::newRow("largest duration at 1 h") << false << INT_MAX << 1 << 596524;
        QTest::newRow("negative duration") << false << -5 << 6 << 1;
        QTest::newRow("smallest duration") << false << INT_MIN << 10 << 1;
        QTest::newRow("largest count at 1 h") << true << INT_MAX << 1 << INT_MAX;
        QTest::newRow("smallest count") << true << INT_MIN << 6 << 0;
        QTest::newRow("no samples") << true << 0 << 1 << 0;
    }
    void conversions()
    {
        QFETCH(bool, toSeconds);
        QFETCH(int, value);
        QFETCH(int, rateCode);
        QFETCH(int, expected);
        if (toSeconds)
            QCOMPARE(CWorkbooksManager::numSamplesToSeconds(value, rateCode), expected);
        else
            QCOMPARE(CWorkbooksManager::secondsToNumSamples(value, rateCode), expected);
    }

    void userLoginOpensTheDialog()
    {
        m->m_loginStatus = 4;
        m->userLogin();
        QCOMPARE(m->m_loginStatus, 0);
        WorkbookLoginDialog *dialog = m_workspace->m_pWorkbookLoginDialog;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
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
        m->m_pSavedList->addWorkbook(record("s"));
        QStringList atSignal;
        connect(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::WorkbooksLoginStatus,
            m_hubContext.get(), [&] {
                atSignal << m->m_currentUser << m->m_workgroup << QString::number(m->m_pReviewList->count())
                         << QString::number(m->m_loggedIn);
            });
        m->userLogout();
        QCOMPARE(calls(), withoutStore(QStringList { "hub::WorkbooksLoginStatus 3" }));
        // The name goes before the status, the rest after it; the workspace, told first, has
        // already let the workgroup go.
        QCOMPARE(atSignal, (QStringList { "", "", "1", "1" }));
        QVERIFY(m->m_currentUser.isEmpty() && m->m_workgroup.isEmpty());
        QCOMPARE(m->m_pReviewList->count(), 0);
        QCOMPARE(m->m_pWorkgroupLoginList->count(), 0);
        QCOMPARE(m->m_pSavedList->count(), 1);
        QCOMPARE(m->m_loggedIn, false);
    }

    void setCurrentUserDerivesTheStore()
    {
        m->setCurrentUser(QString(), 0, false);
        QCOMPARE(m->m_userId, QString("0"));
        QVERIFY(m->m_currentUser.isEmpty());
        m->setCurrentUser("bob", 42, true);
        QCOMPARE(m->m_currentUser, QString("bob"));
        QCOMPARE(m->m_userId, QString("42"));
        QCOMPARE(m->m_isReviewer, true);
        QCOMPARE(calls(), QStringList());
        QCOMPARE(m->m_pCache->m_savedFolder, configFolder() + "/WB0/bob/saved");
        QCOMPARE(m->userNameFolderExists("bob"), false);
        // The workspace reports a failed login in a box.
        ScriptedPrompt prompt;
        CPrompt *previous = CPrompt::setBackend(&prompt);
        m->setLoginStatus(2);
        CPrompt::setBackend(previous);
        QCOMPARE(calls().last(), QString("hub::WorkbooksLoginStatus 2"));
        QCOMPARE(prompt.texts(), QStringList { "Login Failed!" });
    }

    void loginFinishedOpensTheCreateDialogOnce()
    {
        m->m_pendingCreate = true;
        bool loggedInAtTab = true;
        connect(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::ShowMyWorkbooksTab,
            m_hubContext.get(), [&] { loggedInAtTab = m->m_loggedIn; });
        QElapsedTimer clock;
        clock.start();
        m->loginFinished();
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksCache::getSavedWorkbooks", "CWorkbooksDownloader::startIconDownloads",
                "CWorkbooksDownloader::startDataFileDownloads", "hub::ShowMyWorkbooksTab" })));
        QCOMPARE(loggedInAtTab, false);
        QCOMPARE(m->m_loggedIn, true);
        QCOMPARE(m->m_pendingCreate, false);

        // A second login before the timer fires asks for nothing more.
        m->loginFinished();
        const QString create = "CWorkbooksDialog::openCreateDialog";
        QVERIFY(!calls().contains(create));
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains(create), 30000);
        QVERIFY(clock.elapsed() >= CWorkbooksManager::CreateDialogDelayMs - 10);
        QTest::qWait(2 * CWorkbooksManager::CreateDialogDelayMs);
        QCOMPARE(calls().count(create), 1);
    }

    void addLoginWorkbook_data()
    {
        QTest::addColumn<bool>("forReview");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<QList<int>>("items");

        const QStringList ownCalls { "CWorkbooksCache::createSavedWorkbookfolder w",
            "CWorkbooksCache::workbookSavedIconExists w", "CWorkbooksDownloader::addIconDownload w",
            "CWorkbooksCache::workbookSavedThumbFileExists w 1", "CWorkbooksDownloader::addThumbsDownload w",
            "CWorkbooksDownloader::startThumbsDownloads", "CWorkbooksCache::workbookSavedDataFileExists w",
            "CWorkbooksDownloader::addDataFileDownload w" };
        QStringList ownNoPreview = ownCalls;
        ownNoPreview.removeAt(3);
        ownNoPreview.removeAt(3);
        ownNoPreview.removeAt(3);
        const QStringList reviewCalls { "CWorkbooksCache::createWorkbookFolder w",
            "CWorkbooksCache::workbookIconExists w", "CWorkbooksDownloader::addIconDownload w",
            "CWorkbooksCache::workbookDataFileExists w", "CWorkbooksDownloader::addDataFileDownload w" };

        QTest::newRow("for review") << true << "" << false << true << QStringList { "review" } << reviewCalls
                                    << QList<int> { 0, 1 };
        QTest::newRow("workgroup") << false << "g1" << false << true << QStringList { "workgroup" }
                                   << QStringList() << QList<int>();
        QTest::newRow("review wins over workgroup")
            << true << "g1" << false << false << QStringList { "review" } << reviewCalls
            << QList<int> { 0, 1 };
        QTest::newRow("own") << false << "" << true << true << QStringList { "saved" } << ownCalls
                             << QList<int> { 0, 2, 1 };
        QTest::newRow("own without preview")
            << false << "" << true << false << QStringList { "saved" } << ownNoPreview << QList<int> { 0, 1 };
        QTest::newRow("for review and own") << true << "" << true << true << QStringList { "review", "saved" }
                                            << ownCalls << QList<int> { 0, 2, 1 };
        QTest::newRow("workgroup and own")
            << false << "g1" << true << false << QStringList { "workgroup", "saved" } << ownNoPreview
            << QList<int> { 0, 1 };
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
        QFETCH(QStringList, expectedCalls);
        QFETCH(QList<int>, items);

        m->setCurrentUser("me", 42, false);
        calls().clear();
        CWorkbook *w = record("w");
        w->m_forReview = forReview;
        w->m_workgroupId = workgroup;
        w->m_authorId = own ? 42 : 7;
        if (preview)
            w->m_thumb1 = "https://host/t1.png";
        m->addLoginWorkbook(w);

        QStringList in;
        if (m->m_pReviewList->m_list.contains(w))
            in << "review";
        if (m->m_pWorkgroupLoginList->m_list.contains(w))
            in << "workgroup";
        if (m->m_pSavedList->m_list.contains(w))
            in << "saved";
        QCOMPARE(in, lists);
        QCOMPARE(m->m_pDownloadsList->count(), 0);
        QCOMPARE(w->m_saved, own);
        QCOMPARE(calls(), withoutStore(expectedCalls));
        QCOMPARE(w->m_downloadItems, items);
    }

    void loadCachedWorkbook()
    {
        CWorkbook *plain = record("p");
        CWorkbook *grouped = record("g");
        grouped->m_workgroupId = "team";
        m->loadCachedWorkbook(plain);
        m->loadCachedWorkbook(grouped);
        QCOMPARE(ids(m->m_pDownloadsList), QStringList { "p" });
        QCOMPARE(ids(m->m_pWorkgroupLoginList), QStringList { "g" });
        QVERIFY(m->workbookIsInDownloads("p"));
        QVERIFY(!m->workbookIsInDownloads("g"));
        QVERIFY(calls().isEmpty());
    }

    void storeAndWorkgroupRecordsKeepTheListedOne()
    {
        CWorkbook *first = record("s");
        CWorkbook *again = record("s");
        m->addStoreWorkbook(first);
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksCache::createWorkbookFolder s", "CWorkbooksCache::workbookIconExists s",
                "CWorkbooksDownloader::addIconDownload s", "hub::WorkbooksRefresh",
                "CWorkbooksCache::workbookInfoExists s", "CWorkbooksCache::saveInfoFile s" })));
        QCOMPARE(first->m_downloadItems, QList<int> { 0 });
        calls().clear();
        m->addStoreWorkbook(again);
        QVERIFY(calls().isEmpty());
        QCOMPARE(m->m_pStoreList->m_list, QList<CWorkbook *> { first });
        QVERIFY(again->m_downloadItems.isEmpty());
        m->getStoreFinished();
        QCOMPARE(calls(), withoutStore(QStringList { "CWorkbooksDownloader::startIconDownloads" }));

        calls().clear();
        CWorkbook *member = record("m");
        m->addWorkgroupWorkbook(member);
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksCache::createWorkbookFolder m", "CWorkbooksCache::workbookIconExists m",
                "CWorkbooksDownloader::addIconDownload m", "CWorkbooksDownloader::startIconDownloads",
                "hub::WorkbooksRefresh", "CWorkbooksCache::workbookDataFileExists m",
                "CWorkbooksDownloader::addDataFileDownload m", "CWorkbooksDownloader::startDataFileDownloads",
                "CWorkbooksCache::workbookInfoExists m", "CWorkbooksCache::saveInfoFile m" })));
        QCOMPARE(member->m_downloadItems, (QList<int> { 0, 1 }));
        calls().clear();
        m->addWorkgroupWorkbook(record("m"));
        QVERIFY(calls().isEmpty());
        QCOMPARE(m->m_pWorkgroupList->m_list, QList<CWorkbook *> { member });

        m->clearStoreLists();
        m->clearWorkgroupLists();
        QCOMPARE(m->m_pStoreList->count() + m->m_pWorkgroupList->count(), 0);
        QCOMPARE(member->m_id, QString("m"));
    }

    void addSavedWorkbookReplacesById()
    {
        CWorkbook *a = record("a");
        CWorkbook *b = record("b");
        CWorkbook *newA = record("a");
        m->addSavedWorkbook(a);
        m->addSavedWorkbook(b);
        m->addSavedWorkbook(newA);
        QCOMPARE(m->m_pSavedList->m_list, (QList<CWorkbook *> { b, newA }));
    }

    void removalsAndUpload()
    {
        CWorkbook *d = record("d");
        m->m_pDownloadsList->addWorkbook(d);
        m->m_pWorkgroupLoginList->addWorkbook(d);
        m->m_pReviewList->addWorkbook(record("r"));
        m->removeDownloadWorkbook("d");
        m->removeReviewWorkbook("r");
        m->deleteSavedWorkbook("s");
        m->removeStoreWorkbook(d);
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksCache::deleteDownloadWorkbookFolder d",
                "CWorkbooksDialog::refreshViews", "CWorkbooksDialog::refreshViews",
                "CWorkbooksCache::deleteSavedWorkbookFolder s", "CWorkbooksCache::getSavedWorkbooks",
                "CWorkbooksDialog::refreshViews", "CWorkbooksCache::deleteWorkbookFolder d" })));
        QCOMPARE(
            m->m_pDownloadsList->count() + m->m_pWorkgroupLoginList->count() + m->m_pReviewList->count(), 0);

        // The first publish moves the saved folder to the server's id; a failed save keeps it.
        m->setCurrentUser("anna", 7, false);
        const QString saved = m->m_pCache->m_savedFolder;
        QVERIFY(m->m_pCache->createSavedWorkbookfolder("x_tmp"));
        CWorkbook *uploading = record("x_tmp");
        m->m_pUploadingWorkbook = uploading;
        m->handleUploadedWorkbook("1234");
        QCOMPARE(uploading->m_id, QString("1234"));
        QVERIFY(QFileInfo::exists(saved + "/1234/saveWorkbook.j"));
        QVERIFY(!QFileInfo::exists(saved + "/x_tmp"));
        QVERIFY(m->m_pCache->createSavedWorkbookfolder("y_tmp"));
        uploading->m_id = "y_tmp";
        m->handleUploadedWorkbook("a/b");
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
        QTest::newRow("empty topic filter shows nothing")
            << QStringList() << allKinds << allGrades << "" << QStringList();
        QTest::newRow("everything, sorted by topic")
            << all << allKinds << allGrades << ""
            << QStringList { "motion", "acids", "water", "boyle", "odd" };
        QTest::newRow("topics") << QStringList { "2", "4" } << allKinds << allGrades << ""
                                << QStringList { "acids", "boyle" };
        QTest::newRow("records without measurements pass any measurement filter")
            << all << QList<int>() << QList<int>() << "" << QStringList { "motion", "odd" };
        QTest::newRow("measurements") << all << QList<int> { WM_PRESSURE, WM_TEMPERATURE } << allGrades << ""
                                      << QStringList { "motion", "water", "boyle", "odd" };
        QTest::newRow("grade levels")
            << all << allKinds << QList<int> { 3 } << "" << QStringList { "motion", "acids", "odd" };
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
        m->m_pDisplayStoreList->addWorkbook(record("stale"));
        m->updateFilters(topics, measurements, grades);
        QCOMPARE(ids(m->m_pDisplayStoreList), shown);
        QCOMPARE(m->m_topicsFilter, topics);
        QCOMPARE(m->m_measurementsFilter, measurements);
        QCOMPARE(m->m_gradeLevelsFilter, grades);
        QCOMPARE(m->m_searchText, search);
        QCOMPARE(calls(), withoutStore(QStringList { "CWorkbooksDialog::refreshViews" }));
    }

    void storeRequests()
    {
        m_settings->m_workbooksLanguage = QString("de");
        m->searchWorkbooks("Group 7");
        QCOMPARE(m->m_searchText, QString("Group 7"));
        m->getStoreDeletedFinished();
        m->getStoreDeletedWorkbooks({ "1" }, { "fr" }, "2020-01-01");
        // The language form keeps the language filter without applying it.
        m->m_pStoreList->addWorkbook(record("p", 1));
        m->m_searchText.clear();
        m->updateFilters(QStringList { "1" }, QStringList { "xx" });
        QCOMPARE(m->m_languagesFilter, QStringList { "xx" });
        QCOMPARE(ids(m->m_pDisplayStoreList), QStringList { "p" });
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksAPI::getWorkgroup Group 7||false|true",
                "CWorkbooksCache::getStoreLastUpdateTime",
                "CWorkbooksAPI::getStoreWorkbooks 0|1000||de|1950-01-01 23:59:00",
                "CWorkbooksAPI::getStoreDeletedWorkbooks 1|fr|2020-01-01",
                "CWorkbooksDialog::refreshViews" })));
    }

    void languageChangedInOrder()
    {
        m_settings->m_workbooksLanguage = QString("he");
        m->m_pDisplayStoreList->addWorkbook(record("shown"));
        CWorkbooksDialog *browser = m_workspace->m_pWorkbooksDialog;
        m->languageChanged();
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksDownloader::stopAllDownloads",
                "CWorkbooksDialog::showTranslationView 1 1", "CWorkbooksCache::clearStoreCache",
                "CWorkbooksCache::getStoreLastUpdateTime", "CWorkbooksDialog::refreshViews",
                "CWorkbooksAPI::getStoreWorkbooks 0|1000||he|1950-01-01 23:59:00" })));
        QCOMPARE(m->m_pDisplayStoreList->count(), 0);
        QVERIFY(browser->m_storeViewRelayout);
    }

    void downloadStoreWorkbookInOrder()
    {
        CWorkbook *source = record("s1", 2);
        source->m_thumb1 = "https://host/t1.png";
        source->m_gradeLevels = { 1 };
        m->m_pStoreList->addWorkbook(source);

        m->downloadStoreWorkbook("unknown");
        QVERIFY(calls().isEmpty());
        QCOMPARE(m->m_pDownloadsList->count(), 0);

        m->downloadStoreWorkbook("s1");
        QCOMPARE(calls(),
            withoutStore((QStringList { "CWorkbooksCache::createDownloadWorkbookFolder s1",
                "CWorkbooksCache::workbookIconExists s1", "CWorkbooksDownloader::addIconDownload s1",
                "CWorkbooksDownloader::startIconDownloads", "CWorkbooksCache::workbookThumbFileExists s1 1",
                "CWorkbooksDownloader::addThumbsDownload s1", "CWorkbooksDownloader::startThumbsDownloads",
                "CWorkbooksCache::workbookDataFileExists s1", "CWorkbooksDownloader::addDataFileDownload s1",
                "CWorkbooksDownloader::startDataFileDownloads", "CWorkbooksDialog::showMyWorkbooksTab" })));
        m->downloadStoreWorkbook("s1");

        QCOMPARE(m->m_pDownloadsList->count(), 2);
        CWorkbook *copy = m->m_pDownloadsList->getWorkbook(0);
        QVERIFY(copy != source && copy != m->m_pDownloadsList->getWorkbook(1));
        QCOMPARE(copy->m_id, QString("s1"));
        QCOMPARE(copy->m_thumb1, source->m_thumb1);
        QCOMPARE(copy->parent(), nullptr);
        QVERIFY(copy->m_gradeLevels.isEmpty());
        QCOMPARE(copy->m_downloadItems, (QList<int> { 0, 2, 1 }));
        QVERIFY(source->m_downloadItems.isEmpty());
        QCOMPARE(m->m_pStoreList->count(), 1);
    }
};

QUVARIN_TEST_MAIN(TestWorkbooksManager)
#include "tst_workbooksmanager.moc"
