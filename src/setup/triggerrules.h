#pragma once
// What the trigger dialog's OK does, apart from its widgets: the checks on the typed level and
// delay and the fields it writes into the setup.

#include <QString>

class CSetupInfo;

namespace triggerrules
{

enum Type { NoTrigger = 0, AboveLevel = 1, BelowLevel = 2, Delay = 5 };
enum Unit { Millisecond = 0, Second = 1 };

// The delay text as a whole number times the unit: 0 for text that is not a number and for an
// unknown unit; clamped to the int range.
int convertToMillisecond(const QString &text, int unitIndex);

// The delay in milliseconds when it can be stored: empty text is 0 ms; a negative number, text
// that is not a number and a delay beyond the int range are refused.
bool delayMilliseconds(const QString &text, int unitIndex, int *ms);

enum class Error { None, IllegalValue, OutOfRange };

struct Choice {
    bool levelButton = false; // "Start sampling when" rather than "Delay sampling for"
    int comboType = NoTrigger; // index of the trigger type list
    QString levelText;
    QString delayText;
    int unitIndex = Millisecond;
};

struct Outcome {
    Error error = Error::None;
    int type = NoTrigger;
    double level = 0.0;
    int delayMs = 0;
};

// Checks the choice against the inclusive range of the sensor's first measurement.
Outcome evaluate(const Choice &choice, double minimum, double maximum);

// Writes an accepted outcome. A level trigger writes raw level, sensor, level, level index and
// type in that order; a delay trigger sensor, delay and type; "None" clears the setup's one
// trigger, whichever sensor held it.
void write(CSetupInfo &setup, const Outcome &outcome, int position, int levelIndex, int rawLevel);

} // namespace triggerrules
