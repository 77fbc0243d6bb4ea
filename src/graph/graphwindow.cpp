/*
 * Keeps one graph window's list of plots, sorts them onto shared Y scales and picks the series
 * that serves as X axis. A plot refers to its data series by key, and the series is looked up in
 * the data manager at each use. m_plots is the master list, m_scales holds copies grouped by unit,
 * and m_xPlot names the X series, whose own plot is hidden. Positions in m_plots shift when a plot
 * is removed, so cursors, scales and the X index are renewed afterwards. The workspace block is a
 * run of tagged records, and loading it goes through the same AddPlot as live use.
 */
#include "graph/graphwindow.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datamanager.h"
#include "graph/graphcatalogue.h"
#include "graph/graphhost.h"
#include "graph/graphrecords.h"
#include "sensors/sensorinfo.h"
#include "shell/windowsmanager.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QIcon>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace graphcatalogue;

// A null host falls back to the windows manager found by the base class, which may itself be null;
// the code below therefore tests m_pHost before each use.
CGraphWindow::CGraphWindow(QWidget *parent, Qt::WindowFlags flags, CGraphHost *host)
    : CSorvantaWindow(parent, flags)
    , m_pHost(host ? host : static_cast<CGraphHost *>(m_pWindowsManager))
{
    // Qt deletes the object once a close is accepted, so no pointer to the window may be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setWindowTitle(tr("Graph"));
    setAcceptDrops(true);
    // The graph sets itself up; the manager does not call initWindow for it.
    initWindow();
}

CGraphWindow::~CGraphWindow()
{
    // The sub-window's destructor still reports a state change, when this is no graph any more.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CGraphWindow::onGraphWindowStateChanged);
}

// May run more than once on the same window. Timers and the share button are made only while their
// pointers are null, whereas the modes, cursors and axis range go back to their start values on
// each call.
void CGraphWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    m_graphType = TimeGraph;
    m_bShowGrid = true;
    m_leftScaleIndex = 0;
    m_rightScaleIndex = 1;
    m_xMin = 0.0;
    m_xMax = 10.0;
    m_bYRescaleNeeded = m_bXRescaleNeeded = false;
    m_bRunning = m_bBarGraph = m_bBusy = m_bLocked = false;
    m_drawLimitIndex = -1;
    m_toolMode = 0;

    // Without a host the signals come from the global hub; with neither, the window still works
    // but hears nothing of runs, video or deleted series.
    CSorvantaSignals *hub = m_pHost ? m_pHost->graphSignals() : CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (hub) {
        // Unique: initWindow may run again on a window that is already connected.
        const auto unique = Qt::UniqueConnection;
        connect(hub, &CSorvantaSignals::LoggerStartedRun, this, &CGraphWindow::StartRunning, unique);
        connect(hub, &CSorvantaSignals::LoggerExperimentEnd, this, &CGraphWindow::EndRunning, unique);
        connect(hub, &CSorvantaSignals::LoggerNewDataArrived, this, &CGraphWindow::onLoggerNewDataArrived,
            unique);
        connect(hub, &CSorvantaSignals::dataKeyIsDeleted, this, &CGraphWindow::DataDeleted, unique);
        connect(hub, &CSorvantaSignals::newFunctionData, this, &CGraphWindow::NewFunctionData, unique);
        connect(hub, &CSorvantaSignals::LoggerDownloadFinshed, this, &CGraphWindow::LoggerDownloadNewData,
            unique);
        connect(
            hub, &CSorvantaSignals::VideoAnalysisStart, this, &CGraphWindow::StartVideoAnalysisRun, unique);
        connect(hub, &CSorvantaSignals::VideoAnalysisStop, this, &CGraphWindow::StopVideoAnalysisRun, unique);
        connect(
            hub, &CSorvantaSignals::VideoPlaybackStart, this, &CGraphWindow::OnVideoPlaybackStart, unique);
        connect(
            hub, &CSorvantaSignals::VideoPlaybackSample, this, &CGraphWindow::OnVideoPlaybackSample, unique);
        connect(hub, &CSorvantaSignals::VideoPlaybackStop, this, &CGraphWindow::OnVideoPlaybackStop, unique);
        connect(hub, &CSorvantaSignals::AddFunctionAnnotation, this,
            qOverload<int, QString, int>(&CGraphWindow::addFunctionAnnotation),
            unique);
    }
    // destroyed() is not connected to windowDeleted: it is raised from the base destructor,
    // when the window is no graph window any more, and the slot does nothing.
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CGraphWindow::onGraphWindowStateChanged,
        Qt::UniqueConnection);

    // The timer is only created and connected here, not started. The null test keeps a second call
    // from making another timer and a second timeout connection.
    if (!m_pRunTimer) {
        m_pRunTimer = new QTimer(this);
        connect(m_pRunTimer, &QTimer::timeout, this, &CGraphWindow::UpdateTimer);
    }
    if (!m_pButtonsTimer) {
        m_pButtonsTimer = new QTimer(this);
        connect(m_pButtonsTimer, &QTimer::timeout, this, &CGraphWindow::UpdateButtons);
    }
    // The toolbar buttons are brought up to date by polling, twice a second, for as long as the
    // window lives.
    m_pButtonsTimer->start(500);
    InitToolBar();
    InitScaleCombos();
    resize(600, 500);
    setMinimumSize(200, 200);

    m_cursorPlot = m_cursor2Plot = m_cursor3Plot = -1;
    m_cursorIndex = m_cursor2Index = m_cursor3Index = -1;
    m_cursorSpan = 0;
    m_draggedCursor = 0;
    m_bCursorsWithGraph = true;
    m_bSlopeMode = m_bAreaMode = false;
    m_bShowAnnotations = true;
    m_annotationIndex = m_annotationPlot = -1;
    m_bDraggingAnnotation = false;
    m_scaleDrag = -2;
    m_bPredictMode = m_bPredictDrawing = m_bPredictErase = false;
    m_bRunEnded = false;
    m_videoFolderKey = -1;
    m_bVideoPlayback = false;
    m_compareLineX = -1;
    m_bDraggingCompareLine = false;
    // Null selects the application-wide data manager. A caller that wants another one has to call
    // SetDataManager after initWindow, since this line replaces an earlier choice.
    SetDataManager(nullptr);

    if (!m_pShareButton) {
        m_pShareButton = new QPushButton(this);
        m_pShareButton->setIcon(QIcon(QStringLiteral(":/images/ShareToCompare/share.png")));
        m_pShareButton->setFixedSize(100, 62);
        m_pShareButton->setIconSize(QSize(100, 62));
        m_pShareButton->setFlat(true);
        // A picture only: the tip and the accessible name say what it does.
        m_pShareButton->setToolTip(tr("Share to Compare"));
        m_pShareButton->setAccessibleName(tr("Share to Compare"));
        m_pShareButton->hide();
        connect(m_pShareButton, &QPushButton::pressed, this, &CGraphWindow::onGraphSharePressed);
    }
    setFocusPolicy(Qt::StrongFocus);
}

