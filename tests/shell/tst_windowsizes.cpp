// Every window and dialog of a lab lesson at the screen sizes schools use, in the pinned font:
// no text cut off, no two widgets over each other. Review pictures go to review/sizes.

#include "layoutcheck.h"
#include "pagetools.h"
#include "runcontrolfixture.h"
#include "screensizes.h"

#include "analysis/calculator.h"
#include "analysis/functionsdialog.h"
#include "analysis/timingwizard.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/sharedialog.h"
#include "files/shareemaildialog.h"
#include "files/sharegroupdialog.h"
#include "graph/averagedialog.h"
#include "graph/curvefitdialog.h"
#include "graph/errorbardialog.h"
#include "graph/graphproperties.h"
#include "graph/graphwindow.h"
#include "graph/statisticsdialog.h"
#include "research/aibotwindow.h"
#include "research/researchprojectwindow.h"
#include "setup/calibrationdialog.h"
#include "setup/runsetupdialog.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupdialogs.h"
#include "setup/setupwindow.h"
#include "setup/triggerdialog.h"
#include "shell/aboutdialog.h"
#include "shell/landingpage.h"
#include "ui_statisticsdialog.h"
#include "update/firmwaredialog.h"
#include "views/historywindow.h"
#include "views/noteswindow.h"
#include "views/viewwindows.h"
#include "weather/weatherviewsdialog.h"
#include "weather/weatherwindow.h"
#include "workbooks/ui/workbooksdialog.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbooklogindialog.h"

#include <QMdiSubWindow>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quvarin::test;
using quvarin::test::findQuickItem;

