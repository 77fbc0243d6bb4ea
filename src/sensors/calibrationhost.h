#pragma once

// What the calibration table needs of the experiment controller, the data manager and the
// Dravion logger link. The controller provides it; tests use a recording fake.
class ICalibrationHost
{
public:
    virtual ~ICalibrationHost() = default;

    // The raw reading (0..4095, or 0..65535 for 16-bit sensors) whose converted value of the
    // measurement lies nearest to value; 0 when none comes near.
    virtual int findRawValue(int catalogueIndex, int measurement, double value) = 0;

    // The calibration-run values: one converted value per sample, appended in arrival order and
    // never cleared. Each call takes the data manager's lock for itself.
    virtual int calibrationRunCount() = 0;
    // position 0..calibrationRunCount()-1.
    virtual double calibrationRunValue(int position) = 0;

    // The sensor calibration commands of the Dravion logger link, for the sensor at port.
    virtual void setEmbeddedSensorCalibration(int port, double gain, double offset) = 0;
    virtual void resetEmbeddedSensorCalibration(int port) = 0;
    virtual void setEmbeddedSensorCalibrationOffset(int port, double offset) = 0;
};
