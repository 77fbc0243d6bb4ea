/*
 * Declares four ways of drawing one meter value. Three are self-contained widgets whose public
 * fields hold the value, its range and the colours, so other code can set them before a drawMeter
 * call. The fourth takes its gauge from CWeatherView and replaces that view's drawing steps. All
 * four keep a plain pointer to a CMeterLevels table, null at first.
 */
#pragma once

#include "weather/weatherview.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class CMeterLevels;
class QImage;

// The bar, colour and digital looks: plain child widgets of the meters view that paint onto
// their parent when the view's paint event calls drawMeter.
class CBarMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CBarMeter(QWidget *parent);

    void drawMeter();
    void DrawScale(QPainter *painter, QRect bar, QColor colour);
    // Needs no meter object: the text, font and width to fit are all passed in.
    static int getPointSizeForTextToFit(QString text, QFont font, int width);
    // Only stores the pointer: it takes no ownership and asks for no repaint.
    void setMeterLevels(CMeterLevels *levels) { m_pLevels = levels; }

    QColor m_backgroundColor { 255, 255, 255 };
    QColor m_scaleColor { 255, 255, 255 };
    // An alpha of 100 out of 255 lets about 60% of what lies beneath show through.
    QColor m_defaultTint { 255, 0, 0, 100 };
    QFont m_scaleFont { QStringLiteral("Helvetica [Cronyx]"), 10 };
    int m_barLeft = 0;
    int m_barTop = 0;
    double m_barWidth = 50;
    double m_barHeight = 200;
    double m_filledHeight = 0;
    double m_min = 0;
    double m_max = 0;
    CMeterLevels *m_pLevels = nullptr;
    double m_value = 0;
    QImage *m_pImage = nullptr;
};

class CColorMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CColorMeter(QWidget *parent);

    void drawMeter();
    void setMeterLevels(CMeterLevels *levels) { m_pLevels = levels; }

    QColor m_backgroundColor { 255, 255, 255 };
    QColor m_baseColor { Qt::red };
    int m_brightness = 0;
    double m_min = 0;
    double m_max = 0;
    int m_cornerRadius = 25;
    double m_value = 0;
    CMeterLevels *m_pLevels = nullptr;
    QImage *m_pImage = nullptr;
};

class CDigitalMeter : public QWidget
{
    Q_OBJECT
public:
    explicit CDigitalMeter(QWidget *parent);

    void drawMeter();
    void updateFontSize();
    static int getPointSizeForTextToFit(QString text, QFont font, QRect rect);
    void setMeterLevels(CMeterLevels *levels) { m_pLevels = levels; }

    QColor m_backgroundColor { 255, 255, 255 };
    QColor m_textColor { 0, 0, 0 };
    QFont m_font { QStringLiteral("Helvetica [Cronyx]"), 36 };
    double m_value = 0;
    double m_min = 0;
    double m_max = 0;
    CMeterLevels *m_pLevels = nullptr;
    // Starts at the 36 points of m_font, so the two agree at first.
    int m_fittedPointSize = 36;
};

// The analog look of sensors with a level table: the gauge's ring in the table's colours.
class CAnalogColorMeter : public CWeatherView
{
    Q_OBJECT
public:
    explicit CAnalogColorMeter(QWidget *parent = nullptr);

    void setMeterLevels(CMeterLevels *levels) { m_pLevels = levels; }

    CMeterLevels *m_pLevels = nullptr;

protected:
    // Protected overrides, reached through the base class's virtual calls and handed its painter,
    // unlike the public drawMeter() of the other three.
    void drawMeter(QPainter *painter) override;
    void drawScaleTick(QPainter *painter, int index, int angle, QRect rect) override;
    void drawNeedle(QPainter *painter, QRect rect) override;
    void drawReading(QPainter *painter, QRect rect) override;
    void drawInfo(QPainter *painter) override;
};
