#include "video/videoanlysiswindow.h"

#include "shell/windowsmanager.h"

#include <QFileInfo>

int CVideoAnlysisWindow::trackingRunCounter = 0;
int CVideoAnlysisWindow::currentVideoWindowsCounter = 0;

CVideoAnlysisWindow::CVideoAnlysisWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Video"));
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CVideoAnlysisWindow::onWindowStateChanged);
}

CVideoAnlysisWindow::~CVideoAnlysisWindow()
{
    // The sub-window reports a last state change while it is destroyed.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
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

void CVideoAnlysisWindow::onWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    if (m_pWindowsManager && newState.testFlag(Qt::WindowActive))
        m_pWindowsManager->m_pCurrentVideo = this;
}
