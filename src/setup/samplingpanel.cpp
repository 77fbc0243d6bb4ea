/*
 * Fills the sampling widgets handed over by their owner and converts between a number of samples
 * and a run duration. The settings live in the setup, while the controller holds the rate codes
 * and the X-axis list that belong to the rows of the combos. initRateAndDuration loads the widgets
 * from the setup, lets the owner's handlers run and ends with updateDurationLabel, which writes
 * the texts here and in the summary window. The conversions take their sample interval from the
 * active logger, so without one they have no duration to work with.
 */
#include "setup/samplingpanel.h"

#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/ilogger.h"
#include "sensors/sensorinfo.h"
#include "setup/runduration.h"
#include "setup/setupwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace
{
// Both owners show the same words.
QString tr(const char *text)
{
    // The context is fixed, so a text used here has to be translated under CRunSetupDialog, even
    // when another window shows it.
    return QCoreApplication::translate("CRunSetupDialog", text);
}
} // namespace

CSetupInfo *SamplingPanel::setupOf(const CSetupWindow *controller)
{
    // A controller that has no setup yet also falls back to the program's setup. The result can
    // still be null, so callers check it.
    if (controller && controller->getSetupInfo())
        return controller->getSetupInfo();
    return CSetupInfo::m_pSetupInfo;
}

double SamplingPanel::interval(int rate, int sensorCount)
{
    if (!p_LogicManager)
        return 0.0;
    // The pointer is loaded once into a local, so the null check and the GetType call work on the
    // same logger.
    ILogger *logger = p_LogicManager->m_pActiveLogger.load();
    if (!logger)
        return 0.0;
    const short type = short(int(logger->GetType()));
    return p_LogicManager->GetExperimentInterval(short(rate), short(sensorCount), type).interval;
}

int SamplingPanel::realActiveSensors(const CSetupInfo *setup)
{
    return setup ? setup->GetRealActiveSensorsCount() : 0;
}

void SamplingPanel::initSamplingType() const
{
    m_w.samplingType->clear();
    m_w.samplingType->addItem(tr("Manual"));
    m_w.samplingType->addItem(tr("Auto"));
}

int SamplingPanel::currentRate(const CSetupWindow *controller) const
{
    if (m_w.rate->count() == 0 || !controller || controller->m_rateCodes.isEmpty())
        return -1;
    // The combo row is the index into m_rateCodes, so names and codes must keep the same order. A
    // row beyond the last code gives -1, as does an empty selection.
    const int index = m_w.rate->currentIndex();
    if (index < 0 || index >= controller->m_rateCodes.size())
        return -1;
    return controller->m_rateCodes.at(index);
}

void SamplingPanel::calcDurationTime(int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount)
{
    const runduration::Duration d = runduration::samplesToDuration(samples, rate, interval(rate, sensorCount));
    // The field's maximum; the stored count is not touched.
    hours = int(qMin<qint64>(d.hours, runduration::MaxHours));
    minutes = d.minutes;
    seconds = d.seconds;
}

int SamplingPanel::durationToSamples(
    const CSetupInfo *setup, int rate, int hours, int minutes, int seconds, int sensorCount)
{
    // The setup's present count goes along as the fallback for the case where the interval is 0.
    const int current = setup ? setup->m_NumberOfSamples : 0;
    const runduration::SampleCount n
        = runduration::durationToSamples(rate, hours, minutes, seconds, interval(rate, sensorCount), current);
    // One more than the maximum lets the caller tell a capped duration from one that gives exactly
    // MaxSamples.
    return n.capped ? runduration::MaxSamples + 1 : n.samples;
}

void SamplingPanel::setDurationFields(int hours, int minutes, int seconds) const
{
    // The blockers last until the function returns. Otherwise, going from 1:30:00 to 0:05:10 would
    // raise a signal at 0:30:00, and a handler would work with a duration nobody chose.
    const QSignalBlocker h(m_w.hours);
    const QSignalBlocker m(m_w.minutes);
    const QSignalBlocker s(m_w.seconds);
    m_w.hours->setValue(hours);
    m_w.minutes->setValue(minutes);
    m_w.seconds->setValue(seconds);
}

void SamplingPanel::updateDurationLabel(CSetupWindow *controller) const
{
    CSetupInfo *info = setupOf(controller);
    if (!info)
        return;
    const int n = info->m_NumberOfSamples;
    CMinimalSetupWindow *summary = controller ? controller->m_pMinimalSetupWindow : nullptr;
    const int rate = info->m_RateCode;
    // At rate 0 or without a logger the texts are emptied and the function leaves early, so
    // m_RunDuration keeps its former value.
    if (!p_LogicManager || !p_LogicManager->GetActiveLogger() || rate == 0) {
        m_w.duration->clear();
        if (summary) {
            summary->durationLabel()->clear();
            summary->rateLabel()->setText(tr("Manual"));
        }
        return;
    }
    // Without a number of samples no duration is in effect, and none is shown: a text left from
    // before would promise a run that Run then refuses.
    QString text;
    if (n >= 1) {
        // The duration is also stored in the setup, so this is more than a display update.
        const double d = runduration::runSeconds(n, interval(rate, realActiveSensors(info)));
        info->m_RunDuration = d;
        text = runduration::durationText(d, n);
    }
    m_w.duration->setText(text);
    if (summary) {
        summary->durationLabel()->setText(text);
        // The rate text is copied from the combo, so the combo must already stand on the right row
        // when this is called.
        summary->rateLabel()->setText(m_w.rate->currentText());
    }
}

