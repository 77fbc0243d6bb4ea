/*
 * Looks up sample counts and sampling intervals in fixed tables. A sample-count code is a position
 * in one array, while a rate code is searched for among the rows. Rate codes 15 and 16 have no
 * row, and their interval is calculated from n instead. Nothing is kept between calls.
 */
#include "logger/globaltable.h"

#include <array>

namespace {

// The position is the code, so the order must stay: code 3 gives 100 and code 16 gives 89.
constexpr std::array<int, 17> kSampleCounts = {10,    20,    50,    100,   200,   500,   1000,   2000, 5000,
                                               10000, 15000, 20000, 32000, 40000, 50000, 100000, 89};

struct IntervalRow
{
    // Matched by value, because the codes jump from 14 to 66 and leave out 67, so a row's position
    // cannot serve as its code.
    short code;
    double interval;
    double displayValue;
    short unit;
};

// Rows 76, 78, 79, 81 and 83 keep the interval rounded to six decimals while the display
// value is the exact fraction; row 86 is displayed in seconds.
constexpr IntervalRow kIntervalRows[] = {
    {1, 3600, 1, CGlobalTable::UnitHours},
    {2, 1800, 30, CGlobalTable::UnitMinutes},
    {3, 600, 10, CGlobalTable::UnitMinutes},
    {4, 60, 1, CGlobalTable::UnitMinutes},
    {5, 10, 10, CGlobalTable::UnitSeconds},
    {6, 1, 1, CGlobalTable::UnitSeconds},
    {7, 0.1, 0.1, CGlobalTable::UnitSeconds},
    {8, 0.04, 40, CGlobalTable::UnitMilliseconds},
    {9, 0.02, 20, CGlobalTable::UnitMilliseconds},
    {10, 0.01, 10, CGlobalTable::UnitMilliseconds},
    {11, 0.002, 2, CGlobalTable::UnitMilliseconds},
    {12, 0.001, 1, CGlobalTable::UnitMilliseconds},
    {13, 0.0001, 0.1, CGlobalTable::UnitMilliseconds},
    {14, 0.00001, 0.01, CGlobalTable::UnitMilliseconds},
    {66, 1.0 / 20800, 1000.0 / 20800, CGlobalTable::UnitMilliseconds},
    {68, 1200, 20, CGlobalTable::UnitMinutes},
    {69, 900, 15, CGlobalTable::UnitMinutes},
    {70, 300, 5, CGlobalTable::UnitMinutes},
    {71, 30, 30, CGlobalTable::UnitSeconds},
    {72, 20, 20, CGlobalTable::UnitSeconds},
    {73, 15, 15, CGlobalTable::UnitSeconds},
    {74, 5, 5, CGlobalTable::UnitSeconds},
    {75, 0.05, 50, CGlobalTable::UnitMilliseconds},
    {76, 0.033333, 100.0 / 3, CGlobalTable::UnitMilliseconds},
    {77, 0.025, 25, CGlobalTable::UnitMilliseconds},
    {78, 0.016667, 50.0 / 3, CGlobalTable::UnitMilliseconds},
    {79, 0.014286, 100.0 / 7, CGlobalTable::UnitMilliseconds},
    {80, 0.0125, 12.5, CGlobalTable::UnitMilliseconds},
    {81, 0.011111, 100.0 / 9, CGlobalTable::UnitMilliseconds},
    {82, 0.008, 8, CGlobalTable::UnitMilliseconds},
    {83, 0.006667, 20.0 / 3, CGlobalTable::UnitMilliseconds},
    {84, 0.005, 5, CGlobalTable::UnitMilliseconds},
    {85, 0.0025, 2.5, CGlobalTable::UnitMilliseconds},
    {86, 1.0 / 600, 1.0 / 600, CGlobalTable::UnitSeconds},
};

} // namespace

int CGlobalTable::GetNumberOfSamples(unsigned char code) const
{
    // The code is unsigned, so the upper bound is the only check needed before indexing.
    return code < kSampleCounts.size() ? kSampleCounts[code] : 0;
}

int CGlobalTable::GetNumberOfSamplesCode(long count) const
{
    for (size_t code = 0; code < kSampleCounts.size(); ++code) {
        if (kSampleCounts[code] == count)
            return int(code);
    }
    // The caller cannot tell this fallback from a real match: a count of 300 returns 3, which
    // reads back as 100 samples.
    return 3;
}

ExperimentInterval CGlobalTable::GlobalExperimentInterval(short rateCode, short n) const
{
    ExperimentInterval result;
    if (rateCode == 15) {
        // n microseconds between samples; a count that is not positive has no interval.
        if (n > 0) {
            // For n = 500 the rate is 2000 samples per second, the interval 0.0005 s and the
            // display value 0.5 ms.
            const double rate = 1000000.0 / n;
            result.interval = 1.0 / rate;
            result.displayValue = 1000.0 / rate;
        }
        // Set outside the test, so a count that is not positive reads as 0 ms.
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    if (rateCode == 16) {
        // n counts of 1/5720 s.
        if (n > 0) {
            // 572 counts give 0.1 s, and the display line's factor, a thousand times larger, gives
            // 100 ms.
            result.interval = n * 0.00017482517482517483;
            result.displayValue = n * 0.17482517482517482;
        }
        result.displayUnit = UnitMilliseconds;
        return result;
    }
    for (const IntervalRow &row : kIntervalRows) {
        if (row.code == rateCode) {
            result.interval = row.interval;
            result.displayValue = row.displayValue;
            result.displayUnit = row.unit;
            return result;
        }
    }
    // The interval equals that of code 6, one second, so UnitNone is the only sign that the code
    // was unknown. It is also not zero, so a caller may divide by it.
    result.interval = 1.0;
    result.displayValue = 1.0;
    result.displayUnit = UnitNone;
    return result;
}
