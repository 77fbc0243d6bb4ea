#pragma once
// Graph work window. Placeholder of the registry: the graph window's own work fills it.

#include "app/sorvantawindow.h"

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

    // Calls seen so far, so the registry's behaviour can be observed.
    int m_startRunningCalls = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
};