void CGraphWindow::SetDataManager(CDataManager *manager)
{
    m_pDataManager = manager ? manager : CDataManager::m_pDataManager;
}

// --- plot list ----------------------------------------------------------------------------

void CGraphWindow::AddPlot(CGraphPlot plot)
{
    // Copied onto an existing scale before the series' own range applies (below).
    const bool compare = m_pHost && m_pHost->inCompareMode();
    // Stays -1 until a scale that can take the plot is found; the end of the method then makes a
    // new one.
    int scaleIndex = -1;
    // Unit group 0 means no known group, so such a plot shares with nobody and gets its own scale.
    // In compare mode the group does not matter: the first pass of the loop matches, and every
    // plot lands on scale 0.
    if (plot.m_unitGroup != 0 || compare) {
        for (int i = 0; i < m_scales.size(); ++i) {
            if (compare || m_scales.at(i).containsUnitGroup(plot)) {
                scaleIndex = i;
                break;
            }
        }
        if (scaleIndex >= 0) {
            CGraphScale &scale = m_scales[scaleIndex];
            scale.addPlot(plot);
            // A fixed range can only widen a shared scale: 0 to 10 joined by a plot of -5 to 8
            // becomes -5 to 10. An autoscaled plot leaves the scale alone until the next
            // autoscale.
            if (!plot.m_bAutoScale) {
                scale.m_min = std::min(scale.m_min, plot.m_min);
                scale.m_max = std::max(scale.m_max, plot.m_max);
            }
            plot.m_scaleIndex = scaleIndex;
        }
    }

    CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(plot.m_key) : nullptr;
    if (series) {
        // The fixed range is looked up by the source sensor, so a series derived from a
        // fixed-scale sensor takes it too. A fit series is left out and keeps the range it came
        // with.
        if (series->m_SensorIndex != FitCode) {
            const CSensorParametersInfo *record = catalogueRecord(series->m_SourceSensorIndex);
            const CSensorMeasuremntInfo *measurement
                = catalogueMeasurement(series->m_SourceSensorIndex, series->m_MeasurementIndex);
            if (record && record->m_fixedScale && measurement) {
                plot.m_min = measurement->m_min;
                plot.m_max = measurement->m_max;
            }
        }
        if (series->hasErrorBarValues())
            plot.m_plotStyle = 3;
    }
    // Comes after the catalogue range so that raw readings override it. A plot that joined an
    // existing scale above does not widen that scale with this range; only a newly made scale
    // starts from it.
    if (rawMode()) {
        // Series outside the catalogue take the range of ordinary 12-bit readings.
        const CSensorParametersInfo *record = series ? catalogueRecord(series->m_SensorIndex) : nullptr;
        plot.m_min = 0.0;
        plot.m_max = record && record->m_raw16Bit ? 65535.0 : 4095.0;
    }

    if (scaleIndex < 0) {
        CGraphScale scale;
        scale.m_name = plot.m_name;
        scale.m_unitGroup = plot.m_unitGroup;
        scale.m_min = plot.m_min;
        scale.m_max = plot.m_max;
        // The size before the append is the position the new scale is about to get. It is set
        // before addPlot so that the scale receives the plot with its index filled in.
        plot.m_scaleIndex = m_scales.size();
        scale.addPlot(plot);
        m_scales.append(scale);
    }
    m_plots.append(plot);
    // Sharing works on a single series, so the button shows with exactly one plot and goes when a
    // second arrives.
    showShareButton(m_plots.size() == 1);
}

