// Every window and dialog of a lab lesson at the screen sizes schools use, in the pinned font:
// no text cut off, no two widgets over each other. Review pictures go to review/sizes.

#include "layoutcheck.h"
#include "runcontrolfixture.h"

#include "analysis/calculator.h"
#include "analysis/functionsdialog.h"
#include "analysis/timingwizard.h"
#include "research/aibotwindow.h"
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
#include "setup/calibrationdialog.h"
#include "setup/runsetupdialog.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupdialogs.h"
#include "setup/triggerdialog.h"
#include "shell/aboutdialog.h"
#include "shell/landingpage.h"
#include "ui_statisticsdialog.h"
#include "update/firmwaredialog.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "workbooks/ui/workbookwindow.h"
#include "views/noteswindow.h"

#include <QMdiSubWindow>

#include <functional>
#include <memory>

using namespace quvarin::test;

namespace
{

using Factory = std::function<QWidget *(QWidget *main, CWindowsManager &manager)>;

const QList<QSize> &screens()
{
    static const QList<QSize> sizes { { 1280, 720 }, { 1366, 768 }, { 1920, 1080 } };
    return sizes;
}

void addScreenRows()
{
    QTest::addColumn<QSize>("screen");
    for (const QSize &screen : screens())
        QTest::addRow("%dx%d", screen.width(), screen.height()) << screen;
}

// The catalogue index of the fixture's sensor.
constexpr int kSensor = 1;

const QMap<QString, Factory> &dialogFactories()
{
    static const QMap<QString, Factory> all {
        { "about", [](QWidget *main, CWindowsManager &) { return new aboutDialog(main); } },
        { "lab setup", [](QWidget *main, CWindowsManager &) { return new CRunSetupDialog(main); } },
        { "sensor properties", [](QWidget *main, CWindowsManager &) { return new SensorPropertiesDialog(main); } },
        { "trigger",
          [](QWidget *main, CWindowsManager &manager) {
              return new TriggerDialog(main, 0, kSensor, manager.m_pSetupWindow);
          } },
        { "calibration", [](QWidget *main, CWindowsManager &) { return new CalibrationDialog(main, kSensor); } },
        { "experiment mode", [](QWidget *main, CWindowsManager &) { return new CExperimentModeDialog(main); } },
        { "manual x value", [](QWidget *main, CWindowsManager &) { return new CManualXValueDialog(main); } },
        { "curve fit", [](QWidget *main, CWindowsManager &manager) { return new CurveFitDialog(main, &manager); } },
        { "statistics",
          [](QWidget *main, CWindowsManager &manager) { return new StatisticsDialog(main, &manager); } },
        { "averaging", [](QWidget *main, CWindowsManager &manager) { return new AverageDialog(main, &manager); } },
        { "functions", [](QWidget *main, CWindowsManager &) { return new FunctionsDialog(main); } },
        { "error bar", [](QWidget *main, CWindowsManager &) { return new ErrorBarDialog(main); } },
        { "error bar, runs",
          [](QWidget *main, CWindowsManager &) {
              auto *dialog = new ErrorBarDialog(main);
              dialog->findChild<QComboBox *>(QStringLiteral("errorbarTypeComboBox"))->setCurrentIndex(1);
              return dialog;
          } },
        { "graph properties", [](QWidget *main, CWindowsManager &) { return new CGraphProperties(main); } },
        { "timing wizard", [](QWidget *main, CWindowsManager &) { return new TimingWizard(main); } },
        { "share group", [](QWidget *main, CWindowsManager &) { return new CShareGroupDialog(main); } },
        { "share choice", [](QWidget *main, CWindowsManager &) { return new CShareDialog(main); } },
        { "share email", [](QWidget *main, CWindowsManager &) { return new CShareEmailDialog(main); } },
        { "firmware", [](QWidget *main, CWindowsManager &) { return new CFirmwareDialog(main); } },
    };
    return all;
}

// Every fault on its own line, then the test fails naming the first.
void expectNoFaults(const QStringList &faults)
{
    for (const QString &fault : faults)
        fprintf(stderr, "%s\n", qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

QString slug(QString name)
{
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

} // namespace

class TestWindowSizes : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    int m_run = -1;
    QList<int> m_series;

    CWindowsManager &manager() { return f.manager(); }

    int addSeries(const QString &name, const QString &unit, int count, const std::function<double(int)> &value)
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
        f.m_window->setGeometry(QRect(QPoint(0, 0), screen));
        QTRY_COMPARE(f.m_window->size(), screen);
        QCoreApplication::processEvents();
        manager().InitWindowsArrangement();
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
        f.m_window->setWindowState(Qt::WindowNoState);

        CDataFolder *run = CDataManager::m_pDataManager->CreateDataFolder();
        run->m_Name = QStringLiteral("Run 1");
        m_run = run->m_Key;
        m_series << addSeries(QStringLiteral("Pressure"), QStringLiteral("kPa"), 31,
                              [](int i) { return 101.3 + 0.01 * i; });
        manager().m_pHistoryWindow->Restore(false);
        manager().m_pCurrentGraph->AddPlotsFromKeyArray(m_series);
    }
    void cleanupTestCase() { f.tearDown(); }

    // The lab layout, then every work window of the lesson opened over it.
    void workWindows_data() { addScreenRows(); }
    void workWindows()
    {
        QFETCH(QSize, screen);
        fitScreen(screen);
        QStringList faults = layoutFaults(f.m_window.get(), QStringLiteral("lab layout"));
        // The large assistant button floats above everything: it may cover no work.
        f.m_window->m_aiBotButtonState = 1;
        f.m_window->repositionAIBot();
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
        if (calculator.intersects(manager().m_pWorkbookWindow->geometry())
            || !manager().viewport()->rect().contains(calculator)
            || calculator.size() != calculator.size().expandedTo(manager().m_pCalculator->minimumSizeHint()))
            faults << QStringLiteral("work windows: the calculator is not whole beside the PDF window");
        faults << layoutFaults(f.m_window.get(), QStringLiteral("work windows"));
        QVERIFY(saveSizeReview(f.m_window.get(), QStringLiteral("work_windows"), screen));
        for (QMdiSubWindow *sub : manager().subWindowList()) {
            if (!qobject_cast<CGraphWindow *>(sub) && !qobject_cast<CHistoryWindow *>(sub)
                && sub != manager().m_pSetupWindow->m_pMinimalSetupWindow
                && sub != manager().m_pSetupWindow->m_pFullSetupWindow)
                sub->close();
        }
        QCoreApplication::processEvents();
        expectNoFaults(faults);
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("screen");
        for (const QString &name : dialogFactories().keys())
            for (const QSize &screen : screens())
                QTest::addRow("%s, %dx%d", qPrintable(name), screen.width(), screen.height()) << name << screen;
    }
    void dialogs()
    {
        QFETCH(QString, name);
        QFETCH(QSize, screen);
        if (f.m_window->size() != screen)
            fitScreen(screen);
        std::unique_ptr<QWidget> dialog(dialogFactories().value(name)(f.m_window.get(), manager()));
        // The statistics of the run's series, as the Analysis command opens them.
        if (auto *statistics = qobject_cast<StatisticsDialog *>(dialog.get())) {
            statistics->init(m_series.first(), 0, -1);
            QTRY_VERIFY_WITH_TIMEOUT(!statistics->ui->resultGrid->isHidden(), 20000);
        }
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCoreApplication::processEvents();
        const QStringList faults = layoutFaults(dialog.get(), name);
        QVERIFY(saveSizeReview(dialog.get(), slug(name), screen));
        expectNoFaults(faults);
    }
};

QUVARIN_TEST_MAIN(TestWindowSizes)
#include "tst_windowsizes.moc"
