#pragma once
// One workbook record. Placeholder: the workbooks service's work fills it.

#include "sensors/workbookmeasurement.h"

#include <QList>
#include <QString>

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
};
