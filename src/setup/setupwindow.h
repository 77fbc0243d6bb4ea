#pragma once
// The setup controller and its two windows. The controller owns the setup model, keeps it in
// step with the connected logger (status polling, one logger request in flight at a time) and
// is the one place through which the windows and dialogs edit the setup.

#include "core/setupinfo.h" // XAxisInfo
#include "sensors/workbookmeasurement.h"
#include "setup/samplingpanel.h"
#include "setup/setupwindowbase.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class CLogicManager;
class CSensorInfo;
class CSensorProperties;
class CSettings;
struct CMeasurementSetup;
class CWindowsManager;
class MainWindow;
class QTableWidget;
class QTimer;
struct CalibrationValues;
class ILogger;

namespace setuprules { class RequestQueue; }

class FullSetupCalibrateColumn;
class FullSetupColorSelection;
class FullSetupMeasurementsColumn;
class FullSetupPenStyleColumn;
class FullSetupSensorNameColumn;
class FullSetupSensorScaleColumn;
class FullSetupSetZeroColumn;
class FullSetupTriggerColumn;
class QButtonGroup;
namespace Ui { class CFullSetupWindow; }

// "Full Setup": the selected sensors as a table of cells, one row per sensor, above the
// sampling panel. The program keeps it hidden; its sampling panel, the snapshot release and the
// answers for a sensor without a row still act.
class CFullSetupWindow : public CFullSetupWindowBase
{
    Q_OBJECT
public:
    enum Column {
        PortColumn, NameColumn, RangeColumn, IconColumn, MeasurementsColumn, ColorColumn, PlotColumn,
        ScaleColumn, ZeroColumn, TriggerColumn, CalibrateColumn, ColumnCount
    };
    static constexpr int SnapshotIntervalMs = 10000;
    static constexpr int ManualRows = 8;
    static constexpr int MinimumRowHeight = 70;
    static constexpr int MeasurementRowHeight = 37;

    explicit CFullSetupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CFullSetupWindow() override;
    // Its workspace file block is the bare tag: nothing written, nothing read.
    int saveToFile(QDataStream *) override { return 0; }
    int loadFromFile(QDataStream *) override { return 0; }

    void initWindow() override;
    void show();
    void hide();
    void removeAllRows() override;
    void initDetectionType() override;
    void manualDetect() override;
    void UpdateMeasurements(int position, int catalogueIndex, bool activate) override;
    void UpdateMeasurementCheck(int position, int measurementIndex, bool on);
    // The row of a sensor; the last row when no name cell matches, -1 for an empty table.
    int findTableRow(const CSensorProperties *sensor) const;
    // The catalogue index of the sensor at a position; 0 without a current logger.
    int getSensorInfoIndexAtSourceChannel(int position) const;
    // The colour and plot style of the row of a position: black and 0 without a row.
    QColor getColorAtSourceChannel(int position) const;
    int getPlotTypeAtSourceChannel(int position) const;
    void updateNameColumn(int row, int catalogueIndex, bool automatic);

    // The sampling panel.
    void initSamplingType();
    void initRateAndDuration(bool keepSetup) override;
    // The rate code chosen in RateComboBox; -1 when none is.
    int getCurrentRate() const;
    void calcDurationTime(int samples, int rate, int &hours, int &minutes, int &seconds, int sensorCount) const;
    int durationToSamples(int rate, int hours, int minutes, int seconds, int sensorCount) const;

    QTableWidget *sensorsTable() const;
    static int rowHeightFor(int measurementCount);

