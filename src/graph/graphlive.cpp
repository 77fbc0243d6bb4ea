// The graph window following the experiment: live runs, logger downloads, analysis results,
// video-tracking runs and video playback.
#include "graph/graphwindow.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphcatalogue.h"
#include "graph/graphhost.h"
#include "setup/setupwindow.h"

#include <QComboBox>
#include <QTimer>

#include <algorithm>

using graphcatalogue::catalogueMeasurement;

namespace
{

// Twenty ticks a second while a run or a video analysis is going on.
constexpr int kRunTimerMs = 50;
// Plots of these two sensor codes carry the series' own name after the run name, not the
// catalogue's measurement name.
constexpr int kIseAmplifierA = 130;
constexpr int kIseAmplifierB = 131;

// The setup whose measurement settings a run start reads.
CSetupInfo *currentSetup()
{
    // The setup window's settings win while it exists and has any. The result can be null, so
    // callers test it.
    if (CSetupWindow::m_pSetupWindow && CSetupWindow::m_pSetupWindow->getSetupInfo())
        return CSetupWindow::m_pSetupWindow->getSetupInfo();
    return CSetupInfo::m_pSetupInfo;
}

bool calibrationRun()
{
    const CSetupInfo *setup = currentSetup();
    // No setup counts as no calibration run.
    return setup && setup->m_bCalibrationRun;
}

// Sensor codes that name no catalogue sensor: the series carries its own name and unit.
bool ownNamedSeries(int code)
{
    // This relies on the codes from DerivedCode to ManualXCode being one unbroken range.
    return (code >= CGraphWindow::DerivedCode && code <= CGraphWindow::ManualXCode)
        || code == CGraphWindow::SpectrumCode;
}

// The keys of a run, read under the run's lock.
QList<int> runKeys(CDataFolder *run)
{
    QList<int> keys;
    if (!run)
        return keys;
    // The loop runs over a snapshot, so the keys returned can be walked while the run's own list
    // changes. A missing run gives an empty list.
    for (const int key : run->m_BranchKeys.Snapshot())
        keys << key;
    return keys;
}

// A plot of a whole series; its open range (min above max) is set by the next autoscale.
CGraphPlot seriesPlot(int key, const CDataBranch *series, int unitGroup)
{
    CGraphPlot plot;
    plot.m_key = key;
    plot.m_name = series->m_Name;
    plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
    plot.m_color = series->m_Color;
    plot.m_rateCode = series->m_RateCode;
    plot.m_min = 1.0;
    plot.m_max = -1.0;
    plot.m_unitGroup = unitGroup;
    return plot;
}

} // namespace

bool CGraphWindow::isCurrentGraph() const
{
    // Without a host, no graph counts as the current one.
    return m_pHost && m_pHost->currentGraph() == this;
}

bool CGraphWindow::takeRun()
{
    // A spectrum keeps its plots for good: a run never replaces them.
    if (m_bLocked || !m_pHost || m_pHost->runGraph() != this)
        return false;
    // The commands then act on the run the user sees, as they did before a spectrum was shown.
    if (!isCurrentGraph())
        m_pHost->setCurrentGraph(this);
    return true;
}

void CGraphWindow::takeControllerData()
{
    // The window keeps the manager it already has when there is no global one.
    if (CDataManager::m_pDataManager)
        m_pDataManager = CDataManager::m_pDataManager;
}

// Widens min and max by the extremes of one series and reads only the samples added since the last
// call: after 1000 samples, a count of 1010 reads just the last ten. Returns false and leaves min
// and max alone while no usable value has been found. The store is kept by key and is emptied when
// a run starts and when it ends.
bool CGraphWindow::runningExtremes(int key, CSafeArray<double> *values, int count, double &min, double &max)
{
    RunningExtremes &extremes = m_runningExtremes[key];
    // A shrinking series (a deleted manual sample) is read again from the start.
    if (count < extremes.count)
        extremes = RunningExtremes();
    if (count > extremes.count) {
        if (FindMinMaxValues(values, extremes.count, count, extremes.min, extremes.max, 1.0))
            extremes.found = true;
        // The count moves on even when nothing usable was found, so those samples are not read
        // again.
        extremes.count = count;
    }
    if (!extremes.found)
        return false;
    min = std::min(min, extremes.min);
    max = std::max(max, extremes.max);
    return true;
}

void CGraphWindow::clearForNewRun()
{
    // Extremes and plot columns belong to the old series and would be wrong for the new ones.
    m_runningExtremes.clear();
    m_plotColumns.clear();
    // The combos are emptied and hidden until the caller builds them again; any of the three may
    // be missing.
    for (QComboBox *combo : { m_pLeftScaleCombo, m_pRightScaleCombo, m_pXScaleCombo }) {
        if (combo) {
            combo->hide();
            combo->clear();
        }
    }
    m_xPlot.init();
    ClearAllPlots();
    m_toolMode = 0;
    m_xPlotIndex = -1;
}

