#pragma once

#include "app/sorvantawindow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CDataManager;
class CWeatherView;
class CWeatherViewsDialog;
class QPushButton;
class QScrollArea;

// The white area inside the weather window's scroll area; every gauge view is its child.
class CWeatherViewsArea : public QWidget
{
    Q_OBJECT
public:
    explicit CWeatherViewsArea(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// Work window of the weather-station mode: the weather run as a grid of round gauges, the
// run's start and elapsed time, and the Add a View, Saving Rate, Graph and Table buttons.
class CWeatherWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CWeatherWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;

    void addView(int type);
    void initViews();
    void closeView(int id);
    void arrangeViews();
    void linkViewsData();
    QRect getTopBarRect();
    QRect getInternalRect();
    void drawTimeInfo(QPainter *painter);
    QString getElapsedString(int seconds) const;
    bool isSmallScreen() const;
    void updateViewsData() { }

    QList<CWeatherView *> m_views;
    QPushButton *m_pAddViewButton = nullptr;
    QPushButton *m_pSavingRateButton = nullptr;
    QPushButton *m_pGraphButton = nullptr;
    QPushButton *m_pTableButton = nullptr;
    QScrollArea *m_pScrollArea = nullptr;
    CWeatherViewsArea *m_pViewsArea = nullptr;
    int m_nextViewId = 0;
    int m_dragSourceIndex = -1;
    int m_dropTargetIndex = -1;
    bool m_bChooserOpen = false;
    // Run-start text of the last top-bar paint; also the name of the save after a weather run.
    QString m_startTimeText;
    CDataManager *m_pDataManager = nullptr;

    // The chooser while it runs; tests reach it to click in it.
    QPointer<CWeatherViewsDialog> m_pChooser;
    // Delay before Graph and Table ask for the logger's stored data; tests shorten it.
    int m_downloadDelayMs = 1000;
    // How often the sensor-list pass ran and the workspace manager asked for a relink.
    int m_sensorListChanges = 0;
    int m_viewLinks = 0;

public slots:
    void onAddView();
    void onViewScrolled(int value);
    void StartRunning();
    void EndRunning() { }
    void UpdateNewData();
    void onSensorListChanged();
    void onSettings();
    void onGraph();
    void onTable();
    void onSnapshotHasArrived();
    void doDownload();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The data manager's weather run; null when there is none.
    class CDataFolder *weatherRun() const;
    // Binds every view to the last series of the weather run that matches it.
    void bindViews();
    QRect globalViewRect(CWeatherView *view) const;
};