    Ui::CFullSetupWindow *m_pForm;
    QWidget *m_pFormWidget;
    QButtonGroup *m_pTriggerGroup;
    const QColor m_oddRowColor { 245, 245, 245 };
    const QColor m_evenRowColor { 255, 255, 255 };
    const QColor m_sensorColor { 224, 242, 255 };
    QTimer *m_pSnapshotTimer;
    // Tests shorten it.
    int m_snapshotIntervalMs = SnapshotIntervalMs;
    bool m_firstShow = false;

public slots:
    void snapshotHasArrived() override;
    void onSnapshotTimerTimeout();
    void on_MinimalSetupButton_pressed();
    void highlightMeasurementInfo(int position, int measurementIndex);
    void updateDurationLabel() override;
    void updateXAxisCombo() override;
    void updateManualX(bool manual) override;
    void on_manualValuesCheckbox_clicked();
    void on_manualValuesCheckbox_stateChanged(int) { }
    void on_manualTitleEditted(const QString &text);
    void on_manualUnitEditted(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    CSetupInfo *setup() const;
    const CSensorInfo *catalogue() const;
    CSensorProperties *sensorAt(int position) const;
    int rowOf(int position) const;
    // The type of the connected logger and of the current one; 0 without one.
    double connectedLoggerType() const;
    double currentLoggerType() const;
    bool loggerConnectedFlag() const;
    int iseKindAt(int position) const;
    QColor rowColor(int row) const;
    void setItemColor(int row, int column, const QColor &color);
    void placeCell(int row, int column, QWidget *cell, int width);
    template<typename Cell> Cell *cellAt(int row, int column) const;
    void restoreArrowCursor();

    void insertSourceChannel(int position);
    void buildRow(int position);
    void setPortColumn(int position, int number);
    void setNameColumn(int position, bool automatic);
    void setRangeColumn(int position);
    void setIconColumn(int position);
    void setMeasurementColumn(int position);
    void setColorColumn(int position);
    void setPlotColumn(int position);
    void setScaleColumn(int position);
    void setZeroColumn(int position);
    void setTriggerColumn(int position);
    void setCalibrateColumn(int position, int channel);

    SamplingPanel m_panel;
};

class CRunSetupDialog;
class SensorPropertiesDialog;
namespace Ui { class CMinimalSetupWindow; }

// "Current Setup Summary": one row per shown sensor with its active measurements, the rate and
// the duration; "Lab Setup" and each row's gear lead to the two editors.
class CMinimalSetupWindow : public CMinimalSetupWindowBase
{
    Q_OBJECT
public:
    static constexpr int SnapshotIntervalMs = 2000;
    static constexpr int RowHeight = 40;
    static constexpr int SeparatorHeight = 2;

    explicit CMinimalSetupWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMinimalSetupWindow() override;
    // Its workspace file block is the bare tag: nothing written, nothing read.
    int saveToFile(QDataStream *) override { return 0; }
    int loadFromFile(QDataStream *) override { return 0; }

    void initWindow() override;
    void removeAllRows() override;
    void enableSetup(bool enable) override;
    int getSensorInfoIndexAtSourceChannel(int position) const;
    // The active measurements now count as those the rate was chosen for.
    void noteRateSet();
    QTableWidget *sensorsTable() const;

    Ui::CMinimalSetupWindow *m_pForm;
    QTimer *m_pSnapshotTimer = nullptr;
    int m_activeMeasurementCount = 0;
    bool m_running = false;
    int m_scrollPosition = 0;
    SensorPropertiesDialog *m_pPropertiesDialog = nullptr;
    bool m_propertiesDialogOpen = false;
    CRunSetupDialog *m_pRunSetupDialog = nullptr;

public slots:
    void updateMinimalSetupWindow() override;
    void snapshotHasArrived() override;
    // The sensor properties dialog closes; accepted by "Back".
    void onSensorPropDialogClosed(bool accepted);
    void on_FullSetupButton_clicked();
    void on_SensorPropButton_clicked(int position);
    void SensorActiveCheckBoxClicked(int position, int, bool checked);
    void SensorMeasurementClosed(int position, int measurement);
    void onSnapshotTimerTimeout();
    void StartRunning();
    void EndRunning();
    void onSensorTableScrolled();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addSeperator(int row);
    void setRunning(bool running);
    QList<QPair<int, int>> activeMeasurements() const;
    double loggerType() const;

    QList<QPair<int, int>> m_rateMeasurements;
};

enum SetupWindowType { SetupWindowMinimal = 0, SetupWindowFull = 1 };

class CSetupWindow : public QObject
{
    Q_OBJECT
public:
    enum RequestType { StatusRequest = 0, SnapshotRequest = 1, SetRangeRequest = 2 };
    static constexpr int StatusIntervalMs = 1000;
    // Live readings of the full window are asked for no more often than this.
    static constexpr int SnapshotSpacingMs = 2400;

    explicit CSetupWindow(QWidget *parent = nullptr);
    ~CSetupWindow() override;

    static CSetupWindow *m_pSetupWindow;

    void initWindow();
    virtual void show();
    virtual void hide();
    void displaySetupWindow(SetupWindowType type);
    CSetupInfo *getSetupInfo() const { return m_pSetupInfo; }

    // Connect, disconnect, run start and end.
    void loggerConnected(bool connected);
    void ResetSetup();
    void disableSetup(bool byRun);
    void enableSetup();
    // Any thread: a call from another thread is carried out on the controller's thread.
    void stopTimers(bool stop);

    // The request queue. SendQueuedRequest may be called from any thread (the Dravion link
    // does so); it is carried out on the controller's thread.
    void SendQueuedRequest(RequestType request);
    void ApproveSendingRequest();
    // GUI thread only, like the queue itself.
    bool requestInFlight() const;
    int requestsWaiting() const;

    void OnSetupSummaryChanged();
    void OnSetupSummaryChangedFromWorkbook();

