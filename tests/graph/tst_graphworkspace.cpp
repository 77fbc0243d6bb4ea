// Graph and chart windows in the real workspace manager: their blocks through the workspace
// writer and reader on a real file, and the current-graph role. What a graph's X axis measures
// (sample numbers of a video track or a manual run, or seconds) is what its series measures,
// before a save and after an open.
#include "scriptedprompt.h"
#include "testmain.h"
#include "workspacewindows.h"

#include "analysis/functions.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/setupinfo.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using quvarin::test::windowsOf;

namespace
{

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

int plotIndexOf(const CGraphWindow &graph, int key)
{
    for (int i = 0; i < graph.GetNumPlots(); ++i) {
        if (graph.GetPlot(i).m_key == key)
            return i;
    }
    return -1;
}

// What the graph says about its X axis: the X chooser's first entry and the read-outs of cursor 1
// on sample 21 of the plot of `key`, cursor 2 on sample 30, and an area label.
QStringList xAxisTexts(CGraphWindow &graph, int key)
{
    const int plot = plotIndexOf(graph, key);
    if (plot < 0)
        return { QStringLiteral("no plot of key %1").arg(key) };
    const CDataBranch *series = graph.GetDataBranch(plot);
    graph.m_cursorPlot = graph.m_cursor2Plot = plot;
    graph.m_cursorIndex = 21;
    graph.m_cursorX = 21;
    graph.m_cursorY = series->m_Y.GetAt(21);
    graph.m_cursor2Index = 30;
    graph.m_cursor2X = 30;
    graph.m_cursor2Y = series->m_Y.GetAt(30);
    graph.m_cursorSpan = 9;
    return { graph.m_pXScaleCombo->itemText(0), graph.cursor1Text(), graph.cursor2Text(), graph.areaText(2.5) };
}

} // namespace