// Builds the plot without adding it to the graph. There are three cases: a series with its own
// name and unit, a catalogue sensor without a setting in the setup, and one whose setting supplies
// colour, line style and range.
CGraphPlot CGraphWindow::runStartPlot(const CDataBranch *series, const CDataFolder *run, const CSetupInfo *setup)
{
    const int code = series->m_SensorIndex;
    CGraphPlot plot;
    plot.m_key = series->m_Key;
    plot.m_rateCode = series->m_RateCode;
    plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
    if (ownNamedSeries(code) || !graphcatalogue::catalogueRecord(code)) {
        plot.m_name = series->m_Name;
        // A timer series starts at 0 to 1. The others start with the minimum above the maximum,
        // which marks a range not yet set.
        plot.m_min = code == TimerCode ? 0.0 : 1.0;
        plot.m_max = code == TimerCode ? 1.0 : -1.0;
        plot.m_color = series->m_Color;
        plot.m_unitGroup = 0;
        return plot;
    }

    const CSensorMeasuremntInfo *measurement = catalogueMeasurement(code, series->m_MeasurementIndex);
    const QString runName = run ? run->m_Name : QString();
    if (code == kIseAmplifierA || code == kIseAmplifierB)
        plot.m_name = runName + QLatin1Char('-') + series->m_Name;
    else
        plot.m_name = runName + QLatin1Char('-') + (measurement ? measurement->m_name : series->m_Name);
    plot.m_unitGroup = catalogueUnitGroup(code, series->m_MeasurementIndex);

    const CMeasurementSetup *setting
        = setup ? setup->Measurement(series->m_SetupIndex, code, series->m_MeasurementIndex) : nullptr;
    const CMeasurementSetup *channelSetting
        = setup ? setup->MeasurementByChannel(series->m_SetupIndex, code, series->m_MeasurementIndex) : nullptr;
    // A series the setup holds no setting for keeps its own colour and autoscales.
    if (!setting) {
        plot.m_color = series->m_Color;
        plot.m_plotStyle = 0;
        plot.m_bAutoScale = true;
        // The limits are crossed on purpose: with std::min and std::max, a first value of 5
        // replaces both and gives 5 to 5.
        plot.m_min = 9999999.0;
        plot.m_max = -9999999.0;
        return plot;
    }
    plot.m_color = channelSetting ? channelSetting->m_Color : setting->m_Color;
    // The series is const here, so it is fetched again through the manager to be coloured. It gets
    // the setting's colour, while the plot prefers the channel setting's colour when there is one.
    if (CDataBranch *writable = m_pDataManager ? m_pDataManager->GetDataBranch(series->m_Key) : nullptr)
        writable->m_Color = setting->m_Color;
    // Mode 1 is a fixed range taken from the setup; other modes autoscale from crossed limits.
    if (setting->m_ScaleMode == 1) {
        plot.m_bAutoScale = false;
        plot.m_min = setting->m_ScaleMin;
        plot.m_max = setting->m_ScaleMax;
    } else {
        plot.m_bAutoScale = true;
        plot.m_min = 9999999.0;
        plot.m_max = -9999999.0;
    }
    plot.m_plotStyle = setting->m_LineStyle;
    return plot;
}

