#pragma once

// Sampling interval of a rate code. Every producer zeroes the whole record first.
struct ExperimentInterval
{
    double interval = 0.0;     // seconds between two samples
    double displayValue = 0.0; // the same interval in the display unit
    short displayUnit = 0;     // 0 ms, 1 s, 2 min, 3 h; 6 for a rate code without a row
};

// Stateless tables of sample-count codes and user-interface rate codes, shared by the
// loggers, the setup model and everything that turns a rate code into seconds.
// Callers build one on the stack around a single call.
class CGlobalTable
{
public:
    CGlobalTable() = default;
    ~CGlobalTable() = default;

    // Sample count of a sample-count code 0-16; 0 for any other code.
    int GetNumberOfSamples(unsigned char code) const;
    // The code whose count equals `count` exactly; 3 (100 samples) for any other count.
    int GetNumberOfSamplesCode(long count) const;
    // Interval of a user-interface rate code; `n` is read by codes 15 (microseconds)
    // and 16 (counts of 1/5720 s) only.
    ExperimentInterval GlobalExperimentInterval(short rateCode, short n) const;

    static constexpr short UnitMilliseconds = 0;
    static constexpr short UnitSeconds = 1;
    static constexpr short UnitMinutes = 2;
    static constexpr short UnitHours = 3;
    static constexpr short UnitNone = 6;
};
