#pragma once
// Weather-station work window. Placeholder: the weather station's work fills it.

#include "app/sorvantawindow.h"

class CWeatherWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CWeatherWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void onSensorListChanged() { ++m_sensorListChanges; }
    void linkViewsData() { ++m_viewLinks; }
    void StartRunning() { }
    // The gauges ask for their small sizes; the window answers for the workspace later.
    bool isSmallScreen() const { return false; }

    // Run-time text shown by the window; also the name of an invoked save.
    QString m_startTimeText;
    int m_sensorListChanges = 0;
    int m_viewLinks = 0;
};