namespace
{

using Factory = std::function<QWidget *(QWidget *main, CWindowsManager &manager)>;

// The catalogue index of the fixture's sensor.
constexpr int kSensor = 1;

// Builds each dialog the way dialogs() needs it, keyed by the name used in row titles and picture
// files. QMap keeps its keys sorted, so dialogs_data() yields the rows in alphabetical order, not
// in the order below. A factory hands over a plain pointer, which the caller must delete before
// the main window, its parent, goes. A name missing here would give an empty function, and calling
// that throws.
const QMap<QString, Factory> &dialogFactories()
{
    static const QMap<QString, Factory> all {
        { "about", [](QWidget *main, CWindowsManager &) { return new aboutDialog(main); } },
        { "lab setup", [](QWidget *main, CWindowsManager &) { return new CRunSetupDialog(main); } },
        { "sensor properties",
            [](QWidget *main, CWindowsManager &) { return new SensorPropertiesDialog(main); } },
        { "trigger",
            [](QWidget *main, CWindowsManager &manager) {
                // Needs the live setup window, so the manager must have created it before this
                // factory runs.
                return new TriggerDialog(main, 0, kSensor, manager.m_pSetupWindow);
            } },
        { "calibration",
            [](QWidget *main, CWindowsManager &) { return new CalibrationDialog(main, kSensor); } },
        { "experiment mode",
            [](QWidget *main, CWindowsManager &) { return new CExperimentModeDialog(main); } },
        { "manual x value", [](QWidget *main, CWindowsManager &) { return new CManualXValueDialog(main); } },
        { "curve fit",
            [](QWidget *main, CWindowsManager &manager) { return new CurveFitDialog(main, &manager); } },
        { "statistics",
            [](QWidget *main, CWindowsManager &manager) { return new StatisticsDialog(main, &manager); } },
        { "averaging",
            [](QWidget *main, CWindowsManager &manager) { return new AverageDialog(main, &manager); } },
        { "functions", [](QWidget *main, CWindowsManager &) { return new FunctionsDialog(main); } },
        { "error bar", [](QWidget *main, CWindowsManager &) { return new ErrorBarDialog(main); } },
        { "error bar, runs",
            [](QWidget *main, CWindowsManager &) {
                auto *dialog = new ErrorBarDialog(main);
                // Switches to the second error bar type before the dialog is shown, so the check
                // meets the controls of that choice too. The combo box is found by its object
                // name, and renaming it in the form would make this a null pointer.
                dialog->findChild<QComboBox *>(QStringLiteral("errorbarTypeComboBox"))->setCurrentIndex(1);
                return dialog;
            } },
        { "graph properties", [](QWidget *main, CWindowsManager &) { return new CGraphProperties(main); } },
        { "timing wizard", [](QWidget *main, CWindowsManager &) { return new TimingWizard(main); } },
        { "share group", [](QWidget *main, CWindowsManager &) { return new CShareGroupDialog(main); } },
        { "share choice", [](QWidget *main, CWindowsManager &) { return new CShareDialog(main); } },
        { "share email", [](QWidget *main, CWindowsManager &) { return new CShareEmailDialog(main); } },
        { "firmware", [](QWidget *main, CWindowsManager &) { return new CFirmwareDialog(main); } },
        { "workbooks login", [](QWidget *main, CWindowsManager &) { return new WorkbookLoginDialog(main); } },
    };
    return all;
}

// Every fault on its own line, then the test fails naming the first.
void expectNoFaults(const QStringList &faults)
{
    // Printed in full first, because the failing check below reports a single message only.
    for (const QString &fault : faults)
        fprintf(stderr, "%s\n", qPrintable(fault));
    // A failure here returns from this helper, not from the test that called it, so the tests call
    // it as their last step. value(0) gives an empty string for an empty list, so the message can
    // be built when there are no faults.
    QVERIFY2(faults.isEmpty(),
        qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

// Position, then size: a rectangle at 0,30 that is 60 wide and 20 high becomes "0,30 60x20".
QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A sibling of the folder that holds the test program, so it does not depend on the working
// directory. It needs the application object to exist.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Takes its argument by value because replace() changes the string in place. Only spaces are
// changed: "research Intro" becomes "research_Intro", while "error bar, runs" keeps its comma.
QString slug(QString name)
{
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

// All tests share one main window with one run, made once in initTestCase(). Each test therefore
// fits the window to its row's screen and, apart from compare(), puts the workspace back to the
// lab before it ends, or the next row would start with foreign windows open. Qt runs the slots in
// the order they are declared, and compare() relies on that by standing last.
class TestWindowSizes : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    // The key of the shared run, -1 until initTestCase() has created it; addSeries() must not be
    // called before that.
    int m_run = -1;
    QList<int> m_series;

    CWindowsManager &manager() { return f.manager(); }

    // Adds a series to the shared run: creates the branch, lists its key in the run's folder, then
    // fills it with count samples 0.1 apart. With a count of 31 the x values go from 0 to 3.0.
    // Returns the key, by which graphs and the statistics dialog address the series.
    int addSeries(
        const QString &name, const QString &unit, int count, const std::function<double(int)> &value)
    {
        CDataManager *data = CDataManager::m_pDataManager;
        const int key = data->CreateDataBranch(kSensor, 0.1, 0, 0, m_run);
        data->GetDataFolder(m_run)->AddBranchKey(key);
        CDataBranch *series = data->GetDataBranch(key);
        series->m_Name = name;
        series->m_Unit = unit;
        series->m_Color = Qt::blue;
        for (int i = 0; i < count; ++i)
            series->AddSample(i * 0.1, value(i));
        return key;
    }

    // The main window as large as the screen, its workspace laid out for that size.
    void fitScreen(const QSize &screen)
    {
        // The resize may arrive later through the event loop, so the size is awaited before
        // anything is arranged. Arranging sooner would lay the workspace out for the previous
        // row's screen.
        f.m_window->setGeometry(QRect(QPoint(0, 0), screen));
        QTRY_COMPARE(f.m_window->size(), screen);
        QCoreApplication::processEvents();
        manager().InitWindowsArrangement();
        // Follows the new arrangement, so that the assistant button is placed for this window size
        // and not the one before.
        f.m_window->repositionAIBot();
        QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        f.setUpDevices();
        f.setUp();
        QTest::qWait(60);
        f.m_window->m_pLandingPage->hidePage();
        manager().onStartStandardMode();
        // Clears any maximised or full screen state, which would stand in the way of the exact
        // sizes that fitScreen() sets.
        f.m_window->setWindowState(Qt::WindowNoState);

        CDataFolder *run = CDataManager::m_pDataManager->CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        // Has to be stored before addSeries() is called below, since that reads m_run for both the
        // branch and the folder.
        m_run = run->m_Key;
        m_series << addSeries(
            QStringLiteral("Pressure"), QStringLiteral("kPa"), 31, [](int i) { return 101.3 + 0.01 * i; });
        manager().m_pHistoryWindow->Restore(false);
        // Gives the graph real data, so the layouts checked later include a plotted series: 31
        // readings rising from 101.3 to 101.6 kPa.
        manager().m_pCurrentGraph->AddPlotsFromKeyArray(m_series);
    }
    void cleanupTestCase() { f.tearDown(); }

    // The check itself on small fixtures: each kind of fault is found and named, and a widget
    // marked as eliding on purpose is passed over.
    void checkFindsFaults()
    {
        // Lives on the stack and owns the widgets below as its children, so they are freed with it
        // when the test returns.
        QWidget window;
        window.resize(300, 200);
        auto *cut = new QLabel(QStringLiteral("A label far too long for its place"), &window);
        cut->setObjectName(QStringLiteral("cut"));
        cut->setGeometry(0, 0, 60, 20);
        auto *elided = new QLabel(cut->text(), &window);
        elided->setProperty("elides", true);
        elided->setGeometry(0, 30, 60, 20);
        auto *wrapped
            = new QLabel(QStringLiteral("several words that wrap onto more lines than fit"), &window);
        wrapped->setObjectName(QStringLiteral("wrapped"));
        wrapped->setWordWrap(true);
        wrapped->setGeometry(100, 0, 80, 20);
        auto *button = new QPushButton(QStringLiteral("Calibrate the sensor"), &window);
        button->setObjectName(QStringLiteral("button"));
        button->setGeometry(0, 60, 50, 30);
        auto *over = new QPushButton(QStringLiteral("OK"), &window);
        over->setObjectName(QStringLiteral("over"));
        // Covers x 40 to 119 and y 70 to 99, while the button before it covers 0 to 49 and 60 to
        // 89. They share an area 10 wide and 20 high, which must be reported as an overlap.
        over->setGeometry(40, 70, 80, 30);
        auto *combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("combo"));
        // The short "1" is the current entry and the long one is hidden in the list. The long one
        // must still be reported, so the check has to measure the entries and not just the one on
        // show.
        combo->addItems({ QStringLiteral("1"), QStringLiteral("Runs Average and STDEV") });
        combo->setGeometry(0, 110, 70, 25);
        auto *edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("edit"));
        // The field itself is empty, so only a check that measures the placeholder can find this
        // fault.
        edit->setPlaceholderText(QStringLiteral("Type the name of the activity"));
        edit->setGeometry(0, 150, 90, 25);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Joined into one text so that each expected beginning can be searched for, whatever the
        // order of the faults.
        const QString faults = layoutFaults(&window, QStringLiteral("fixture")).join(QLatin1Char('\n'));
        for (const char *expected : { "fixture: cut (QLabel) \"A label far", "fixture: wrapped (QLabel)",
                 "fixture: button (QPushButton) \"Calibrate",
                 "fixture: button (QPushButton) and over (QPushButton) overlap",
                 "fixture: combo (QComboBox) \"Runs Average", "fixture: edit (QLineEdit) \"Type the name" })
            QVERIFY2(faults.contains(QLatin1String(expected)), qPrintable(faults));
        // One cut label must give one line, not a repeat for the same text.
        QCOMPARE(faults.count(QLatin1String("fixture: cut (QLabel)")), 1);
        // The entry that fits must not be reported along with the long one in the same box.
        QVERIFY(!faults.contains(QLatin1String("\"1\"")));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A page 200 wide with one text for each case: the first is held to 50 and elides, the
        // second starts at 150 and so has 50 left before the edge, the third has ample room.
        component.setData(
            "import QtQuick 2.15\nItem { width: 200; height: 100\n"
            " Text { objectName: 'elided'; width: 50; elide: Text.ElideRight; text: 'Extreme Danger' }\n"
            " Text { objectName: 'outside'; x: 150; text: 'Please check sensor connection' }\n"
            " Text { objectName: 'fits'; y: 40; text: 'Low' } }",
            QUrl());
        // create() leaves the object to its caller, hence the owning pointer. It is null when the
        // QML does not load, and the next line then shows the component's own error.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        const QString quick = quickLayoutFaults(root.get(), QStringLiteral("page")).join(QLatin1Char('\n'));
        // In a Qt Quick page an elided text counts as a fault, unlike the widget above that
        // carries the "elides" mark.
        QVERIFY2(quick.contains(QLatin1String("page: elided \"Extreme Danger\" is cut")), qPrintable(quick));
        QVERIFY2(quick.contains(QLatin1String("page: outside \"Please check sensor connection\" runs past")),
            qPrintable(quick));
        QVERIFY(!quick.contains(QLatin1String("fits")));
    }

    // The lab layout, then every work window of the lesson opened over it.
    void workWindows_data() { addScreenRows(); }
    void workWindows()
    {
        QFETCH(QSize, screen);
        fitScreen(screen);
        // Taken before the assistant button is enlarged, so this list describes the plain lab
        // layout.
        QStringList faults = layoutFaults(f.m_window.get(), QStringLiteral("lab layout"));
        // The large assistant button floats above everything: it may cover no work.
        f.m_window->m_aiBotButtonState = 1;
        f.m_window->repositionAIBot();
        // In global coordinates. They match positions inside the main window because fitScreen()
        // puts that window's corner at 0,0, so the button's geometry can be compared directly.
        const QRect workspace(manager().mapToGlobal(QPoint(0, 0)), manager().size());
        if (f.m_window->m_pAIBotButton->geometry().intersects(workspace))
            faults << QStringLiteral("lab layout: the assistant button lies over the workspace");
        QVERIFY(saveSizeReview(f.m_window.get(), QStringLiteral("lab"), screen));

        manager().onOpenTableWindow();
        manager().onOpenMeterWindow();
        manager().onOpenNotesWindow();
        manager().onOpenCalcWindow();
        // The PDF window opens beside the setup column and must leave the calculator whole.
        manager().onOpenWorkbookWindow();
        manager().arrangeWorkbookWindows();
        QTest::qWait(50);
        const QRect calculator = manager().m_pCalculator->geometry();
        // Whole means three things: clear of the PDF window, inside the visible workspace, and no
        // smaller than its minimum size hint in either direction. The video window is opened only
        // after this, so it has no part in the check.
        if (calculator.intersects(manager().m_pWorkbookWindow->geometry())
            || !manager().viewport()->rect().contains(calculator)
            || calculator.size() != calculator.size().expandedTo(manager().m_pCalculator->minimumSizeHint()))
            faults << QStringLiteral("work windows: the calculator is not whole beside the PDF window");
        manager().ShowVideoWindow(true);
        QTest::qWait(50);
        faults << layoutFaults(f.m_window.get(), QStringLiteral("work windows"));
        QVERIFY(saveSizeReview(f.m_window.get(), QStringLiteral("work_windows"), screen));

        // The full setup in place of the summary.
        CSetupWindow *setup = manager().m_pSetupWindow;
        setup->displaySetupWindow(SetupWindowFull);
        QTest::qWait(20);
        faults << layoutFaults(f.m_window.get(), QStringLiteral("full setup"));
        QVERIFY(saveSizeReview(f.m_window.get(), QStringLiteral("full_setup"), screen));
        // The setup window is shared by all rows, so it goes back to the summary before the next
        // one.
        setup->displaySetupWindow(SetupWindowMinimal);
        for (QMdiSubWindow *sub : manager().subWindowList()) {
            // Closes what this row opened and keeps the lab layout itself: graph, history and both
            // forms of the setup window. subWindowList() returns its own list, so closing windows
            // inside the loop does not disturb it.
            if (!qobject_cast<CGraphWindow *>(sub) && !qobject_cast<CHistoryWindow *>(sub)
                && sub != manager().m_pSetupWindow->m_pMinimalSetupWindow
                && sub != manager().m_pSetupWindow->m_pFullSetupWindow)
                sub->close();
        }
        QCoreApplication::processEvents();
        expectNoFaults(faults);
    }

    // Work Space > Meters and > Notes beside the lab layout and the table at the graph's side:
    // neither new window lies over the table, the history, the setup summary or a title or tool
    // bar; the graph's plot is the only thing they may cover.
    void meterAndNotesKeepClear_data() { addScreenRows(); }
    void meterAndNotesKeepClear()
    {
        QFETCH(QSize, screen);
        fitScreen(screen);
        // The table comes first so that the meters and notes are placed with it already there,
        // which is the situation under test.
        manager().onOpenTableWindow();
        manager().onOpenMeterWindow();
        manager().onOpenNotesWindow();
        QTest::qWait(50);
        CGraphWindow *graph = manager().m_pCurrentGraph;
        const QRect view = manager().viewport()->rect();
        // Turns a part of the graph window into workspace coordinates, the ones the other windows'
        // geometry() uses. A tool bar at 8,300 in a graph at 200,0 becomes 208,300.
        const auto inWorkspace = [graph](const QWidget *part) {
            return QRect(part->mapTo(graph, QPoint(0, 0)) + graph->pos(), part->size());
        };
        // The areas that must stay uncovered. The keys go straight into the fault messages, so
        // they are worded to follow "lies over".
        QMap<QString, QRect> kept {
            { QStringLiteral("the table"), manager().m_pTableWindow->geometry() },
            { QStringLiteral("the history"), manager().m_pHistoryWindow->geometry() },
            { QStringLiteral("the setup summary"),
                manager().m_pSetupWindow->m_pMinimalSetupWindow->geometry() },
            { QStringLiteral("the graph's tool bar"), inWorkspace(graph->m_pToolBar) },
            { QStringLiteral("the graph's tool bar button"), inWorkspace(graph->m_pToolBarToggleButton) },
            { QStringLiteral("the graph's title bar"),
                QRect(graph->pos(), QSize(graph->width(), graph->contentsMargins().top())) },
        };
        QStringList faults;
        // The casts give both pointers the same type, which the braced list needs.
        for (QMdiSubWindow *added : { static_cast<QMdiSubWindow *>(manager().m_pMetersWindow),
                 static_cast<QMdiSubWindow *>(manager().m_pNotesWindow) }) {
            const QString name
                = added == manager().m_pMetersWindow ? QStringLiteral("meters") : QStringLiteral("notes");
            const QRect r = added->geometry();
            if (!view.contains(r))
                faults << name
                        + QStringLiteral(" %1 reaches out of the workspace %2")
                              .arg(rectText(r), rectText(view));
            for (auto it = kept.cbegin(); it != kept.cend(); ++it)
                if (r.intersects(it.value()))
                    faults << name
                            + QStringLiteral(" %1 lies over %2 %3")
                                  .arg(rectText(r), it.key(), rectText(it.value()));
            // expandedTo() takes the larger of each dimension, so the size changes if either one
            // falls short. A window of 300x180 with a minimum of 280x200 expands to 300x200, which
            // differs and is reported.
            if (r.size() != r.size().expandedTo(added->minimumSizeHint()))
                faults << name + QStringLiteral(" is smaller than it needs: %1").arg(rectText(r));
        }
        // The two new windows share the plot only when it cannot hold both (at 1280 x 720 beside
        // the table), and then they overlap by a strip only.
        const QRect meters = manager().m_pMetersWindow->geometry();
        const QRect notes = manager().m_pNotesWindow->geometry();
        // The plot runs from below the title bar to the row above the tool bar. A QRect made of
        // two points includes both, hence the minus one: with the tool bar's top at 600 the last
        // plot row is 599.
        const QRect plot(graph->pos() + QPoint(0, graph->contentsMargins().top()),
            QPoint(graph->geometry().right(), inWorkspace(graph->m_pToolBar).top() - 1));
        // Room for both means that they fit one above the other or side by side. In a plot 500
        // high, windows 240 and 250 high fit, and then no overlap at all is accepted.
        const bool roomForBoth = plot.height() >= meters.height() + notes.height()
            || plot.width() >= meters.width() + notes.width();
        // Not valid when the windows do not touch. Otherwise the overlap's shorter side may be at
        // most a tenth of the shorter side of the notes: for notes of 300x260 a strip 20 deep
        // passes (200 against 260) and one 30 deep fails (300 against 260).
        const QRect shared = meters.intersected(notes);
        if (shared.isValid()
            && (roomForBoth
                || qMin(shared.width(), shared.height()) * 10 > qMin(notes.width(), notes.height())))
            faults << QStringLiteral("notes %1 lies over meters %2 with the plot %3")
                          .arg(rectText(notes), rectText(meters), rectText(plot));
        faults << layoutFaults(f.m_window.get(), QStringLiteral("meters and notes"));
        // Needed because save() does not create folders; mkpath() also succeeds when the folder is
        // already there.
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(f.m_window->grab().save(
            reviewFolder() + QStringLiteral("/arrange_") + screenName(screen) + QStringLiteral(".png")));
        // Only the three kinds of window opened above are closed, which leaves the lab layout for
        // the next row.
        for (QMdiSubWindow *sub : manager().subWindowList())
            if (qobject_cast<CTableWindow *>(sub) || qobject_cast<CMetersWindow *>(sub)
                || qobject_cast<cnoteswindow *>(sub))
                sub->close();
        QCoreApplication::processEvents();
        expectNoFaults(faults);
    }

    // One row for each dialog at each school screen, all screens of a dialog in succession.
    void dialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("screen");
        for (const QString &name : dialogFactories().keys())
            for (const QSize &screen : schoolScreens())
                QTest::addRow("%s, %dx%d", qPrintable(name), screen.width(), screen.height())
                    << name << screen;
    }
    void dialogs()
    {
        QFETCH(QString, name);
        QFETCH(QSize, screen);
        // Fitting waits and lays out the whole workspace again, so it is skipped when the window
        // already has this size.
        if (f.m_window->size() != screen)
            fitScreen(screen);
        // Owned here, so the dialog is destroyed at the end of the row, ahead of the main window
        // that is its parent.
        std::unique_ptr<QWidget> dialog(dialogFactories().value(name)(f.m_window.get(), manager()));
        // The statistics of the run's series, as the Analysis command opens them.
        if (auto *statistics = qobject_cast<StatisticsDialog *>(dialog.get())) {
            statistics->init(m_series.first(), 0, -1);
            // The result grid stays hidden until the figures are there, so the check would
            // otherwise see a half-filled dialog. isHidden() is asked because the dialog is not
            // shown yet: isVisible() is false for any child of a hidden window.
            QTRY_VERIFY_WITH_TIMEOUT(!statistics->ui->resultGrid->isHidden(), 20000);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCoreApplication::processEvents();
        const QStringList faults = layoutFaults(dialog.get(), name);
        QVERIFY(saveSizeReview(dialog.get(), slug(name), screen));
        expectNoFaults(faults);
    }

    // The pages of the other modes: the landing page, the research pages, the workbooks
    // browser and the weather station, each from the lab as a user reaches it.
    void modes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("screen");
        // The names steer modes(): "landing" and "workbooks" are matched whole, "research" by its
        // beginning, and whatever is left is taken as the weather station. The word after
        // "research" is also the page name handed to the form, so its capital letter matters.
        for (const char *page : { "landing", "research list", "research Intro", "research Plan",
                 "research Share", "workbooks", "weather station" })
            for (const QSize &screen : schoolScreens())
                QTest::addRow("%s, %dx%d", page, screen.width(), screen.height())
                    << QString::fromLatin1(page) << screen;
        // A laptop's 1366x768 with the desktop's panel taking 40 of it.
        QTest::addRow("workbooks, laptop with a panel") << QStringLiteral("workbooks") << QSize(1366, 728);
    }
    // Each branch opens its mode from the lab, checks it and returns to the lab, since the main
    // window is carried over to the next row.
    void modes()
    {
        QFETCH(QString, page);
        QFETCH(QSize, screen);
        fitScreen(screen);
        MainWindow *main = f.m_window.get();
        QStringList faults;
        if (page == QLatin1String("landing")) {
            CLandingPage *landing = main->m_pLandingPage;
            main->showLandingPage(true);
            QTRY_VERIFY(landing->isVisible());
            // No window manager maximises it here.
            landing->setGeometry(QRect(QPoint(0, 0), screen));
            // The QML root takes on the widget's new size a little later, so the width is awaited.
            // The cast is there because the comparison needs both sides to be of one type.
            QTRY_COMPARE(landing->rootItem()->width(), double(screen.width()));
            QTest::qWait(100);
            // Two checks, because the items of a Qt Quick page are not widgets: one goes through
            // the QML items, the other through the widgets around them.
            faults << quickLayoutFaults(landing->rootItem(), page) << layoutFaults(landing, page);
            QVERIFY(saveSizeReview(landing->quickWidget()->grabFramebuffer(), slug(page), screen));
            landing->hidePage();
        } else if (page.startsWith(QLatin1String("research"))) {
            manager().onStartResearch();
            CResearchWindow *research = manager().m_pResearchWindow;
            QVERIFY(research);
            // The page is usable only once its root item exists and has been given a width.
            QTRY_VERIFY(research->rootItem() && research->rootItem()->width() > 0);
            // Everything after the first space: "research Plan" gives "Plan", and "research list"
            // gives "list", which stays on the list without opening the form.
            const QString name = page.section(QLatin1Char(' '), 1);
            if (name != QLatin1String("list")) {
                research->rootItem()->setProperty("showResearchForm", true);
                QQuickItem *form = nullptr;
                // The form may appear only after the property change has been handled, so the
                // search is repeated until it succeeds. The inner brackets mark the assignment as
                // intended.
                QTRY_VERIFY((form = findQuickItem(research->rootItem(), QStringLiteral("researchFormRoot"))));
                form->setProperty("currentPage", name);
            }
            QTest::qWait(150);
            faults << quickLayoutFaults(research->rootItem(), page) << layoutFaults(research, page);
            QVERIFY(saveSizeReview(research->quickWidget()->grabFramebuffer(), slug(page), screen));
            // Closes the form again, so that a later "research list" row finds the list.
            research->rootItem()->setProperty("showResearchForm", false);
            manager().onStartStandardMode();
        } else if (page == QLatin1String("workbooks")) {
            manager().showWorkbooksDialog(true);
            QWidget *browser = manager().m_pWorkbooksDialog;
            QVERIFY(browser);
            QVERIFY(QTest::qWaitForWindowExposed(browser));
            QTest::qWait(50);
            faults << layoutFaults(browser, page);
            // Over the main window below its menu, its bottom on the screen.
            const QRect window(main->mapToGlobal(QPoint(0, 0)), main->size());
            // frameGeometry() includes the title bar and borders and is in global coordinates for
            // a top-level window, which is why the main window's rectangle is mapped to global as
            // well.
            if (!window.contains(browser->frameGeometry()))
                faults << QStringLiteral("workbooks: the browser %1 reaches out of the main window %2")
                              .arg(rectText(browser->frameGeometry()), rectText(window));
            QVERIFY(saveSizeReview(browser, slug(page), screen));
            manager().onStartStandardMode();
            // Each screen meets the browser as a user does: at its first showing.
            delete browser;
        } else {
            manager().onStartWeatherStation();
            QTest::qWait(100);
            faults << layoutFaults(main, page);
            QVERIFY(saveSizeReview(main, slug(page), screen));
            // "Add a View" opens the views strip over the window, modally.
            bool chooserSeen = false;
            // onAddView() does not return until the views strip is closed, so the check has to run
            // from inside the strip's own event loop. This timer looks for the strip every 10 ms,
            // checks it and closes it.
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                auto *chooser = manager().m_pWeatherWindow->findChild<CWeatherViewsDialog *>();
                if (!chooser || !chooser->isVisible())
                    return;
                // Stopped first, so that events handled during the check cannot start a second
                // one.
                poll.stop();
                chooserSeen = true;
                faults << layoutFaults(chooser, QStringLiteral("add a view"));
                saveSizeReview(chooser, QStringLiteral("add_a_view"), screen);
                // Ends the modal loop and lets onAddView() return below.
                chooser->reject();
            });
            // Must be running before the call that blocks, or nothing would close the strip.
            poll.start(10);
            manager().m_pWeatherWindow->onAddView();
            // Without this, a strip that did not appear would go unnoticed, as its faults are
            // collected only in the timer's handler.
            QVERIFY(chooserSeen);
            manager().onStartStandardMode();
        }
        QCoreApplication::processEvents();
        expectNoFaults(faults);
    }

    // Share to Compare: the compare list beside the compare graph. Last: the workspace stays in
    // compare mode.
    void compare_data() { addScreenRows(); }
    void compare()
    {
        QFETCH(QSize, screen);
        fitScreen(screen);
        // Nothing is closed afterwards, so from the second row on this is called with the compare
        // layout already in place.
        manager().onShowComapreWindow();
        QTest::qWait(50);
        const QStringList faults = layoutFaults(f.m_window.get(), QStringLiteral("compare"));
        QVERIFY(saveSizeReview(f.m_window.get(), QStringLiteral("compare"), screen));
        expectNoFaults(faults);
    }
};

// Supplies the program's main(). The moc file included after it is needed because the Q_OBJECT
// class is declared in a .cpp file and not in a header.
QUVARIN_TEST_MAIN(TestWindowSizes)
#include "tst_windowsizes.moc"