void CGraphWindow::StartRunning()
{
    // takeRun comes last because it can make this graph the current one. A calibration run or
    // weather mode must return before that happens.
    if (calibrationRun() || CSettings::weatherMode() || !takeRun())
        return;

    m_bRunning = true;
    takeControllerData();
    clearForNewRun();
    m_graphType = TimeGraph;
    m_bBarGraph = false;
    // Predictions drawn before the first run stay, to be compared with it. Once a run has ended in
    // this window, the next start removes them.
    if (m_bRunEnded)
        ClearPredictPlots();

    // The newest run folder is taken as the one being started.
    CDataFolder *run = m_pDataManager ? m_pDataManager->GetLastDataFolder() : nullptr;
    int xIndex = -1;
    if (run) {
        const CSetupInfo *setup = currentSetup();
        // Manual-X run with manual sampling: the entered X values are the X axis.
        const bool manualXRun = setup && setup->m_bManualX && setup->m_RateCode == 0;
        const XAxisInfo xAxis = setup ? setup->m_XAxis : XAxisInfo();
        // A key whose series can no longer be found is skipped.
        for (const int key : runKeys(run)) {
            const CDataBranch *series = m_pDataManager->GetDataBranch(key);
            if (!series)
                continue;
            const CGraphPlot plot = runStartPlot(series, run, setup);
            const int code = series->m_SensorIndex;
            if (manualXRun) {
                // The size before AddPlot is the index this plot will have in the list. With two
                // plots already there, the X series becomes index 2.
                if (code == ManualXCode)
                    xIndex = m_plots.size();
            } else if (!xAxis.m_bTimeAxis && xAxis.m_Port == series->m_SetupIndex
                && xAxis.m_SensorIndex == code && xAxis.m_Measurement == series->m_MeasurementIndex) {
                xIndex = m_plots.size();
            }
            if (code == TimerCode) {
                m_graphType = BarGraph;
                m_bBarGraph = true;
            }
            AddPlot(plot);
            showShareButton(false);
        }
        // A run with a timer series is a bar graph, which has no X plot.
        if (m_bBarGraph)
            xIndex = -1;
        // Without a series for the X axis the graph runs over time.
        if (xIndex >= 0 && xIndex < m_plots.size())
            SetXPlot(&m_plots[xIndex], false, xIndex);
        else
            SetXPlot(nullptr, true, 0);
        notifyHasNewDataToSave();
    }

    BuildScaleCombos();
    ResetScales();
    m_xPlotIndex = xIndex;
    // The left axis shows the first scale and the right axis the second; -1 stands for a scale
    // that does not exist.
    m_leftScaleIndex = m_scales.size() > 0 ? 0 : -1;
    m_rightScaleIndex = m_scales.size() > 1 ? 1 : -1;
    // The graph becomes an XY graph only now, when all plots and scales are in place.
    if (xIndex >= 0 && xIndex < m_plots.size() && !m_bBarGraph) {
        takeXPlot(m_plots.at(xIndex));
        m_graphType = XYGraph;
    }

    RepaintGraph(0);
    if (m_pRunTimer)
        m_pRunTimer->start(kRunTimerMs);
    UpdateButtons();
    ResizeScaleCombos();
}

void CGraphWindow::UpdateTimer()
{
    m_paintMode = 3;
    // repaint() paints before it returns, unlike update(), so the mode set above is still in force
    // and the combos are moved after the paint.
    repaint();
    RepositionScaleCombos();
}

void CGraphWindow::UpdateNewData()
{
    // Video playback counts as well as a run, since OnVideoPlaybackSample calls this method too.
    if (calibrationRun() || CSettings::weatherMode() || !(m_bRunning || m_bVideoPlayback))
        return;

    if (m_bYRescaleNeeded) {
        for (int i = 0; i < m_plots.size(); ++i) {
            // Plots with a fixed range keep it.
            if (m_plots.at(i).m_bAutoScale)
                AutoScaleYAxis(short(i), 0, 0, false, false);
        }
        update();
        m_bYRescaleNeeded = false;
    }
    // An XY graph goes on even without a request, because new samples can widen its X range at any
    // time.
    if (!m_bXRescaleNeeded && m_graphType != XYGraph)
        return;
    if (m_xPlot.m_bAutoScale && m_xPlot.m_key != -1) {
        const CDataBranch *xSeries = m_pDataManager ? m_pDataManager->GetDataBranch(m_xPlot.m_key) : nullptr;
        // Nothing to scale by yet. The request flag stays set, so the next call tries again.
        if (xSeries && xSeries->m_Y.GetSize() == 0)
            return;
    }
    AutoScaleXAxis(true, 0);
    update();
    m_bXRescaleNeeded = false;
}

void CGraphWindow::onLoggerNewDataArrived()
{
    // Many arrivals share one update: if 50 come before the event loop gets round to the queued
    // call, UpdateNewData runs once.
    if (m_bNewDataPending)
        return;
    m_bNewDataPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Cleared before the update, so that data arriving during it queues another one.
            m_bNewDataPending = false;
            UpdateNewData();
        },
        Qt::QueuedConnection);
}

void CGraphWindow::EndRunning()
{
    if (calibrationRun())
        return;
    // Can be called without a run; then only the buttons are brought up to date.
    if (m_bRunning) {
        m_bRunning = false;
        m_runningExtremes.clear();
        m_plotColumns.clear();
        // A bar graph keeps the range it had during the run.
        if (!m_bBarGraph)
            AutoScaleAllAxis(false);
        update();
        if (m_pRunTimer)
            m_pRunTimer->stop();
        // Read by StartRunning to decide whether the old predictions go.
        m_bRunEnded = true;
    }
    UpdateButtons();
    showShareButton(m_plots.size() == 1);
}

void CGraphWindow::StopVideoAnalysisRun()
{
    // StartVideoAnalysisRun sets the same running flag and timer as a live run, so the same ending
    // serves both.
    EndRunning();
}

