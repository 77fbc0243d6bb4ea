/*
 * Answers calibration code from values a test has set and logs each request as a line of text.
 * Lookups, run reads and embedded-sensor commands go to separate logs, so a test can check one
 * kind alone. One mutex guards the logs and the run values, and readers get copies.
 */
#include "calibrationfakehost.h"

namespace
{

// Twelve significant digits hide rounding noise: 0.1 + 0.2 logs as "0.3".
QString number(double x)
{
    return QString::number(x, 'g', 12);
}

} // namespace

int CalibrationFakeHost::findRawValue(int catalogueIndex, int measurement, double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawLookups << QStringLiteral("raw %1 %2 %3").arg(catalogueIndex).arg(measurement).arg(number(value));
    // The key must equal the value exactly; index and measurement are logged but do not affect the
    // answer.
    return m_rawByValue.value(value, 0);
}

// The lock is released on return, so the list may grow before the values are read.
int CalibrationFakeHost::calibrationRunCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runReads << QStringLiteral("count");
    return m_runValues.size();
}

double CalibrationFakeHost::calibrationRunValue(int position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runReads << QStringLiteral("value %1").arg(position);
    // A position outside the list gives 0.0, and the read is still logged.
    return m_runValues.value(position);
}

void CalibrationFakeHost::setEmbeddedSensorCalibration(int port, double gain, double offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands << QStringLiteral("set %1 %2 %3").arg(port).arg(number(gain), number(offset));
}

void CalibrationFakeHost::resetEmbeddedSensorCalibration(int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands << QStringLiteral("reset %1").arg(port);
}

void CalibrationFakeHost::setEmbeddedSensorCalibrationOffset(int port, double offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands << QStringLiteral("offset %1 %2").arg(port).arg(number(offset));
}

void CalibrationFakeHost::appendRunValue(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues.append(value);
}

void CalibrationFakeHost::setRunValues(const QVector<double> &values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runValues = values;
}

QStringList CalibrationFakeHost::rawLookups() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rawLookups;
}

QStringList CalibrationFakeHost::runReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runReads;
}

QStringList CalibrationFakeHost::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

// Run values and the raw table stay, so a test can start a new phase on the same data.
void CalibrationFakeHost::clearLogs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rawLookups.clear();
    m_runReads.clear();
    m_commands.clear();
}
