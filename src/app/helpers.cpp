/*
 * Small stateless conversions sit here beside the palette cycle that new data series share. Number
 * text goes through Double2String, which chooses fixed or exponent form and how many decimals
 * survive, then prints with a pattern from a table built on first use. The colour functions all
 * end in GetColorAtIndex; their one piece of changing state is the atomic globalColorIndex, so
 * series may be created from several threads. Codes outside the known ranges fall back to a
 * neutral result, such as a factor of 1, an empty text or a default icon, and not to an error.
 */
#include "app/helpers.h"
#include "sensors/sensorinfo.h"

#include <QFontMetrics>
#include <QObject>
#include <QPainter>
#include <QtGlobal>

#include <cmath>

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#endif

namespace
{

// The printf patterns, by number of decimals, so a call does not assemble them again.
constexpr int kPatternCount = 17;

// With sign true, 3 decimals and 'e' this gives "%+.3e"; the plus makes printf write a sign on
// positive values too.
QByteArray pattern(bool sign, int decimals, char conversion)
{
    return QByteArray(sign ? "%+." : "%.") + QByteArray::number(decimals) + conversion;
}

struct Patterns {
    QByteArray fixed[2][kPatternCount];
    QByteArray exponent[2][kPatternCount];
    Patterns()
    {
        for (int sign = 0; sign < 2; ++sign) {
            for (int d = 0; d < kPatternCount; ++d) {
                fixed[sign][d] = pattern(sign, d, 'f');
                exponent[sign][d] = pattern(sign, d, 'e');
            }
        }
    }
};

const Patterns &patterns()
{
    // Built once, on the first call, which C++ guards against several threads arriving together;
    // being const afterwards, it is read without a lock.
    static const Patterns table;
    return table;
}

QString formatWith(bool sign, int decimals, char conversion, double value)
{
    // The count must not be negative here, as it indexes the table directly; Double2String clamps
    // it first. From 17 decimals on, the pattern is assembled for the call.
    if (decimals < kPatternCount) {
        const Patterns &p = patterns();
        const QByteArray &format = conversion == 'f' ? p.fixed[sign][decimals] : p.exponent[sign][decimals];
        return QString::asprintf(format.constData(), value);
    }
    return QString::asprintf(pattern(sign, decimals, conversion).constData(), value);
}

// Below this magnitude a non-zero value is shown in exponent form; none from 7 decimals on.
double scientificLimit(int decimals)
{
    // For example, 0.00005 at 3 decimals is below 1e-4 and becomes 5.000E-05, where fixed form
    // would show only zeros.
    switch (decimals) {
    case 3:
        return 1e-4;
    case 4:
        return 1e-5;
    case 5:
        return 1e-6;
    case 6:
        return 1e-7;
    default:
        // No magnitude is below 0.0, so from 7 decimals on only the caller's `scientific` flag
        // gives an exponent.
        return decimals <= 2 ? 1e-3 : 0.0;
    }
}

int positiveModulo(int value, int divisor)
{
    // The remainder takes the sign of the dividend in C++: -1 % 35 is -1, which becomes 34. The
    // divisor must be positive.
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

constexpr int kMsecsPerDay = 24 * 60 * 60 * 1000;

} // namespace

QString Double2String(double value, int decimals, bool showSign, bool scientific)
{
    decimals = qMax(decimals, 0);
    const bool exponentForm = scientific || (value != 0.0 && std::fabs(value) < scientificLimit(decimals));
    if (exponentForm)
        return formatWith(showSign, decimals, 'e', value).replace(QLatin1Char('e'), QLatin1Char('E'));

    // Drop trailing zero decimals of the rounded value; a product beyond 32 bits keeps no decimals.
    bool ok = false;
    // The integer serves only to count the decimals worth keeping. 2.5 at 2 decimals gives 250,
    // one zero is dropped, and one decimal is left: "2.5". Infinity and NaN fail the conversion as
    // well and end up without decimals.
    int scaled = QString::asprintf("%.0f", value * std::pow(10.0, decimals)).toInt(&ok);
    if (!ok)
        scaled = 0;
    int shown = decimals;
    // Zero stays divisible by 10, so the loop then runs down to no decimals and 0 shows as "0".
    while (shown > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --shown;
    }
    // Prints the value itself, not the scaled integer, so large values lose no digits to the
    // 32-bit step.
    return formatWith(showSign, shown, 'f', value);
}

double GetMultiplier(short fromPrefix, short toPrefix)
{
    // Columns: to none, kilo, milli, micro, and -1.
    static const double table[4][5] = {
        { 1, 0.001, 1000, 1000000, 0.25 },
        { 1000, 1, 1000000, 1e9, 1 },
        { 0.001, 0.000001, 1, 1000, 1 },
        { 0.000001, 1e-9, 0.001, 1, 1 },
    };
    // An unknown source prefix, -1 included, leaves the value as it is.
    if (fromPrefix < 0 || fromPrefix > 3)
        return 1;
    if (toPrefix >= 0 && toPrefix <= 3)
        return table[fromPrefix][toPrefix];
    return toPrefix == -1 ? table[fromPrefix][4] : 1;
}

QString GetUnitPrefix(short prefix)
{
    switch (prefix) {
    case 1:
        // The kilo and milli letters are translated, so code that looks for a prefix in a text
        // must get it from here, as SplitUnitPrefix does.
        return QObject::tr("k", "kilo unit");
    case 2:
        return QObject::tr("m", "mili unit");
    case 3:
        return QString(QChar(0x03BC)); // Greek small letter mu, not the micro sign U+00B5
    default:
        return QString();
    }
}

UnitParts SplitUnitPrefix(const QString &unitText, short prefix)
{
    const QString text = GetUnitPrefix(prefix);
    // The text must be longer than the prefix: "mV" with code 2 splits into 2 and "V", while a
    // lone "m" stays a whole unit with code 0.
    if (!text.isEmpty() && unitText.size() > text.size() && unitText.startsWith(text))
        return { prefix, unitText.mid(text.size()) };
    return { 0, unitText };
}

double GetTimeMultiplier(short timeUnit, short direction)
{
    static const double msecsPerUnit[4] = { 1, 1000, 60000, 3600000 };
    static const double secondsPerUnit[4] = { 0.001, 1, 60, 3600 };
    // The unit indexes both tables, so it is checked before either is read.
    if (timeUnit < 0 || timeUnit > 3)
        return 1;
    if (direction == 0)
        return msecsPerUnit[timeUnit];
    if (direction == 1)
        return secondsPerUnit[timeUnit];
    return 1;
}

float GetRoundVal(float value, float step)
{
    if (value == 0.0f || step == 0.0f)
        return value;
    // Truncated in floating point: the ratio may be far beyond the range of an int.
    const float whole = std::trunc(value / step);
    // The direction comes from the value alone, so the step is expected to be positive. With step
    // 5, 7 gives 10 and -7 gives -10; an exact multiple moves on too, 10 giving 15.
    const float away = value < 0.0f ? -1.0f : 1.0f;
    return (whole + away) * step;
}

int StringWidth(QPainter *painter, const QString &text)
{
    return painter ? painter->fontMetrics().horizontalAdvance(text) : 0;
}

const QColor colorsTable[colorTableSize] = {
    QColor(0, 158, 152),
    QColor(234, 117, 177),
    QColor(126, 117, 173),
    QColor(2, 158, 161),
    QColor(81, 182, 238),
    QColor(238, 181, 0),
    QColor(144, 64, 214),
    QColor(238, 120, 41),
    QColor(10, 113, 197),
    QColor(216, 54, 174),
    QColor(238, 120, 9),
    QColor(228, 171, 128),
    QColor(96, 185, 179),
    QColor(223, 76, 33),
    QColor(231, 148, 25),
    QColor(0, 161, 222),
    QColor(221, 52, 96),
    QColor(173, 128, 176),
    QColor(163, 117, 8),
    QColor(159, 206, 208),
    QColor(197, 50, 55),
    QColor(1, 110, 54),
    QColor(164, 31, 200),
    QColor(77, 151, 12),
    QColor(134, 47, 0),
    QColor(0, 97, 162),
    QColor(193, 97, 19),
    QColor(8, 159, 48),
    QColor(122, 38, 43),
    QColor(0, 138, 178),
    QColor(95, 103, 51),
    QColor(202, 55, 0),
    QColor(4, 161, 121),
    QColor(47, 89, 190),
    QColor(172, 98, 97),
};

// Several threads create series at once.
std::atomic<int> globalColorIndex { 0 };

const QColor &GetNextGlobalColor()
{
    // fetch_add returns the index before the increment, so two threads never take the same one.
    // Should the counter wrap to negative, GetColorAtIndex still maps it into the palette.
    return GetColorAtIndex(globalColorIndex.fetch_add(1));
}

const QColor &GetCurrentGlobalColor()
{
    // This is the colour the next GetNextGlobalColor call will hand out, not the one handed out
    // last.
    return GetColorAtIndex(globalColorIndex.load());
}

const QColor &GetColorAtIndex(int index)
{
    return colorsTable[positiveModulo(index, colorTableSize)];
}

void resetColorIndex()
{
    globalColorIndex = 0;
}

bool isWin8Plus()
{
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows8;
#else
    return false;
#endif
}

int timeIntervalToRateCode(double interval)
{
    static const struct {
        double interval;
        int rateCode;
    } table[] = {
        { 1800, 2 },
        { 600, 3 },
        { 60, 4 },
        { 1, 6 },
        { 0.1, 7 },
        { 0.04, 8 },
        { 0.02, 9 },
        { 0.01, 10 },
        { 0.002, 11 },
        { 0.001, 12 },
        { 0.0001, 13 },
        { 0.00001, 14 },
    };
    for (const auto &entry : table) {
        // Compared without tolerance: an interval reached by arithmetic can miss its entry by a
        // rounding error and get 0.
        if (interval == entry.interval)
            return entry.rateCode;
    }
    return 0;
}

QPixmap GetSensorIcon(int index, int id)
{
    switch (index) {
    case 20480:
    case 20481:
    case 20486:
        return QPixmap(QStringLiteral(":/images/History/Function_normal.png"));
    case 20482:
        return QPixmap(QStringLiteral(":/images/Video/VideoTrack_Normal.png"));
    case 20483:
        return QPixmap(QStringLiteral(":/images/Setup/watch-Icon.png"));
    case 20484:
        return QPixmap(QStringLiteral(":/images/Sensors/general_icon.png"));
    case 20485:
        // A function series: without a sensor id there is no record behind it.
        if (id == -1)
            return QPixmap(QStringLiteral(":/images/History/Function_normal.png"));
        break;
    default:
        break;
    }
    const CSensorInfo *catalogue = CSensorInfo::p_sensorInfo;
    if (catalogue) {
        // A known sensor id takes precedence over the index, which is consulted only when the id
        // is -1.
        if (id != -1)
            return catalogue->GetIconByID(id);
        // Only a catalogue index has a record; anything else gets the default image.
        if (CSensorInfo::isCatalogueIndex(index))
            return catalogue->record(index).m_icon;
    }
    return QPixmap(QStringLiteral("://images/Sensors/Sensor-Icon.png"));
}

int GetConnectionTypeFromPort(const QString &port)
{
    // Upper case makes the match ignore case. The tests run in order, so a name holding both
    // "BTHLE" and "USB" counts as 3.
    const QString name = port.toUpper();
    if (name.contains(QLatin1String("ZEPHALON")))
        return 2;
    if (name.contains(QLatin1String("BTHLE")))
        return 3;
    if (name.contains(QLatin1String("USB")))
        return 1;
    return 0;
}

int msecsElapsedSince(const QTime &since, const QTime &now)
{
    // From 23:59:59 to 00:00:01 the difference is -86398000, and adding a day gives 2000. A span
    // of a day or more shows only its remainder.
    return positiveModulo(now.msecsSinceStartOfDay() - since.msecsSinceStartOfDay(), kMsecsPerDay);
}

int msecsElapsedSince(const QTime &since)
{
    // Uses the wall clock, so a clock set back by a second after `since` can read as nearly 24
    // hours.
    return msecsElapsedSince(since, QTime::currentTime());
}
