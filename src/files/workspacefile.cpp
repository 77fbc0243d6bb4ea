/*
 * Ties the tag that opens each window block in a workspace file to the class name of its window
 * and to a function that yields the window to load it into. While loading, the tag picks a row of
 * the table, the row's function returns a window of the workspace, and that window reads the rest
 * of the block. The same table helps decide whether a file may begin with a given tag.
 */
#include "files/workspacefile.h"

#include "graph/chartwindow.h"
#include "graph/graphwindow.h"
#include "setup/setupwindow.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"
#include "views/historywindow.h"
#include "views/viewwindows.h"
#include "workbooks/ui/workbookwindow.h"

#include <QFileInfo>

namespace workspacefile
{

namespace
{

    CSorvantaWindow *newGraph(CWindowsManager *workspace)
    {
        workspace->ShowGraphWindow();
        return workspace->m_pGraphWindow;
    }

    CSorvantaWindow *newTable(CWindowsManager *workspace)
    {
        workspace->ShowTableWindow();
        return workspace->m_pTableWindow;
    }

    CSorvantaWindow *newNotes(CWindowsManager *workspace)
    {
        workspace->ShowNotesWindow();
        return workspace->m_pNotesWindow;
    }

    // With the most video windows open no window is made: the block goes into the current one.
    CSorvantaWindow *newVideo(CWindowsManager *workspace)
    {
        // Both are taken before the call, since only a higher count together with a changed
        // pointer shows that a new window was made.
        CVideoAnlysisWindow *before = workspace->m_pVideoWindow;
        const int open = CVideoAnlysisWindow::currentVideoWindowsCounter;
        workspace->ShowVideoWindow(true);
        if (CVideoAnlysisWindow::currentVideoWindowsCounter > open && workspace->m_pVideoWindow != before)
            return workspace->m_pVideoWindow;
        if (workspace->m_pCurrentVideo)
            return workspace->m_pCurrentVideo;
        return workspace->m_pVideoWindow;
    }

    CSorvantaWindow *history(CWindowsManager *workspace)
    {
        return workspace->m_pHistoryWindow;
    }

    CSorvantaWindow *fullSetup(CWindowsManager *workspace)
    {
        // Nothing is opened here: without a setup window the result is null, and the loader then
        // ends with StreamEnded, as a block it cannot read has no length to skip by.
        return workspace->m_pSetupWindow ? workspace->m_pSetupWindow->m_pFullSetupWindow : nullptr;
    }

    CSorvantaWindow *minimalSetup(CWindowsManager *workspace)
    {
        return workspace->m_pSetupWindow ? workspace->m_pSetupWindow->m_pMinimalSetupWindow : nullptr;
    }

    CSorvantaWindow *newWorkbookDocument(CWindowsManager *workspace)
    {
        workspace->ShowPDFWindow();
        return workspace->m_pWorkbookWindow;
    }

    CSorvantaWindow *newChart(CWindowsManager *workspace)
    {
        workspace->ShowChartWindow();
        return workspace->m_pChartWindow;
    }

    // Begin tags must stay unique, as the lookup returns the first match.
    const WindowBlockKind s_kinds[] = {
        { 1105, "CGraphWindow", newGraph, true },
        { 1107, "CTableWindow", newTable, true },
        { 1109, "cnoteswindow", newNotes, true },
        { 1111, "CVideoAnlysisWindow", newVideo, true },
        { 1115, "CHistoryWindow", history, false },
        { 1117, "CFullSetupWindow", fullSetup, true },
        { 1119, "CMinimalSetupWindow", minimalSetup, true },
        { 1121, "CWorkbookWindow", newWorkbookDocument, true },
        { 1123, "CChartWindow", newChart, true },
    };

} // namespace

const WindowBlockKind *windowBlockKinds(int *count)
{
    *count = int(std::size(s_kinds));
    return s_kinds;
}

const WindowBlockKind *windowBlockKind(quint16 beginTag)
{
    for (const WindowBlockKind &kind : s_kinds)
        if (quint16(kind.beginTag) == beginTag)
            return &kind;
    return nullptr;
}

bool knownTopLevelTag(quint16 tag)
{
    switch (tag) {
    case TagMarker:
    case TagFormat:
    case TagReserved1:
    case TagReserved2:
    case TagDate:
    case TagTime:
    case TagComment:
    case TagWeatherData:
    // Folder and branch records, which the loader hands to the data manager.
    case 10:
    case 12:
        return true;
    default:
        // A new row in the table is accepted here without another case.
        return windowBlockKind(tag) != nullptr;
    }
}

bool fileNameContains(const QString &path, const QString &text)
{
    // A match anywhere in the name counts: "Lab.QVD" and "lab.qvd.bak" both hold ".qvd".
    return QFileInfo(path).fileName().contains(text, Qt::CaseInsensitive);
}

} // namespace workspacefile
