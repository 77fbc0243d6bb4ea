#pragma once

#include "sensors/calibrationhost.h"

class CLogicManager;

// The calibration table's view of the controller: the raw-value search and the data manager's
// calibration-run values; the embedded calibration goes to the Dravion manager.
class CControllerCalibrationHost : public ICalibrationHost
{
public:
    explicit CControllerCalibrationHost(CLogicManager *controller)
        : m_pController(controller)
    {
    }

    int findRawValue(int catalogueIndex, int measurement, double value) override;
    int calibrationRunCount() override;
    double calibrationRunValue(int position) override;
    void setEmbeddedSensorCalibration(int port, double gain, double offset) override;
    void resetEmbeddedSensorCalibration(int port) override;
    void setEmbeddedSensorCalibrationOffset(int port, double offset) override;

private:
    CLogicManager *m_pController;
};
