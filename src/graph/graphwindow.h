#pragma once

#include "app/sorvantawindow.h"
#include "core/safearray.h"
#include "graph/graphplot.h"
#include "logger/globaltable.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>

#include <array>
#include <memory>

class CDataBranch;
class CDataFolder;
class CSetupInfo;
class CDataManager;
class CGraphHost;
class MultiAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QImage;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;
class QPrinter;
class QResizeEvent;
class QPushButton;
class QTimer;
class QToolBar;

// One bar of a bar graph as last drawn, for the bar tool-tip.
class CBarData
{
public:
    QRect m_rect;
    double m_value = 0.0;
};

// The graph work window: data series drawn as plots against time, against another series
// (XY graph) or as bars, live during a run and afterwards.
class CGraphWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    // Graph types.
    enum { TimeGraph = 1, XYGraph = 2, BarGraph = 3 };
    // Sensor codes of series that are not catalogue sensors.
    enum SeriesCode {
        DerivedCode = 20480,
        FitCode = 20481,
        VideoCode = 20482,
        TimerCode = 20483,
        ManualXCode = 20484,
        SpectrumCode = 20486,
    };
    static constexpr qint16 TagBlockBegin = 1105;
    static constexpr qint16 TagXPlot = 1450;
    static constexpr qint16 TagLeftScale = 1451;
    static constexpr qint16 TagRightScale = 1452;
    static constexpr qint16 TagBlockEnd = 1106;

    // The host is the workspace manager when none is given and the parent is one.
    explicit CGraphWindow(
        QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(), CGraphHost *host = nullptr);
    ~CGraphWindow() override;

    void initWindow() override;
    CGraphHost *host() const { return m_pHost; }

    // Workspace block: the base block, the plot records, the X plot and the scales.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;
    void postLoadFromFile();

    // Plot list; indexes are positions in m_plots.
    void AddPlot(CGraphPlot plot);
    void RemovePlot(int key);
    void ClearAllPlots();
    void SetXPlot(CGraphPlot *plot, bool timeAxis, int index = -1);
    void AddPlotsFromKeyArray(QList<int> &keys);
    void UpdatePlot(const CGraphPlot &plot, int index);
    void UpdatePlotAndScale(const CGraphPlot &plot, int index);
    void syncPlotColors();
    void setFourierGraph(int yKey, int xKey);
    // After plots were removed: m_xPlotIndex follows m_xPlot's key, and a graph whose X series
    // is gone returns to the time axis.
    void refreshXPlotIndex();

    CGraphPlot GetPlot(int index) const;
    int GetNumPlots() const { return m_plots.size(); }
    int GetPlotIndexByKey(int key) const;
    void GetPlotKeys(QList<int> *keys) const;
    int GetXAxisKey() const { return m_xPlot.m_key; }
    CDataBranch *GetDataBranch(int index) const;
    int GetNumVisiblePlots() const;
    int PlotIndexToVisiblePlotIndex(int index) const;
    CDataBranch *GetLongestVisibleSensorBranch() const;
    int GetCommonRate() const;
    ExperimentInterval GetCommonExpInterval() const;
    bool XAxisFuntionsAreLegal() const;
    // Analysis functions are refused on a bar graph.
    bool EnableFunctions() const { return m_graphType != BarGraph; }
    // The first plot's key when its series has that sensor code and measurement, else -1.
    int getCompatibleSharePlot(int sensorCode, int measurement) const;
    int hasPreditctionPlots() const { return m_predictPlots.size(); }

    // Text annotations (graphannotations.cpp).
    void Draw1Annotation(QPainter *painter, int annotationIndex, int plotIndex, bool selected);
    // Plot index of the first box holding the point, -1 when none.
    int PtInAnnotation(QPoint point, int &annotationIndex);
    void DoDragAnnotation(QPoint point);
    // The annotation tool's branches of the mouse dispatch.
    void annotationToolPress(QPoint pos, bool doubleClick);
    void annotationToolMove(QPoint pos);
    void annotationToolRelease();
    // The pixel an annotation points at; false when its plot, series or sample is missing. The
    // drawing maps X as the plot lines do and Y on the plot's scale; a drag maps the series' own
    // X directly and Y on the plot's own range.
    bool annotationAnchor(int plotIndex, int sampleIndex, bool forDrag, QPoint &anchor);

    // Prediction curves (graphpredictions.cpp).
    void TogglePredictMode();
    void PauseContinuePredictMode();
    void ToggleEraseMode();
    void AddPredictPlot();
    void DoAddPredictPoint(QPoint point, bool flag);
    void AddPredictPoint(double x, double y, bool add);
    void DoErasePredictPoint(QPoint point);
    void DrawPredict1Plot(QPainter *painter, int index);
    void ClearPredictPlots();

    void SetDataManager(CDataManager *manager);
    CDataManager *GetDataManager() const { return m_pDataManager; }
    void SetGraphType(int type) { m_graphType = type; }
    bool LoggerIsRunning() const { return m_bRunning; }
    void RepaintGraph(int paintMode);
    // The width at which the tool strip shows every button, none behind its overflow arrow.
    int toolStripWidth() const;

    // Scales and axes.
    void RebuildScales();
    void ResetScales();
    void BuildScaleCombos();
    void InitScaleCombos();
    void ResizeScaleCombos();
    void SelectScaleCombos();
    void UpdateXPlotColor(const QColor &color);
    void RepositionScaleCombos();
    void SetAxisMinMax(short plotIndex, double min, double max, bool autoScale);
    // Extremes of values[from .. to - 1] beyond the primed min and max, skipping the no-value
    // marker, both then multiplied by the factor; read under one taking of the array's lock.
    // Returns whether any value was found.
    static bool FindMinMaxValues(
        CSafeArray<double> *values, long from, long to, double &min, double &max, double factor);
    void AutoScaleYAxis(short plotIndex, long from, long to, bool, bool force);
    void AutoScaleXAxis(bool live, short = 0);
    void AutoScaleAllAxis(bool live);

    // Margins and the plot rectangle; the painter measures the scale labels.
    int GetLeftMargin(QPainter *painter);
    int GetRightMargin(QPainter *painter);
    QRect CalcInternalRect(QPainter *painter, QRect &outer);
    // m_plotRect outside a paint event.
    void UpdateInternalrect();
    // The outer rectangle that painting hands to the scales: the contents below the title bar,
    // above the toolbar strip.
    QRect outerRect();
    // Relayout in 20 ms.
    void updateByResize();

    // Scale drawing. With measureOnly, DrawYScale paints nothing and returns the width the
    // widest label needs.
    int DrawYScale(QPainter *painter, QRect &area, bool isLeft, int scaleIndex, bool measureOnly);
    void DrawYOneTick(QPainter *painter, short y, double value, bool atRightEdge, short *, short decimals,
        bool scientific, QRect *area, QColor);
    void DrawYScales(QPainter *painter, QRect &outer);
    void DrawXScale(QPainter *painter, QRect &outer);
    void DrawXOneTick(QPainter *painter, short x, double value, short *spacing, short, QRect *plotRect);
    void DrawScales(QPainter *painter, QRect &outer);
    // Unit factor of a plot: its series' prefix to the shown one.
    static double unitFactor(const CGraphPlot &plot);
    // Toolbar and lock.
    void InitToolBar();
    void lockGraph(bool lock);

    // Cursors.
    void SelectCursorPlot(int plotIndex, bool place, QPoint *point);
    int SelectCursor2Plot(QPoint *point, bool remove);
    void SelectCursor3Plot(int plotIndex, bool place, QPoint *point);
    // Places or removes cursor 1 or 3, whose members are given, for the two functions above.
    void selectCursor(int plotIndex, bool place, QPoint *point, int &cursorPlot, int &cursorIndex,
        double &cursorX, double &cursorY);
    // Cursors, read-outs and mouse placing (graphcursors.cpp, graphinput.cpp).
    void OnCursor();
    void OnCursor2();
    void EnableSlopeMode(bool on);
    void EnableAreaMode(bool on);
    int GetCursorsInfo(int &index1, int &index2, int &xAxisKey);
    double CalculateSlope(long index, int plotIndex);
    double GetArea(int plotIndex, long &from, long &to, CSafeArray<double> *xValues, CSafeArray<double> &values);
    void DrawCursor(QPainter *painter);
    void DrawCursor2(QPainter *painter);
    void DrawCursor3(QPainter *painter);
    // The read-outs in the order they claim room: the area label, then the cursors' boxes.
    enum ReadOut { AreaReadOut, Cursor1ReadOut, Cursor2ReadOut, Cursor3ReadOut, ReadOutCount };
    // The first free place among the candidates, clear of the share button and of the read-outs
    // placed before this one; kept as the read-out's box.
    QRect placeReadOut(ReadOut which, const QVector<QRect> &candidates);
    QRect cursorBox(ReadOut which, QPainter *painter, QPoint c, const QString &text, int near);
    // The area label shows while area mode is on and cursor 2 is drawn (its pixel in c).
    bool areaShown(QPoint &c);
    // Cursor 1 to cursor 2 in order, within the series.
    void areaRange(long &from, long &to);
    void placeAreaReadOut(QPainter *painter);
    void DrawAreaReadOut(QPainter *painter, const QColor &color);
    void DoDragCursor(QPoint p);
    void ShowDataTooltip(QPoint p);
    int FindSampleIndexByTime(CDataBranch *branch, double t);
    double FindNearestY(CDataBranch *branch, double v, int &index);
    double FindMatchingY(CDataBranch *branch, double t, double tolerance, int &next, int start);
    double FindMatchingTimeY(CDataBranch *branch, double x, int &index, int start);
    CGraphPlot FindNearestPlot(QPoint *p, int &plotIndex);
    CGraphPlot FindNearestXYPlot(QPoint *p, int &plotIndex, int &sampleIndex);
    CGraphPlot FindNearestXYPoint(QPoint *p, int plotIndex, int &sampleIndex);
    // Read-out texts of the three cursors and the area label.
    QString cursor1Text();
    QString cursor2Text();
    QString cursor3Text();
    QString areaText(double area);
    // A refusal for want of a selected plot, followed by the step the user takes on this graph
    // (null: none open) so that the analysis finds one.
    static QString withSelectPlotAdvice(const QString &refusal, const CGraphWindow *graph);
    // Pixel of a cursor's sample; false when the cursor's plot or series is gone.
    bool cursorPixel(int plotIndex, double x, double y, QPoint &pixel);
    // Which cursor lies within a few pixels of p: 1, 2, 3 or 0.
    int cursorAt(QPoint p);
    // Steps cursor 1 (or cursor 2 when it is the dragged one) by one sample.
    void stepCursor(int step);
    bool inCompare() const;
    double longestInterval() const;
    // The X value under a pixel column in a series' own samples (the drawing's time mapping).
    double seriesXAt(int px, CDataBranch *series) const;
    CDataBranch *xAxisSeries() const;
    // The X-axis value paired with a sample of an XY graph's series; no value beyond the X series.
    double xAxisValue(CDataBranch *series, long index) const;
    // Mouse dispatch, zoom, pan, scale drags, compare line and crop (graphinput.cpp).
    void mousePress(QPoint pos, bool doubleClick);
    int CheckMouseInScale(QPoint p);
    void DoDragZoom(QPoint p);
    void DoZoom(QPoint p);
    void DoDragPan(QPoint p);
    void DoDragScale(QPoint p);
    void DoDragScaleFactor(int plotIndex, double xFactor, double yFactor);
    void DoDragCompareLine(QPoint p);
    void OnCrop();
    // Toolbar slots (graphtoolbar.cpp); the annotation, properties, export and prediction ones
    // live beside the code they drive (graphannotations.cpp, graphproperties.cpp, ...).
    void OnZoom();
    void OnPan();
    void OnAutoscale();
    void OnMoveAnnotation();
    void OnPredict();
    void OnAddPredict();
    void OnErasePredict();
    void OnGraphToggle();
    void OnAddAnnotation();
    void OnProperties();
    void OnExportGraph();
    bool placeCursorAt(int plotIndex, bool place, QPoint *point, int &outPlot, int &outIndex, double &outX,
        double &outY);

    // Share-to-compare button.
    void showShareButton(bool show);

    // Painting. The same drawing serves the screen, the clipboard, image files and the printer
    // (the printer argument is always null: printing uses the window image).
    void DrawGraphWindow(QPainter *painter, QPrinter *printer);
    void DrawGraph(QPainter *painter, QRect &outer);
    void DrawLineGraph(QPainter *painter, QRect &outer);
    void DrawBarGraph(QPainter *painter, QRect &outer) { DrawLineGraph(painter, outer); }
    void DrawLines(QPainter *painter, long from, long to);
    // XY graphs.
    void DrawPlotLine(QPainter *painter, int plotIndex, long from, long to);
    // Time and bar graphs: one envelope stroke per pixel column however many samples it holds.
    void DrawPlotLine_optimized2(QPainter *painter, int plotIndex, long from, long to);
    void DrawMidPoints(QPainter *painter, int plotIndex, CDataBranch *series);
    void DrawLegend(QPainter *painter);
    QRect GetPlotRemoveButonRect(int plotIndex);
    void DrawPlotRemoveButon(QPainter *painter);
    void DrawCompareLine(QPainter *painter);
    // Overlays (graphcursors.cpp, graphannotations.cpp, graphpredictions.cpp), listed in the
    // order they are drawn.
    void DrawCursors(QPainter *painter);
    void DrawAnnotations(QPainter *painter);
    void DrawPredictPlots(QPainter *painter);

    // The window's contents without the title bar and the toolbar strip.
    QImage captureGraphImage();
    // Caches the window drawn without cursors for cursor and zoom drags.
    void SaveGraph();
    // Writes the graph picture; the format follows the suffix, PNG when Qt knows none by it.
    // On failure an older file of that name stays as it was.
    bool SaveGraphImage(QString fileName);

    int m_paintMode = 0;
    bool m_bPlotNeedsPaint = false;
    int m_graphType = TimeGraph;
    CDataManager *m_pDataManager = nullptr;
    bool m_bShowGrid = true;
    QRect m_plotRect;
    int m_leftScaleIndex = 0;
    int m_rightScaleIndex = 1;
    int m_xPlotIndex = -1;
    int m_drawLimitIndex = -1;
    double m_xMin = 0.0;
    double m_xMax = 10.0;
    CGraphPlot m_xPlot;
    QList<CGraphPlot> m_plots;
    QList<CGraphScale> m_scales;
    bool m_bYRescaleNeeded = false;
    bool m_bXRescaleNeeded = false;
    bool m_bRunning = false;
    bool m_bBarGraph = false;
    bool m_bBusy = false;
    bool m_bLocked = false;
    QTimer *m_pRunTimer = nullptr;
    QTimer *m_pButtonsTimer = nullptr;
    QList<int> m_comboScaleIndexes;
    QToolBar *m_pToolBar = nullptr;
    QList<MultiAction *> m_actions;
    QPushButton *m_pToolBarToggleButton = nullptr;
    QComboBox *m_pLeftScaleCombo = nullptr;
    QComboBox *m_pRightScaleCombo = nullptr;
    QComboBox *m_pXScaleCombo = nullptr;
    int m_toolMode = 0;
    QPoint m_pressPoint;
    QPoint m_dragAnchor;
    QPoint m_lastDragPoint;
    QRect m_zoomRect;
    bool m_bZooming = false;
    bool m_bPanning = false;
    QPixmap m_cachedImage;
    int m_scaleDrag = -2;
    double m_scaleDragXMax = 0.0;
    int m_cursorPlot = -1;
    int m_cursor2Plot = -1;
    int m_cursor3Plot = -1;
    QPoint m_cursorPos;
    double m_cursorX = 0.0;
    double m_cursorY = 0.0;
    QPoint m_cursor2Pos;
    double m_cursor2X = 0.0;
    double m_cursor2Y = 0.0;
    QPoint m_cursor3Pos;
    double m_cursor3X = 0.0;
    double m_cursor3Y = 0.0;
    int m_draggedCursor = 0;
    int m_cursorIndex = -1;
    int m_cursor2Index = -1;
    int m_cursorSpan = 0;
    int m_cursor3Index = -1;
    // Each read-out as last drawn; empty when it was not drawn.
    std::array<QRect, ReadOutCount> m_readOuts;
    QString m_areaReadOutText;
    bool m_bSlopeMode = false;
    bool m_bAreaMode = false;
    bool m_bCursorsWithGraph = true;
    bool m_bShowAnnotations = true;
    int m_annotationIndex = -1;
    int m_annotationPlot = -1;
    bool m_bDraggingAnnotation = false;
    bool m_bPredictMode = false;
    bool m_bPredictDrawing = false;
    bool m_bPredictErase = false;
    QList<CPredictPlot> m_predictPlots;
    bool m_bRunEnded = false;
    int m_videoFolderKey = -1;
    bool m_bVideoPlayback = false;
    int m_compareLineX = -1;
    bool m_bDraggingCompareLine = false;
    QPushButton *m_pShareButton = nullptr;
    QList<CBarData> m_bars;
    // Live drawing of a time graph (graphpaint.cpp): each plot's pixel-column envelopes, kept
    // from one frame to the next so that a frame reads only the samples appended since the last
    // one, and the plot lines drawn so far, so that a frame paints only the columns that changed.
    struct PlotColumns;
    struct LiveLayer;
    QHash<int, std::shared_ptr<PlotColumns>> m_plotColumns;
    std::shared_ptr<LiveLayer> m_liveLayer;
    PlotColumns *keptColumns(int plotIndex);
    // What a time graph's lines depend on besides the samples.
    QByteArray liveLinesDrawnOn(long from, long to);
    void drawTimeLines(QPainter *painter, long from, long to);

