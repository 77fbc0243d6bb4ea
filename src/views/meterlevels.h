#pragma once

#include <QColor>
#include <QList>
#include <QObject>

// One threshold of a colour-level table.
class CMeterLevel
{
public:
    CMeterLevel(double threshold, QColor colour)
        : m_threshold(threshold)
        , m_color(colour)
    {
    }
    double m_threshold;
    QColor m_color;
};

// Ascending thresholds that colour the meters by value.
class CMeterLevels : public QObject
{
    Q_OBJECT
public:
    explicit CMeterLevels(QObject *parent = nullptr);
    ~CMeterLevels() override;

    void addLevel(double threshold, QColor colour);
    // The first level above the value; the last level at or above every threshold.
    QColor getLevelColor(double value) const;

    QList<CMeterLevel *> m_levels;
};
