#pragma once

#include "logger/globaltable.h"

// Rate codes of the Dravion logger. A logger rate code carries a unit in its top byte
// (0 per second, 1 per minute, 2 per hour) and a count in its low 24 bits.
class CDravionProtocolTables : public CGlobalTable
{
public:
    static constexpr int PerMinute = 0x1000000;
    static constexpr int PerHour = 0x2000000;

    // Logger rate code of a user-interface rate code; 0 for a code without a row.
    int GetLoggerRateCode(int uiRateCode, int sensorCount) const;
    // User-interface rate code of a logger rate code; 0 for a logger code without a row.
    int GetUiRateCode(int loggerRateCode) const;
    // Highest rate in samples per second for a number of sensors.
    int MaxRate(int sensorCount) const;
    // Interval of a rate code; `n` is the number of active sensors.
    ExperimentInterval GetLoggertExperimentInterval(short rateCode, short n) const;
};
