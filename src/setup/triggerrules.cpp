/*
 * Checks what was chosen in the trigger dialog and stores an accepted result in the setup.
 * evaluate() comes first and returns an Outcome; write() does not look at its error, so the caller
 * must do that in between. Delays are computed in 64 bits and compared with the int range before
 * they are narrowed.
 */
#include "setup/triggerrules.h"

#include "core/setupinfo.h"

#include <cmath>
#include <limits>

namespace triggerrules
{

namespace
{

    qint64 scale(int unitIndex)
    {
        switch (unitIndex) {
        case Millisecond:
            return 1;
        case Second:
            return 1000;
        default:
            // Zero marks an unknown unit: convertToMillisecond() then yields 0, and
            // delayMilliseconds() refuses.
            return 0;
        }
    }

} // namespace

int convertToMillisecond(const QString &text, int unitIndex)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok) * scale(unitIndex);
    if (!ok)
        return 0;
    constexpr qint64 top = std::numeric_limits<int>::max();
    constexpr qint64 bottom = std::numeric_limits<int>::min();
    // For example, 3000000 seconds would be 3000000000 ms and becomes 2147483647.
    return int(qBound(bottom, value, top));
}

bool delayMilliseconds(const QString &text, int unitIndex, int *ms)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *ms = 0;
        return true;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Without the unit check, an unknown unit would pass as a delay of 0 ms. On refusal *ms is
    // left as it was.
    if (!ok || value < 0 || scale(unitIndex) == 0)
        return false;
    const qint64 total = value * scale(unitIndex);
    // 2147483 seconds still fit; 2147484 do not.
    if (total > std::numeric_limits<int>::max())
        return false;
    *ms = int(total);
    return true;
}

Outcome evaluate(const Choice &choice, double minimum, double maximum)
{
    Outcome outcome;
    // The type list is ignored here, even if it shows a level type.
    if (!choice.levelButton) {
        outcome.type = Delay;
        if (!delayMilliseconds(choice.delayText, choice.unitIndex, &outcome.delayMs))
            outcome.error = Error::IllegalValue;
        return outcome;
    }
    outcome.type = choice.comboType;
    if (outcome.type == NoTrigger)
        return outcome;
    bool ok = false;
    outcome.level = choice.levelText.toDouble(&ok);
    if (!ok || !std::isfinite(outcome.level))
        outcome.error = Error::IllegalValue;
    else if (outcome.level < minimum || outcome.level > maximum)
        outcome.error = Error::OutOfRange;
    return outcome;
}

void write(CSetupInfo &setup, const Outcome &outcome, int position, int levelIndex, int rawLevel)
{
    // Each case leaves the fields it does not set at their old values, such as the delay under a
    // level trigger, so readers must look at m_TriggerType first.
    switch (outcome.type) {
    case NoTrigger:
        setup.m_TriggerType = NoTrigger;
        setup.m_TriggerChannel = -1;
        setup.m_TriggerMeasurement = -1;
        setup.m_TriggerRawLevel = 0;
        break;
    case Delay:
        setup.m_TriggerChannel = position;
        setup.m_TriggerDelay = outcome.delayMs;
        setup.m_TriggerType = Delay;
        break;
    default:
        setup.m_TriggerRawLevel = rawLevel;
        setup.m_TriggerChannel = position;
        setup.m_TriggerLevel = outcome.level;
        setup.m_TriggerMeasurement = levelIndex;
        setup.m_TriggerType = outcome.type;
        break;
    }
}

} // namespace triggerrules
