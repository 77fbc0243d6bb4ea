#pragma once
// Calibration of the sensors built into the Dravion logger: the result is coded as the
// logger keeps it, put into the setup's calibration list and sent as command 26.

#include "logger/dravionhost.h"

// What the calibration table calls for a sensor built into the logger.
class IEmbeddedSensorCalibration
{
public:
    virtual ~IEmbeddedSensorCalibration() = default;
    virtual void setEmbeddedSensorCalibration(int sensor, double gain, double offset) = 0;
    virtual void resetEmbeddedSensorCalibration(int sensor) = 0;
    virtual void setEmbeddedSensorCalibrationOffset(int sensor, double offset) = 0;
};

class CDravionEmbeddedCalibration : public IEmbeddedSensorCalibration
{
public:
    explicit CDravionEmbeddedCalibration(IDravionHost *host)
        : m_pHost(host)
    {
    }

    void setEmbeddedSensorCalibration(int sensor, double gain, double offset) override;
    void resetEmbeddedSensorCalibration(int sensor) override;
    void setEmbeddedSensorCalibrationOffset(int sensor, double offset) override;

private:
    // Replaces the setup's list with the one item and queues the set-calibration command.
    void handOver(const SensorSetCalibrationList &item);

    IDravionHost *m_pHost;
};