    // The rate and duration of "Lab Setup" outlive the program: kept in the settings when the
    // dialog closes, taken back once per connection when measurements are first active and the
    // setup has no duration of its own. True when the setup took them.
    void rememberRunSetup();
    bool restoreRunSetup();
    // Not yet taken back since the connection: the summary that does it has not been rebuilt.
    bool runSetupToRestore() const { return m_runSetupToRestore; }
    // Back in the lab from another mode: its ticked measurements, rate and duration, and the
    // sampling mode, again in every view.
    void restoreLabSetup();
    // The weather station runs its own timed runs: a photogate timing mode chosen in the lab
    // waits for the lab's return.
    void setLabRunModeAside();

    // Rate and sample-count lists.
    void createRateList(double loggerType);
    void createDurationList(double loggerType);
    bool RatesListEmpty() const { return m_rateCodes.isEmpty(); }
    int rateChanged(int index);

    // Sensor and measurement selection.
    void createSensorList();
    void addSensor2ActiveSensorList(int catalogueIndex, int position, int unused = 0);
    void updateSensorInActiveSensorList(int catalogueIndex, int position, int channel);
    // `measurement` is the store slot (measurementmemory::slot for a compound sensor's sub-channel).
    void UpdateSettingsFile(int catalogueIndex, int channel, int measurement, bool active);
    bool GetSettingsMeasurmentActive(int channel, int measurement) const;
    void updateFromSetupInfo();
    void clearSensorsSelections();
    void selectWorkbookMeasurementSensor(WorkbookMeasurement kind);

    CWindowsManager *m_pWindowsManager;
    CFullSetupWindow *m_pFullSetupWindow;
    CMinimalSetupWindow *m_pMinimalSetupWindow;
    CSetupInfo *m_pSetupInfo;
    CSensorInfo *m_pSensorInfo = nullptr;
    QStringList m_sensorNames;
    QList<int> m_rateCodes;
    QStringList m_rateNames;
    QList<int> m_sampleCounts;
    QStringList m_sampleNames;
    QList<XAxisInfo> m_xAxisList;
    bool m_setupDisabledByRun = false;
    bool m_newLoggerConnected = false;
    QTimer *m_pTriggerDelayTimer;
    QTimer *m_pStatusTimer;
    SetupWindowType m_currentSetupWindow = SetupWindowMinimal;
    bool m_initialised = false;
    // Tests shorten it.
    int m_snapshotSpacingMs = SnapshotSpacingMs;
    // Checked state of "Setup Window".
    bool m_isVisible = true;

signals:
    void setupChanged(int channel);
    void statusRequest(int source);
    void requestSnapshot();
    void requestSetRange();
    void updateXAxis();

public slots:
    void updateSetupWindow(int source);
    void setRangeFinished();
    void setupTimout();

    void samplingTypeChanged(int type);
    void durationChanged(int) { }
    void durationTimeChanged(int) { }

    void sensorChanged(int catalogueIndex, int position, int channel);
    void subSensorChanged(int iseKind, int position);
    void measurementChanged(const QList<bool> &active, int position);
    void rangeChanged(int range, int position);
    void triggerChanged(bool on, int sensor, int levelIndex, int rawLevel, int type);
    void colorChanged(const QColor &color, int position, int measurement);
    void plotStyleChanged(int style, int position, int measurement);
    void scaleTypeChanged(int type, int position, int measurement);
    void scaleChanged(double minimum, double maximum, int position, int measurement);
    void zeroChanged(bool on, double level, int position, int measurement);
    void on_calibrationChanged(const CalibrationValues &values, int);
    void on_UseCalibrationChanged(bool use, int row);
    void setXAxis(int index);
    void XAxisChanged(int index);
    void detectionTypeChanged(int mode);

private:
    CLogicManager *logicManager() const;
    ILogger *activeLogger() const;
    MainWindow *mainWindow() const;
    CSettings *settings() const;
    bool loggerConnectedFlag() const;
    CMeasurementSetup *measurementAt(int position, int measurement) const;
    void setupDisabled(bool byRun);
    void setupEnabled();
    void startPolling();
    void rebuildSummary();
    void resetOnlineFunctions();
    void updateRunButton();
    void saveMemory();
    void rememberFlag(const CSensorProperties &sensor, int measurement, bool active);
    void setIseSelection(int channel, int kind);
    // A position the logger did not report gets an entry for catalogue record 0.
    CSensorProperties *ensureSensorAt(int position);

    std::unique_ptr<setuprules::RequestQueue> m_requests;
    QElapsedTimer m_lastSnapshotRequest;
    bool m_runSetupToRestore = false;
    int m_labRunMode = 0;
    // The kept rate and duration when the lab offers them; true when the setup took them.
    bool takeRememberedRunSetup();
    // Entries made for positions the logger did not report; they live as long as the setup.
    std::vector<std::unique_ptr<CSensorProperties>> m_madeSensors;
};
