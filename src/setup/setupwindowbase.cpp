/*
 * Passes a snapshot's arrival on to the setup window as ApproveSendingRequest(), for the full and
 * the minimal window alike. The minimal window also creates its button and two labels up front,
 * hidden, so derived windows can use them without a null check.
 */
#include "setup/setupwindowbase.h"

#include "setup/setupwindow.h"

#include <QLabel>
#include <QPushButton>

CFullSetupWindowBase::CFullSetupWindowBase(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
}

void CFullSetupWindowBase::snapshotHasArrived()
{
    // The pointer starts null and is set from outside; a snapshot that comes before then is
    // ignored.
    if (m_pSetupWindow)
        m_pSetupWindow->ApproveSendingRequest();
}

CMinimalSetupWindowBase::CMinimalSetupWindowBase(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , FullSetupButton(new QPushButton(tr("Full Setup >>"), this))
    , m_pRateLabel(new QLabel(tr("&Rate"), this))
    , m_pDurationLabel(new QLabel(tr("&Duration"), this))
{
    FullSetupButton->setObjectName(QStringLiteral("FullSetupButton"));
    m_pRateLabel->setObjectName(QStringLiteral("RateLabel"));
    m_pDurationLabel->setObjectName(QStringLiteral("DurationLabel"));
    FullSetupButton->hide();
    m_pRateLabel->hide();
    m_pDurationLabel->hide();
    // The default connection type queues the call when the signal comes from another thread. The
    // slot is virtual, so a derived window's override runs.
    connect(this, &CMinimalSetupWindowBase::updateMinimalSetupWindowSignal, this,
        &CMinimalSetupWindowBase::updateMinimalSetupWindow);
}

void CMinimalSetupWindowBase::initWindow()
{
    CSorvantaWindow::initWindow();
    FullSetupButton->setText(tr("Lab Setup"));
    m_pDurationLabel->clear();
}

void CMinimalSetupWindowBase::enableSetup(bool enable)
{
    FullSetupButton->setEnabled(enable);
}

void CMinimalSetupWindowBase::snapshotHasArrived()
{
    if (m_pSetupWindow)
        m_pSetupWindow->ApproveSendingRequest();
}
