#pragma once
// The setup fixture with a sensor put at position 0 for the calibration dialogs, and lookups of
// catalogue records by calibration type.

#include "setupcontrollerfixture.h"

#include "core/sensorproperties.h"
#include "sensors/sensorscalibration.h"

#include <QCoreApplication>
#include <QDir>

namespace quvarin::test
{

class CalibrationFixture : public SetupControllerFixture
{
public:
    static QString reviewFolder()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
        QDir().mkpath(folder);
        return folder;
    }

    CSensorsCalibration *table() const { return controller()->sensorsCalibration(); }

    // The first record of a calibration type, with the embedded flag as asked (-1: either).
    // fromZero: the first measurement's range starts at 0 or above.
    int recordOfType(int type, int embedded = -1, bool fromZero = false) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = catalogue()->record(i);
            if (fromZero && r.m_measurements[0].m_min < 0.0)
                continue;
            if (r.m_calibrationType == type && (embedded < 0 || r.m_embeddedCalibration == bool(embedded)))
                return i;
        }
        return -1;
    }

    // A per-measurement record with a two-point measurement; its index in `measurement`.
    int perMeasurementTwoPoint(int *measurement) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = catalogue()->record(i);
            if (r.m_calibrationType != CalibrationValues::PerMeasurement)
                continue;
            for (int m = 0; m < r.usedMeasurements(); ++m)
                if (r.m_measurements[size_t(m)].m_calibrationType == CalibrationValues::TwoPoint) {
                    *measurement = m;
                    return i;
                }
        }
        return -1;
    }

    // Stores a two-point calibration of the record: true 1 and 3 against readings 1.5 (raw 1000)
    // and 3.25 (raw 2000), made at 10:20:30 on 4 March 2026.
    CalibrationValues storeTwoPoint(int catalogueIndex) const
    {
        CalibrationValues stored;
        stored.m_type = CalibrationValues::TwoPoint;
        stored.m_realValue1 = 1.0;
        stored.m_measuredValue1 = 1.5;
        stored.m_raw1 = 1000;
        stored.m_realValue2 = 3.0;
        stored.m_measuredValue2 = 3.25;
        stored.m_raw2 = 2000;
        stored.m_time = QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30));
        stored.m_catalogueIndex = catalogueIndex;
        table()->setSensorCalibrationValues(stored, catalogueIndex);
        return stored;
    }

    // The sensor at position 0 on a channel, with the measurement active and the logger's
    // calibration entry for the position.
    CSensorProperties *place(int catalogueIndex, int channel, int measurement = 0)
    {
        CSensorProperties *sensor = report(catalogueIndex, channel);
        if (CMeasurementSetup *m = sensor->GetMeasurement(measurement))
            m->m_bActive = true;
        setup()->m_CalibrationEntries[0].m_Port = channel;
        return sensor;
    }
};

} // namespace quvarin::test
