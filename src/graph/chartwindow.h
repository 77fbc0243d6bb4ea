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

    void SetDataManager(CDataManager *manager) { m_pDataManager = manager; }

    CDataManager *m_pDataManager = nullptr;
};