void SamplingPanel::updateXAxisCombo(CSetupWindow *controller) const
{
    CSetupInfo *info = setupOf(controller);
    if (!info || !controller)
        return;
    // List and combo are emptied and filled together, so that row i of the combo is described by
    // entry i of the list.
    QList<XAxisInfo> &list = controller->m_xAxisList;
    m_w.xAxis->clear();
    list.clear();
    // The time axis; its sub-channel and catalogue fields carry no meaning.
    XAxisInfo time;
    time.m_Port = -1;
    time.m_SubIndex = -1;
    time.m_SensorIndex = -1;
    time.m_Measurement = -1;
    time.m_bTimeAxis = true;
    // Every rebuild puts the setup back on the time axis; an axis chosen before does not survive
    // it.
    info->m_XAxis = time;
    list.append(time);
    m_w.xAxis->addItem(info->m_RateCode != 0 ? tr("Time") : tr("Sample"));

    const CSensorInfo *catalogue = controller->m_pSensorInfo ? controller->m_pSensorInfo : CSensorInfo::p_sensorInfo;
    for (const CSensorProperties *sensor : qAsConst(info->m_ActiveSensors)) {
        if (!sensor)
            continue;
        for (int m = 0; m < sensor->GetNumMeasurements(); ++m) {
            // Inactive measurements are skipped but still counted: if only the second one is
            // active, its entry gets m_Measurement 1, not 0.
            const CMeasurementSetup *measurement = sensor->GetMeasurement(m);
            if (!measurement || !measurement->m_bActive)
                continue;
            XAxisInfo entry;
            entry.m_Port = sensor->m_Port;
            entry.m_SubIndex = sensor->m_SubIndex;
            entry.m_SensorIndex = sensor->m_SensorIndex;
            entry.m_Measurement = m;
            entry.m_bTimeAxis = false;
            list.append(entry);
            QString name = measurement->m_Name;
            // The catalogue's name is preferred. The bound protects its fixed-size array, and a
            // measurement beyond it keeps the name from the setup.
            if (catalogue && m < CSensorParametersInfo::kMaxMeasurements)
                name = catalogue->record(sensor->m_SensorIndex).m_measurements[m].m_name;
            m_w.xAxis->addItem(name + QStringLiteral(" (") + measurement->m_Unit + QLatin1Char(')'));
        }
    }
    // A single measurement is never offered against itself; the list keeps its entry.
    if (m_w.xAxis->count() == 2)
        m_w.xAxis->removeItem(1);
    m_w.xAxis->setCurrentIndex(0);
}

void SamplingPanel::updateManualX(bool manual) const
{
    // The title and unit fields need both the manual mode and the tick. Leaving manual mode
    // disables the check box without clearing it, so the tick counts again on return.
    const bool fields = manual && m_w.manualValues->isChecked();
    m_w.manualValues->setEnabled(manual);
    m_w.xTitle->setEnabled(fields);
    m_w.xUnit->setEnabled(fields);
    m_w.xTitleLabel->setEnabled(fields);
    m_w.xUnitLabel->setEnabled(fields);
}

void SamplingPanel::manualValuesClicked(CSetupInfo *setup) const
{
    // The sampling type is not asked here, because a disabled check box takes no clicks. Without a
    // setup only the widgets change.
    const bool checked = m_w.manualValues->isChecked();
    m_w.xTitle->setEnabled(checked);
    m_w.xUnit->setEnabled(checked);
    m_w.xTitleLabel->setEnabled(checked);
    m_w.xUnitLabel->setEnabled(checked);
    if (setup)
        setup->m_bManualX = checked;
}

void SamplingPanel::initRateAndDuration(CSetupWindow *controller) const
{
    CSetupInfo *info = setupOf(controller);
    m_w.rate->setEnabled(true);
    m_w.rate->clear();
    if (!info || !controller || controller->m_rateCodes.isEmpty())
        return;
    const QList<int> &codes = controller->m_rateCodes;
    m_w.rate->addItems(controller->m_rateNames);
    // Rate and count are copied before any signal goes out, because the owner's handlers may
    // change both in the setup.
    int rate = info->m_RateCode;
    const int samples = info->m_NumberOfSamples;
    if (rate != 0) {
        m_w.samplingType->setCurrentIndex(AutoSampling);
        // setCurrentIndex does not raise activated, so the signal is emitted by hand to make the
        // owner's handler run.
        emit m_w.samplingType->activated(AutoSampling);
        // A rate the list does not offer is replaced. With codes 1, 2, 3, rate 14 becomes 3 and
        // rate 20 becomes 1.
        if (!codes.contains(rate))
            rate = rate == 14 ? codes.last() : codes.first();
        // The per-channel fast rate takes the last row of the combo, other rates the row of their
        // code.
        const int item = rate == runduration::PerChannelFastRate ? m_w.rate->count() - 1 : codes.indexOf(rate);
        m_w.rate->setCurrentIndex(item);
        emit m_w.rate->activated(item);
    } else {
        m_w.samplingType->setCurrentIndex(ManualSampling);
        emit m_w.samplingType->activated(ManualSampling);
        // Disabled after the signal, so that a handler which enables the combo does not have the
        // last word.
        m_w.rate->setEnabled(false);
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    if (rate != 0)
        calcDurationTime(samples, rate, hours, minutes, seconds, realActiveSensors(info));
    setDurationFields(hours, minutes, seconds);
    // The count from the setup stays whatever the field and rate changes above made of it.
    info->m_NumberOfSamples = samples;
    // This comes last because it reads the restored count and the rate combo's text.
    updateDurationLabel(controller);
}
