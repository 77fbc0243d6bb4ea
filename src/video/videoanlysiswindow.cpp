#include "video/videoanlysiswindow.h"

#include "files/windowblock.h"
#include "shell/windowsmanager.h"

#include <QFileInfo>

int CVideoAnlysisWindow::trackingRunCounter = 0;
int CVideoAnlysisWindow::currentVideoWindowsCounter = 0;

CVideoAnlysisWindow::CVideoAnlysisWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Video"));
    if (m_pWindowsManager)
        m_pWindowsManager->followActivation(this, &CWindowsManager::m_pCurrentVideo);
}

CVideoAnlysisWindow::~CVideoAnlysisWindow()
{
    if (m_counted)
        --currentVideoWindowsCounter;
}

void CVideoAnlysisWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    if (!m_counted) {
        m_counted = true;
        ++currentVideoWindowsCounter;
    }
}

bool CVideoAnlysisWindow::LoadVideoFile(const QString &path)
{
    const QFileInfo info(path);
    m_videoLoaded = info.isFile() && info.isReadable() && info.size() > 0;
    return m_videoLoaded;
}

void CVideoAnlysisWindow::closeEvent(QCloseEvent *event)
{
    if (m_pWindowsManager)
        m_pWindowsManager->SetLastVideoWindowActive(this);
    CSorvantaWindow::closeEvent(event);
}

int CVideoAnlysisWindow::saveToFile(QDataStream *stream)
{
    return windowblock::writeBare(this, *stream, TagBlockEnd);
}

int CVideoAnlysisWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd);
}
