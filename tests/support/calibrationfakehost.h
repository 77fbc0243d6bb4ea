#pragma once

#include "sensors/calibrationhost.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <mutex>

// A recording stand-in for the controller and the logger link: raw readings from a table,
// calibration-run values from a list, and a log of every call.
class CalibrationFakeHost : public ICalibrationHost
{
public:
    // findRawValue answers from this table, keyed by value; 0 for a value not in it.
    QMap<double, int> m_rawByValue;

    int findRawValue(int catalogueIndex, int measurement, double value) override;
    int calibrationRunCount() override;
    double calibrationRunValue(int position) override;
    void setEmbeddedSensorCalibration(int port, double gain, double offset) override;
    void resetEmbeddedSensorCalibration(int port) override;
    void setEmbeddedSensorCalibrationOffset(int port, double offset) override;

    // The run values stand for the data manager's list; appending is safe from any thread.
    void appendRunValue(double value);
    void setRunValues(const QVector<double> &values);

    // "raw <index> <measurement> <value>" per findRawValue call.
    QStringList rawLookups() const;
    // "count" and "value <position>" per read of the run values.
    QStringList runReads() const;
    // "set <port> <gain> <offset>", "reset <port>", "offset <port> <offset>".
    QStringList commands() const;
    void clearLogs();

private:
    mutable std::mutex m_mutex; // plays the data manager's lock
    QVector<double> m_runValues;
    QStringList m_rawLookups;
    QStringList m_runReads;
    QStringList m_commands;
};
