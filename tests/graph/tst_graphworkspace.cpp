// Graph and chart windows in the real workspace manager: their blocks through the workspace
// writer and reader on a real file, and the current-graph role.
#include "scriptedprompt.h"
#include "testmain.h"
#include "workspacewindows.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QTemporaryDir>

#include <memory>

using quvarin::test::windowsOf;

namespace
{

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestGraphWorkspace : public QObject
{
    Q_OBJECT
private slots:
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

        const QString path = m_dir.filePath(QStringLiteral("graph.swk"));
        QCOMPARE(CWorkspaceSaver::getInstance()->saveWorkspaceToFile(m_manager.get(), path), 0);
        m_manager->CleanWorkspace();
        flushDeletes();
        QCOMPARE(CWorkspaceLoader::getInstance()->loadWorkspaceFromFile(m_manager.get(), path), 0);

        const auto graphs = windowsOf<CGraphWindow>(*m_manager);
        QCOMPARE(graphs.size(), 2); // the clean workspace's fresh graph, then the file's
        CGraphWindow *read = graphs.last();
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
    QTemporaryDir m_dir;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    ScriptedPrompt m_prompt;
};

QUVARIN_TEST_MAIN(TestGraphWorkspace)
#include "tst_graphworkspace.moc"
