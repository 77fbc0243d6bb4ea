// The main window's tool actions, tool tabs and menus, and the pass that sets their state.

#include "runcontrolfixture.h"
#include "scriptedfiledialog.h"

#include "app/settings.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "graph/graphwindow.h"
#include "upload/xmlrpc.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"

#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

using namespace quvarin::test;

namespace
{
// One expected action of a list. A null icon means the action must have none, and kNone as
// shortcut means it must have an empty one; checkRows() makes both translations.
struct Row {
    MultiActionKeyType key;
    const char *text;
    const char *icon;
    bool checkable;
    QKeySequence::StandardKey shortcut;
};

// Stands in a table for "no shortcut". checkRows() turns it into an empty QKeySequence instead of
// building one from the standard key.
constexpr auto kNone = QKeySequence::UnknownKey;

// The order counts in each of these tables, since checkRows() compares list and table index by
// index. Here the last place matters twice: listsAndMenus() also expects m_pResearchAction to be
// the entry at index 3.
const Row kBasic[] = {
    { MA_NEW, "&New", ":/images/BasicFunctionsBar/New_Normal.png", false, QKeySequence::New },
    { MA_OPEN, "&Open...", ":/images/BasicFunctionsBar/Open_Normal.png", false, QKeySequence::Open },
    { MA_SAVE, "&Save", ":/images/BasicFunctionsBar/Save_Normal.png", false, QKeySequence::Save },
    { MA_RESEARCH, "Research", ":/images/BasicFunctionsBar/research.png", false, QKeySequence::AddTab },
};
// History, Setup and Align to Grid are the checkable ones. Their check marks are set by
// updateActions(), which is why the state rows further down test "history.checked",
// "setup.checked" and "align.checked".
const Row kWorkSpace[] = {
    { MA_HISTORY_WINDOW, "History Window", ":/images/WorkingSpaceBar/History_Normal.png", true, kNone },
    { MA_SETUP_WINDOW, "Setup Window", ":/images/WorkingSpaceBar/Setup_Normal.png", true, kNone },
    { MA_GRAPH_WINDOW, "Graph Window", ":/images/WorkingSpaceBar/Graph_Normal.png", false, kNone },
    { MA_TABLE_WINDOW, "Table Window", ":/images/WorkingSpaceBar/Table_Normal.png", false, kNone },
    { MA_METER_WINDOW, "Meter Window", ":/images/WorkingSpaceBar/Meters_Normal.png", false, kNone },
    { MA_VIDEO_WINDOW, "Video Window", ":/images/WorkingSpaceBar/Webcam_Normal.png", false, kNone },
    { MA_CALCULATOR_WINDOW, "Calculator Window", ":/images/WorkingSpaceBar/Calculator_Normal.png", false, kNone },
    { MA_NOTES_WINDOW, "notes", ":/images/WorkingSpaceBar/Notes_Normal.png", false, kNone },
    { MA_ALIGN_TO_GRID, "Align to Grid", ":/images/WorkingSpaceBar/Align_Normal.png", true, kNone },
    { MA_PDF, "PDF", ":/images/WorkingSpaceBar/desktop_pdf_Normal.png", false, kNone },
};
// The last two rows share the key MA_PHOTOGATE, so a plain lookup by key gives Photogate. Error
// Bar is reached as the second match, see find() and actionNamed().
const Row kAnalysis[] = {
    { MA_CURVE_FIT, "Curve fit", ":/images/AnalysisBar/Curve-fit_Normal.png", false, kNone },
    { MA_STATISTICS, "Statistics", ":/images/AnalysisBar/Statistics_Normal.png", false, kNone },
    { MA_MATH_FUNCTIONS, "Math functions", ":/images/AnalysisBar/Math-Function_Normal.png", false, kNone },
    { MA_SLOPE, "Slope", ":/images/AnalysisBar/Slope_Normal.png", true, kNone },
    { MA_AREA, "Area", ":/images/AnalysisBar/Area_Normal.png", true, kNone },
    { MA_AVERAGE, "Average", ":/images/AnalysisBar/Averaging_Normal.png", false, kNone },
    { MA_PHOTOGATE, "Photogate", ":/images/AnalysisBar/Photogate_Normal.png", false, kNone },
    { MA_PHOTOGATE, "Error Bar", ":/images/AnalysisBar/ErrorBar_Normal.png", false, kNone },
};
// New and Save repeat keys and shortcuts of kBasic, yet they have to be separate actions: the ones
// there must carry an icon, the ones here a null icon. A lookup by key therefore needs the right
// list as well.
const Row kFile[] = {
    { MA_NEW, "&New", nullptr, false, QKeySequence::New },
    { MA_SAVE, "&Save", nullptr, false, QKeySequence::Save },
    { MA_SAVE_AS, "&Save As", nullptr, false, QKeySequence::Preferences },
    { MA_EXPORT_TO_MOBILE, "Export to Mobile", nullptr, false, kNone },
};
// MA_OPEN is here without a shortcut, while the tool bar's action of the same key has the standard
// one.
const Row kOpen[] = {
    { MA_OPEN, "Open file", nullptr, false, kNone },
    { MA_SAMPLES, "Samples", nullptr, false, kNone },
};
const Row kEdit[] = {
    { MA_UNDO, "Undo", nullptr, false, QKeySequence::Undo },
    { MA_REDO, "Redo", nullptr, false, QKeySequence::Redo },
    { MA_CUT, "Cut", nullptr, false, QKeySequence::Cut },
    { MA_COPY, "Copy", nullptr, false, QKeySequence::Copy },
    { MA_PASTE, "Paste", nullptr, false, QKeySequence::Paste },
};
// The Terranode submenu also hangs in the Logger menu but is no entry of this list;
// listsAndMenus() checks it through the menu itself.
const Row kLogger[] = {
    { MA_DOWNLOAD, "Download", nullptr, false, kNone },
    { MA_CONNECT, "Connect", nullptr, false, kNone },
    { MA_LOGGER_UPDATE, "Dravion Update", nullptr, false, kNone },
};
// The MA_NONE row with the empty text is the separator. Row has no column for that, so
// listsAndMenus() asks the action at index 3 for it separately.
const Row kTerranode[] = {
    { MA_TERRANODE_LOGIN, "Login to Terranode", nullptr, true, kNone },
    { MA_TERRANODE_UPLOAD, "Upload to Terranode", nullptr, false, kNone },
    { MA_TERRANODE_STOP_UPLOAD, "Stop uploading to Terranode", nullptr, false, kNone },
    { MA_NONE, "", nullptr, false, kNone },
    { MA_TERRANODE_ONLINE_UPLOAD, "Online Upload to Terranode", nullptr, true, kNone },
};

// Taking the array by reference keeps its length N, so tables of different sizes reach checkRows()
// as one type and their size can be compared with the list's.
template <size_t N> QList<Row> rowsOf(const Row (&rows)[N])
{
    return QList<Row>(std::begin(rows), std::end(rows));
}

// Flattens a menu into strings that one comparison can check for order, separators and submenus
// together. A separator becomes "|", and a submenu its title with ">" appended, so a submenu
// titled "Open" reads "Open>" and cannot be mistaken for a plain action.
QStringList textsOf(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->menu() ? action->menu()->title() + ">" : action->text());
    return texts;
}