// Removes the first plot with this key, whereas DataDeleted removes all of them. An unknown key
// removes nothing, but the cursors are still cleared and the scales rebuilt.
void CGraphWindow::RemovePlot(int key)
{
    const int index = GetPlotIndexByKey(key);
    // Cursors remember their plot by position. Taking plot 0 out of three moves plot 2 to position
    // 1, so a cursor kept across the removal would sit on the wrong series or past the end.
    SelectCursor2Plot(nullptr, true);
    SelectCursorPlot(-1, false, nullptr);
    if (m_pHost && m_pHost->inCompareMode())
        SelectCursor3Plot(-1, false, nullptr);
    if (index >= 0)
        m_plots.removeAt(index);
    afterPlotsRemoved();
}

// Leaves m_xPlot and m_xPlotIndex as they are; loadFromFile resets both itself after calling this.
void CGraphWindow::ClearAllPlots()
{
    m_graphType = TimeGraph;
    m_cursorPlot = -1;
    m_cursor2Plot = -1;
    m_plots.clear();
    m_scales.clear();
    m_bAreaMode = false;
    m_compareLineX = -1;
    if (m_pShareButton)
        m_pShareButton->hide();
}

void CGraphWindow::DataDeleted(int key)
{
    // The busy flag is held while plots, scales and cursors disagree with each other, and must be
    // cleared again on the way out.
    m_bBusy = true;
    const int before = m_plots.size();
    m_plots.erase(std::remove_if(m_plots.begin(), m_plots.end(),
                      [key](const CGraphPlot &plot) { return plot.m_key == key; }),
        m_plots.end());
    // The cursors are dropped only if a plot really went, so deleting a series that this graph
    // does not show leaves the user's cursors in place.
    if (m_plots.size() != before) {
        SelectCursorPlot(-1, false, nullptr);
        SelectCursor2Plot(nullptr, true);
        afterPlotsRemoved();
    }
    m_bBusy = false;
    showShareButton(m_plots.size() == 1);
}

// The scales come first because they are rebuilt from the remaining plots and renumber each plot's
// m_scaleIndex. The X index comes last; if its series is gone, SetXPlot goes through the scale
// choosers once more.
void CGraphWindow::afterPlotsRemoved()
{
    RebuildScales();
    BuildScaleCombos();
    ResizeScaleCombos();
    refreshXPlotIndex();
}

