#include "setup/setupwindowbase.h"

#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "setup/setupwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

CFullSetupWindowBase::CFullSetupWindowBase(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , RateComboBox(new QComboBox(this))
    , XAxisTypeCombo(new QComboBox(this))
    , manualValuesCheckbox(new QCheckBox(this))
    , hoursSpinBox(new QSpinBox(this))
    , minutesSpinBox(new QSpinBox(this))
    , secondsSpinBox(new QSpinBox(this))
{
    RateComboBox->setObjectName(QStringLiteral("RateComboBox"));
    XAxisTypeCombo->setObjectName(QStringLiteral("XAxisTypeCombo"));
    manualValuesCheckbox->setObjectName(QStringLiteral("manualValuesCheckbox"));
    hoursSpinBox->setObjectName(QStringLiteral("hoursSpinBox"));
    minutesSpinBox->setObjectName(QStringLiteral("minutesSpinBox"));
    secondsSpinBox->setObjectName(QStringLiteral("secondsSpinBox"));
    for (QWidget *control : { static_cast<QWidget *>(RateComboBox), static_cast<QWidget *>(XAxisTypeCombo),
             static_cast<QWidget *>(manualValuesCheckbox), static_cast<QWidget *>(hoursSpinBox),
             static_cast<QWidget *>(minutesSpinBox), static_cast<QWidget *>(secondsSpinBox) })
        control->hide();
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

int CFullSetupWindowBase::getCurrentRate() const
{
    const int index = RateComboBox->currentIndex();
    if (index < 0 || !m_pSetupWindow || index >= m_pSetupWindow->m_rateCodes.size())
        return -1;
    return m_pSetupWindow->m_rateCodes.at(index);
}

void CFullSetupWindowBase::updateManualX(bool manual)
{
    m_calls << QStringLiteral("updateManualX %1").arg(int(manual));
}

int CFullSetupWindowBase::getSensorInfoIndexAtSourceChannel(int position) const
{
    const CSetupInfo *setup = m_pSetupWindow ? m_pSetupWindow->getSetupInfo() : nullptr;
    const CSensorProperties *sensor = setup ? setup->m_SelectedSensors.value(position) : nullptr;
    return sensor ? sensor->m_SensorIndex : 0;
}

QColor CFullSetupWindowBase::getColorAtSourceChannel(int) const
{
    return QColor(0, 0, 0);
}

int CFullSetupWindowBase::getPlotTypeAtSourceChannel(int) const
{
    return 0;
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