// Asks the icon for a pixmap of the source picture's own size, so that no scaling blurs the
// comparison, and brings both sides to ARGB32, since images of different formats do not compare as
// equal.
bool sameImage(const QIcon &icon, const char *path)
{
    // A path that cannot be loaded gives a null image. It is tested first, so a missing resource
    // fails the check instead of matching an icon that is empty as well.
    const QImage expected(QString::fromLatin1(path));
    return !expected.isNull() && icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32)
        == expected.convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// The tests write the window's and manager's members directly, run one pass or trigger one action,
// and read the result back. init() sets the fixture up for each test and data row, and cleanup()
// takes it down again, so a state written in one row is not meant to reach the next.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // Owns the sensor that m_SelectedSensors holds as a bare pointer. It has to stay alive as long
    // as that list names it.
    std::unique_ptr<CSensorProperties> m_sensor;

    // One selected sensor with its measurements active.
    CSensorProperties *activeSensor()
    {
        // Assigning frees the sensor of an earlier call, so no list may still point to it here;
        // cleanup() empties the selection for that reason.
        m_sensor = std::make_unique<CSensorProperties>();
        m_sensor->m_SensorIndex = 1;
        m_sensor->setDeafultMeasurements();
        m_sensor->activateSensor();
        return m_sensor.get();
    }

    MainWindow *window() const { return f.m_window.get(); }
    CWindowsManager &manager() const { return f.manager(); }

    // Gives the nth action with this key, counted from 0, or null when there are not that many.
    // The count goes down only on a key match, because && stops before nth-- otherwise. For
    // MA_PHOTOGATE with nth 1, the first match compares 1 with 0 and leaves 0, and the second
    // compares 0 with 0 and returns Error Bar.
    static MultiAction *find(const QList<MultiAction *> &list, MultiActionKeyType key, int nth = 0)
    {
        for (MultiAction *action : list)
            if (action->getKey() == key && nth-- == 0)
                return action;
        return nullptr;
    }

    // Each name of the table below with the action or button it stands for.
    QAbstractButton *buttonNamed(const QString &name) const
    {
        if (name == QLatin1String("run"))
            return window()->m_pRunButton;
        if (name == QLatin1String("mode"))
            return window()->m_pExperimentModeButton;
        if (name == QLatin1String("record"))
            return window()->m_pRecordButton;
        if (name == QLatin1String("lock"))
            return window()->m_pLockButton;
        // Null tells updateActions() that the name is not a button's, and it goes on to look for
        // an action.
        return nullptr;
    }
    // Turns a name into a list number and a key, then searches that list of the current window.
    // The static map can be built once for all rows because it holds numbers and keys but no
    // action pointers, which would go stale with the next window.
    QAction *actionNamed(const QString &name) const
    {
        const MainWindow *w = window();
        static const QMap<QString, QPair<int, MultiActionKeyType>> names {
            { "history", { 1, MA_HISTORY_WINDOW } }, { "setup", { 1, MA_SETUP_WINDOW } },
            { "graph", { 1, MA_GRAPH_WINDOW } }, { "video", { 1, MA_VIDEO_WINDOW } },
            { "notes", { 1, MA_NOTES_WINDOW } }, { "pdf", { 1, MA_PDF } }, { "align", { 1, MA_ALIGN_TO_GRID } },
            { "openfile", { 2, MA_OPEN } }, { "samples", { 2, MA_SAMPLES } }, { "new", { 3, MA_NEW } },
            { "save", { 3, MA_SAVE } }, { "saveas", { 3, MA_SAVE_AS } }, { "export", { 3, MA_EXPORT_TO_MOBILE } },
            { "bnew", { 0, MA_NEW } }, { "bopen", { 0, MA_OPEN } }, { "bsave", { 0, MA_SAVE } },
            { "research", { 0, MA_RESEARCH } }, { "fit", { 4, MA_CURVE_FIT } }, { "area", { 4, MA_AREA } },
            { "photogate", { 4, MA_PHOTOGATE } }, { "download", { 5, MA_DOWNLOAD } },
            { "connect", { 5, MA_CONNECT } }, { "update", { 5, MA_LOGGER_UPDATE } },
            { "login", { 6, MA_TERRANODE_LOGIN } }, { "upload", { 6, MA_TERRANODE_UPLOAD } },
            { "stopupload", { 6, MA_TERRANODE_STOP_UPLOAD } }, { "online", { 6, MA_TERRANODE_ONLINE_UPLOAD } },
            { "undo", { 7, MA_UNDO } }, { "paste", { 7, MA_PASTE } },
        };
        // The map can hold only a list and a key, and that pair would find Photogate, so Error Bar
        // asks for the second match.
        if (name == QLatin1String("errorbar"))
            return find(w->m_analysisActions, MA_PHOTOGATE, 1);
        // This action is a member of its own and in none of the eight lists below.
        if (name == QLatin1String("autocheck"))
            return w->m_pAutoCheckUpdatesAction;
        // An unknown name gives null, which the first loop of updateActions() reports by name, so
        // a typing error in a data row does not pass unseen.
        const auto it = names.find(name);
        if (it == names.end())
            return nullptr;
        // The numbers in the map index this array, so its order may not change alone: 0 basic, 1
        // workspace, 2 open, 3 file, 4 analysis, 5 logger, 6 Terranode, 7 edit. "fit", for
        // example, is { 4, MA_CURVE_FIT } and so searched in the analysis list.
        const QList<MultiAction *> *lists[] = { &w->m_basicActions, &w->m_workSpaceActions, &w->m_openMenuActions,
            &w->m_fileMenuActions, &w->m_analysisActions, &w->m_loggerMenuActions, &w->m_terranodeMenuActions,
            &w->m_editMenuActions };
        return find(*lists[it->first], it->second);
    }

    // Compares one list with its table, entry by entry. A failed check leaves this function only:
    // the test is marked as failed, but listsAndMenus() carries on with its next list.
    void checkRows(const QList<MultiAction *> &actions, const QList<Row> &rows)
    {
        // Also keeps the loop in bounds: on a different size the macro returns, and actions.at(i)
        // is never asked for an index the list lacks.
        QCOMPARE(actions.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            MultiAction *action = actions.at(i);
            QCOMPARE(action->getKey(), row.key);
            QCOMPARE(action->text(), QString::fromUtf8(row.text));
            QCOMPARE(action->isCheckable(), row.checkable);
            QCOMPARE(action->shortcut(), row.shortcut == kNone ? QKeySequence() : QKeySequence(row.shortcut));
            // As Qt children of the window the actions are deleted together with it, so the lists
            // need not own them.
            QCOMPARE(action->parent(), window());
            // The icon's path doubles as the failure message, which names the picture that did not
            // match.
            if (row.icon)
                QVERIFY2(sameImage(action->icon(), row.icon), row.icon);
            else
                QVERIFY(action->icon().isNull());
        }
    }

