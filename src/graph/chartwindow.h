#pragma once
// Chart work window. Placeholder of the registry: the graph window's own work fills it.

#include "app/sorvantawindow.h"

class CDataManager;

class CChartWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CChartWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CChartWindow() override;

    static constexpr qint16 TagBlockEnd = 1124;
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    void SetDataManager(CDataManager *manager) { m_pDataManager = manager; }

    CDataManager *m_pDataManager = nullptr;
};
