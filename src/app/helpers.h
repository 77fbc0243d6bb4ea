#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTime>

#include <atomic>

class QPainter;

// The value as text with at most `decimals` decimals (trailing zero decimals dropped), a full stop
// as decimal separator in every locale; small magnitudes, or all with `scientific`, in exponent form.
QString Double2String(double value, int decimals, bool showSign = false, bool scientific = false);

// Unit prefix codes: 0 none, 1 kilo, 2 milli, 3 micro, -1 none shown.
double GetMultiplier(short fromPrefix, short toPrefix);
QString GetUnitPrefix(short prefix);

// A series' unit text (its prefix already in front, as the table shows it) split into the prefix
// code and the unit behind it. The code counts only when the text starts with that prefix, so the
// two parts always join back into the text as stored.
struct UnitParts
{
    short prefix = 0;
    QString unit;
};
UnitParts SplitUnitPrefix(const QString &unitText, short prefix);

// Time unit codes: 0 ms, 1 s, 2 min, 3 h; direction 0 gives milliseconds per unit, 1 seconds per unit.
double GetTimeMultiplier(short timeUnit, short direction);

// The next multiple of the step beyond the value, away from zero.
float GetRoundVal(float value, float step);

int StringWidth(QPainter *painter, const QString &text);

// The palette of new data series and the global cycle through it.
constexpr int colorTableSize = 35;
extern const QColor colorsTable[colorTableSize];
extern std::atomic<int> globalColorIndex;

const QColor &GetNextGlobalColor();
const QColor &GetCurrentGlobalColor();
const QColor &GetColorAtIndex(int index);
void resetColorIndex();

// Not Windows 8 or later here. Says nothing about whether Bluetooth LE is available.
bool isWin8Plus();

// Rate code of a sample interval in seconds, by exact match; 0 for any other interval.
int timeIntervalToRateCode(double interval);

// Icon of a data series from its sensor index (a catalogue index, or 20480-20486 for series not
// from a sensor) and the logger's sensor id (-1 when unknown).
QPixmap GetSensorIcon(int index, int id);

// 2 for a Zephalon port, 3 for a BLE port, 1 for USB, else 0.
int GetConnectionTypeFromPort(const QString &port);

// Milliseconds from the time of day `since` to `now`, across midnight: always 0 to 24 h - 1 ms.
int msecsElapsedSince(const QTime &since, const QTime &now);
int msecsElapsedSince(const QTime &since);
