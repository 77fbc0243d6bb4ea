#include "weather/weatherwindow.h"

CWeatherWindow::CWeatherWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("Weather Station"));
}
