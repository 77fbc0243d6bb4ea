#pragma once

#include "sensors/workbookmeasurement.h"

#include <QObject>
#include <QString>
#include <QVector>

// One entry of the measurement catalogue: a kind and its translated display name.
struct MeasurementItem
{
    WorkbookMeasurement m_id = WM_SENSOR;
    QString m_name;
};

// The 50 measurement kinds in their fixed list order. Positions 0 and 1 ("Sensor" and
// "NA") have no list index; the list index of any other position is the position minus 2.
class CSensorsMeasurements : public QObject
{
    Q_OBJECT
public:
    static constexpr int kNumMeasurements = 50;

    explicit CSensorsMeasurements(QObject *parent = nullptr);
    ~CSensorsMeasurements() override;

    int getNumMeasurements() const { return kNumMeasurements; }
    // Out-of-range positions give the position-0 item rather than reading past the list.
    MeasurementItem getMeasurementsItem(int position) const;
    WorkbookMeasurement getWorkbookMeasurementFromListIndex(int listIndex) const;
    int getListIndexFromMeasurement(WorkbookMeasurement value) const;
    MeasurementItem getMeasurementitemFromID(int value) const;
    MeasurementItem getMeasurementItem(WorkbookMeasurement value) const;

    // The process-wide translated table; built on first use, in the language active then.
    static const QVector<MeasurementItem> &sharedTable();

private:
    int positionOf(int value) const;

    QVector<MeasurementItem> m_items;
};
