/*
 * Qt Test cases that drive the workbooks browser through its widgets, its manager and its signals,
 * then check what it shows, asks the server and stores. For each row init() empties the
 * configuration folder, points fresh settings at a local fake server and attaches a new dialog to
 * the workspace's manager; cleanup() takes this down. Tests put records into the manager's lists
 * or script server replies, act, and compare the manager's state, the server's log and the
 * prompt's recorded texts. A modal dialog blocks its opener in a nested event loop, so its watcher
 * must exist beforehand; replies need the event loop too, so tests wait for idle transfers.
 */
#include "testmain.h"

#include "app/multiaction.h"
#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "fakeworkbooksserver.h"
#include "screensizes.h"
#include "scriptedprompt.h"
#include "shell/windowsmanager.h"
#include "workbooks/ui/workbookdialogs.h"
#include "workbooks/ui/workbookeditdialog.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookslanguagedialog.h"
#include "workbooks/ui/workbookstranslationview.h"
#include "workbooks/ui/workbooksview.h"
#include "workbooks/workbooklogindialog.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include "ui_workbooklogindialog.h"
#include "ui_workbookopendialog.h"
#include "ui_workbooksdialog.h"
#include "ui_workbookviewdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <functional>
#include <memory>

using namespace quvarin::test;

namespace
{

// The pictures are for people to look at, so they go beside the test binary's folder and not into
// the configuration folder, which init() deletes before each row. The path does not depend on the
// directory the test is started from.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Runs the action on the next modal dialog that comes up, then closes it if still open.
class ModalWatcher : public QObject
{
public:
    // Must be constructed before the call that opens the dialog. That call does not return while
    // the dialog is up, and a timer is what still runs inside its nested event loop.
    explicit ModalWatcher(std::function<void(QDialog *)> action)
        : m_action(std::move(action))
    {
        // Each tick looks at the active modal widget only. With no modal dialog up the cast gives
        // null and the tick does nothing, so the watcher may outlive several dialogs or see none.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || m_seen.contains(dialog))
                return;
            // Noted before the action runs, so a dialog that the action closes is still on record.
            m_seen << dialog;
            m_classes << QString::fromLatin1(dialog->metaObject()->className());
            m_action(dialog);
            // The action may have closed the dialog already. If not, reject() ends its event loop;
            // without that the call under test would not return.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Repeats every 20 ms until the watcher goes out of scope, so a dialog that comes up
        // later, such as after a delayed login, is caught as well.
        m_timer.start(20);
    }
    // One entry for each dialog handled, in the order they came up. An empty list is how tests
    // state that no modal dialog appeared.
    QStringList m_classes;

private:
    std::function<void(QDialog *)> m_action;
    // Guarded pointers turn null when a dialog is destroyed, so a later dialog that happens to get
    // the same address still counts as new.
    QList<QPointer<QDialog>> m_seen;
    QTimer m_timer;
};

// The open dialog's mode, read from the buttons it shows: 1 shows neither removal, 2 offers
// the workgroup removal in place of the ordinary one.
int openMode(QDialog *dialog)
{
    // A dialog of another class gives -1, which is also the start value in clicks(), so rows
    // without an open dialog expect -1.
    auto *open = qobject_cast<CWorkbookOpenDialog *>(dialog);
    if (!open)
        return -1;
    // This test has to come first: the ordinary button is hidden in mode 2 as well, so the next
    // check alone could not tell 1 from 2. isHidden() asks about the button's own hidden flag and
    // does not depend on whether its parent is on screen.
    if (open->ui->removePushButton->isHidden() && open->ui->removeStorePushButton->isHidden())
        return 1;
    if (open->ui->removePushButton->isHidden())
        return 2;
    return 0;
}

// Used on the settings file itself, both in init() and in changeLanguage(), to tell what was saved
// from what is only held in memory.
QString storedLanguageKey()
{
    return QStringLiteral("WorkbooksLanguage");
}

// Titles come in tab order, so a comparison also checks the order of the tabs.
QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Entries in menu order. An entry that is a widget has its label's text put in brackets, so the
// name shown at the top can be told from an entry to choose: a logged-in "ada" gives "[ada]", "Log
// Out".
QStringList menuEntries(const QToolButton *button)
{
    QStringList out;
    for (QAction *action : button->menu()->actions()) {
        if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
            out << QStringLiteral("[%1]").arg(qobject_cast<QLabel *>(widgetAction->defaultWidget())->text());
        else
            out << action->text();
    }
    return out;
}

// The account menu's entry with this text, triggered as a click on it does.
bool chooseFromAccountMenu(const QToolButton *button, const QString &text)
{
    // Works on the menu's actions without opening the menu, so no popup loop runs. Leaving right
    // after trigger() matters: choosing Log Out changes the menu's entries, and the pointers left
    // in this copied list may then be stale.
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// Opens the account menu with a click and, while it is up, chooses the entry as a screen
// reader does (the menu stays up for that); false when no menu came up or it had no such entry.
bool chooseInOpenedMenu(QToolButton *button, const QString &text)
{
    // Set only when the entry was found; it is the result of the whole function.
    bool chosen = false;
    QTimer watch;
    // Connected and started before the click, since the click itself blocks while the menu is up
    // and nothing after it would run in time.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Fetched anew on each tick and held in a guarded pointer, because the triggered entry may
        // replace or delete the menu while this handler still uses it.
        const QPointer<QMenu> menu = button->menu();
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the entry is triggered, so that one opening of the menu leads to one
        // choice even if the entry's handler runs an event loop.
        watch.stop();
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                chosen = true;
                action->trigger();
                break;
            }
        }
        // Also reached when no entry had the text. Closing the menu ends the popup's loop and lets
        // the mouse click below return.
        if (menu && menu->isVisible())
            menu->close();
    });
    watch.start(10);
    // Returns once the menu has closed: an instant popup runs its loop inside the press.
    QTest::mouseClick(button, Qt::LeftButton);
    // Normally the choice was made during the click and this returns at once. Otherwise it keeps
    // the event loop going for up to two seconds, for a menu that comes up late, and then gives
    // false.
    return QTest::qWaitFor([&] { return chosen; }, 2000);
}

// Hex digits in lower case, the form in which the login request and the stored setting are
// compared with it.
QString md5(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

} // namespace

