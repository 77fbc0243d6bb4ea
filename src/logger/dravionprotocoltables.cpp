/*
 * Translates rate codes between the user interface and the logger, and turns a rate and sensor
 * count into a top rate or a sample interval. One constant table serves both directions by linear
 * search, so a row added there takes effect both ways. The fastest rates have no row, because
 * sensors share a fixed total and their logger code has to be computed. No method keeps state, and
 * 0 means no match in either lookup.
 */
#include "logger/dravionprotocoltables.h"

namespace {

// The first match wins in both directions, so neither column may repeat a value.
struct RateRow
{
    int uiCode;
    int loggerCode;
};

constexpr int kFastest = 100000;
constexpr int kFastDefault = 10000;

// Codes 14 and 15 depend on the sensor count and are handled apart.
constexpr RateRow kRateRows[] = {
    {1, CDravionProtocolTables::PerHour | 1},    {2, CDravionProtocolTables::PerHour | 2},
    {3, CDravionProtocolTables::PerHour | 6},    {4, CDravionProtocolTables::PerMinute | 1},
    {5, CDravionProtocolTables::PerMinute | 6},  {6, 1},
    {7, 10},                                     {8, 25},
    {9, 50},                                     {10, 100},
    {11, 500},                                   {12, 1000},
    {13, 10000},                                 {67, 5000},
    {68, CDravionProtocolTables::PerHour | 3},    {69, CDravionProtocolTables::PerHour | 4},
    {70, CDravionProtocolTables::PerHour | 12},   {71, CDravionProtocolTables::PerMinute | 2},
    {72, CDravionProtocolTables::PerMinute | 3},  {73, CDravionProtocolTables::PerMinute | 4},
    {74, CDravionProtocolTables::PerMinute | 12}, {75, 20},
    {76, 30},                                    {77, 40},
    {78, 60},                                    {79, 70},
    {80, 80},                                    {81, 90},
    {82, 125},                                   {83, 150},
    {84, 200},                                   {85, 400},
    {86, 600},
};

} // namespace

// Codes 14 and 15 divide the shared total: 3 sensors give 100000 / 3 = 33333. A count outside 1 to
// 10 falls back to 10000, the same value ten sensors get.
int CDravionProtocolTables::GetLoggerRateCode(int uiRateCode, int sensorCount) const
{
    if (uiRateCode == 14 || uiRateCode == 15)
        return sensorCount >= 1 && sensorCount <= 10 ? kFastest / sensorCount : kFastDefault;
    for (const RateRow &row : kRateRows) {
        if (row.uiCode == uiRateCode)
            return row.loggerCode;
    }
    return 0;
}

int CDravionProtocolTables::GetUiRateCode(int loggerRateCode) const
{
    if (loggerRateCode == kFastest)
        return 14;
    for (const RateRow &row : kRateRows) {
        if (row.loggerCode == loggerRateCode)
            return row.uiCode;
    }
    if (loggerRateCode == 15)
        return 68;
    // Computed codes such as 33333 match no row, so the open range between the two limits
    // identifies them.
    if (loggerRateCode > kFastDefault && loggerRateCode < kFastest)
        return 15;
    return 0;
}

int CDravionProtocolTables::MaxRate(int sensorCount) const
{
    // A count below one would divide by zero; it means one sensor.
    return kFastest / (sensorCount < 1 ? 1 : sensorCount);
}

ExperimentInterval CDravionProtocolTables::GetLoggertExperimentInterval(short rateCode, short n) const
{
    ExperimentInterval result;
    // With 3 sensors the interval is 0.00003 s, shown as 0.03 ms. A count of zero or less leaves
    // interval and display value at their defaults and sets only the unit.
    if (rateCode == 14 || rateCode == 15 || rateCode > 9999) {
        // The fastest rate is shared by the sensors: n / 100000 s.
        if (n > 0) {
            result.interval = n / double(kFastest);
            result.displayValue = result.interval * 1000.0;
        }
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    if (rateCode == 12 || rateCode == 13) {
        result.interval = rateCode == 12 ? 0.001 : 0.0001;
        result.displayValue = result.interval * 1000.0;
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    return GlobalExperimentInterval(rateCode, n);
}
