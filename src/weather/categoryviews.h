#pragma once

#include "weather/weatherview.h"

#include <QColor>
#include <QList>

// One band of a category gauge: the upper bound of its category, the ring colour of its
// segment, the label at the segment's start, the category name and the advice text.
struct CategoryLevel {
    int level;
    QColor color;
    QString label;
    QString title;
    QString advice;
};

// A gauge whose ring segments are coloured by a fixed table of twelve rows and whose reading
// names the category; its information page gives the category's advice.
class CCategoryView : public CWeatherView
{
    Q_OBJECT
public:
    explicit CCategoryView(QWidget *parent = nullptr);

    // The first row whose level is at least the value; the last row when none is.
    const CategoryLevel &categoryOf(double value) const;

    QList<CategoryLevel> m_levels;

protected:
    void drawMeter(QPainter *painter) override;
    void drawScaleTick(QPainter *painter, int index, int angle, QRect rect) override;
    void drawReading(QPainter *painter, QRect rect) override;
    void drawInfo(QPainter *painter) override;

    // Whole degrees per segment (UV) or exact (heat index).
    virtual double segmentAngle(int n) const = 0;
    virtual bool dimmedLabels() const = 0;
    virtual int labelHeightFactor() const = 0;
};

class CUVIView : public CCategoryView
{
    Q_OBJECT
public:
    explicit CUVIView(QWidget *parent = nullptr);

protected:
    double segmentAngle(int n) const override { return double(-270 / n); }
    bool dimmedLabels() const override { return false; }
    int labelHeightFactor() const override { return 1; }
};

class CHeatIndexView : public CCategoryView
{
    Q_OBJECT
public:
    explicit CHeatIndexView(QWidget *parent = nullptr);

protected:
    double segmentAngle(int n) const override { return -270.0 / n; }
    bool dimmedLabels() const override { return true; }
    int labelHeightFactor() const override { return 2; }
};
