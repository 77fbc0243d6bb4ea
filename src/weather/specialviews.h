#pragma once

#include "weather/weatherview.h"

// Compass gauge of the wind direction.
class CWindDirectionView : public CWeatherView
{
    Q_OBJECT
public:
    explicit CWindDirectionView(QWidget *parent = nullptr)
        : CWeatherView(parent)
    {
    }
};

// Light gauge on a logarithmic ring.
class CLightView : public CWeatherView
{
    Q_OBJECT
public:
    explicit CLightView(QWidget *parent = nullptr)
        : CWeatherView(parent)
    {
    }
};
