#pragma once
// Graph work window. Placeholder of the registry: the graph window's own work fills it.

#include "app/sorvantawindow.h"

#include <QList>

class CGraphWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CGraphWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CGraphWindow() override;

    static constexpr qint16 TagBlockEnd = 1106;
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    // Plots the newest run live.
    void StartRunning();
    // Shows the newest run after a download, or a weather run read from a file.
    void LoggerDownloadNewData(bool);

    int GetNumPlots() const { return m_plotKeys.size(); }
    // Analysis functions are refused on a bar graph.
    bool EnableFunctions() const { return m_graphType != 3; }
    // The first plot's key when its series has that catalogue index and measurement, else -1.
    int getCompatibleSharePlot(int sensorCode, int measurement) const;

    // 1 time graph, 2 XY graph, 3 bar graph.
    int m_graphType = 1;
    // Area shading and read-out between the cursors.
    bool m_bAreaMode = false;
    // Series keys of the plots, in the order added.
    QList<int> m_plotKeys;
    int m_downloadNewDataCalls = 0;

    // Calls seen so far, so the registry's behaviour can be observed.
    int m_startRunningCalls = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
};