void CGraphWindow::refreshXPlotIndex()
{
    if (m_xPlot.m_key == -1) {
        m_xPlotIndex = -1;
        return;
    }
    // The X series is the hidden plot of its key; the same series may also be shown as a Y plot.
    int index = -1;
    // A hidden plot of the key ends the search; otherwise the first visible one is kept. With the
    // X key at position 0 visible and at position 2 hidden, the result is 2.
    for (int i = 0; i < m_plots.size(); ++i) {
        if (m_plots.at(i).m_key != m_xPlot.m_key)
            continue;
        if (!m_plots.at(i).m_bVisible) {
            index = i;
            break;
        }
        if (index < 0)
            index = i;
    }
    if (index >= 0) {
        m_xPlotIndex = index;
        return;
    }
    // No plot of the X series is left, so the axis goes back to time. Only an XY graph changes its
    // type; a bar graph stays one.
    SetXPlot(nullptr, true);
    m_xPlotIndex = -1;
    if (m_graphType == XYGraph)
        m_graphType = TimeGraph;
}

// Releases the present X series, then takes the new one. timeAxis wins over plot, and a null plot
// without timeAxis only releases. The caller sets m_xPlotIndex and m_graphType, which are not
// touched here.
void CGraphWindow::SetXPlot(CGraphPlot *plot, bool timeAxis, int index)
{
    if (m_xPlot.m_key != -1) {
        // Every plot of the old X key becomes visible again, before the new one is hidden. If old
        // and new are the same series, it is shown and then hidden, which ends correctly only in
        // this order.
        for (CGraphPlot &p : m_plots) {
            if (p.m_key == m_xPlot.m_key)
                p.m_bVisible = true;
        }
        m_xPlot.init();
    }
    if (timeAxis) {
        UpdateXPlotColor(Qt::white);
    } else if (plot) {
        takeXPlot(*plot);
        plot->m_bVisible = false;
        // The plot may be the caller's own copy, so the hidden flag reaches the list only through
        // a valid index. matchLoadedXPlot relies on this.
        if (index >= 0 && index < m_plots.size())
            m_plots[index] = *plot;
        UpdateXPlotColor(plot->m_color);
    }
    BuildScaleCombos();
    SelectScaleCombos();
    ResizeScaleCombos();
}

// A partial copy: rate code, scale index and visibility stay behind. Later changes to the plot do
// not reach the axis by themselves; UpdatePlotAndScale carries over the prefix alone.
void CGraphWindow::takeXPlot(const CGraphPlot &plot)
{
    m_xPlot.m_key = plot.m_key;
    m_xPlot.m_min = plot.m_min;
    m_xPlot.m_max = plot.m_max;
    m_xPlot.m_name = plot.m_name;
    m_xPlot.m_unit = plot.m_unit;
    m_xPlot.m_basePrefix = plot.m_basePrefix;
    m_xPlot.m_unitPrefix = plot.m_unitPrefix;
    m_xPlot.m_bAutoScale = plot.m_bAutoScale;
    m_xPlot.m_color = plot.m_color;
}

// Keys of -1 and keys without a series are skipped. A key already shown is not detected and gets a
// second plot, which setFourierGraph and refreshXPlotIndex allow for.
void CGraphWindow::AddPlotsFromKeyArray(QList<int> &keys)
{
    CSorvantaSignals *hub = m_pHost ? m_pHost->graphSignals() : CSorvantaSignals::m_pGlobalSorvantaSignals;
    for (const int key : qAsConst(keys)) {
        if (key == -1)
            continue;
        CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(key) : nullptr;
        if (!series)
            continue;
        const int code = series->m_SensorIndex;
        CGraphPlot plot;
        plot.m_key = key;
        plot.m_name = series->m_Name;
        plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
        // An empty range: the first autoscale replaces it.
        plot.m_min = 1.0;
        plot.m_max = -1.0;
        plot.m_color = series->m_Color;
        plot.m_rateCode = series->m_RateCode;
        // Series with a code below 1 are not looked up; group 0 then gives each of them its own
        // scale outside compare mode.
        plot.m_unitGroup = code >= 1 ? catalogueUnitGroup(code, series->m_MeasurementIndex) : 0;
        AddPlot(plot);
        notifyHasNewDataToSave();
        // Raised after AddPlot, so that a receiver looking the key up in this window finds its
        // plot.
        if (hub && !series->m_AnnotationText.isEmpty())
            hub->SignalAddFunctionAnnotation(key, series->m_AnnotationText, -1);
    }
    // The choosers, ranges and picture are renewed once for the whole batch instead of after each
    // plot.
    BuildScaleCombos();
    ResetScales();
    AutoScaleAllAxis(false);
    RepaintGraph(0);
    ResizeScaleCombos();
    showShareButton(m_plots.size() == 1);
}

// An index outside the list is ignored. The copy held by the plot's scale is not changed;
// UpdatePlotAndScale does both.
void CGraphWindow::UpdatePlot(const CGraphPlot &plot, int index)
{
    if (index >= 0 && index < m_plots.size())
        m_plots[index] = plot;
}

