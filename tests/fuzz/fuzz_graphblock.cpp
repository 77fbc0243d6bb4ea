// Fuzz target of the graph window's workspace block with its plot and annotation records, and of
// the chart window's block: any bytes, read as the workspace reader would after tags 1105 and 1123,
// into windows of a live workspace manager, and into a lone plot record.
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/settings.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/chartwindow.h"
#include "graph/graphplot.h"
#include "graph/graphwindow.h"
#include "shell/windowsmanager.h"

#include <QDataStream>

#include <cstddef>
#include <cstdint>

namespace
{

constexpr size_t MaxInput = 64 * 1024;

struct Workspace {
    CSettings settings;
    CDataManager data;
    CWindowsManager manager { nullptr };
    ScriptedPrompt prompt;
};

// Both live to the end of the process, as in the workspace reader's target.
Workspace *s_workspace = nullptr;
QApplication *s_app = nullptr;

bool knownResult(int result)
{
    return result == 0 || result == CSorvantaWindow::LoadTruncated;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quvarin::test::environment();
    static int appArgc = *argc;
    s_app = new QApplication(appArgc, *argv);
    s_workspace = new Workspace;
    CPrompt::setBackend(&s_workspace->prompt);
    s_workspace->manager.init();
    // Series with keys 1 and 2 for the plots that name them.
    CDataFolder *run = s_workspace->data.CreateDataFolder();
    s_workspace->data.CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
    s_workspace->data.CreateDataBranch(20483, 1.0, 1, 0, run->m_Key);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    {
        QDataStream in(bytes);
        CGraphPlot plot;
        if (!knownResult(plot.loadFromFile(&in)))
            __builtin_trap();
    }
    auto *graph = new CGraphWindow(&s_workspace->manager, Qt::SubWindow);
    {
        QDataStream in(bytes);
        const int result = graph->loadFromFile(&in);
        const bool xConsistent = graph->m_xPlotIndex == -1
            ? graph->GetXAxisKey() == -1
            : graph->GetPlot(graph->m_xPlotIndex).m_key == graph->GetXAxisKey();
        if (!knownResult(result) || graph->m_bBusy || !xConsistent)
            __builtin_trap();
        // What was read is written again without trouble.
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        graph->saveToFile(&out);
    }
    delete graph;
    auto *chart = new CChartWindow(&s_workspace->manager, Qt::SubWindow);
    {
        QDataStream in(bytes);
        if (!knownResult(chart->loadFromFile(&in)))
            __builtin_trap();
    }
    delete chart;
    s_workspace->prompt.reset();
    return 0;
}