public slots:
    void StartRunning();
    void EndRunning();
    void UpdateNewData();
    void UpdateTimer();
    void LoggerDownloadNewData(bool offlineRun);
    void NewFunctionData(int newKey, int sourceKey, int xKey);
    void DataDeleted(int key);
    void StartVideoAnalysisRun(int runKey);
    void StopVideoAnalysisRun();
    void OnVideoPlaybackStart(int runKey);
    void OnVideoPlaybackSample(int sampleIndex);
    void OnVideoPlaybackStop();
    void addFunctionAnnotation(int key, QString text, int sampleIndex);
    void addFunctionAnnotation(int key, QString text) { addFunctionAnnotation(key, text, -1); }
    void UpdateButtons();
    void onGraphWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void ASubWindowActivated(QMdiSubWindow *window);
    void onGraphSharePressed();
    void onUpdateByResize();
    void windowDeleted(QObject *object);
    void OnLeftScaleComboChanged(int row);
    void OnRightScaleComboChanged(int row);
    void OnXScaleComboChanged(int row);
    void OnCopyGraph();
    void OnPrint();
    void on_print(QPrinter *printer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Series dragged from the history tree (graphdrop.cpp).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Catalogue values of a series; codes outside the catalogue have none.
    static int catalogueUnitGroup(int sensorCode, int measurement);
    void afterPlotsRemoved();
    // The records of a graph block up to its end tag: 0, or why the block ends early.
    int readBlockRecords(QDataStream &in);
    // The X series read is one of the plots read, or the graph has none.
    void matchLoadedXPlot();
    // The X axis takes the plot's key, range, name, unit, autoscale flag and colour.
    void takeXPlot(const CGraphPlot &plot);
    void connectScaleCombos(bool on);
    // The X axis's time labels: weather mode, or the last run was a weather-station run.
    static bool weatherTimeAxis();
    // The series that the items of a drag text name; items that name none are left out.
    QList<CDataBranch *> droppedSeries(const QString &text, QString *runName) const;

    // Live runs, downloads and video (graphlive.cpp).
    bool isCurrentGraph() const;
    // Whether a run, download or video analysis starting now is shown here; the graph that
    // shows it becomes the current one.
    bool takeRun();
    void takeControllerData();
    // Choosers hidden and emptied, X plot reset, plots cleared, tool mode 0.
    void clearForNewRun();
    CGraphPlot runStartPlot(const CDataBranch *series, const CDataFolder *run, const CSetupInfo *setup);
    // Data notices arrive every millisecond: UpdateNewData runs once for all of them that are
    // waiting in the event loop.
    void onLoggerNewDataArrived();
    bool m_bNewDataPending = false;
    // Extremes of a series' first `count` values, kept during a run so that a live Y autoscale
    // reads only the samples appended since the last one.
    struct RunningExtremes {
        int count = 0;
        double min = 9999999.0;
        double max = -9999999.0;
        bool found = false;
    };
    bool runningExtremes(int key, CSafeArray<double> *values, int count, double &min, double &max);
    QHash<int, RunningExtremes> m_runningExtremes;

    CGraphHost *m_pHost = nullptr;
};