private slots:
    void initTestCase() { f.setUpDevices(); }
    void init()
    {
        f.setUp();
        // The timer would run its own pass whenever events are processed and overwrite the states
        // a test has just set by hand. With it stopped, a pass happens where a test calls
        // updateActions(); nextPassEnablesTheRunButton() starts it again.
        window()->m_pUpdateActionsTimer->stop();
    }
    void cleanup()
    {
        // The selection still points to m_sensor, which the next activeSensor() call frees. It is
        // emptied while the fixture is still up.
        f.setup()->m_SelectedSensors.clear();
        f.tearDown();
    }

    // Checks the lists against the tables first and then the menus built from them. Where a menu
    // is compared by pointer rather than by text, it must show the very actions of the lists, so
    // that a state set on a list entry is seen in the menu too.
    void listsAndMenus()
    {
        MainWindow *w = window();
        checkRows(w->m_basicActions, rowsOf(kBasic));
        checkRows(w->m_workSpaceActions, rowsOf(kWorkSpace));
        checkRows(w->m_analysisActions, rowsOf(kAnalysis));
        checkRows(w->m_fileMenuActions, rowsOf(kFile));
        checkRows(w->m_openMenuActions, rowsOf(kOpen));
        checkRows(w->m_editMenuActions, rowsOf(kEdit));
        checkRows(w->m_loggerMenuActions, rowsOf(kLogger));
        checkRows(w->m_terranodeMenuActions, rowsOf(kTerranode));
        QVERIFY(w->m_terranodeMenuActions.at(3)->isSeparator());
        QCOMPARE(w->m_pResearchAction, w->m_basicActions.at(3));
        QCOMPARE(w->m_pHelpAction->getKey(), MA_HELP);
        QCOMPARE(w->m_pCheckUpdatesAction->getKey(), MA_CHECK_FOR_UPDATES);
        QCOMPARE(w->m_pAutoCheckUpdatesAction->getKey(), MA_AUTO_CHECK_FOR_UPDATES);

        // Compared character by character, the runs of spaces included, so a change to the style
        // sheet's layout has to be repeated here.
        QCOMPARE(w->m_menuBar.styleSheet(),
            QStringLiteral("QMenuBar {   background-color: rgb(0, 124, 194); color: white }QMenuBar::item {   "
                           "background-color: rgb(0, 124, 194); color: white}QMenu {background-color: white; "
                           "color: black}QMenu::item:selected {background-color: rgb(0, 124, 194); color: "
                           "white}QMenu::item:disabled {background-color: white; color: rgb(150, 150, 150)}"));
        QCOMPARE(textsOf(w->m_menuBar.actions()),
            (QStringList { "File>", "Edit>", "Logger>", "Help>" }));
        // The places in this list are used again below: index 1 is the Open submenu and index 5
        // the Language menu.
        QStringList file { "&New", "Open>", "&Save", "&Save As", "Export to Mobile", "Language>", "|", "Exit" };
        QCOMPARE(textsOf(w->m_pFileMenu->actions()), file);
        QCOMPARE(w->m_pFileMenu->actions().at(1)->menu()->actions(),
            (QList<QAction *> { w->m_openMenuActions.at(0), w->m_openMenuActions.at(1) }));
        QCOMPARE(w->m_pFileMenu->actions().at(5)->menu(), w->languageMenu());
        // Two empty lists would compare as equal, so the menu must first be shown to have entries.
        QVERIFY(!w->languageMenu()->actions().isEmpty());
        QCOMPARE(w->languageMenu()->actions(), w->multiLanguage()->languageGroup()->actions());
        QCOMPARE(w->m_pFileMenu->actions().last(), w->m_pExitAction);
        QCOMPARE(w->m_pExitAction->shortcut(), QKeySequence(QKeySequence::FullScreen));
        QCOMPARE(textsOf(w->m_pEditMenu->actions()), (QStringList { "Undo", "Redo", "Cut", "Copy", "Paste" }));
        QCOMPARE(textsOf(w->m_pLoggerMenu->actions()),
            (QStringList { "Download", "Connect", "Dravion Update", "Terranode>" }));
        // A list of MultiAction pointers does not compare with a menu's list of QAction pointers,
        // so the pointers are copied over one by one. The separator goes along, being an action
        // like the rest.
        QList<QAction *> terranode;
        for (MultiAction *action : w->m_terranodeMenuActions)
            terranode << action;
        QCOMPARE(w->m_pLoggerMenu->actions().last()->menu()->actions(), terranode);
        QCOMPARE(textsOf(w->m_pHelpMenu->actions()),
            (QStringList { "Help", "Check For Updates", "Automatically Check For Updates", "About" }));
        QCOMPARE(w->m_pHelpMenu->actions().at(0), w->m_pHelpAction);
        // About is reached through its place in the menu here, and the cast is needed because a
        // menu hands out plain QAction pointers while getKey() belongs to MultiAction.
        QCOMPARE(static_cast<MultiAction *>(w->m_pHelpMenu->actions().at(3))->getKey(), MA_ABOUT);
    }

    // Each tab button carries its action, which follows the button's mouse events.
    void toolButtonsCarryTheirActions()
    {
        MainWindow *w = window();
        // Pairs each tool bar with its list, in the order the tabs must have.
        const QPair<QToolBar *, QList<MultiAction *>> tabs[] = { { w->m_pBasicToolBar, w->m_basicActions },
            { w->m_pWorkSpaceToolBar, w->m_workSpaceActions }, { w->m_pAnalysisToolBar, w->m_analysisActions } };
        QCOMPARE(w->m_pToolTabs->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(w->m_pToolTabs->widget(i), tabs[i].first);
            // Equal sizes, together with the button lookup for each action below, leave no room
            // for a separator or a foreign action on the tool bar.
            QCOMPARE(tabs[i].first->actions().size(), tabs[i].second.size());
            for (MultiAction *action : tabs[i].second) {
                // Null when the action is not on this tool bar. The cast passes null through, so
                // the check below catches a missing button before it is used.
                QWidget *button = tabs[i].first->widgetForAction(action);
                QVERIFY(qobject_cast<QToolButton *>(button));
                // Only an action that holds the button as its own and filters its events sets
                // the arrow cursor on entering it.
                button->setCursor(Qt::WaitCursor);
                // An arrow is also what an untouched button shows by default. The wait cursor set
                // above makes sure that an arrow seen afterwards comes from this event.
                QEvent enter(QEvent::Enter);
                // Delivered at once through the button's event filters, without a real mouse
                // pointer, so the cursor can be read on the next line.
                QCoreApplication::sendEvent(button, &enter);
                QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
            }
        }
    }

    // The commands the actions reach, where the workspace shows them at once.
    void actionsReachTheirCommands()
    {
        // Has to be in place before the triggers, because its m_requests is where the file dialogs
        // they ask for are read back.
        ScriptedFileDialog dialogs;
        MainWindow *w = window();
        // Samples, the Open submenu's entry and the tool bar's button have to end in the same kind
        // of request, hence three of kind OpenName.
        find(w->m_openMenuActions, MA_SAMPLES)->trigger();
        find(w->m_openMenuActions, MA_OPEN)->trigger();
        find(w->m_basicActions, MA_OPEN)->trigger();
        QCOMPARE(dialogs.m_requests.size(), 3);
        for (const CFileDialog::Request &request : dialogs.m_requests)
            QCOMPARE(request.kind, CFileDialog::OpenName);
        find(w->m_fileMenuActions, MA_SAVE_AS)->trigger();
        QCOMPARE(dialogs.m_requests.last().kind, CFileDialog::SaveName);

        // Counted beforehand, so that windows the workspace already shows do not matter.
        const int graphs = manager().subWindowList().size();
        find(w->m_workSpaceActions, MA_GRAPH_WINDOW)->trigger();
        QCOMPARE(manager().subWindowList().size(), graphs + 1);
        find(w->m_workSpaceActions, MA_ALIGN_TO_GRID)->trigger();
        QVERIFY(manager().m_alignToGrid);
        MultiAction *history = find(w->m_workSpaceActions, MA_HISTORY_WINDOW);
        // trigger() flips a checkable action before it signals. Starting from checked, the click
        // switches it off, and the history window has to be hidden.
        history->setChecked(true);
        history->trigger();
        QVERIFY(!manager().m_pHistoryWindow->m_isVisible);
        // A title that differs from the plain one, so that New visibly puts it back.
        w->setWindowTitle(QStringLiteral("Quvarin-x"));
        // New starts from a workspace with nothing marked as unsaved.
        manager().setHasDataToSave(false);
        find(w->m_basicActions, MA_NEW)->trigger();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quvarin"));
    }

    void setCheckedMenuItemTouchesOnlyThatKey()
    {
        MainWindow *w = window();
        MultiAction *login = find(w->m_terranodeMenuActions, MA_TERRANODE_LOGIN);
        MultiAction *online = find(w->m_terranodeMenuActions, MA_TERRANODE_ONLINE_UPLOAD);
        MultiAction *history = find(w->m_workSpaceActions, MA_HISTORY_WINDOW);
        // A known start for the last check: the history action must still be unchecked after it.
        history->setChecked(false);
        w->SetCheckedMenuItem(true, MA_TERRANODE_LOGIN);
        QVERIFY(login->isChecked());
        QVERIFY(!online->isChecked());
        w->SetCheckedMenuItem(true, MA_TERRANODE_ONLINE_UPLOAD);
        // The two Terranode entries are switched in opposite directions, which shows that neither
        // call carries the other entry along.
        w->SetCheckedMenuItem(false, MA_TERRANODE_LOGIN);
        QVERIFY(!login->isChecked());
        QVERIFY(online->isChecked());
        // The key belongs to a workspace action. The call must leave that action alone, although
        // its key matches.
        w->SetCheckedMenuItem(true, MA_HISTORY_WINDOW);
        QVERIFY(!history->isChecked());
    }

    // Runs a pass without a setup window and expects no entry to move. The state is built so that
    // an ordinary pass would enable the run button; the second pass at the end proves that, and
    // without it the first result could have had another cause.
    void withoutSetupControllerNothingChanges()
    {
        MainWindow *w = window();
        f.setup()->m_SelectedSensors = { activeSensor() };
        CSetupWindow *setup = manager().m_pSetupWindow;
        setup->m_rateCodes = { 3 };
        // The lists are copies, but the pointers in them are the window's own actions, so
        // disabling them here changes the real ones.
        const QList<QList<MultiAction *>> lists { w->m_basicActions, w->m_workSpaceActions, w->m_analysisActions,
            w->m_fileMenuActions, w->m_loggerMenuActions, w->m_editMenuActions };
        for (const auto &list : lists)
            for (MultiAction *action : list)
                action->setEnabled(false);
        w->m_pRunButton->setEnabled(false);
        // Taken out for one call only and put back before the first check. A failing check returns
        // from the test at once, and cleanup() would then run with the pointer still null.
        manager().m_pSetupWindow = nullptr;
        w->updateActions();
        manager().m_pSetupWindow = setup;
        for (const auto &list : lists)
            for (MultiAction *action : list)
                QVERIFY(!action->isEnabled());
        QVERIFY(!w->m_pRunButton->isEnabled());
        w->updateActions();
        QVERIFY(w->m_pRunButton->isEnabled());
    }

    // One pass over a state. The state names what differs from a connected, idle logger with one
    // active measurement, a rate list and a time graph, in lab mode; the expectation names the
    // entries to check, "x=1" enabled, "x=0" disabled, "x.checked=1" checked.
    void updateActions_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("idle") << ""
                              << "run=1 mode=1 new=1 bnew=1 bopen=1 openfile=1 samples=1 save=0 bsave=0 saveas=1 "
                                 "export=0 research=0 fit=1 photogate=1 errorbar=1 download=1 connect=0 update=1 "
                                 "undo=1 paste=1 lock=1 record=0 graph=1 notes=1 pdf=1 video=1 "
                                 "history.checked=1 setup.checked=1 align.checked=0 autocheck.checked=1";
        // Save, export and research are 0 in the idle row and turn to 1 here through these three
        // flags.
        QTest::newRow("unsaved, runs, saved file") << "unsaved history file" << "save=1 bsave=1 export=1 research=1";
        // The same three flags as in the row before, so the zeros for save, export and research
        // come from the run alone. The run button stays enabled during it.
        QTest::newRow("run in progress")
            << "run unsaved history file"
            << "run=1 mode=1 new=0 bnew=0 bopen=0 openfile=0 samples=0 save=0 bsave=0 saveas=0 export=0 "
               "research=0 notes=0 pdf=0 graph=1 fit=0 errorbar=0 undo=0 paste=0 download=0 connect=0 update=1 lock=0";
        QTest::newRow("video tracking") << "track" << "run=0 mode=0 new=0 fit=0 connect=0 download=0 lock=0";
        // Connect is 0 both when idle and during a run; with the control key held it is 1 in both
        // cases.
        QTest::newRow("control held during a run") << "run ctrl" << "connect=1";
        QTest::newRow("control held, idle connected") << "ctrl" << "connect=1";
        QTest::newRow("no logger") << "-connected" << "run=0 mode=0 connect=1 download=0 update=1";
        // Compare mode closes the window actions and saving, while new, open and run stay
        // available. Research stays too, given the history it has here.
        QTest::newRow("share to compare")
            << "compare unsaved history file"
            << "history=0 setup=0 graph=0 video=0 notes=0 pdf=0 align=0 save=0 bsave=0 saveas=0 export=0 "
               "fit=0 errorbar=0 new=1 bnew=1 bopen=1 research=1 download=0 run=1";
        QTest::newRow("adapter") << "adapter" << "download=0";
        QTest::newRow("adapter, weather station") << "adapter weather" << "download=0";
        QTest::newRow("hello variant") << "pair" << "download=0";
        // Each of pair, run and compare gives download=0 by itself in other rows. In weather mode
        // all three together still give 1, whereas the adapter and a missing logger keep it at 0.
        QTest::newRow("weather station overrides") << "weather pair run compare" << "download=1";
        QTest::newRow("weather station without logger") << "weather -connected" << "download=0";
        QTest::newRow("start sent") << "state1" << "run=0 mode=0";
        QTest::newRow("settling") << "state6" << "run=0 mode=0";
        QTest::newRow("running state") << "state4" << "run=1";
        QTest::newRow("no active measurement") << "-measure" << "run=0 mode=0";
        QTest::newRow("empty rate list") << "-rates" << "run=0";
        QTest::newRow("manual X without a name") << "manualx" << "run=0";
        // Three and four lie on either side of the limit: a fourth window may still be opened, a
        // fifth may not.
        QTest::newRow("three video windows") << "video3" << "video=1";
        QTest::newRow("four video windows") << "video4" << "video=0";
        QTest::newRow("bar graph") << "bar" << "fit=0 area=0 photogate=0 errorbar=0";
        // The pass has to take the check mark away, since the loop before it sets the mark to the
        // opposite of what is expected.
        QTest::newRow("no current graph") << "nograph area" << "fit=0 area.checked=0";
        QTest::newRow("area read-out on") << "area" << "area=1 area.checked=1";
        // Recording needs a live stream. The three rows after this one each change one condition,
        // no stream, a loaded file or tracking in the window, and each of them expects 0.
        QTest::newRow("camera stream") << "camera stream" << "record=1";
        QTest::newRow("camera without stream") << "camera" << "record=0";
        QTest::newRow("video file loaded") << "camera stream loaded" << "record=0";
        QTest::newRow("window tracking") << "camera stream vtrack" << "record=0";
        QTest::newRow("recording") << "recording" << "lock=0";
        QTest::newRow("history hidden, aligned") << "nohistory align" << "history.checked=0 align.checked=1";
        // Logged in, upload and stop are opposites: this row has 1 and 0, the next one 0 and 1.
        // Compare mode then closes stop, login and online together.
        QTest::newRow("logged in") << "login" << "login=1 upload=1 stopupload=0 online=1";
        QTest::newRow("uploading") << "login uploading" << "upload=0 stopupload=1 online=1";
        QTest::newRow("uploading in compare mode") << "login uploading compare" << "stopupload=0 login=0 online=0";
        QTest::newRow("logged out") << "" << "login=1 upload=0 stopupload=0 online=0";
        QTest::newRow("no automatic update check") << "noautocheck" << "autocheck.checked=0";
    }
    // Plays one row in four steps: the flags are written into the members the pass reads, each
    // entry to be checked is put into the wrong state, updateActions() runs once, and the entries
    // are read back. An entry the pass forgets therefore keeps its wrong state and fails.
    void updateActions()
    {
        QFETCH(QString, state);
        QFETCH(QString, expected);
        // Skipping empty parts makes an empty state a list without flags.
        const QStringList flags = state.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Matches whole words only, so "track" is not found in a row that says "vtrack".
        const auto has = [&](const char *flag) { return flags.contains(QLatin1String(flag)); };
        MainWindow *w = window();
        CWindowsManager &wm = manager();
        CSettings *settings = CSettings::m_pSettings;

        CSensorProperties *sensor = activeSensor();
        f.setup()->m_SelectedSensors.clear();
        if (!has("-measure"))
            f.setup()->m_SelectedSensors = { sensor };
        // Makes sure that the sensor really gives an active measurement; otherwise rows expecting
        // run=0 could pass for the wrong reason.
        QVERIFY(has("-measure") || f.setup()->GetActiveMeasurementCount() > 0);
        wm.m_pSetupWindow->m_rateCodes = has("-rates") ? QList<int>() : QList<int> { 3, 8 };
        f.setup()->m_bManualX = has("manualx");
        f.setup()->m_bModelPair = has("pair");
        w->m_pRunButton->m_runState = has("state1") ? 1 : has("state6") ? 6 : has("state4") ? 4 : 0;
        wm.m_loggerConnected = !has("-connected");
        wm.m_loggerType = has("adapter") ? 12 : 70;
        wm.m_runInProgress = has("run");
        wm.m_videoTracking = has("track");
        wm.m_compareMode = has("compare");
        wm.m_alignToGrid = has("align");
        wm.m_currentFilePath = has("file") ? QStringLiteral("lab.swk") : QString();
        // Replaces the real keyboard during the pass. The flag is copied into the lambda because
        // wm keeps the function, which must not refer to the flag list of this call.
        wm.m_keyboardModifiers = [ctrl = has("ctrl")] { return ctrl ? Qt::ControlModifier : Qt::NoModifier; };
        settings->m_applicationMode = has("weather") ? 3 : 1;
        settings->m_autoCheckForUpdates = !has("noautocheck");
        wm.m_pHistoryWindow->m_isVisible = !has("nohistory");
        // One folder with one branch that refers to its key is enough to make the history count as
        // filled once Restore() has rebuilt the tree.
        if (has("history")) {
            CDataFolder *run = CDataManager::m_pDataManager->CreateDataFolder();
            run->AddBranchKey(CDataManager::m_pDataManager->CreateDataBranch(-1, 1.0, 0, 0, run->m_Key));
            wm.m_pHistoryWindow->Restore(true);
        }
        // Works both ways: with the flag the window must have a run, and without it there may be
        // none left over from an earlier row.
        QVERIFY(has("history") == !wm.m_pHistoryWindow->isEmpty());
        // After the tree: rebuilding it marks the workspace unsaved.
        wm.m_hasDataToSave = has("unsaved");
        // The camera rows need a single window; the video3 and video4 rows only need the number.
        const int videos = has("video4") ? 4 : has("video3") ? 3 : has("camera") ? 1 : 0;
        for (int i = 0; i < videos; ++i)
            wm.ShowVideoWindow(true);
        QCOMPARE(wm.videoWindowsCount(), videos);
        if (has("camera")) {
            CVideoAnlysisWindow *video = wm.GetLastVideoWindow();
            wm.m_pCurrentVideo = video;
            // Without a stream the window is still the current one, so "camera" and "camera
            // stream" differ in this pointer alone.
            wm.m_pStreamingVideo = has("stream") ? video : nullptr;
            video->m_videoLoaded = has("loaded");
            video->m_trackingInProgress = has("vtrack");
        } else {
            // Also reached by the video3 and video4 rows, whose windows are open while none counts
            // as the current one.
            wm.m_pCurrentVideo = nullptr;
        }
        if (has("nograph"))
            wm.m_pCurrentGraph = nullptr;
        else {
            wm.m_pCurrentGraph->m_graphType = has("bar") ? 3 : 1;
            wm.m_pCurrentGraph->m_bAreaMode = has("area");
        }
        w->m_isRecording = has("recording");
        XMLRPC *upload = p_LogicManager->m_pXmlRpc;
        // Stops here when there is no upload object, before the next two lines write through the
        // pointer.
        QVERIFY(upload);
        upload->m_loggedIn = has("login");
        upload->m_queue.m_sending = has("uploading");

        // Every entry starts in the opposite state of the one expected, so each must be set.
        const QStringList checks = expected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &check : checks) {
            // Splits an entry at "=": "history.checked=1" gives the name "history.checked" and the
            // expected value 1.
            const QString name = check.section(QLatin1Char('='), 0, 0);
            const bool on = check.section(QLatin1Char('='), 1) == QLatin1String("1");
            // Tested first, because the name with its suffix is known neither to buttonNamed() nor
            // to actionNamed(); the suffix is cut off before the lookup.
            if (name.endsWith(QLatin1String(".checked"))) {
                QAction *action = actionNamed(name.section(QLatin1Char('.'), 0, 0));
                QVERIFY2(action, qPrintable(name));
                // Not through the command: Align to Grid would store it.
                const QSignalBlocker quiet(action);
                // Only a checkable action can be checked. The signal blocker ends with this
                // branch, so the signals are back before the pass runs.
                action->setCheckable(true);
                action->setChecked(!on);
            } else if (QAbstractButton *button = buttonNamed(name)) {
                button->setEnabled(!on);
            } else {
                QAction *action = actionNamed(name);
                QVERIFY2(action, qPrintable(name));
                action->setEnabled(!on);
            }
        }

        w->updateActions();

        // The lookups need no null check here, since the first loop has already verified the same
        // names.
        for (const QString &check : checks) {
            const QString name = check.section(QLatin1Char('='), 0, 0);
            const bool on = check.section(QLatin1Char('='), 1) == QLatin1String("1");
            bool actual;
            if (name.endsWith(QLatin1String(".checked")))
                actual = actionNamed(name.section(QLatin1Char('.'), 0, 0))->isChecked();
            else if (QAbstractButton *button = buttonNamed(name))
                actual = button->isEnabled();
            else
                actual = actionNamed(name)->isEnabled();
            // The entry itself, such as "save=1", is the message, so a failure names what was
            // expected.
            QVERIFY2(actual == on, qPrintable(check));
        }
        // Error Bar shares Photogate's key and rule.
        QCOMPARE(actionNamed("errorbar")->isEnabled(), actionNamed("photogate")->isEnabled());

        // Run and tracking are ended before cleanup() takes the window down. The settings are
        // reached through a static pointer and not through the window, so mode and update check
        // are put back by hand.
        wm.m_runInProgress = false;
        wm.m_videoTracking = false;
        wm.m_keyboardModifiers = nullptr;
        settings->m_applicationMode = 1;
        settings->m_autoCheckForUpdates = true;
    }

    // With the fake logger connected and one active measurement, the timer's next pass enables
    // the run button.
    void nextPassEnablesTheRunButton()
    {
        f.setup()->m_SelectedSensors = { activeSensor() };
        // The logger and the rate list come from the fixture here and are not set by the test, so
        // both conditions for the run button are confirmed before waiting for it.
        QVERIFY(manager().m_loggerConnected);
        QVERIFY(!manager().m_pSetupWindow->RatesListEmpty());
        window()->m_pRunButton->setEnabled(false);
        // init() stopped this timer. No call to updateActions() follows, so only the timer can
        // bring the pass.
        window()->m_pUpdateActionsTimer->start();
        // The waiting macro keeps processing events, without which the timer could not fire. Ten
        // seconds is the upper limit, not the usual time.
        QTRY_VERIFY_WITH_TIMEOUT(window()->m_pRunButton->isEnabled(), 10000);
        QVERIFY(window()->m_pExperimentModeButton->isEnabled());
    }
};

QUVARIN_TEST_MAIN(TestMainWindowActions)
#include "tst_mainwindowactions.moc"