void CGraphWindow::UpdatePlotAndScale(const CGraphPlot &plot, int index)
{
    UpdatePlot(plot, index);
    // The X axis shows its series in the prefix chosen for that series' plot.
    if (m_xPlot.m_key != -1 && plot.m_key == m_xPlot.m_key)
        m_xPlot.m_unitPrefix = plot.m_unitPrefix;
    if (plot.m_scaleIndex < 0 || plot.m_scaleIndex >= m_scales.size())
        return;
    CGraphScale &scale = m_scales[plot.m_scaleIndex];
    // Here a fixed range replaces the scale's range rather than widening it as AddPlot does: a
    // scale of 0 to 100 with a plot set to 20 to 30 becomes 20 to 30.
    if (!plot.m_bAutoScale) {
        scale.m_min = plot.m_min;
        scale.m_max = plot.m_max;
    }
    const int onScale = scale.getPlotIndex(plot);
    if (onScale >= 0)
        scale.m_plots[onScale] = plot;
}

void CGraphWindow::syncPlotColors()
{
    for (int i = 0; i < m_plots.size(); ++i) {
        // A plot whose series is gone keeps the colour it had.
        if (CDataBranch *series = GetDataBranch(i))
            m_plots[i].m_color = series->m_Color;
    }
}

void CGraphWindow::setFourierGraph(int yKey, int xKey)
{
    // Y goes first and X second, so the backward search below meets the newly added X plot before
    // any older plot of the same key.
    QList<int> keys { yKey, xKey };
    AddPlotsFromKeyArray(keys);
    // The plot just added: a window with plots already may show the X series elsewhere too.
    int index = -1;
    for (int i = m_plots.size() - 1; i >= 0 && xKey != -1; --i) {
        if (m_plots.at(i).m_key == xKey) {
            index = i;
            break;
        }
    }
    if (index >= 0) {
        // The reference stays valid because nothing adds or removes plots while it is in use. The
        // plot is hidden directly, so plots of an earlier X series are not shown again as SetXPlot
        // would do.
        CGraphPlot &plot = m_plots[index];
        takeXPlot(plot);
        plot.m_bVisible = false;
        m_graphType = XYGraph;
        // Index -1 addresses the X axis. The range is ready because AddPlotsFromKeyArray has
        // already autoscaled the new plots.
        SetAxisMinMax(-1, m_xPlot.m_min, m_xPlot.m_max, true);
        m_xPlotIndex = index;
        AutoScaleAllAxis(false);
        SelectCursorPlot(-1, false, nullptr);
        update();
        SelectScaleCombos();
        ResizeScaleCombos();
    }
    // Locked even when the X plot was not found.
    lockGraph(true);
}

// --- look-ups -----------------------------------------------------------------------------

CGraphPlot CGraphWindow::GetPlot(int index) const
{
    // A bad index yields a default plot rather than a failure; SetAxisMinMax recognises it by key
    // -1. The result is a copy, so changes to it have to go back through UpdatePlot.
    if (index < 0 || index >= m_plots.size())
        return CGraphPlot();
    return m_plots.at(index);
}

int CGraphWindow::GetPlotIndexByKey(int key) const
{
    for (int i = 0; i < m_plots.size(); ++i) {
        if (m_plots.at(i).m_key == key)
            return i;
    }
    return -1;
}

void CGraphWindow::GetPlotKeys(QList<int> *keys) const
{
    if (!keys)
        return;
    keys->clear();
    // Hidden plots are listed too, and a series shown twice appears twice.
    for (const CGraphPlot &plot : m_plots)
        keys->append(plot.m_key);
}

// Null for a bad index, a plot without a key, a missing manager or an unknown key, so callers test
// the result.
CDataBranch *CGraphWindow::GetDataBranch(int index) const
{
    if (index < 0 || index >= m_plots.size() || m_plots.at(index).m_key == -1 || !m_pDataManager)
        return nullptr;
    return m_pDataManager->GetDataBranch(m_plots.at(index).m_key);
}

int CGraphWindow::GetNumVisiblePlots() const
{
    return int(
        std::count_if(m_plots.begin(), m_plots.end(), [](const CGraphPlot &p) { return p.m_bVisible; }));
}

