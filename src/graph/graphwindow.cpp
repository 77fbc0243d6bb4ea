#include "graph/graphwindow.h"

#include "core/databranch.h"
#include "core/datamanager.h"
#include "files/windowblock.h"
#include "shell/windowsmanager.h"

#include <QCloseEvent>

CGraphWindow::CGraphWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Graph"));
    // The graph sets itself up; the manager does not call initWindow for it.
    initWindow();
    if (m_pWindowsManager)
        m_pWindowsManager->followActivation(this, &CWindowsManager::m_pCurrentGraph);
}

CGraphWindow::~CGraphWindow() = default;

void CGraphWindow::StartRunning()
{
    ++m_startRunningCalls;
}

void CGraphWindow::LoggerDownloadNewData(bool)
{
    ++m_downloadNewDataCalls;
}

int CGraphWindow::getCompatibleSharePlot(int sensorCode, int measurement) const
{
    CDataManager *data = CDataManager::m_pDataManager;
    if (m_plotKeys.isEmpty() || !data)
        return -1;
    const CDataBranch *series = data->GetDataBranch(m_plotKeys.first());
    if (!series || series->m_SensorIndex != sensorCode || series->m_MeasurementIndex != measurement)
        return -1;
    return m_plotKeys.first();
}

int CGraphWindow::saveToFile(QDataStream *stream)
{
    return windowblock::writeBare(this, *stream, TagBlockEnd);
}

int CGraphWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd);
}

void CGraphWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWindowsManager)
        m_pWindowsManager->SetLastGraphActive(this);
    CSorvantaWindow::closeEvent(event);
}