// The browser on the manager the workspace makes, with a real store in the hermetic
// configuration folder and the server requests going to the fake workbooks server.
class TestWorkbooksBrowser : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    // The workspace is built after the settings and the data manager, and cleanup() releases them
    // the other way round.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_workspace;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // The prompt backend that was in place before the test; cleanup() puts it back.
    CPrompt *m_previousPrompt = nullptr;
    // Borrowed from the workspace, so it is valid only between init() and the reset of m_workspace
    // in cleanup().
    CWorkbooksManager *m = nullptr;
    // Deleted by cleanup() while the workspace and its manager still exist. The workspace holds
    // the same pointer.
    CWorkbooksDialog *b = nullptr;
    // The language the settings file held before the test chose "fr" without saving.
    QString m_savedLanguage;

    // Makes a record through the manager but puts it into no list; callers add it to the store or
    // send it with a signal. Without measurements and levels a record passes those two filters
    // whatever is checked, as "bare" shows in filtersApplied().
    CWorkbook *record(const QString &id, int topic = 1, QList<WorkbookMeasurement> measurements = {},
        QList<int> levels = {}, const QString &title = QString())
    {
        CWorkbook *w = m->newWorkbook();
        w->m_id = id;
        w->m_topicCode = topic;
        w->m_measurements = measurements;
        w->m_gradeLevels = levels;
        // The default title contains the id, which searchByTitle() relies on: the record "math" is
        // called "Workbook math" and is found by "MATH".
        w->m_title = title.isEmpty() ? QStringLiteral("Workbook ") + id : title;
        w->m_authorName = QStringLiteral("Ada Teacher");
        w->m_languageName = QStringLiteral("English");
        return w;
    }

    // Ids of the workbooks that passed the filters and the title search. They are sorted, so
    // expected lists are written in alphabetical order and say nothing about the order on screen.
    QStringList displayed() const
    {
        QStringList out;
        for (const CWorkbook *w : m->m_pDisplayStoreList->m_list)
            out << w->m_id;
        out.sort();
        return out;
    }

    // The store requests sent so far, once every reply of the client is in.
    int storeRequests()
    {
        // Replies are children of the access manager that made them, so looking through its
        // children finds the requests still under way.
        const QNetworkAccessManager *client = m->m_pAPI->m_pAccessManager;
        // Runs the event loop until no reply is running. Counting at once could miss a request
        // that was sent but has not reached the server's log.
        const bool settled = QTest::qWaitFor(
            [client] {
                const QList<QNetworkReply *> replies = client->findChildren<QNetworkReply *>();
                return std::none_of(
                    replies.cbegin(), replies.cend(), [](const QNetworkReply *r) { return r->isRunning(); });
            },
            30000);
        // After 30 seconds without rest the count is -1, which no expected count equals, so the
        // calling check fails instead of passing on a half-finished state.
        return settled ? posts("/api/v1/getStoreWorkbooks.json").size() : -1;
    }

    // Log entries for one path, in the order the server logged them. Callers use the size as a
    // request count and read the "body" text of single entries.
    QJsonArray posts(const QString &path)
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_server.log()) {
            if (entry.toObject().value("path").toString() == path)
                out << entry;
        }
        return out;
    }

    // A store of records over the topics, measurements and levels.
    void fillStore()
    {
        // The second argument is the topic, then come measurements and grade levels. Here "phys"
        // has topic 1, measurement 2 and level 0.
        m->addStoreWorkbook(record("phys", 1, { WorkbookMeasurement(2) }, { 0 }));
        m->addStoreWorkbook(record("chem", 2, { WorkbookMeasurement(3) }, { 3 }));
        // Lists neither measurements nor levels, so only the topic filter or the title search can
        // hide it.
        m->addStoreWorkbook(record("bare", 2));
        m->addStoreWorkbook(record("math", 7, { WorkbookMeasurement(2), WorkbookMeasurement(4) }, { 1, 2 }));
        // No topic row stands for 99, so this record stays out of the displayed list even while
        // "All" topics is checked.
        m->addStoreWorkbook(record("stray", 99));
    }

    // Changing an item's state makes the list widget emit itemChanged, so the filters in the
    // manager can be compared right after the call. It also works on a greyed row, since flags
    // limit the user and not the code.
    static void setChecked(QListWidget *list, int row, bool on)
    {
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // Tab 0 is the Store and tab 1 the downloaded workbooks while no workgroup is connected.
    QTabWidget *tabs() const { return b->ui->workbooksTabWidget; }

    // A store workbook whose data file the fake server serves: a setup file and a document.
    CWorkbook *servedStoreWorkbook(const QString &id)
    {
        // Packs the archive in the configuration folder, so it disappears with the rest at the
        // next init(). The result is null if the archive could not be written, which callers check
        // first.
        const QString zipPath = QDir(configFolder()).filePath(id + ".zip");
        if (!makeZip(zipPath,
                { zipFile("workbook.json", "[{\"view_types\": 1}]"), zipFile("doc.pdf", "%PDF-1.4") }))
            return nullptr;
        // The name served here must match the end of the address set on the record below, or the
        // download would find nothing.
        m_server.serveFile(id + ".zip", readFile(zipPath));
        // The record gets a data file but neither icon nor preview, so the data file is the one
        // item it has to fetch.
        CWorkbook *w = record(id);
        w->m_dataFile = m_server.plainPrefix() + "/files/" + id + ".zip";
        m->addStoreWorkbook(w);
        return w;
    }

    // Downloads a store workbook as its Download button does; its copy once no transfer runs.
    CWorkbook *download(const QString &id)
    {
        // Gives null when transfers still run after 30 seconds, or when the list holds no copy at
        // the end. Callers check for null before they use the copy.
        m->downloadStoreWorkbook(id);
        const CWorkbooksDownloader *d = m->m_pDownloader;
        const bool idle = QTest::qWaitFor(
            [d] {
                // The queue has to be empty as well as the active sets: a data file that waits its
                // turn is in no active set yet.
                return d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty()
                    && d->m_activeIcons.isEmpty() && d->m_activeThumbs.isEmpty();
            },
            30000);
        return idle ? listedCopy(id) : nullptr;
    }

    // The downloaded copy the downloads list holds for the id.
    CWorkbook *listedCopy(const QString &id) const
    {
        // A download makes a copy that shares its id with the store's record but is another
        // object. The first match is returned, null if there is none.
        for (CWorkbook *w : m->m_pDownloadsList->m_list) {
            if (w->m_id == id)
                return w;
        }
        return nullptr;
    }

    // The text of the store dialog's button for the workbook.
    QString storeButtonText(CWorkbook *w)
    {
        // A new dialog for each call, since the text is wanted for the state of the downloads list
        // at this moment. The dialog is never shown.
        CWorkbookViewDialog details;
        details.m_pManager = m;
        details.setWorkbook(w);
        return details.ui->downloadPushButton->text();
    }

private slots:
    // Runs once before the first test. The server keeps running for all rows, and init() only
    // resets what it has logged and scripted.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(m_server.start());
    }

    void init()
    {
        // Clears the log and scripts of the previous row; otherwise request counts would carry
        // over from one row to the next.
        m_server.reset();
        // Emptied before the settings object exists, so no settings, cache or downloads of the
        // previous row are read back.
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        // Puts a settings file on disk first; the fake server's addresses and its certificate file
        // are then written into that file.
        m_settings->SaveSettings();
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), m_server.caFile());
        // Read from the file through a separate QSettings, and before the next assignment, so it
        // is what the file holds and not what the settings object has in memory.
        m_savedLanguage = QSettings(m_settings->settingsFile(), QSettings::IniFormat)
                              .value(storedLanguageKey())
                              .toString();
        // Changed in memory only. changeLanguage() uses the difference between this value and the
        // file to see whether a language was saved.
        m_settings->m_workbooksLanguage = QStringLiteral("fr");
        m_data = std::make_unique<CDataManager>();
        m_workspace = std::make_unique<CWindowsManager>(nullptr);
        m_workspace->init();
        // The manager comes from the workspace, so its signals and logins reach the same objects
        // as in the running program.
        m = m_workspace->m_pWorkbooksManager;
        m->m_pCache->init();
        // Questions are answered with No unless a test sets other answers, and the texts are
        // recorded instead of stopping the test at a message box.
        m_prompt = std::make_unique<ScriptedPrompt>(QMessageBox::No);
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());

        b = new CWorkbooksDialog(m_workspace.get());
        // The workspace must know this dialog, since logins, logouts and showWorkbooksDialog() go
        // through the workspace and have to act on the instance under test.
        m_workspace->m_pWorkbooksDialog = b;
        // Set before init() and initViews(), because the filter rows are made from the manager's
        // tables.
        b->m_pWorkbooksManager = m;
        b->init();
        b->initViews();
        // An empty user and an empty workgroup give the logged-out state. Building its tabs
        // selects the Store and sends the first store request, so counts in the tests start at 1
        // and not at 0.
        b->setUserName(QString(), QString());
    }

    // Runs after a failed test too, so it has to cope with a test that stopped halfway, for
    // instance with downloads still under way.
    void cleanup()
    {
        // This flag is static and outlives the objects. Left on by a right-to-left row, it would
        // change the layout of the rows after it.
        MultiLanguage::rtl = false;
        // Transfers are stopped while the manager, the cache and the dialog they report to still
        // exist.
        m->m_pDownloader->stopAllDownloads();
        // The dialog goes before the workspace, because it points to the manager that the
        // workspace provides.
        delete b;
        b = nullptr;
        m_workspace.reset();
        m_data.reset();
        // The old backend is put back before the scripted one is destroyed; the other way round
        // the global backend would point to a deleted object for a moment.
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_settings.reset();
    }

    // --- tabs and login state -----------------------------------------------------------

    void tabsAndMenu_data()
    {
        // The status is set straight on the manager. The last two columns hold the whole expected
        // tab bar and the whole account menu, so an extra entry fails the row too.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<bool>("reviewer");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("menu");

        const QStringList two { "Store", "Downloaded Workbooks" };
        QTest::newRow("logged out") << 0 << "" << "" << false << false << two << QStringList { "Log In" };
        QTest::newRow("after log out") << 3 << "" << "" << false << false << two << QStringList { "Log In" };
        QTest::newRow("logged in") << 1 << "ada" << "" << false << false << two
                                   << QStringList { "[ada]", "Log Out" };
        // The review tab needs both conditions, a reviewer and a connection. The next row takes
        // the connection away and the tab with it.
        QTest::newRow("reviewer online") << 1 << "ada" << "" << true << false
                                         << (two + QStringList { "For Review" })
                                         << QStringList { "[ada]", "Log Out" };
        QTest::newRow("reviewer offline") << 1 << "ada" << "" << true << true << two
                                          << QStringList { "[ada]", "Log Out" };
        // A connected workgroup has one tab, named after it, in place of all the others, and its
        // name also stands in for the user's in the menu.
        QTest::newRow("workgroup") << 1 << "" << "WG42" << false << false << QStringList { "WG42" }
                                   << QStringList { "[WG42]", "Log Out" };
        // Working offline is being logged in: Log Out leads back to Log In.
        QTest::newRow("offline mode") << 4 << "ada"
                                      << "" << false << true << two << QStringList { "[ada]", "Log Out" };
    }
    void tabsAndMenu()
    {
        QFETCH(int, status);
        QFETCH(QString, user);
        QFETCH(QString, workgroup);
        QFETCH(bool, reviewer);
        QFETCH(bool, offline);
        // This local hides the method of the same name, which is why the checks below write
        // this->tabs().
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, menu);

        // Status, reviewer flag and offline state are set first, because setUserName() builds the
        // tabs and the menu from them.
        m->m_loginStatus = status;
        m->m_isReviewer = reviewer;
        // Text from an earlier search, so the workgroup branch below can show that connecting
        // drops it.
        m->m_searchText = "left over";
        b->settOffline(offline);
        b->setUserName(user, workgroup);
        QCOMPARE(m->m_currentUser, user);
        QCOMPARE(m->m_workgroup, workgroup);
        QCOMPARE(tabTitles(this->tabs()), tabs);
        QCOMPARE(menuEntries(b->m_pUserButton), menu);
        QVERIFY(b->m_pClearSearchButton->isEnabled());
        // Searching is off inside a workgroup, while the clear button stays on in both states
        // because it is the way back to the store.
        QCOMPARE(b->m_pSearchLineEdit->isEnabled(), workgroup.isEmpty());
        QCOMPARE(b->m_pSearchButton->isEnabled(), workgroup.isEmpty());
        if (workgroup.isEmpty()) {
            QCOMPARE(this->tabs()->tabToolTip(0), QString("Workbooks store"));
            // With the ordinary tabs this selects the downloads. In the other branch there is no
            // such tab, and the same call has to leave the single workgroup tab as it is.
            b->showMyWorkbooksTab();
            QCOMPARE(this->tabs()->currentWidget(), b->m_pMyWorkbooksTab);
        } else {
            QCOMPARE(this->tabs()->tabToolTip(0), QString("Workbooks of connected workgroup"));
            QCOMPARE(m->m_searchText, QString());
            b->showMyWorkbooksTab();
            QCOMPARE(this->tabs()->count(), 1);
            QCOMPARE(this->tabs()->currentWidget(), b->m_pWorkgroupTab);
        }
    }

    void logInAndOut()
    {
        // Logged out, the menu has "Log In" as its only entry. Logged in, the name comes first and
        // "Log Out" last, hence last() further down.
        b->m_pUserButton->menu()->actions().first()->trigger();
        QVERIFY(m_workspace->m_pWorkbookLoginDialog);
        // The login is faked by setting the manager's fields. Reviewer and workgroup are filled so
        // that the logout has something to clear.
        m->m_loginStatus = 1;
        m->m_isReviewer = true;
        m->m_workgroup = "WG1";
        b->setUserName("ada", QString());
        b->m_pUserButton->menu()->actions().last()->trigger();
        QCOMPARE(m->m_isReviewer, false);
        QCOMPARE(m->m_workgroup, QString());
        // The workspace answers the logout notice: nobody is logged in.
        QCOMPARE(m->m_loginStatus, 0);
        // The review tab that the reviewer flag brought is gone again, and the Store is selected.
        QCOMPARE(tabTitles(tabs()), (QStringList { "Store", "Downloaded Workbooks" }));
        QCOMPARE(tabs()->currentIndex(), 0);
    }

    // Log Out chosen in the opened Account menu: the menu opens again at the next click and offers
    // Log In, for a teacher, a workgroup and someone working offline alike.
    void accountMenuOpensAgainAfterLogOut_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("workgroup");
        QTest::newRow("logged in") << int(CWorkbooksManager::LoggedInOnline) << "ada"
                                   << "";
        QTest::newRow("workgroup") << int(CWorkbooksManager::LoggedInOnline) << ""
                                   << "WG42";
        QTest::newRow("working offline") << int(CWorkbooksManager::OfflineMode) << "ada"
                                         << "";
    }
    void accountMenuOpensAgainAfterLogOut()
    {
        QFETCH(int, status);
        QFETCH(QString, user);
        QFETCH(QString, workgroup);
        // The menu is opened with real mouse clicks here, so the dialog has to be on screen first.
        b->resize(1000, 600);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        m->m_loginStatus = status;
        b->setUserName(user, workgroup);
        // Choosing Log Out changes the entries of the menu that is open at that moment, which is
        // the case this test is about.
        QVERIFY(chooseInOpenedMenu(b->m_pUserButton, "Log Out"));
        QCOMPARE(m->m_loginStatus, int(CWorkbooksManager::NotLoggedIn));
        // The same button has to open a menu again after that, now with "Log In" in it.
        QVERIFY(chooseInOpenedMenu(b->m_pUserButton, "Log In"));
        QVERIFY(m_workspace->m_pWorkbookLoginDialog);

        // Closing and opening the browser again changes nothing.
        m_workspace->m_pWorkbookLoginDialog->close();
        b->hide();
        // The workspace shows the dialog it was given in init(), so the wait below is for the same
        // instance.
        m_workspace->showWorkbooksDialog(false);
        QVERIFY(QTest::qWaitForWindowExposed(b));
        QVERIFY(chooseInOpenedMenu(b->m_pUserButton, "Log In"));
    }

    // A search the service does not answer: the teacher stays on the Store with its matches and
    // is told what happened; only a service that cannot be reached makes the browser work
    // offline, and it stays logged in then.
    void failedSearch_data()
    {
        // The status column is the one expected after the search. Logged in and unreachable is the
        // one combination where it changes, from online to offline mode.
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Both texts end with a second line that gives the reason: the first stands for an error
        // answer, the second for a connection that never came about.
        const QString answered
            = "The workbooks service could not search for a workgroup. The Store shows the "
              "matches among the workbooks it already lists.\n"
              "The workbooks server answered with an error.";
        const QString unreached
            = "The workbooks service could not be reached, so Workbooks works offline. The "
              "Store shows the matches among the workbooks it already lists.\n"
              "No connection to the workbooks server.";
        QTest::newRow("logged in, error answer")
            << true << true << int(CWorkbooksManager::LoggedInOnline) << answered;
        QTest::newRow("logged out, error answer")
            << false << true << int(CWorkbooksManager::NotLoggedIn) << answered;
        QTest::newRow("logged in, unreachable")
            << true << false << int(CWorkbooksManager::OfflineMode) << unreached;
        QTest::newRow("logged out, unreachable")
            << false << false << int(CWorkbooksManager::NotLoggedIn) << unreached;
    }
    void failedSearch()
    {
        QFETCH(bool, loggedIn);
        QFETCH(bool, reachable);
        QFETCH(int, status);
        QFETCH(QString, message);
        b->resize(1000, 600);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        // The login goes through the real dialog and the fake server, so user name and status are
        // set the way a teacher's login sets them.
        if (loggedIn) {
            // The reply names the user "Dana", but the browser goes on to show the name typed at
            // login, "dana".
            m_server.script("/api/v1/logins.json",
                { FakeWorkbooksServer::reply(
                    R"({"data":{"user":{"name":"Dana","user_id":42,"reviewer":"0"}}})") });
            QVERIFY(chooseFromAccountMenu(b->m_pUserButton, "Log In"));
            WorkbookLoginDialog *dialog = m_workspace->m_pWorkbookLoginDialog;
            QVERIFY(dialog);
            QTest::keyClicks(dialog->ui->userNameEdit, "dana");
            QTest::keyClicks(dialog->ui->passwordEdit, "chalk-and-board");
            QTest::mouseClick(dialog->ui->loginButton, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m->m_loginStatus, int(CWorkbooksManager::LoggedInOnline), 30000);
        }
        // The store as fetched before: every store reply is in before the search.
        QVERIFY(storeRequests() >= 1);
        m->addStoreWorkbook(record("p1", 1, {}, {}, "Pressure in a syringe"));
        m->addStoreWorkbook(record("t1", 1, {}, {}, "Temperature of tea"));
        // Builds the displayed list from the two records while the search text is still empty, so
        // both are there before the search narrows them to one.
        m->searchInStore();
        tabs()->setCurrentIndex(0);
        QCOMPARE(displayed(), (QStringList { "p1", "t1" }));

        // An error answer is scripted as status 500. For the unreachable case the settings file is
        // rewritten to a local port where no server is expected, so the connection itself fails.
        if (reachable)
            m_server.script(
                "/api/v1/getWorkgroup.json", { FakeWorkbooksServer::reply("{\"data\":{}}", 500) });
        else
            FakeWorkbooksServer::writeConfig(
                m_settings->settingsFile(), "https://127.0.0.1:1", "https://127.0.0.1:1", m_server.caFile());
        b->m_pSearchLineEdit->setText("Pressure");
        b->onSearchButtonClicked();
        // Waits for exactly one message with the whole text. A second message or another wording
        // lets the wait run out.
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts(), QStringList { message }, 30000);
        // With the server unreachable nothing may turn up in its log, which shows that the
        // rewritten addresses were really used.
        QCOMPARE(posts("/api/v1/getWorkgroup.json").size(), reachable ? 1 : 0);

        QVERIFY(b->isVisible());
        QCOMPARE(tabs()->currentWidget(), b->m_pStoreTab);
        // The title search has still run on the records already listed: "Pressure" keeps "p1" and
        // drops "t1".
        QCOMPARE(displayed(), QStringList { "p1" });
        QCOMPARE(m->m_loginStatus, status);
        QCOMPARE(m->m_currentUser, loggedIn ? QString("dana") : QString());
        // An error answer leaves the browser online; only the failed connection switches it to
        // offline.
        QCOMPARE(b->m_offline, !reachable);
        const QStringList menu = loggedIn ? QStringList { "[dana]", "Log Out" } : QStringList { "Log In" };
        QCOMPARE(menuEntries(b->m_pUserButton), menu);
    }

    // A search that names no workgroup only searches the store: nobody is logged in by it.
    void searchWithoutWorkgroupLogsNobodyIn()
    {
        // Lets the store request from init() finish before the records are added, so its reply
        // cannot arrive in the middle of the test.
        QVERIFY(storeRequests() >= 1);
        m->addStoreWorkbook(record("p1", 1, {}, {}, "Pressure in a syringe"));
        m->addStoreWorkbook(record("t1", 1, {}, {}, "Temperature of tea"));
        // A user name remembered from an earlier session must not be taken for a login when the
        // search comes back.
        m_settings->m_workbookLastUser = QStringLiteral("dana");
        // A successful answer with empty data means that no workgroup has this name, in contrast
        // to the error answer in failedSearch().
        m_server.script("/api/v1/getWorkgroup.json", { FakeWorkbooksServer::reply("{\"data\":{}}") });
        b->m_pSearchLineEdit->setText("Pressure");
        b->onSearchButtonClicked();
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QStringList { "p1" }, 30000);
        QCOMPARE(m->m_loginStatus, int(CWorkbooksManager::NotLoggedIn));
        QCOMPARE(menuEntries(b->m_pUserButton), QStringList { "Log In" });
        QVERIFY(m_prompt->texts().isEmpty());
    }

    // A teacher logs in, logs out, and the next person at the computer opens the login with the
    // password field as it is shown: only a password the first teacher saved goes out again, and
    // only under that teacher's name.
    void logOutThenLogInAgain_data()
    {
        // The digest column is what the second login must send. The digest of an empty text stands
        // for a password field from which nothing is taken over.
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<QString>("secondDigest");
        QTest::newRow("not saved, same name, nothing typed") << false << "dana" << md5("");
        QTest::newRow("not saved, another name, nothing typed") << false << "erik" << md5("");
        QTest::newRow("saved, another name, nothing typed") << true << "erik" << md5("");
        // The one row in which the stored digest goes out again: the password was saved and the
        // name is still the one it was saved under.
        QTest::newRow("saved, same name, asterisks untouched") << true << "dana" << md5("chalk-and-board");
    }
    void logOutThenLogInAgain()
    {
        QFETCH(bool, save);
        QFETCH(QString, secondName);
        QFETCH(QString, secondDigest);
        const QJsonObject loggedIn = FakeWorkbooksServer::reply(
            R"({"data":{"user":{"name":"Dana Teacher","user_id":42,"reviewer":"0"},"topics":[]}})");
        // Scripted twice because the test logs in twice, once for each person.
        m_server.script("/api/v1/logins.json", { loggedIn, loggedIn });

        QVERIFY(chooseFromAccountMenu(b->m_pUserButton, "Log In"));
        WorkbookLoginDialog *dialog = m_workspace->m_pWorkbookLoginDialog;
        QVERIFY(dialog);
        QTest::keyClicks(dialog->ui->userNameEdit, "dana");
        QTest::keyClicks(dialog->ui->passwordEdit, "chalk-and-board");
        // Set before the click on the login button, since the choice is part of that login.
        dialog->ui->savePasswordCheckBox->setChecked(save);
        QTest::mouseClick(dialog->ui->loginButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m->m_loginStatus, int(CWorkbooksManager::LoggedInOnline), 30000);
        QCOMPARE(m->m_currentUser, QString("dana"));
        // A saved password is kept as its digest, never as typed.
        QVERIFY(!readFile(m_settings->settingsFile()).contains("chalk-and-board"));

        QVERIFY(chooseFromAccountMenu(b->m_pUserButton, "Log Out"));
        QCOMPARE(m->m_loginStatus, int(CWorkbooksManager::NotLoggedIn));
        // Taken right after the logout, because the second login may write the setting again. It
        // is compared at the very end.
        const QString keptAfterLogOut = m_settings->m_workbookLPH.value();

        QVERIFY(chooseFromAccountMenu(b->m_pUserButton, "Log In"));
        // The workspace makes a new login dialog, so the old pointer must not be used any more for
        // its fields.
        QVERIFY(m_workspace->m_pWorkbookLoginDialog != dialog);
        dialog = m_workspace->m_pWorkbookLoginDialog;
        QVERIFY(dialog);
        QCOMPARE(dialog->getUserName(), QString("dana"));
        // The name field already holds the last user. It is overtyped only when the row asks for
        // another name, and the password field is left untouched in all rows.
        if (secondName != dialog->getUserName()) {
            dialog->ui->userNameEdit->selectAll();
            QTest::keyClicks(dialog->ui->userNameEdit, secondName);
        }
        QTest::mouseClick(dialog->ui->loginButton, Qt::LeftButton);
        QJsonArray sent;
        // The assignment inside the condition keeps the entries that met it, so the lines below
        // read the same two requests that were counted.
        QVERIFY(QTest::qWaitFor([&] { return (sent = posts("/api/v1/logins.json")).size() == 2; }, 30000));
        // The log keeps the body as text, so it has to be parsed before single fields can be
        // compared.
        const QJsonObject second
            = QJsonDocument::fromJson(sent.at(1).toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(second.value("username").toString(), secondName);
        QCOMPARE(second.value("password").toString(), secondDigest);
        // The digest of an unsaved password did not outlive the Log Out.
        QCOMPARE(keptAfterLogOut, save ? md5("chalk-and-board") : QString());
    }

    // --- tab change ---------------------------------------------------------------------

    void storeRequestedOnce()
    {
        // The time the cache has on record before the request, which the request has to send as
        // its starting date.
        const QString since = m->m_pCache->getStoreLastUpdateTime();
        // Rebuilding the tabs makes the store current: the first selection fetches, as it did
        // for the fixture's own login state.
        b->setUserName(QString(), QString());
        // One request from init() and one from the call above.
        QCOMPARE(storeRequests(), 2);
        const QJsonArray sent = posts("/api/v1/getStoreWorkbooks.json");
        // Nothing changed between the two requests, so their bodies have to be the same, starting
        // date included.
        QCOMPARE(sent.at(0).toObject().value("body"), sent.at(1).toObject().value("body"));
        const QJsonObject body
            = QJsonDocument::fromJson(sent.at(1).toObject().value("body").toString().toUtf8()).object();
        QCOMPARE(body.value("language_filter").toArray(), (QJsonArray { "fr" }));
        QCOMPARE(body.value("from_date").toString(), since);
        // The filters were reset before the request: all topics.
        QCOMPARE(m->m_topicsFilter.size(), CWorkbooksManager::topicsTable.size());

        // Still empty (the reply held nothing): selecting the store again asks again.
        tabs()->setCurrentIndex(1);
        // Leaving the Store for another tab sends nothing; only selecting the Store does.
        QCOMPARE(storeRequests(), 2);
        tabs()->setCurrentIndex(0);
        QCOMPARE(storeRequests(), 3);

        // Once the store holds workbooks, offline, or in a workgroup: no request.
        m->addStoreWorkbook(record("s1"));
        tabs()->setCurrentIndex(1);
        tabs()->setCurrentIndex(0);
        // Emptied again, so a filled store is no longer what holds the request back. From here on
        // it is first the offline state and then the workgroup.
        m->clearStoreLists();
        b->settOffline(true);
        tabs()->setCurrentIndex(1);
        tabs()->setCurrentIndex(0);
        b->settOffline(false);
        m->m_workgroup = "WG1";
        tabs()->setCurrentIndex(1);
        tabs()->setCurrentIndex(0);
        // Checked once after all three cases. Had one of them sent a request, the count would be
        // above 3.
        QCOMPARE(storeRequests(), 3);
    }

    void languageActionAndAnchor()
    {
        b->resize(1000, 600);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        // Counts the notices to move the assistant's button. Each tab change must send exactly
        // one, because the anchor depends on which toolbar actions are visible.
        int repositions = 0;
        connect(m->coreSignals(), &CSorvantaSignals::RepositionAIBot, b, [&] { ++repositions; });

        m->addStoreWorkbook(record("s1"));
        tabs()->setCurrentIndex(1);
        QCOMPARE(repositions, 1);
        QVERIFY(!b->m_pLanguageAction->isVisible());
        QVERIFY(!b->m_pLanguageAction->isEnabled());
        // With the language action hidden the anchor falls on the create action; on the Store tab
        // it moves to the language action.
        QCOMPARE(b->getAIBOtButtonPoint(),
            b->m_pRightToolBar->mapToGlobal(b->m_pRightToolBar->actionGeometry(b->m_pCreateAction).topLeft()));

        tabs()->setCurrentIndex(0);
        QCOMPARE(repositions, 2);
        QVERIFY(b->m_pLanguageAction->isVisible());
        QVERIFY(b->m_pLanguageAction->isEnabled());
        const QPoint anchor = b->getAIBOtButtonPoint();
        QCOMPARE(anchor,
            b->m_pRightToolBar->mapToGlobal(b->m_pRightToolBar->actionGeometry(b->m_pLanguageAction).topLeft()));
        // A plain check on top of the exact one: the anchor lies in the right half of the dialog.
        QVERIFY(anchor.x() > b->mapToGlobal(QPoint(b->width() / 2, 0)).x());

        // A dialog without init() has no toolbar to measure. It answers with a point far off
        // screen, and must not crash.
        CWorkbooksDialog bare;
        QCOMPARE(bare.getAIBOtButtonPoint(), QPoint(-1000, -1000));
    }

    // --- tile clicks --------------------------------------------------------------------

    void clicks_data()
    {
        // The mode column uses the numbers of openMode(). "unzips" tells whether the workbook's
        // index file is put in place, and "logged" whether a failure line is expected in the log.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("authorId");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("unzips");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("logged");

        // Mode 2 needs both conditions: the user's id equals the author's, "42" and 42, and the
        // workbook belongs to a workgroup. The next two rows take away one condition each and fall
        // back to mode 0.
        QTest::newRow("own workgroup workbook") << 0 << "42" << 42 << "g1" << false << true
                                                << "CWorkbookOpenDialog" << 2 << false;
        QTest::newRow("other author's workgroup workbook") << 0 << "42" << 7 << "g1" << false << true
                                                           << "CWorkbookOpenDialog" << 0 << false;
        QTest::newRow("own, no workgroup") << 0 << "42" << 42 << "" << false << true << "CWorkbookOpenDialog" << 0
                                           << false;
        // An empty text turned into a number gives 0, which would match author 0. The user must
        // count as nobody instead, so the ordinary removal is offered.
        QTest::newRow("empty id is nobody") << 0 << "" << 0 << "g1" << false << true << "CWorkbookOpenDialog" << 0
                                            << false;
        // An id with trailing letters is not read as 42, so it does not make the user the author.
        QTest::newRow("id not a number") << 0 << "42x" << 42 << "g1" << false << true << "CWorkbookOpenDialog"
                                         << 0 << false;
        // For a downloaded workbook a pending data file blocks opening even though the index file
        // is there, and the failure goes to the log.
        QTest::newRow("downloads pending") << 0 << "42" << 42 << "g1" << true << true << "" << -1 << true;
        QTest::newRow("unzip fails") << 0 << "42" << 42 << "g1" << false << false << "" << -1 << true;
        QTest::newRow("created") << 1 << "42" << 42 << "" << false << false << "CWorkbookEditDialog" << -1 << false;
        // A store workbook opens its details whatever the state of its files: here a download is
        // pending and there is no index file.
        QTest::newRow("store") << 2 << "42" << 7 << "" << true << false << "CWorkbookViewDialog" << -1 << false;
        QTest::newRow("review") << 3 << "42" << 7 << "" << false << true << "CWorkbookReviewDialog" << -1 << false;
        QTest::newRow("review pending") << 3 << "42" << 7 << "" << true << true << "" << -1 << false;
        QTest::newRow("review unzip fails") << 3 << "42" << 7 << "" << false << false << "" << -1 << false;
        // Unlike a downloaded workbook, one from a workgroup opens despite the pending item, since
        // its index file is in place. The open dialog then shows neither removal.
        QTest::newRow("workgroup, pending") << 4 << "42" << 7 << "g1" << true << true << "CWorkbookOpenDialog" << 1
                                            << false;
        QTest::newRow("workgroup unzip fails") << 4 << "42" << 7 << "g1" << false << false << "" << -1 << false;
        // A kind the browser does not know opens nothing and logs nothing.
        QTest::newRow("unknown kind") << 9 << "42" << 7 << "" << false << true << "" << -1 << false;
    }
    void clicks()
    {
        QFETCH(int, kind);
        QFETCH(QString, userId);
        QFETCH(int, authorId);
        QFETCH(QString, workgroup);
        QFETCH(bool, pending);
        QFETCH(bool, unzips);
        QFETCH(QString, dialog);
        QFETCH(int, mode);
        QFETCH(bool, logged);

        m->m_userId = userId;
        CWorkbook *w = record("d1");
        w->m_authorId = authorId;
        w->m_workgroupId = workgroup;
        if (pending)
            w->addDownloadItem(CWorkbook::DataFileItem);
        // An index file on disk is what makes a workbook count as unpacked, so two characters of
        // JSON are enough and no archive is needed.
        if (unzips) {
            QVERIFY(writeFile(m->m_pCache->workbookIndexFilePath(w->m_id), "{}"));
        }
        // The log is written in debug mode.
        m_settings->m_debugMode = true;
        // Stays -1 when no dialog comes up or when it is not the open dialog.
        int seenMode = -1;
        ModalWatcher watcher([&](QDialog *shown) { seenMode = openMode(shown); });
        const QString logBefore = logText();
        // The dialog runs inside this call, and the watcher closes it. When the call returns
        // everything has happened, so the checks need no wait.
        m->coreSignals()->SignalWorkbookClicked(w, kind);
        QCOMPARE(watcher.m_classes, dialog.isEmpty() ? QStringList() : QStringList { dialog });
        QCOMPARE(seenMode, mode);
        // Only the part written since the click is searched, so an earlier line about the same id
        // cannot make the check pass.
        const QString newLog = logText().mid(logBefore.size());
        QCOMPARE(newLog.contains("CWorkbooksDialog Unzip failed:d1"), logged);
    }

    // A store workbook with a data file but no icon and no preview picture, downloaded as a
    // user does it: once its data file is in, nothing more holds its tile (no progress left),
    // and a double-click on it opens it.
    void workbookWithoutPicturesOpensOnceItsDataIsIn()
    {
        QVERIFY(servedStoreWorkbook("p1"));
        b->resize(1000, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));

        m->downloadStoreWorkbook("p1");
        // Starting a download switches to the tab of the downloaded workbooks without waiting for
        // the data.
        QCOMPARE(tabs()->currentWidget(), b->m_pMyWorkbooksTab);
        QCOMPARE(m->m_pDownloadsList->count(), 1);
        CWorkbook *copy = m->m_pDownloadsList->getWorkbook(0);
        const CWorkbooksDownloader *d = m->m_pDownloader;
        // Waits for the data file first, so that the index file can be checked at the earliest
        // moment at which it has to be there.
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 30000);
        QVERIFY(QFileInfo::exists(m->m_pCache->workbookIndexFilePath("p1")));
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeIcons.isEmpty() && d->m_activeThumbs.isEmpty(), 30000);
        // An empty list means that no icon or preview is still awaited; an item left here would
        // keep the tile's progress showing.
        QCOMPARE(copy->m_downloadItems, QList<int>());
        QVERIFY(d->m_thumbsQueue.isEmpty());

        // The rectangle is valid only after the view has laid the tile out. A click aimed at an
        // invalid one would miss it.
        QTRY_VERIFY(copy->m_tileRect.isValid());
        // No action of its own: the watcher notes the dialog's class and closes it.
        ModalWatcher watcher([](QDialog *) {});
        QTest::mouseDClick(b->m_pMyWorkbooksView, Qt::LeftButton, Qt::NoModifier, copy->m_tileRect.center());
        QTRY_COMPARE(watcher.m_classes, QStringList { "CWorkbookOpenDialog" });
        QVERIFY(m_prompt->texts().isEmpty());
    }

    // Downloaded Workbooks > double-click > Remove > Yes: the tile leaves the list at once, the
    // store offers the download again, and the workbook comes back whole when downloaded again.
    void removedWorkbookLeavesAndComesBack()
    {
        CWorkbook *w = servedStoreWorkbook("p1");
        QVERIFY(w);
        b->resize(1000, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        CWorkbook *copy = download("p1");
        QVERIFY(copy);
        // "Open" shows that the store knows of the copy. The same button is read again after the
        // removal and after the second download.
        QCOMPARE(storeButtonText(w), QString("Open"));
        QTRY_VERIFY(copy->m_tileRect.isValid());

        // The confirmation needs an explicit Yes here, because the prompt set up in init() answers
        // No.
        m_prompt->m_answers = { QMessageBox::Yes };
        // Presses Remove inside the open dialog. The question that follows goes to the scripted
        // prompt, so no second dialog comes up for the watcher.
        ModalWatcher watcher([](QDialog *shown) {
            if (auto *open = qobject_cast<CWorkbookOpenDialog *>(shown))
                QTest::mouseClick(open->ui->removePushButton, Qt::LeftButton);
        });
        QTest::mouseDClick(b->m_pMyWorkbooksView, Qt::LeftButton, Qt::NoModifier, copy->m_tileRect.center());
        QTRY_COMPARE(watcher.m_classes, QStringList { "CWorkbookOpenDialog" });
        QCOMPARE(m_prompt->texts(), QStringList { "Are you sure you want to remove this workbook?" });
        QCOMPARE(m->m_pDownloadsList->count(), 0);
        // Removing takes the files away as well as the list entry; otherwise old files could be
        // mistaken for a finished download later.
        QVERIFY(!QFileInfo::exists(m->m_pCache->m_downloadFolder + "/p1"));
        QCOMPARE(storeButtonText(w), QString("Download"));

        // Downloaded again: listed once, whole, and it opens.
        CWorkbook *again = download("p1");
        QVERIFY(again);
        QCOMPARE(m->m_pDownloadsList->count(), 1);
        QCOMPARE(again->m_downloadItems, QList<int>());
        QVERIFY(QFileInfo::exists(m->m_pCache->workbookIndexFilePath("p1")));
        QCOMPARE(storeButtonText(w), QString("Open"));
        // Drops the removal question recorded above, so the last check sees only what this opening
        // said.
        m_prompt->reset();
        CWorkbookViewDialog details;
        details.m_pManager = m;
        details.setWorkbook(w);
        QTest::mouseClick(details.ui->downloadPushButton, Qt::LeftButton);
        // Opening from the store opens the store's own record and not the downloaded copy, and
        // fills in the path of its document.
        QCOMPARE(m->m_pOpenedWorkbook, w);
        QVERIFY(w->m_docFile.endsWith("/doc.pdf"));
        QVERIFY(m_prompt->texts().isEmpty());
    }

    // A downloaded workbook whose files went while it was listed, opened from the store's "Open"
    // or from its tile: no empty lab; the user is told and offered the download, which brings
    // it back. No keeps it as it is.
    void missingFilesOfferTheDownload_data()
    {
        QTest::addColumn<bool>("fromTile");
        QTest::addColumn<bool>("yes");
        QTest::newRow("store, yes") << false << true;
        QTest::newRow("store, no") << false << false;
        QTest::newRow("tile, yes") << true << true;
        QTest::newRow("tile, no") << true << false;
    }
    void missingFilesOfferTheDownload()
    {
        QFETCH(bool, fromTile);
        QFETCH(bool, yes);
        CWorkbook *w = servedStoreWorkbook("p1");
        QVERIFY(w);
        CWorkbook *copy = download("p1");
        QVERIFY(copy);
        // The folder is deleted behind the manager's back: the copy stays in the list, and only
        // opening it brings the loss to light.
        QVERIFY(QDir(m->m_pCache->m_downloadFolder + "/p1").removeRecursively());

        m_prompt->m_answers = { yes ? QMessageBox::Yes : QMessageBox::No };
        ModalWatcher watcher([](QDialog *) {});
        if (fromTile) {
            // Sends the signal a double-click on a tile sends, so neither a visible window nor a
            // laid-out tile is needed.
            m->coreSignals()->SignalWorkbookClicked(copy, CWorkbooksDialog::DownloadedKind);
        } else {
            CWorkbookViewDialog details;
            details.m_pManager = m;
            details.setWorkbook(w);
            // Still "Open" although the files are gone, because the copy is still in the downloads
            // list.
            QCOMPARE(details.ui->downloadPushButton->text(), QString("Open"));
            QTest::mouseClick(details.ui->downloadPushButton, Qt::LeftButton);
        }
        QCOMPARE(m_prompt->texts(),
            QStringList { "The files of this workbook are missing.\nDo you want to download it again?" });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Question);
        QVERIFY(watcher.m_classes.isEmpty());
        // Neither answer may leave a workbook open, since there was nothing on disk to open.
        QCOMPARE(m->m_pOpenedWorkbook, nullptr);
        if (!yes) {
            // The very same object has to remain, not just an entry with the same id.
            QCOMPARE(m->m_pDownloadsList->m_list, QList<CWorkbook *> { copy });
            return;
        }
        const CWorkbooksDownloader *d = m->m_pDownloader;
        QTRY_VERIFY_WITH_TIMEOUT(d->m_activeDataFiles.isEmpty() && d->m_dataFileQueue.isEmpty(), 30000);
        QCOMPARE(m->m_pDownloadsList->count(), 1);
        // Downloading again replaces the list entry by a new object, so "copy" must not be used
        // after this point. The count above shows that the old entry did not stay beside it.
        QVERIFY(listedCopy("p1") != copy);
        QVERIFY(QFileInfo::exists(m->m_pCache->workbookIndexFilePath("p1")));
        QVERIFY(QFileInfo::exists(m->m_pCache->m_downloadFolder + "/p1/doc.pdf"));
    }

    // A tile whose icon or preview is still on its way opens; one whose data file is still on
    // its way says so.
    void tileWaitsForItsDataFileOnly_data()
    {
        // The index file exists in all three rows, so the pending item alone decides whether the
        // tile opens.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("icon") << int(CWorkbook::IconItem) << "CWorkbookOpenDialog" << QStringList();
        QTest::newRow("previews") << int(CWorkbook::ThumbsItem) << "CWorkbookOpenDialog" << QStringList();
        QTest::newRow("data file") << int(CWorkbook::DataFileItem) << ""
                                   << QStringList { "The workbook is still being downloaded." };
    }
    void tileWaitsForItsDataFileOnly()
    {
        QFETCH(int, item);
        QFETCH(QString, dialog);
        QFETCH(QStringList, told);
        CWorkbook *w = record("d1");
        // Marks the item as still on its way without starting a transfer, so the state cannot
        // change during the test.
        w->addDownloadItem(item);
        QVERIFY(writeFile(m->m_pCache->workbookIndexFilePath(w->m_id), "{}"));
        ModalWatcher watcher([](QDialog *) {});
        m->coreSignals()->SignalWorkbookClicked(w, CWorkbooksDialog::DownloadedKind);
        QCOMPARE(watcher.m_classes, dialog.isEmpty() ? QStringList() : QStringList { dialog });
        QCOMPARE(m_prompt->texts(), told);
    }

    // A tile that cannot open says why: a workbook whose data file is still on its way (for a
    // workgroup workbook, one not yet in), one whose files are gone, or a package that is no
    // workbook.
    void tileThatCannotOpenSaysWhy_data()
    {
        // "dataFile" puts a file that is no archive in place. "pending" marks the data file as
        // still awaited.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("dataFile");
        QTest::addColumn<QString>("told");
        const QString notWorkbook
            = "The workbook could not be opened.\nThe downloaded file is not a workbook.";
        const QString coming = "The workbook is still being downloaded.";
        const QString gone = "The files of this workbook are missing.";
        // Even with a data file on disk, the pending mark decides for a review workbook: a file
        // still being written must not be unpacked.
        QTest::newRow("review, still coming") << int(CWorkbooksDialog::ReviewKind) << true << true << coming;
        // For a workgroup workbook the row leaves out the file too, as pending alone does not stop
        // it from opening (see "workgroup, pending" in clicks_data()).
        QTest::newRow("workgroup, still coming")
            << int(CWorkbooksDialog::WorkgroupKind) << true << false << coming;
        QTest::newRow("review, files gone") << int(CWorkbooksDialog::ReviewKind) << false << false << gone;
        QTest::newRow("workgroup, files gone")
            << int(CWorkbooksDialog::WorkgroupKind) << false << false << gone;
        QTest::newRow("downloaded, no workbook")
            << int(CWorkbooksDialog::DownloadedKind) << false << true << notWorkbook;
        QTest::newRow("review, no workbook")
            << int(CWorkbooksDialog::ReviewKind) << false << true << notWorkbook;
        QTest::newRow("workgroup, no workbook")
            << int(CWorkbooksDialog::WorkgroupKind) << false << true << notWorkbook;
    }
    void tileThatCannotOpenSaysWhy()
    {
        QFETCH(int, kind);
        QFETCH(bool, pending);
        QFETCH(bool, dataFile);
        QFETCH(QString, told);
        // Without this the rows with a broken archive would wait between the attempts to unpack
        // it.
        m->m_pCache->m_unzipRetryWaitMs = 0;
        CWorkbook *w = record("d1");
        if (pending)
            w->addDownloadItem(CWorkbook::DataFileItem);
        // The folder has to exist before the data file can be written into it. In the rows without
        // a file it stays empty.
        m->m_pCache->createDownloadWorkbookFolder("d1");
        if (dataFile)
            QVERIFY(writeFile(m->m_pCache->workbookDataFilePath(w), "this is no zip archive"));
        ModalWatcher watcher([](QDialog *) {});
        m->coreSignals()->SignalWorkbookClicked(w, kind);
        QVERIFY(watcher.m_classes.isEmpty());
        // Exactly one text: the user gets the reason once, with no second message on top.
        QCOMPARE(m_prompt->texts(), QStringList { told });
        QCOMPARE(m->m_pOpenedWorkbook, nullptr);
    }

    // --- create -------------------------------------------------------------------------

    void createAfterLogin()
    {
        b->m_pCreateAction->trigger();
        QVERIFY(m_workspace->m_pWorkbookLoginDialog);
        // The wish to create is remembered while the login is open, and loginFinished() picks it
        // up.
        QCOMPARE(m->m_pendingCreate, true);

        // Handles both editors of this test, the delayed one and the immediate one.
        ModalWatcher watcher([](QDialog *) { });
        QElapsedTimer clock;
        clock.start();
        // Called directly in place of a real login, so the clock measures only the manager's own
        // delay.
        m->loginFinished();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.m_classes, QStringList { "CWorkbookEditDialog" }, 30000);
        // Ten milliseconds of slack, because timers of the default kind may fire a little early.
        QVERIFY(clock.elapsed() >= CWorkbooksManager::CreateDialogDelayMs - 10);

        // Logged in, the editor opens at once.
        b->m_pCreateAction->trigger();
        // This time the editor opens inside trigger() and the watcher closes it, so the second
        // entry is there without a wait.
        QCOMPARE(watcher.m_classes, (QStringList { "CWorkbookEditDialog", "CWorkbookEditDialog" }));
    }

    // --- grid and list ------------------------------------------------------------------

    void gridAndList()
    {
        b->resize(1000, 600);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        tabs()->setCurrentIndex(1);
        // All five areas are checked, including those whose tab is not in the tab bar now, because
        // the choice between grid and list applies to all of them.
        const QList<CWorkbooksScrollArea *> areas { b->m_pMyWorkbooksScrollArea, b->m_pStoreScrollArea,
            b->m_pReviewScrollArea, b->m_pWorkgroupScrollArea, b->m_pMyWorkgroupsScrollArea };
        // Views taller than their areas, each scrolled down.
        QList<int> scrolled;
        // Makes scrolling possible: a view of 5000 pixels in an area of 300 leaves a long range.
        // Half of it is chosen so that a jump to either end would be noticed.
        auto scrollDown = [&] {
            scrolled.clear();
            for (CWorkbooksScrollArea *area : areas) {
                area->resize(400, 300);
                area->m_pView->setFixedHeight(5000);
            }
            // One pass of the event loop, so that the new sizes reach the scroll bars before their
            // maximum is read.
            QTest::qWait(0);
            for (CWorkbooksScrollArea *area : areas) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
                scrolled << area->verticalScrollBar()->value();
                // A failure here leaves only the lambda, but the test is marked as failed all the
                // same.
                QVERIFY(scrolled.last() > 0);
            }
        };
        scrollDown();

        // The checked grid action stays checked and nothing moves.
        b->m_pGridAction->trigger();
        // A checkable action would normally switch off when triggered again, which would leave
        // neither of the two checked.
        QVERIFY(b->m_pGridAction->isChecked());
        QVERIFY(!b->m_pListAction->isChecked());
        for (int i = 0; i < areas.size(); ++i) {
            QCOMPARE(areas.at(i)->verticalScrollBar()->value(), scrolled.at(i));
            QCOMPARE(areas.at(i)->m_pView->m_displayType, 0);
        }

        // A real change of display does two things in every area: it sets the display type and
        // scrolls back to the top, since positions in a grid mean nothing in a list.
        b->m_pListAction->trigger();
        QVERIFY(b->m_pListAction->isChecked());
        QVERIFY(!b->m_pGridAction->isChecked());
        for (CWorkbooksScrollArea *area : areas) {
            QCOMPARE(area->verticalScrollBar()->value(), 0);
            QCOMPARE(area->m_pView->m_displayType, 1);
        }
        b->m_pListAction->trigger();
        QVERIFY(b->m_pListAction->isChecked());

        // The switch to the list left all areas at the top, so they are scrolled again to make the
        // way back testable.
        scrollDown();
        b->m_pGridAction->trigger();
        QVERIFY(b->m_pGridAction->isChecked());
        QVERIFY(!b->m_pListAction->isChecked());
        for (CWorkbooksScrollArea *area : areas) {
            QCOMPARE(area->verticalScrollBar()->value(), 0);
            QCOMPARE(area->m_pView->m_displayType, 0);
        }
    }

    void scrollPromotesAndRelayout()
    {
        // Both flags start in the state that refreshViews() has to change: painting should load
        // pictures again, and the pending relayout should be carried out once and cleared.
        b->m_pStoreView->m_promoteOnPaint = false;
        b->m_storeViewRelayout = true;
        b->refreshViews();
        QVERIFY(b->m_pStoreView->m_promoteOnPaint);
        QVERIFY(!b->m_storeViewRelayout);
    }

    // --- filters ------------------------------------------------------------------------

    // As built, before any reset.
    void filterRows()
    {
        // The member dialog has been through setUserName() in init(), which resets the filters.
        // Only a new dialog that skips that call still shows the rows as built.
        CWorkbooksDialog fresh;
        fresh.m_pWorkbooksManager = m;
        fresh.init();
        fresh.initViews();
        // Hides the member of the same name, so the checks below look at the new dialog.
        CWorkbooksDialog *b = &fresh;
        QCOMPARE(b->m_pTopicsList->count(), CWorkbooksManager::topicsTable.size() + 1);
        // Two entries of the measurement table get no row and "All" adds one. With 10 entries in
        // the table there would be 8 measurements and "All", 9 rows.
        QCOMPARE(b->m_pMeasurementsList->count(), m->m_sensorsMeasurements.getNumMeasurements() - 1);
        // "All" and four grade levels.
        QCOMPARE(b->m_pLevelsList->count(), 5);
        for (QListWidget *list : { b->m_pTopicsList, b->m_pMeasurementsList, b->m_pLevelsList }) {
            QCOMPARE(list->item(0)->text(), QString("All"));
            QVERIFY(list->item(0)->flags() & Qt::ItemIsEnabled);
            for (int row = 0; row < list->count(); ++row)
                QCOMPARE(list->item(row)->checkState(), Qt::Checked);
            // While "All" is checked the single rows are greyed, so they cannot contradict it.
            for (int row = 1; row < list->count(); ++row)
                QVERIFY(!(list->item(row)->flags() & Qt::ItemIsEnabled));
        }
        // "All" takes row 0, so row 3 shows the table's entry at index 2. The levels below are
        // shifted by one in the same way.
        QCOMPARE(b->m_pTopicsList->item(3)->text(), CWorkbooksManager::topicsTable.at(2).m_name);
        // Row r stands for the measurement whose value is r.
        for (int row = 1; row < b->m_pMeasurementsList->count(); ++row) {
            // The table is two ahead of the measurement values' zero and one ahead of the rows:
            // row 1 shows entry 2, whose id is 1.
            const MeasurementItem item = m->m_sensorsMeasurements.getMeasurementsItem(row + 1);
            QCOMPARE(b->m_pMeasurementsList->item(row)->text(), item.m_name);
            QCOMPARE(int(item.m_id), row);
        }
        QCOMPARE(b->m_pLevelsList->item(4)->text(), CWorkbook::gradeLevelesInfo.at(3).m_name);
        QCOMPARE(b->m_pTopicsLabel->text(), QString("Topics"));
        QCOMPARE(b->m_pMeasurementsLabel->text(), QString("Measurements"));
        QCOMPARE(b->m_pLevelsLabel->text(), QString("Level"));
    }

    void filtersApplied()
    {
        fillStore();
        // The values 1 up to the table size less 2, one for each row below "All". With 10 entries
        // that is 1 to 8.
        QList<int> allMeasurements;
        for (int v = 1; v < m->m_sensorsMeasurements.getNumMeasurements() - 1; ++v)
            allMeasurements << v;
        b->resetFilters();
        // After a reset the single rows are unchecked, yet the filters hold every value: a checked
        // "All" counts on its own, whatever the rows below it show.
        for (QListWidget *list : { b->m_pTopicsList, b->m_pMeasurementsList, b->m_pLevelsList }) {
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            for (int row = 1; row < list->count(); ++row)
                QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
        }
        // Topics are kept as text, measurements and levels as numbers, and levels start at 0.
        QCOMPARE(m->m_topicsFilter, (QStringList { "1", "2", "3", "4", "5", "6", "7" }));
        QCOMPARE(m->m_measurementsFilter, allMeasurements);
        QCOMPARE(m->m_gradeLevelsFilter, (QList<int> { 0, 1, 2, 3 }));
        QCOMPARE(displayed(), (QStringList { "bare", "chem", "math", "phys" }));

        // "All" off: the topic filter is empty and the other rows can be checked.
        setChecked(b->m_pTopicsList, 0, false);
        // Unchecking "All" does not fall back to everything. With no topic chosen the filter is
        // empty and no workbook passes.
        QCOMPARE(m->m_topicsFilter, QStringList());
        QCOMPARE(displayed(), QStringList());
        QVERIFY(b->m_pTopicsList->item(2)->flags() & Qt::ItemIsEnabled);
        // Row 2 is topic 2, which "chem" and "bare" have.
        setChecked(b->m_pTopicsList, 2, true);
        QCOMPARE(m->m_topicsFilter, QStringList { "2" });
        QCOMPARE(displayed(), (QStringList { "bare", "chem" }));

        // No measurement checked: only workbooks that list none pass.
        setChecked(b->m_pMeasurementsList, 0, false);
        QCOMPARE(m->m_measurementsFilter, QList<int>());
        QCOMPARE(displayed(), QStringList { "bare" });
        // Row 3 is measurement 3. "chem" has it and comes back; "bare" lists none and passes in
        // either case.
        setChecked(b->m_pMeasurementsList, 3, true);
        QCOMPARE(m->m_measurementsFilter, QList<int> { 3 });
        QCOMPARE(displayed(), (QStringList { "bare", "chem" }));

        setChecked(b->m_pLevelsList, 0, false);
        // Levels are counted from 0, so row 3 is level 2. "chem" has level 3 only and drops out,
        // while "bare" has no level and stays.
        setChecked(b->m_pLevelsList, 3, true);
        QCOMPARE(m->m_gradeLevelsFilter, QList<int> { 2 });
        QCOMPARE(displayed(), QStringList { "bare" });

        // "All" again greys and checks the rows.
        setChecked(b->m_pTopicsList, 0, true);
        for (int row = 1; row < b->m_pTopicsList->count(); ++row) {
            QCOMPARE(b->m_pTopicsList->item(row)->checkState(), Qt::Checked);
            QVERIFY(!(b->m_pTopicsList->item(row)->flags() & Qt::ItemIsEnabled));
        }

        // A reset from there: "All" checked, the rest unchecked and greyed, everything shown.
        b->resetFilters();
        for (QListWidget *list : { b->m_pTopicsList, b->m_pMeasurementsList, b->m_pLevelsList }) {
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            for (int row = 1; row < list->count(); ++row) {
                QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
                QVERIFY(!(list->item(row)->flags() & Qt::ItemIsEnabled));
            }
        }
        QCOMPARE(displayed(), (QStringList { "bare", "chem", "math", "phys" }));
    }

    void filterSizing()
    {
        b->resize(1000, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        tabs()->setCurrentIndex(0);
        b->recalcFiltersGeometry();
        // The height that shows all rows without scrolling: rows times row height, both frames and
        // 4 pixels. Eight topic rows of 20 pixels with a frame of 1 give 160 + 2 + 4 = 166.
        auto fit = [](const QListWidget *list) {
            return list->count() * list->sizeHintForRow(0) + 2 * list->frameWidth() + 4;
        };
        QCOMPARE(b->m_pFilterPanel->width(), 200);
        QCOMPARE(b->m_pTopicsList->height(), fit(b->m_pTopicsList));
        // Equal limits fix the height, so the layout can only stretch or squeeze the measurement
        // list.
        QCOMPARE(b->m_pTopicsList->minimumHeight(), b->m_pTopicsList->maximumHeight());
        QCOMPARE(b->m_pLevelsList->height(), fit(b->m_pLevelsList));
        QCOMPARE(b->m_pMeasurementsList->minimumHeight(), 40);
        // What is left for the measurement list. A panel of 600 with topics of 166, levels of 106
        // and three headers of 16 leaves 600 - 166 - 106 - 48 - 48 = 232. Written as a lambda
        // because it is needed again after the resize.
        auto expectedMaximum = [&] {
            const int headers = b->m_pTopicsLabel->sizeHint().height() + b->m_pMeasurementsLabel->sizeHint().height()
                + b->m_pLevelsLabel->sizeHint().height();
            return std::max(40,
                b->m_pFilterPanel->contentsRect().height() - b->m_pTopicsList->height()
                    - b->m_pLevelsList->height() - headers - 48);
        };
        const int maximum = expectedMaximum();
        // Makes sure the window is tall enough for the calculation to count; at the floor of 40
        // the next comparison would say little.
        QVERIFY(maximum > 40);
        QCOMPARE(b->m_pMeasurementsList->maximumHeight(), maximum);

        // Hidden, the topic list keeps counting with its last height.
        QCOMPARE(b->m_pTopicsShowHide->text(), QString(QChar(0x25BC)));
        b->m_pTopicsShowHide->click();
        QVERIFY(b->m_pTopicsList->isHidden());
        QCOMPARE(b->m_pTopicsShowHide->text(), QString(QChar(0x25B2)));
        b->recalcFiltersGeometry();
        // Hiding the topics must not let the measurement list grow, so that the panel does not
        // jump when a list is folded and unfolded.
        QCOMPARE(b->m_pMeasurementsList->maximumHeight(), maximum);
        b->m_pTopicsShowHide->click();
        QVERIFY(!b->m_pTopicsList->isHidden());
        QCOMPARE(b->m_pTopicsShowHide->text(), QString(QChar(0x25BC)));

        // A short browser: the measurement list gives way, down to 40.
        b->resize(1000, 150);
        // The lists follow the resize through the event loop, so this waits, and the expected
        // value is worked out anew on each try.
        QTRY_COMPARE(b->m_pMeasurementsList->maximumHeight(), expectedMaximum());
        QVERIFY(b->m_pMeasurementsList->maximumHeight() < maximum);
        QVERIFY(b->m_pMeasurementsList->maximumHeight() >= 40);
    }

    // --- search -------------------------------------------------------------------------

    void searchByTitle()
    {
        fillStore();
        b->resetFilters();
        // Starts away from the Store, so the jump to tab 0 below is the work of the search.
        tabs()->setCurrentIndex(1);
        // Typed in capitals to show that upper and lower case do not matter for a title.
        QTest::keyClicks(b->m_pSearchLineEdit, "MATH");
        QTest::keyClick(b->m_pSearchLineEdit, Qt::Key_Return);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(m->m_searchText, QString("MATH"));
        QTRY_COMPARE_WITH_TIMEOUT(displayed(), QStringList { "math" }, 30000);
        // A text search also asks the service once whether a workgroup has that name.
        QCOMPARE(posts("/api/v1/getWorkgroup.json").size(), 1);

        // Clear drops the title filter.
        b->m_pClearSearchButton->click();
        QCOMPARE(b->m_pSearchLineEdit->text(), QString());
        QCOMPARE(m->m_searchText, QString());
        QCOMPARE(displayed(), (QStringList { "bare", "chem", "math", "phys" }));

        // An empty search acts as the clear button.
        m->m_searchText = "left";
        b->m_pSearchButton->click();
        QCOMPARE(m->m_searchText, QString());
        // Still the one request from before: an empty text is not sent as a workgroup name.
        QCOMPARE(posts("/api/v1/getWorkgroup.json").size(), 1);
    }

    void searchConnectsWorkgroup()
    {
        // The answer holds one workbook, which makes the typed text the name of a connected
        // workgroup.
        m_server.script("/api/v1/getWorkgroup.json",
            QJsonArray { FakeWorkbooksServer::reply(
                R"({"data":{"0":{"id":"wg-book","title":"Group task","category":"1"}}})") });
        QTest::keyClicks(b->m_pSearchLineEdit, "G123");
        b->m_pSearchButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(m->m_workgroup, QString("G123"), 30000);
        QCOMPARE(m->m_pWorkgroupList->count(), 1);
        // The tabs are rebuilt explicitly with the workgroup's name before they are compared.
        b->setUserName(QString(), m->m_workgroup);
        QCOMPARE(tabTitles(tabs()), QStringList { "G123" });

        // Clear leaves the workgroup and brings the store tabs back.
        b->m_pClearSearchButton->click();
        // One click does three things: it leaves the workgroup, restores the ordinary tabs and
        // makes the search field usable again.
        QCOMPARE(m->m_workgroup, QString());
        QCOMPARE(tabTitles(tabs()), (QStringList { "Store", "Downloaded Workbooks" }));
        QVERIFY(b->m_pSearchLineEdit->isEnabled());
    }

    // --- language -----------------------------------------------------------------------

    void changeLanguage_data()
    {
        // "typed" is only the beginning of a language name; "expected" is the code in the settings
        // afterwards, where "fr" is the value set by init().
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("expected");

        QTest::newRow("accepted") << false << "Deu" << true << "de";
        QTest::newRow("accepted, right to left") << true << "Deu" << true << "de";
        QTest::newRow("cancelled") << false << "Deu" << false << "fr";
        // Applying the language already in use must behave like cancelling: no translation view,
        // no request and nothing saved.
        QTest::newRow("same language") << false << "Fran" << true << "fr";
    }
    void changeLanguage()
    {
        QFETCH(bool, rtl);
        QFETCH(QString, typed);
        QFETCH(bool, apply);
        QFETCH(QString, expected);

        // Set before the language dialog opens, because its position depends on it.
        MultiLanguage::rtl = rtl;
        b->resize(1000, 600);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        // Also waits until earlier requests are done, so that only the request caused by the
        // change is counted further down.
        const int storeRequestsBefore = storeRequests();
        QPoint position;
        QString field = "unset";
        // Position and text are read before anything is typed, and the button pressed at the end
        // closes the dialog.
        ModalWatcher watcher([&](QDialog *shown) {
            auto *dialog = qobject_cast<CWorkbooksLanguageDialog *>(shown);
            if (!dialog)
                return;
            position = dialog->pos();
            field = dialog->ui->languageLineEdit->text();
            QTest::keyClicks(dialog->ui->languageLineEdit, typed);
            (apply ? dialog->ui->applyPushButton : dialog->ui->cancelPushButton)->click();
        });
        b->m_pLanguageAction->trigger();
        QCOMPARE(watcher.m_classes, QStringList { "CWorkbooksLanguageDialog" });
        QCOMPARE(field, QString());
        // The dialog keeps 15 pixels from the side: in a browser 1000 wide it starts at 1000 - 311
        // - 15 = 674, or at 15 when the layout runs from right to left. Its top is 70 below that
        // of the toolbar.
        QCOMPARE(position, QPoint(rtl ? 15 : b->width() - 311 - 15, b->m_pRightToolBar->mapTo(b, QPoint()).y() + 70));
        QCOMPARE(m_settings->m_workbooksLanguage.value(), expected);
        const bool changed = expected != "fr";
        QCOMPARE(b->m_pTranslationView->isVisible(), changed);
        QCOMPARE(b->m_pTranslationView->m_languageChanged, changed);
        QCOMPARE(storeRequests() - storeRequestsBefore, changed ? 1 : 0);
        QSettings stored(m_settings->settingsFile(), QSettings::IniFormat);
        // Shows that only a real change reaches the file. Otherwise the file keeps the language it
        // had before init() set "fr" in memory.
        QCOMPARE(stored.value(storedLanguageKey()).toString(), changed ? expected : m_savedLanguage);
        // The dialog must not stay behind as a child of the browser, or one more would pile up
        // with every use.
        QCOMPARE(b->findChildren<CWorkbooksLanguageDialog *>().size(), 0);
        if (changed) {
            QVERIFY(b->m_pTranslationView->isVisible());
            // The phrase is in the newly chosen language, here German.
            QCOMPARE(b->m_pTranslationView->phrase(), QString("Genießen Sie das Lernen in Ihrer Sprache"));
            b->showTranslationView(false, false);
            QVERIFY(!b->m_pTranslationView->isVisible());
        }
    }

    // --- the top bar at the screen sizes schools use --------------------------------------

    void topBarAtScreenSizes_data()
    {
        quvarin::test::addScreenRows();
    }
    void topBarAtScreenSizes()
    {
        QFETCH(QSize, screen);
        fillStore();
        b->resize(screen);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        tabs()->setCurrentIndex(0);
        // Gives layout and painting time to settle before sizes are read and the picture is taken.
        QTest::qWait(50);

        // The whole hint shows, past the line edit's own two-pixel text margins.
        QLineEdit *search = b->m_pSearchLineEdit;
        QVERIFY2(search->fontMetrics().horizontalAdvance(search->placeholderText()) + 4
                <= search->contentsRect().width(),
            qPrintable(QString::number(search->contentsRect().width())));

        // One unbroken blue bar: its first and last rows are blue from end to end.
        auto *strip = b->findChild<QWidget *>(QStringLiteral("toolBarStrip"));
        // Null if the strip has another object name, so it is checked before its geometry is used.
        QVERIFY(strip);
        QVERIFY(strip->rect().contains(b->m_pLeftToolBar->geometry()));
        QVERIFY(strip->rect().contains(b->m_pRightToolBar->geometry()));
        const QImage image = b->grab().toImage();
        // Positions in the dialog are used as pixel positions in the picture, which fits a screen
        // with a device pixel ratio of 1.
        const QRect bar(strip->mapTo(b, QPoint()), strip->size());
        // The strip is 10 pixels narrower than the dialog in all.
        QCOMPARE(bar.width(), b->width() - 10);
        // A toolbar that covers the strip or leaves a gap would show up in one of these two rows,
        // so the whole area need not be scanned.
        for (int y : { bar.top(), bar.bottom() }) {
            for (int x = bar.left(); x <= bar.right(); ++x)
                QVERIFY2(image.pixelColor(x, y) == QColor(0, 124, 194),
                    qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(image.pixelColor(x, y).name())));
        }

        // The create icon is a drawing the size of its button, not a speck.
        QWidget *create = b->m_pRightToolBar->widgetForAction(b->m_pCreateAction);
        QVERIFY(create);
        const QImage icon = b->m_pCreateAction->icon().pixmap(b->m_pRightToolBar->iconSize()).toImage();
        // Grows to the smallest rectangle around all pixels that are more than half opaque. It
        // starts out empty, so a blank icon fails the size check.
        QRect drawn;
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (icon.pixelColor(x, y).alpha() > 128) {
                    drawn |= QRect(x, y, 1, 1);
                    ++opaque;
                }
            }
        }
        // In a 48 by 48 icon the drawing has to span at least 32 pixels each way.
        QVERIFY2(drawn.width() >= icon.width() * 2 / 3 && drawn.height() >= icon.height() * 2 / 3,
            qPrintable(QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height())));
        // The span alone could come from a few stray dots, so an eighth of the pixels must be
        // covered too: 288 of 2304 for a 48 by 48 icon.
        QVERIFY2(opaque >= icon.width() * icon.height() / 8, qPrintable(QString::number(opaque)));

        QVERIFY(QDir().mkpath(reviewFolder() + "/sizes"));
        // The size is part of the file name, so the rows do not overwrite each other's pictures.
        QVERIFY(image.save(reviewFolder() + "/sizes/workbooks_browser_" + quvarin::test::screenName(screen) + ".png"));
    }

    // --- review pictures ----------------------------------------------------------------

    void reviewPictures()
    {
        // The remainder spreads the 14 records over topics 1 to 7 twice: 0 and 7 give topic 1, 6
        // and 13 give topic 7.
        for (int i = 0; i < 14; ++i)
            m->addStoreWorkbook(record(QString("r%1").arg(i), 1 + i % 7, {}, {}, QString("Experiment %1").arg(i)));
        b->resize(1100, 700);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b));
        b->resetFilters();
        tabs()->setCurrentIndex(0);
        QTest::qWait(100);
        QImage grid = b->grab().toImage();
        QVERIFY(grid.save(reviewFolder() + "/workbooks_browser_grid.png"));
        // The panel beside the store view: its lists on the dialog's white, the tab bar blue.
        QVERIFY(b->m_pFilterPanel->isVisible());
        QCOMPARE(b->m_pFilterPanel->width(), 200);

        b->m_pListAction->trigger();
        QTest::qWait(100);
        QVERIFY(b->grab().toImage().save(reviewFolder() + "/workbooks_browser_list.png"));

        b->showTranslationView(true, false);
        // The timer handlers are called by hand. No event loop runs in between, so the overlay
        // reaches the same stage each time, whatever the speed of the machine.
        for (int i = 0; i < 5; ++i)
            b->m_pTranslationView->onProgressTimer();
        for (int i = 0; i < 12; ++i)
            b->m_pTranslationView->onFade();
        // Both timers are stopped before the picture is taken, so that no further step can change
        // the overlay.
        b->m_pTranslationView->m_progressTimer.stop();
        b->m_pTranslationView->m_fadeTimer.stop();
        // The overlay has to cover the whole dialog, not just the current tab.
        QCOMPARE(b->m_pTranslationView->geometry(), b->rect());
        const QImage overlay = b->grab().toImage();
        QVERIFY(overlay.save(reviewFolder() + "/workbooks_translation_overlay.png"));
        // The veil greys the white page.
        const QColor veiled = overlay.pixelColor(overlay.width() - 20, overlay.height() - 20);
        // Below 250 means the white has been darkened, and red and blue less than 30 apart mean
        // that the veil is close to grey and not a colour.
        QVERIFY2(veiled.red() < 250 && qAbs(veiled.red() - veiled.blue()) < 30, qPrintable(veiled.name()));
    }
};

// The moc output is included below because the test class, with its Q_OBJECT macro, is defined in
// a source file and not in a header; without it the meta-object code would be undefined at link
// time.
QUVARIN_TEST_MAIN(TestWorkbooksBrowser)
#include "tst_workbooksbrowser.moc"