// Counts the visible plots up to and including the index, less one. With visible, hidden, visible,
// index 2 gives 1 and the hidden index 1 gives 0, its visible predecessor; a hidden first plot
// gives -1. An index past the end counts as the last plot.
int CGraphWindow::PlotIndexToVisiblePlotIndex(int index) const
{
    if (m_plots.isEmpty() || index < 0)
        return -1;
    const int last = std::min(index, m_plots.size() - 1);
    int visible = 0;
    for (int i = 0; i <= last; ++i) {
        if (m_plots.at(i).m_bVisible)
            ++visible;
    }
    return visible - 1;
}

CDataBranch *CGraphWindow::GetLongestVisibleSensorBranch() const
{
    CDataBranch *longest = nullptr;
    double longestDuration = 0.0;
    for (int i = m_plots.size() - 1; i >= 0; --i) {
        const CGraphPlot &plot = m_plots.at(i);
        if (!plot.m_bVisible || plot.m_key == -1)
            continue;
        CDataBranch *series = GetDataBranch(i);
        if (!series)
            continue;
        // Length is samples times interval: 100 samples at 0.1 make 10 and lose to 30 samples at
        // 0.5, which make 15. The walk runs backwards with a strict comparison, so on a tie the
        // later plot wins.
        const double duration = series->m_Y.GetSize() * series->m_Interval;
        if (duration > longestDuration) {
            longestDuration = duration;
            longest = series;
        }
    }
    // If no visible series holds samples, the first plot's series serves, hidden or not; this is
    // null when there is none.
    return longest ? longest : GetDataBranch(0);
}

int CGraphWindow::GetCommonRate() const
{
    return m_plots.isEmpty() ? 6 : m_plots.first().m_rateCode;
}

ExperimentInterval CGraphWindow::GetCommonExpInterval() const
{
    ExperimentInterval interval;
    interval.interval = 1.0;
    interval.displayValue = 1.0;
    interval.displayUnit = 1;
    // Only the interval follows the first plot's series; the display value and unit stay at 1.
    if (const CDataBranch *series = GetDataBranch(0))
        interval.interval = series->m_Interval;
    return interval;
}

// Only a manually entered X series can fail the test: its values must rise strictly, so 1, 2, 2 is
// refused. A time axis, other X series and fewer than two values pass.
bool CGraphWindow::XAxisFuntionsAreLegal() const
{
    if (m_xPlotIndex < 0)
        return true;
    const CDataBranch *series = GetDataBranch(m_xPlotIndex);
    if (!series || series->m_SensorIndex != ManualXCode)
        return true;
    const QVector<double> values = series->m_Y.Snapshot();
    for (int i = 1; i < values.size(); ++i) {
        // Written as a negation so that a value that is not a number, which compares false with
        // everything, is refused as well.
        if (!(values.at(i) > values.at(i - 1)))
            return false;
    }
    return true;
}

int CGraphWindow::getCompatibleSharePlot(int sensorCode, int measurement) const
{
    const CDataBranch *series = GetDataBranch(0);
    if (!series || series->m_SensorIndex != sensorCode || series->m_MeasurementIndex != measurement)
        return -1;
    return m_plots.first().m_key;
}

int CGraphWindow::catalogueUnitGroup(int sensorCode, int measurement)
{
    const CSensorMeasuremntInfo *m = catalogueMeasurement(sensorCode, measurement);
    return m ? m->m_plotParam : 0;
}

void CGraphWindow::RepaintGraph(int paintMode)
{
    // The mode is stored first because repaint() paints before it returns, unlike update(), which
    // waits for the event loop.
    m_paintMode = paintMode;
    repaint();
}

// --- scales -------------------------------------------------------------------------------

void CGraphWindow::RebuildScales()
{
    // Scales are made in plot order, the first plot of a group giving name and starting range.
    // Groups 2, 0, 2 yield scale indexes 0, 1, 0. Hidden plots, such as the X series, are on no
    // scale and keep their old m_scaleIndex.
    m_scales.clear();
    for (int i = 0; i < m_plots.size(); ++i) {
        CGraphPlot &plot = m_plots[i];
        if (!plot.m_bVisible)
            continue;
        int scaleIndex = -1;
        if (plot.m_unitGroup != 0) {
            for (int s = 0; s < m_scales.size(); ++s) {
                if (m_scales.at(s).containsUnitGroup(plot)) {
                    scaleIndex = s;
                    break;
                }
            }
        }
        if (scaleIndex >= 0) {
            CGraphScale &scale = m_scales[scaleIndex];
            plot.m_scaleIndex = scaleIndex;
            scale.addPlot(plot);
            if (!plot.m_bAutoScale) {
                scale.m_min = std::min(scale.m_min, plot.m_min);
                scale.m_max = std::max(scale.m_max, plot.m_max);
            }
        } else {
            CGraphScale scale;
            scale.m_min = plot.m_min;
            scale.m_max = plot.m_max;
            scale.m_name = plot.m_name;
            scale.m_unitGroup = plot.m_unitGroup;
            plot.m_scaleIndex = m_scales.size();
            scale.addPlot(plot);
            m_scales.append(scale);
        }
    }
}

