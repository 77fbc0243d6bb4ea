#pragma once
// One workbook record. Placeholder: the workbooks service's work fills it.

#include "sensors/sensorsmeasurements.h"
#include "sensors/workbookmeasurement.h"

#include <algorithm>

#include <QList>
#include <QString>
#include <QStringList>

class CWorkbook
{
public:
    // Bits: 1 graph, 2 table, 4 meters.
    int m_viewTypes = 0;
    int m_rateCode = 0;
    int m_numSamples = 0;
    // 1 = manual sampling.
    int m_samplingType = 0;
    // -1 = no X-axis sensor.
    int m_xAxisSensor = -1;
    QList<WorkbookMeasurement> m_measurements;
    QString m_docFile;
    QString m_assetsFolder;

    // The names of the required measurements, sorted and joined with ", ".
    QString getRequieredSensorsString(bool) const
    {
        CSensorsMeasurements catalogue;
        QStringList names;
        for (WorkbookMeasurement m : m_measurements)
            names << catalogue.getMeasurementItem(m).m_name;
        std::sort(names.begin(), names.end());
        return names.join(QStringLiteral(", "));
    }
};