class TestGraphWorkspace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(1200, 900);
        CPrompt::setBackend(&m_prompt);
    }
    void cleanup()
    {
        CPrompt::setBackend(nullptr);
        m_manager.reset();
        flushDeletes();
        m_data.reset();
        m_settings.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
    }

    void blocksSurviveASaveAndLoad()
    {
        CDataFolder *run = m_data->CreateDataFolder();
        QList<int> keys;
        for (int i = 0; i < 2; ++i) {
            const int key = m_data->CreateDataBranch(-1, 1.0, i, 0, run->m_Key);
            run->AddBranchKey(key);
            m_data->GetDataBranch(key)->AddSample(0, i);
            keys << key;
        }
        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        QVERIFY(graph);
        QCOMPARE(graph->GetDataManager(), m_data.get());
        graph->AddPlotsFromKeyArray(keys);
        CGraphPlot first = graph->GetPlot(0);
        first.AddAnnotation(CGraphTextAnnotation(QStringLiteral("peak"), 0));
        graph->UpdatePlot(first, 0);
        CGraphPlot x = graph->GetPlot(1);
        graph->SetXPlot(&x, false, 1);
        graph->m_graphType = CGraphWindow::XYGraph;
        graph->m_xPlotIndex = 1;
        m_manager->ShowChartWindow();
        m_manager->m_pChartWindow->setFFTparams(7, 5);

        CGraphWindow *read = nullptr;
        saveAndReopen(QStringLiteral("graph.swk"), &read);
        QVERIFY(read);
        QList<int> readKeys;
        read->GetPlotKeys(&readKeys);
        QCOMPARE(readKeys, keys);
        QCOMPARE(read->m_graphType, int(CGraphWindow::XYGraph));
        QCOMPARE(read->m_xPlotIndex, 1);
        QVERIFY(!read->GetPlot(1).m_bVisible);
        QCOMPARE(read->GetPlot(0).GetAnnoation(0).m_text, QStringLiteral("peak"));
        QVERIFY(!read->m_bBusy);
        const auto charts = windowsOf<CChartWindow>(*m_manager);
        QCOMPARE(charts.size(), 1);
        QCOMPARE(charts.first()->m_fftParam1, 7);
        QCOMPARE(charts.first()->m_fftParam2, 5);
    }

    void xAxisKeepsWhatItsSeriesMeasures_data()
    {
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("expected");
        // A tracked film: one sample per frame, the ball 10 px further right in each.
        QTest::newRow("video frames")
            << 0 << 1.0
            << QStringList { "Samples", "Linear(X Position) x=21  y=211px ", "x=30  y=301px dx=9 dy=90px  1/dt=0.11",
                   "Area = 2.5 (px)" };
        QTest::newRow("tenths of a second")
            << 7 << 0.1
            << QStringList { "Time", "Linear(X Position) x=2.1s  y=211px ",
                   "x=3s  y=301px dx=0.9s dy=90px  1/dt=1.11", "Area = 2.5 (px*s)" };
    }
    void xAxisKeepsWhatItsSeriesMeasures()
    {
        QFETCH(int, rateCode);
        QFETCH(double, interval);
        QFETCH(QStringList, expected);
        CDataBranch *track = addTrack(rateCode, interval);
        const int key = track->m_Key;
        CFunctions functions(m_manager.get());
        CDataBranch *fit = functions.FunctionLinearRegression(track, 0, -1, nullptr);
        QVERIFY(fit);
        // A fit from an older file may carry a timed rate, whatever the track measures.
        fit->m_RateCode = 7;
        const int fitKey = fit->m_Key;

        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        QVERIFY(graph);
        QList<int> keys { key, fitKey };
        graph->AddPlotsFromKeyArray(keys);
        QCOMPARE(xAxisTexts(*graph, fitKey), expected);

        CGraphWindow *read = nullptr;
        saveAndReopen(QStringLiteral("track.swk"), &read);
        QVERIFY(read);
        QCOMPARE(xAxisTexts(*read, fitKey), expected);

        if (rateCode == 0) {
            m_manager->show();
            read->showNormal();
            read->resize(800, 560);
            QVERIFY(QTest::qWaitForWindowExposed(read));
            read->RepaintGraph(0);
            QVERIFY(read->grab().save(reviewFolder() + QStringLiteral("/graph_reopened_video_track.png")));
        }
    }

    void derivedSeriesCountWhatTheirSourceCounts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("axis");
        // The track of a film, one sample per frame, or a run of one sample a second.
        QTest::newRow("crop of a track") << "crop" << 0 << "px" << "Samples";
        QTest::newRow("linear fit of a track") << "linear fit" << 0 << "px" << "Samples";
        QTest::newRow("derivative of a track") << "derivative" << 0 << "px" << "Samples";
        QTest::newRow("integral of a track") << "integral" << 0 << "px" << "Samples";
        QTest::newRow("crop of a timed run") << "crop" << 6 << "px" << "Time";
        QTest::newRow("derivative of a timed run") << "derivative" << 6 << "px/s" << "Time";
        QTest::newRow("integral of a timed run") << "integral" << 6 << "px*s" << "Time";
    }
    void derivedSeriesCountWhatTheirSourceCounts()
    {
        QFETCH(QString, command);
        QFETCH(int, rateCode);
        QFETCH(QString, unit);
        QFETCH(QString, axis);
        const int key = addTrack(rateCode, 1.0)->m_Key;
        // The setup names another rate by the time the series is derived.
        QVERIFY(CSetupInfo::m_pSetupInfo);
        CSetupInfo::m_pSetupInfo->m_RateCode = 7;

        CGraphWindow *graph = m_manager->m_pCurrentGraph;
        QVERIFY(graph);
        QList<int> keys { key };
        graph->AddPlotsFromKeyArray(keys);
        graph->m_cursorPlot = graph->m_cursor2Plot = 0;
        graph->m_cursorIndex = 2;
        graph->m_cursor2Index = 40;
        if (command == QLatin1String("crop"))
            graph->OnCrop();
        else if (command == QLatin1String("linear fit"))
            m_manager->onLinearCurveFitFunc();
        else if (command == QLatin1String("derivative"))
            m_manager->onDerivativeMathFunc();
        else
            m_manager->onIntegralMathFunc();
        // The derived plot alone on the graph decides what its X axis reads.
        graph->DataDeleted(key);
        QCOMPARE(graph->GetNumPlots(), 1);
        const CDataBranch *derived = graph->GetDataBranch(0);
        QVERIFY(derived);
        QVERIFY(derived->m_Key != key);
        QCOMPARE(derived->m_Unit, unit);
        QCOMPARE(derived->m_RateCode, rateCode);
        QCOMPARE(graph->GetPlot(0).m_rateCode, rateCode);
        QCOMPARE(graph->m_pXScaleCombo->itemText(0), axis);
    }

    void activationAndClose()
    {
        CGraphWindow *first = m_manager->m_pCurrentGraph;
        m_manager->ShowGraphWindow();
        CGraphWindow *second = m_manager->m_pGraphWindow;
        first->show();
        second->show();
        m_manager->setActiveSubWindow(first);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pCurrentGraph.data(), first, 10000);
        m_manager->setActiveSubWindow(second);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->m_pCurrentGraph.data(), second, 10000);
        // The current graph closes: the role goes to the last other graph.
        second->close();
        QCOMPARE(m_manager->m_pCurrentGraph.data(), first);
        flushDeletes();
    }

private:
    // The X positions of a ball 10 px further right at each of 41 samples, in a run of its own.
    CDataBranch *addTrack(int rateCode, double interval)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        const int key = m_data->CreateDataBranch(-1, interval, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *track = m_data->GetDataBranch(key);
        track->m_Name = QStringLiteral("X Position");
        track->m_Unit = QStringLiteral("px");
        track->m_RateCode = rateCode;
        for (int frame = 0; frame <= 40; ++frame)
            track->AddSample(frame, 1 + 10 * frame);
        return track;
    }

    // Saves the workspace to a file, cleans it and opens the file again; read is the file's graph,
    // the one after the clean workspace's fresh graph.
    void saveAndReopen(const QString &name, CGraphWindow **read)
    {
        const QString path = m_dir.filePath(name);
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        m_manager->CleanWorkspace();
        flushDeletes();
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);
        const auto graphs = windowsOf<CGraphWindow>(*m_manager);
        QCOMPARE(graphs.size(), 2);
        *read = graphs.last();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    ScriptedPrompt m_prompt;
};

QUVARIN_TEST_MAIN(TestGraphWorkspace)
#include "tst_graphworkspace.moc"