// Puts the first scale on the left and the second on the right, with -1 for a side that has none.
void CGraphWindow::SelectScaleCombos()
{
    m_leftScaleIndex = m_scales.size() >= 1 ? 0 : -1;
    m_rightScaleIndex = m_scales.size() >= 2 ? 1 : -1;
}

void CGraphWindow::SetAxisMinMax(short plotIndex, double min, double max, bool autoScale)
{
    // The X axis accepts its ends in either order, so 10 and 2 become 2 to 10. A Y range is
    // refused below unless max exceeds min, which also keeps out values that are not numbers.
    if (plotIndex == -1) {
        m_xPlot.m_bAutoScale = autoScale;
        m_xMin = std::min(min, max);
        m_xMax = std::max(min, max);
        return;
    }
    CGraphPlot plot = GetPlot(plotIndex);
    if (plot.m_key == -1 || !(max > min))
        return;
    plot.m_min = min;
    plot.m_max = max;
    plot.m_bAutoScale = autoScale;
    UpdatePlot(plot, plotIndex);
}

void CGraphWindow::lockGraph(bool lock)
{
    m_bLocked = lock;
    for (QComboBox *combo : { m_pLeftScaleCombo, m_pRightScaleCombo, m_pXScaleCombo }) {
        // A chooser can still be null if the lock is set before it is made; m_bLocked holds the
        // state either way.
        if (combo)
            combo->setEnabled(!lock);
    }
}

// Does nothing; the constructor says why destroyed() is not connected to it.
void CGraphWindow::windowDeleted(QObject *) { }

// --- share button and activation ----------------------------------------------------------

void CGraphWindow::showShareButton(bool show)
{
    if (!m_pShareButton)
        return;
    if (!show || (m_pHost && m_pHost->inCompareMode())) {
        m_pShareButton->hide();
        return;
    }
    m_pShareButton->show();
    // The layout is redone 300 ms later, once the button is in place. With the window as context
    // object, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(300, this, &CGraphWindow::onUpdateByResize);
}

void CGraphWindow::onGraphSharePressed()
{
    if (!m_plots.isEmpty() && m_plots.first().m_key != -1 && m_pHost)
        m_pHost->onGraphSharePressed(m_plots.first().m_key);
}

void CGraphWindow::onGraphWindowStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    if (newState == Qt::WindowActive && m_pHost)
        m_pHost->setCurrentGraph(this);
}

void CGraphWindow::ASubWindowActivated(QMdiSubWindow *window)
{
    if (window == this && m_pHost)
        m_pHost->setCurrentGraph(this);
}

void CGraphWindow::closeEvent(QCloseEvent *event)
{
    // Done before the base class handles the close, while this window is still the host's current
    // graph and fully intact.
    if (m_pHost && m_pHost->currentGraph() == this)
        m_pHost->SetLastGraphActive(this);
    CSorvantaWindow::closeEvent(event);
}

// --- workspace block ----------------------------------------------------------------------

int CGraphWindow::saveToFile(QDataStream *stream)
{
    // The base block goes first and the end tag last, where the reader stops. The X series is
    // stored by key, since positions in the list need not survive a reload.
    CSorvantaWindow::saveToFile(stream);
    for (const CGraphPlot &plot : qAsConst(m_plots))
        plot.saveToFile(stream);
    *stream << TagXPlot << qint32(m_xPlot.m_key);
    *stream << TagLeftScale << qint32(m_leftScaleIndex);
    *stream << TagRightScale << qint32(m_rightScaleIndex);
    *stream << TagBlockEnd;
    return 0;
}

