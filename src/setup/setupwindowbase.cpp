#include "setup/setupwindowbase.h"

#include "setup/setupwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

CFullSetupWindowBase::CFullSetupWindowBase(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
}

void CFullSetupWindowBase::initWindow()
{
    CSorvantaWindow::initWindow();
    m_calls << QStringLiteral("initWindow");
}

void CFullSetupWindowBase::removeAllRows()
{
    m_calls << QStringLiteral("removeAllRows");
}

void CFullSetupWindowBase::initDetectionType()
{
    m_calls << QStringLiteral("initDetectionType");
}

void CFullSetupWindowBase::initRateAndDuration(bool keepSetup)
{
    m_calls << QStringLiteral("initRateAndDuration %1").arg(int(keepSetup));
}

void CFullSetupWindowBase::manualDetect()
{
    m_calls << QStringLiteral("manualDetect");
}

void CFullSetupWindowBase::UpdateMeasurements(int position, int catalogueIndex, bool active)
{
    m_calls << QStringLiteral("UpdateMeasurements %1 %2 %3").arg(position).arg(catalogueIndex).arg(int(active));
}

void CFullSetupWindowBase::updateManualX(bool manual)
{
    m_calls << QStringLiteral("updateManualX %1").arg(int(manual));
}

void CFullSetupWindowBase::updateXAxisCombo()
{
    m_calls << QStringLiteral("updateXAxisCombo");
}

void CFullSetupWindowBase::updateDurationLabel()
{
    m_calls << QStringLiteral("updateDurationLabel");
}

void CFullSetupWindowBase::snapshotHasArrived()
{
    m_calls << QStringLiteral("snapshotHasArrived");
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
    connect(this, &CMinimalSetupWindowBase::updateMinimalSetupWindowSignal, this,
        &CMinimalSetupWindowBase::updateMinimalSetupWindow);
}

void CMinimalSetupWindowBase::initWindow()
{
    CSorvantaWindow::initWindow();
    m_calls << QStringLiteral("initWindow");
    FullSetupButton->setText(tr("Lab Setup"));
    m_pDurationLabel->clear();
}

void CMinimalSetupWindowBase::adjustEntriesString()
{
    m_calls << QStringLiteral("adjustEntriesString");
}

void CMinimalSetupWindowBase::removeAllRows()
{
    m_calls << QStringLiteral("removeAllRows");
}

void CMinimalSetupWindowBase::enableSetup(bool enable)
{
    m_calls << QStringLiteral("enableSetup %1").arg(int(enable));
    FullSetupButton->setEnabled(enable);
}

void CMinimalSetupWindowBase::updateMinimalSetupWindow()
{
    m_calls << QStringLiteral("updateMinimalSetupWindow");
}

void CMinimalSetupWindowBase::snapshotHasArrived()
{
    m_calls << QStringLiteral("snapshotHasArrived");
    if (m_pSetupWindow)
        m_pSetupWindow->ApproveSendingRequest();
}
