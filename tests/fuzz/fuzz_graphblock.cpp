// Fuzz target of the graph window's workspace block with its plot and annotation records, and of
// the chart window's block: any bytes, read as the workspace reader would after tags 1105 and 1123,
// into windows of a live workspace manager, and into a lone plot record. The graph read is drawn,
// and its annotations hit and dragged as the annotation tool does.
#include "scriptedprompt.h"
#include "testmain.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/chartwindow.h"
#include "graph/graphplot.h"
#include "graph/graphwindow.h"
#include "shell/windowsmanager.h"

#include <QDataStream>
#include <QImage>
#include <QPainter>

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

// Draws the graph and presses every annotation box that the drawing placed, in the annotation
// tool: a drawn box is hit, and a drag of it stays defined.
void drawAndHitAnnotations(CGraphWindow *graph)
{
    QImage image(600, 500, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        graph->m_bPlotNeedsPaint = true;
        graph->DrawGraphWindow(&painter, nullptr);
    }
    graph->m_toolMode = 10;
    for (int p = 0; p < graph->GetNumPlots(); ++p) {
        for (int a = 0; a < graph->m_plots.at(p).GetNumAnnotations(); ++a) {
            const QRect box = graph->m_plots.at(p).m_annotations.at(a).m_boxRect;
            if (box.isEmpty())
                continue;
            int index = -1;
            if (graph->PtInAnnotation(box.center(), index) < 0 || index < 0)
                __builtin_trap();
            graph->annotationToolPress(box.center(), false);
            graph->DoDragAnnotation(box.center() + QPoint(7, -5));
            graph->annotationToolRelease();
        }
    }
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
    const int key = s_workspace->data.CreateDataBranch(-1, 1.0, 0, 0, run->m_Key);
    // Samples for the annotations that name them.
    for (int i = 0; i < 10; ++i)
        s_workspace->data.GetDataBranch(key)->AddSample(i, i * 0.5);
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
        drawAndHitAnnotations(graph);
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