int CGraphWindow::loadFromFile(QDataStream *stream)
{
    m_bBusy = true;
    ClearAllPlots();
    m_xPlotIndex = -1;
    m_xPlot.init();
    // The result is kept aside, because the steps after it run for a cut block as well; the caller
    // still gets the reason the block ended early.
    const int result = readBlockRecords(*stream);
    // A cut block keeps the plots read before the cut: its X series is matched against them as a
    // whole block's is, so that the graph never names an X series none of its plots is.
    matchLoadedXPlot();
    // Every exit clears the busy flag: a set one would freeze the margins for good.
    postLoadFromFile();
    // The file keeps no lock: a spectrum against its frequencies is one again.
    if (m_xPlot.m_key != -1 && std::any_of(m_plots.cbegin(), m_plots.cend(), [this](const CGraphPlot &plot) {
            const CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(plot.m_key) : nullptr;
            return series && series->m_SensorIndex == SpectrumCode;
        }))
        lockGraph(true);
    return result;
}

int CGraphWindow::readBlockRecords(QDataStream &in)
{
    using namespace graphrecords;
    // The tag decides what is read next, so records may come in any order. An unknown tag skips no
    // bytes and the next value is taken as a tag, so a new record kind needs its own case here.
    for (;;) {
        qint16 tag = 0;
        if (!readTag(in, &tag))
            return Truncated;
        if (tag == TagBlockEnd)
            return 0;
        bool read = true;
        switch (tag) {
        case CSorvantaWindow::TagBegin: {
            const int result = CSorvantaWindow::loadFromFile(&in);
            if (result != 0)
                return result;
            break;
        }
        case graphtags::PlotBegin: {
            CGraphPlot plot;
            // Stays -1 unless the record names the prefix the user chose.
            plot.m_unitPrefix = -1;
            if (plot.loadFromFile(&in) != 0)
                return Truncated;
            // The series have to be in the data manager before the graph block is read. Without
            // its series a plot still loads, but with prefix 0 and unit group 0.
            const CDataBranch *series = m_pDataManager ? m_pDataManager->GetDataBranch(plot.m_key) : nullptr;
            // The unit comes from the series, as it did before saving; the record's unit text
            // differs between writers (with or without the prefix) and is no guide to it.
            const int chosenPrefix = plot.m_unitPrefix;
            if (series)
                plot.setSeriesUnit(series->m_Unit, series->m_UnitPrefix);
            else
                plot.m_basePrefix = plot.m_unitPrefix = 0;
            // Prefix 0 is a real choice, so only a negative value means that the record named none
            // and the series' own prefix stands.
            if (chosenPrefix >= 0)
                plot.m_unitPrefix = chosenPrefix;
            plot.m_unitGroup
                = series ? catalogueUnitGroup(series->m_SensorIndex, series->m_MeasurementIndex) : 0;
            // The record keeps no rate: the series says whether the X axis counts samples or time.
            if (series)
                plot.m_rateCode = series->m_RateCode;
            // Called once the unit group is known, because AddPlot picks the scale by it.
            AddPlot(plot);
            if (series && series->m_SensorIndex == TimerCode)
                m_graphType = BarGraph;
            break;
        }
        case TagXPlot:
            read = readValue(in, &m_xPlot.m_key);
            break;
        case TagLeftScale:
            // The value has to be consumed to keep the stream in step. postLoadFromFile then sets
            // both sides afresh from the number of scales.
            read = readValue(in, &m_leftScaleIndex);
            break;
        case TagRightScale:
            read = readValue(in, &m_rightScaleIndex);
            break;
        default:
            break;
        }
        if (!read)
            return Truncated;
    }
}

void CGraphWindow::matchLoadedXPlot()
{
    if (m_xPlot.m_key == -1)
        return;
    // The loop runs to the end, so the last plot of the key wins; setFourierGraph likewise adds
    // its X plot last.
    int index = -1;
    for (int i = 0; i < m_plots.size(); ++i) {
        if (m_plots.at(i).m_key == m_xPlot.m_key)
            index = i;
    }
    if (index < 0) {
        // A key that names none of the plots read: the graph stays a time graph.
        m_xPlot.init();
        return;
    }
    m_xPlotIndex = index;
    CGraphPlot plot = GetPlot(index);
    // At this point m_xPlot holds only the key read from the file. SetXPlot clears it and fills it
    // from the copy, and the index lets it write the hidden flag back into the list.
    SetXPlot(&plot, false, index);
    m_graphType = XYGraph;
}

// The ranges are settled before the choosers are filled and the graph is painted. The busy flag
// falls last, so all of these steps still run with it set.
void CGraphWindow::postLoadFromFile()
{
    AutoScaleAllAxis(false);
    BuildScaleCombos();
    SelectScaleCombos();
    RepaintGraph(0);
    ResizeScaleCombos();
    m_bBusy = false;
}
