#pragma once

#include <QString>

class CFunctions;
class CGraphWindow;
class CHistoryWindow;
class CSorvantaSignals;

// What a graph window needs of the workspace that holds it. The workspace manager implements
// it; graph tests hand a window a fake one, so a graph runs without a main window.
class CGraphHost
{
public:
    virtual ~CGraphHost() = default;

    // The graph that commands act on.
    virtual CGraphWindow *currentGraph() const = 0;
    virtual void setCurrentGraph(CGraphWindow *graph) = 0;
    // The graph that shows the next run, download or video analysis; null when none can.
    virtual CGraphWindow *runGraph() const { return currentGraph(); }
    // Hands the current-graph role to the last graph other than the closing one.
    virtual void SetLastGraphActive(CGraphWindow *closing) = 0;
    // Share-to-compare mode.
    virtual bool inCompareMode() = 0;
    virtual CSorvantaSignals *graphSignals() const = 0;
    virtual QString appTitle() const = 0;
    // Shares the run of the series.
    virtual void onGraphSharePressed(int seriesKey) = 0;
    virtual void OpenVideoWindow(QString path, int key) = 0;
    virtual void syncDataColors() = 0;
    virtual CHistoryWindow *historyWindow() const = 0;
    virtual CFunctions *functionLibrary() = 0;
};
