// The logger's colour LED shows what is being measured.
#include "app/sorvantasignals.h"
#include "core/dataconversion.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/dravionhost.h"

namespace
{
// m_LedState holds one of these or a level. Levels start at 3, so the two never collide.
enum LedState { NotSent = 0, Off = 1, General = 2 };
constexpr unsigned char kPatternMode = 2;

CLedSequence steady(unsigned char v)
{
    return CLedSequence(v, 0, 0, 1, 0, 0, 0, 0);
}

// Level 3 for values up to the first bound, one more for each bound passed.
int levelOf(float value, const float *bounds, int count)
{
    // Bounds are inclusive: with 70 as the first bound, 70 gives level 3 and 70.5 gives level 4.
    for (int i = 0; i < count; ++i) {
        if (value <= bounds[i])
            return 3 + i;
    }
    return 3 + count;
}
} // namespace

void CDataConversion::sendLedSequenceFeedbackRequestToDrav(
    unsigned char mode, CLedSequence first, CLedSequence second, CLedSequence third)
{
    CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup)
        return;
    // The signal carries no arguments, so the mode and the three sequences have to be in the setup
    // before it goes out.
    setup->m_LedMode = mode;
    setup->m_LedSequences = { first, second, third };
    if (CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals)
        hub->SignalSetDravLeds();
}

void CDataConversion::activateGeneralMeasuringLedSequence(bool multiple)
{
    m_bMultipleMeasuring = multiple;
    const CSetupInfo *setup = CSetupInfo::m_pSetupInfo;
    if (!setup || !setup->m_bModelPair) {
        m_LedState = Off;
        return;
    }
    // NotSent equals no level, so the first value that reaches updateLevel sends its own sequence.
    m_LedState = NotSent;
    if (!multiple) {
        if (setup->m_SelectedSensors.isEmpty() || !setup->m_SelectedSensors.first())
            return;
        // A single sensor with one of these indices keeps NotSent and is shown by level. Other
        // sensors, and runs with several, go on to General, which updateLevel leaves alone.
        switch (setup->m_SelectedSensors.first()->m_SensorIndex) {
        case 166:
        case 167:
        case 169:
        case 176:
        case 177:
        case 178:
        case 179:
            return;
        default:
            break;
        }
    }
    m_LedState = General;
    sendLedSequenceFeedbackRequestToDrav(
        kPatternMode, CLedSequence(), CLedSequence(255, 0, 0, 1, 0, 0, 0, 0), CLedSequence());
}

int CDataConversion::calculateHeartRateLedState(float bpm)
{
    // Five bounds give levels 3 to 8. A rate of 120 passes 70 and 110 and stops at 130, which is
    // level 5.
    static const float bounds[] = { 70, 110, 130, 150, 170 };
    return levelOf(bpm, bounds, 5);
}

int CDataConversion::calculateHumidityLedState(float humidity)
{
    static const float bounds[] = { 20, 50, 60, 80 };
    return levelOf(humidity, bounds, 4);
}

int CDataConversion::calculateDravTemperatureLedState(float celsius)
{
    static const float bounds[] = { 10, 25, 35, 45, 55, 70 };
    return levelOf(celsius, bounds, 6);
}

void CDataConversion::activateHeartRateLedSequence(int level)
{
    struct Beat {
        unsigned char c, b, a;
    };
    static const Beat beats[] = { { 248, 30, 8 }, { 246, 25, 10 }, { 244, 20, 12 }, { 239, 15, 17 },
        { 231, 10, 25 }, { 205, 5, 51 } };
    // The table has six rows, for levels 3 to 8. A level outside them sends nothing and leaves
    // m_LedState as it was.
    if (level < 3 || level > 8)
        return;
    const Beat &p = beats[level - 3];
    sendLedSequenceFeedbackRequestToDrav(
        kPatternMode, CLedSequence(255, p.c, p.b, 0, p.a, p.b, 0, 0), CLedSequence(), CLedSequence());
    m_LedState = level;
}

void CDataConversion::activateHumidityLedSequence(int level)
{
    // One row per level from 3 to 7; its three values go to the first, second and third sequence
    // in that order.
    static const unsigned char v[][3]
        = { { 255, 255, 255 }, { 0, 0, 30 }, { 0, 0, 100 }, { 0, 0, 175 }, { 0, 0, 255 } };
    if (level < 3 || level > 7)
        return;
    const unsigned char *p = v[level - 3];
    sendLedSequenceFeedbackRequestToDrav(kPatternMode, steady(p[0]), steady(p[1]), steady(p[2]));
    m_LedState = level;
}

void CDataConversion::activateDravTemperatureLedSequence(int level)
{
    static const unsigned char v[][3]
        = { { 0, 0, 255 }, { 0, 0, 150 }, { 255, 255, 255 }, { 100, 0, 0 }, { 175, 0, 0 }, { 255, 0, 0 } };
    if (level < 3 || level > 9)
        return;
    // Level 9, above 70 degrees, has its own sequence: the table ends at level 8, and 9 - 3 would
    // index past its six rows.
    if (level == 9) {
        sendLedSequenceFeedbackRequestToDrav(
            kPatternMode, CLedSequence(255, 239, 15, 15, 0, 0, 0, 0), steady(0), steady(0));
    } else {
        const unsigned char *p = v[level - 3];
        sendLedSequenceFeedbackRequestToDrav(kPatternMode, steady(p[0]), steady(p[1]), steady(p[2]));
    }
    m_LedState = level;
}

// Common gate of the three update methods. A request goes out when the level changes, so 72 and
// then 100 bpm, both level 4, send one request; the activate method records the new level.
void CDataConversion::updateLevel(int level, void (CDataConversion::*activate)(int))
{
    // A late frame's level is no longer the sensor's.
    if (m_bLate || m_LedState == Off || m_LedState == General || level == m_LedState)
        return;
    (this->*activate)(level);
}

void CDataConversion::updateHeartRateLedSequence(float bpm)
{
    updateLevel(calculateHeartRateLedState(bpm), &CDataConversion::activateHeartRateLedSequence);
}

void CDataConversion::updateHumidityLedSequence(float humidity)
{
    updateLevel(calculateHumidityLedState(humidity), &CDataConversion::activateHumidityLedSequence);
}

void CDataConversion::updateDravTemperatureLedSequence(float celsius)
{
    // The level method and the activate method have to belong to the same quantity, since their
    // level ranges differ: temperature reaches 9, humidity stops at 7.
    updateLevel(
        calculateDravTemperatureLedState(celsius), &CDataConversion::activateDravTemperatureLedSequence);
}