void CGraphWindow::LoggerDownloadNewData(bool)
{
    // Downloaded data is already complete, so neither the running flag nor the timer is set and
    // one autoscale is enough. Without a run folder the graph stays empty.
    if (!takeRun())
        return;
    takeControllerData();
    clearForNewRun();
    if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetLastDataFolder() : nullptr) {
        for (const int key : runKeys(run)) {
            const CDataBranch *series = m_pDataManager->GetDataBranch(key);
            if (!series)
                continue;
            AddPlot(seriesPlot(key, series, catalogueUnitGroup(series->m_SensorIndex, series->m_MeasurementIndex)));
        }
        RepaintGraph(0);
        AutoScaleAllAxis(false);
        BuildScaleCombos();
        ResizeScaleCombos();
        notifyHasNewDataToSave();
    }
    update();
}

void CGraphWindow::NewFunctionData(int newKey, int sourceKey, int)
{
    // An analysis result goes to the current graph, which need not be the one that shows runs;
    // other graphs ignore it.
    if (!isCurrentGraph())
        return;
    const CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(newKey) : nullptr;
    if (!series)
        return;
    CGraphPlot plot;
    plot.m_key = newKey;
    plot.m_color = series->m_Color;
    plot.m_name = series->m_Name;
    plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
    plot.m_rateCode = series->m_RateCode;
    plot.m_unitGroup = 0;
    // A fit starts with the fixed range of the plot it was made from, so that the curve lies on
    // its data.
    if (series->m_SensorIndex == FitCode) {
        for (const CGraphPlot &source : qAsConst(m_plots)) {
            if (source.m_key == sourceKey) {
                plot.m_bAutoScale = false;
                plot.m_min = source.m_min;
                plot.m_max = source.m_max;
            }
        }
    }
    AddPlot(plot);
    const int last = m_plots.size() - 1;
    AutoScaleYAxis(short(last), 0, 0, false, false);
    // The left scale is remembered across the rebuild, so the user's choice stays, while the right
    // axis switches to the last scale in the list.
    const int left = m_leftScaleIndex;
    BuildScaleCombos();
    m_leftScaleIndex = left;
    m_rightScaleIndex = m_scales.size() - 1;
    SelectScaleCombos();
    SelectCursorPlot(last, true, nullptr);
    // A second cursor would still belong to the earlier plot, so it is removed.
    if (m_cursor2Plot != -1)
        SelectCursor2Plot(nullptr, true);
    notifyHasNewDataToSave();
    RepaintGraph(0);
    ResizeScaleCombos();
}

void CGraphWindow::StartVideoAnalysisRun(int folderKey)
{
    if (!takeRun())
        return;
    m_bRunning = true;
    takeControllerData();
    clearForNewRun();
    CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(folderKey) : nullptr;
    // A missing manager or folder gives no keys, so the loop body can use the manager without a
    // test of its own.
    for (const int key : runKeys(run)) {
        const CDataBranch *series = m_pDataManager->GetDataBranch(key);
        if (!series)
            continue;
        AddPlot(seriesPlot(key, series, 0));
    }
    notifyHasNewDataToSave();
    BuildScaleCombos();
    ResetScales();
    RepaintGraph(0);
    if (m_pRunTimer)
        m_pRunTimer->start(kRunTimerMs);
    UpdateButtons();
    ResizeScaleCombos();
}

void CGraphWindow::OnVideoPlaybackStart(int folderKey)
{
    if (!m_pDataManager)
        return;
    CDataFolder *run = m_pDataManager->GetDataFolder(folderKey);
    if (!run)
        return;
    const QList<int> keys = runKeys(run);
    // Playback starts only in a graph that shows at least one series of the video's run; the first
    // match settles it. Plots whose series is gone are passed over.
    for (const CGraphPlot &plot : qAsConst(m_plots)) {
        if (plot.m_key == -1 || !m_pDataManager->GetDataBranch(plot.m_key))
            continue;
        if (keys.contains(plot.m_key)) {
            m_videoFolderKey = folderKey;
            m_bVideoPlayback = true;
            ResetScales();
            return;
        }
    }
}

void CGraphWindow::OnVideoPlaybackSample(int sampleIndex)
{
    if (!m_bVideoPlayback)
        return;
    // Set before the rescale and the repaint, so both already work with the new sample as the
    // limit.
    m_drawLimitIndex = sampleIndex;
    UpdateNewData();
    RepaintGraph(0);
}

void CGraphWindow::OnVideoPlaybackStop()
{
    // -1 lifts the limit. It comes before the autoscale so that the ranges are worked out without
    // it.
    m_drawLimitIndex = -1;
    m_bVideoPlayback = false;
    m_plotColumns.clear();
    AutoScaleAllAxis(false);
    RepaintGraph(0);
}
