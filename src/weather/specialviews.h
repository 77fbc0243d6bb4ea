#pragma once

#include "weather/weatherview.h"

// Compass of the wind direction: a full ring from the top, clockwise, with the needle on
// the bearing.
class CWindDirectionView : public CWeatherView
{
    Q_OBJECT
public:
    explicit CWindDirectionView(QWidget *parent = nullptr);

protected:
    void drawMeter(QPainter *painter) override;
    void drawNeedle(QPainter *painter, QRect rect) override;
};

// Light gauge: six decades over the ring, 45 degrees each, labelled 0 to 150k.
class CLightView : public CWeatherView
{
    Q_OBJECT
public:
    explicit CLightView(QWidget *parent = nullptr);

    // The needle's angle in whole degrees; readings below 1 rest at the start of the ring.
    int lightNeedleAngle() const;

protected:
    void showChart(bool show) override;
    void drawMeter(QPainter *painter) override;
    void drawScaleTick(QPainter *painter, int index, int angle, QRect rect) override;
    void drawNeedle(QPainter *painter, QRect rect) override;
    void drawReading(QPainter *painter, QRect rect) override;
    void drawInfo(QPainter *painter) override;
};
