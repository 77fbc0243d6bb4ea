// Distance, rotary and pulley motion of the conversion engine.
#include "core/dataconversion.h"
#include "core/datamanager.h"
#include "logger/globaltable.h"
#include "logger/ilogger.h"
#include "sensors/sensorscalibration.h"

#include <algorithm>
#include <cmath>

namespace
{
// Marks a missing distance; m_MotionMarker is compared with it before anything is recorded.
constexpr double kNoDistance = CDataConversion::NoValue;

// Picks the distance by logger type. On type 70 a raw 800 gives 2.0, but only with orgDistance
// set; unlisted types and a null logger return passedIn.
double distanceOf(ILogger *logger, double raw, double passedIn, bool orgDistance)
{
    const double type = logger ? logger->GetType() : 0.0;
    if (orgDistance && type == 70.0)
        return raw / 400.0;
    if (type == 12.0 || type == 14.0)
        return raw;
    if (type == 60.0)
        return raw / 10.0;
    return passedIn;
}
} // namespace

void CDataConversion::shiftHistory(int channel, double distance)
{
    // The history exists for the first twelve inputs only.
    if (channel < 0 || channel >= kHistoryChannels)
        return;
    // Holds the last four distances, oldest first: 1, 2, 3, 4 followed by 5 becomes 2, 3, 4, 5.
    double *h = m_PositionHistory[channel];
    h[0] = h[1];
    h[1] = h[2];
    h[2] = h[3];
    h[3] = distance;
}

// Clears one measurement's averages and frame entry at the start of a run. Only the slot is
// range-checked, so channel must already be valid.
void CDataConversion::resetMotionSlot(ILogger *logger, int channel, int slot, long sampleNumber)
{
    if (sampleNumber != 0)
        return;
    CDataManager *manager = m_pOwner ? m_pOwner : CDataManager::m_pDataManager;
    if (manager && slot >= 0 && slot < CDataManager::MeasurementsPerChannel) {
        manager->m_AverageValues[channel][slot].RemoveAll();
        manager->m_AverageCounts[channel][slot] = 0;
        // Every catalogue record averages over a half-width of 0.
        manager->m_AverageWindow = 1;
    }
    // 0 is a real sample number, so -1 stands for nothing recorded yet.
    if (logger && logger->m_pSampleFrame && SampleFrame::validSlot(slot))
        logger->m_pSampleFrame->m_SampleNumbers[size_t(channel)][size_t(slot)] = -1;
}

double CDataConversion::CalcOnlyDistance(ILogger *logger, int channel, int catalogueIndex, double raw,
    double distance, long sampleNumber, int slot, bool last, bool snapshot)
{
    (void)catalogueIndex;
    const double d = distanceOf(logger, raw, distance, false);
    // A snapshot only reads: it leaves before the marker, the averages, the history and the frame
    // are touched.
    if (snapshot)
        return d;
    m_MotionMarker = d;
    // This must precede the frame entry below, or the -1 written at sample 0 would replace the
    // number just recorded.
    resetMotionSlot(logger, channel, slot, sampleNumber);
    if (last)
        shiftHistory(channel, d);
    if (m_MotionMarker != kNoDistance && logger && logger->m_pSampleFrame && SampleFrame::validSlot(slot))
        logger->m_pSampleFrame->m_SampleNumbers[size_t(channel)][size_t(slot)] = int32_t(sampleNumber);
    return d;
}

double CDataConversion::CalcOrgDistance(ILogger *logger, int channel, int catalogueIndex, double raw,
    long sampleNumber, int measurement, bool snapshot)
{
    (void)catalogueIndex;
    // The position history exists for the first twelve inputs only.
    if (channel < 0 || channel >= kHistoryChannels)
        return 0.0;
    const double d = distanceOf(logger, raw, raw, true);
    if (snapshot)
        return d;
    m_MotionMarker = d;
    resetMotionSlot(logger, channel, measurement, sampleNumber);
    // There is no last flag here, so every call that is not a snapshot advances the history.
    shiftHistory(channel, d);
    if (logger && logger->m_pSampleFrame && SampleFrame::validSlot(measurement))
        logger->m_pSampleFrame->m_SampleNumbers[size_t(channel)][size_t(measurement)] = int32_t(sampleNumber);
    // Measurement 1 is the same distance times 100, so 2.0 becomes 200.0; the history keeps the
    // unscaled value.
    return measurement == 1 ? d * 100.0 : d;
}

// Measurements of one sample share a MotionStep: the first call computes position, velocity and
// acceleration, and the later ones read them.
double CDataConversion::motionSensor(ILogger *logger, int channel, int catalogueIndex, double raw,
    long sampleNumber, int m, bool last, bool snapshot, bool &doCapture)
{
    // The position history exists for the first twelve inputs only.
    if (channel < 0 || channel >= kHistoryChannels)
        return 0.0;
    double y = 0.0;
    if (catalogueIndex == 103) {
        int v[6] = {};
        if (logger)
            logger->GetVersion(v[0], v[1], v[2], v[3], v[4], v[5]);
        // The second version number sets the scale: raw 1500 is 1.5 above version 13 and 15.0
        // otherwise, also without a logger, as v then stays zero.
        y = v[1] > 13 ? raw / 1000.0 : raw / 100.0;
    }
    MotionStep &step = m_Motion[channel];
    // Sample 0 while the step expects another number means a new run, so the old position must not
    // feed its first velocity.
    if (sampleNumber == 0 && step.sample != 0 && !snapshot)
        step = MotionStep();
    // step.sample holds the next number to compute. After sample 5 it is 6, so further calls for
    // sample 5 only read.
    const bool computes = step.sample == sampleNumber;
    if (computes) {
        step.position
            = CalcOnlyDistance(logger, channel, catalogueIndex, raw, y, sampleNumber, 0, last, snapshot);
        y = step.position;
        const double interval = runInterval();
        if (interval > 0.0) {
            // Moving from 1.0 to 1.2 in 0.1 s gives 2.0; with 1.5 as the previous velocity the
            // acceleration is 5.0. Without an interval both keep their old values.
            step.velocity = (step.position - step.prevPosition) / interval;
            step.acceleration = (step.velocity - step.prevVelocity) / interval;
        }
    }
    // The history advances once a sample, on the sample's last active measurement.
    if (!computes && last && !snapshot && m_MotionMarker != kNoDistance)
        shiftHistory(channel, step.position);
    if (m_MotionMarker == kNoDistance || (catalogueIndex == 25 && snapshot)) {
        // Clearing doCapture tells the caller about this case, since the returned number alone
        // cannot.
        doCapture = false;
        return computes ? y : 0.0;
    }
    double result = 0.0;
    switch (m) {
    case 0:
        // Catalogue entry 103 has its position from the scaled raw value, so it can return it on
        // later calls too.
        result = computes || catalogueIndex == 103 ? y : 0.0;
        break;
    case 1:
        result = step.velocity;
        break;
    case 2:
        result = step.acceleration;
        break;
    case 3:
        result = -step.velocity;
        break;
    case 4:
        result = -step.acceleration;
        break;
    default:
        break;
    }
    // A snapshot leaves the predecessors alone, so the next live sample is still compared with the
    // last live one.
    if (computes && !snapshot) {
        step.sample = int(sampleNumber) + 1;
        step.prevPosition = step.position;
        step.prevVelocity = step.velocity;
    }
    return result;
}

double CDataConversion::calcMedianDistance(int raw, int measurement, int channel, int sampleNumber)
{
    const double p = raw / 400.0;
    MotionStep &step = m_Motion[channel];
    QVector<double> &window = m_MedianWindows[channel];
    if (sampleNumber == 0) {
        window.clear();
        if (step.sample != 0)
            step = MotionStep();
    }
    const double interval = runInterval();
    const bool computes = step.sample == sampleNumber;
    if (computes) {
        window.append(p);
        // The first 11 samples pass unfiltered. From the 12th on the oldest is dropped and the
        // middle of the remaining 11, index 5, is used.
        if (window.size() > 11) {
            window.removeFirst();
            // Sorting works on a copy because the window must keep its order of arrival for
            // removeFirst.
            QVector<double> sorted = window;
            std::sort(sorted.begin(), sorted.end());
            step.position = sorted.at(5);
        } else {
            step.position = p;
        }
        if (interval > 0.0) {
            step.velocity = (step.position - step.prevPosition) / interval;
            step.acceleration = (step.velocity - step.prevVelocity) / interval;
        }
    }
    // Sample 0 has no predecessor and so no velocity. Later ones are rounded to two decimals:
    // 1.236 becomes 1.24.
    const double rounded = sampleNumber == 0 ? NoSample : std::trunc(step.velocity * 100.0 + 0.5) / 100.0;
    double result = 0.0;
    switch (measurement) {
    case 0:
        result = computes ? step.position : 0.0;
        break;
    case 1:
        result = step.position * 100.0;
        break;
    case 2:
        result = rounded;
        break;
    case 3:
        result = step.acceleration;
        break;
    default:
        break;
    }
    if (computes) {
        step.sample = sampleNumber + 1;
        step.prevPosition = step.position;
        step.prevVelocity = step.velocity;
    }
    return result;
}

double CDataConversion::CalcRotary2(int measurement, int channel, double raw, int zero, int catalogueIndex,
    const SensorCalibrationInfo *calibration, long sampleNumber, short &range,
    const ExperimentInterval *interval, bool last)
{
    (void)zero;
    (void)catalogueIndex;
    (void)range;
    (void)last;
    // The encoder state exists for the first eight inputs only.
    if (channel < 0 || channel >= kRotaryChannels)
        return 0.0;
    RotaryState &r = m_Rotary[channel];
    // Without calibration the factor is 0, so the distances and the linear velocity and
    // acceleration come out as 0.
    const double f = calibration ? calibration->m_factor : 0.0;
    const double a2 = 2.0 * f;
    const double dt = interval ? interval->interval : 0.0;
    // Folds the count into 0 to 4094: 4095 becomes 0, and -1 becomes 4094.
    int h = int(std::fmod(std::trunc(raw), 4095.0));
    if (h < 0)
        h += 4095;

    // A run whose first samples were lost starts with the first that comes: the windows of the
    // run before are no part of it.
    if (sampleNumber == 0 || !r.started) {
        r.started = true;
        r.lastCount = r.startCount = h;
        r.accumulated = 0;
        r.angle = 0.0;
        r.lastProcessed = 0;
        r.angles.init(10);
        r.velocities.init(50);
        // The acceleration window holds one second of samples, 50 at an interval of 0.02 s, or 100
        // if the interval gives no usable size.
        const double perSecond = dt > 0.0 ? std::trunc(1.0 / dt) : 100.0;
        r.accelerations.init(perSecond >= 1.0 && perSecond <= 1e6 ? int(perSecond) : 100);
    } else {
        // Takes the shorter way round the count range: from 4090 to 5 the difference is -4085,
        // corrected to 10. A move of more than half the range between two samples therefore reads
        // as one in the other direction.
        int d = h - r.lastCount;
        if (d > 2047)
            d -= 4095;
        else if (d < -2047)
            d += 4095;
        r.lastCount = h;
        r.accumulated += d;
        r.angle = double(r.accumulated) * 0.06251526251526252;
    }
    // Several measurements may ask for one sample, but only the first may append to the windows.
    // Sample 0 is not fresh, so its angle stays out.
    const bool fresh = sampleNumber > r.lastProcessed;
    if (fresh)
        r.angles.append(r.angle);

    const double a = r.angles.average(5);
    const int s = r.angles.size();
    if (fresh && s > 0 && dt > 0.0)
        r.velocities.append((r.angles.at(s - 1) - r.angles.at(0)) * 0.017453292519943295 / (s * dt));
    const double omega = r.velocities.average(-1);
    // Folds the averaged angle into one turn, so -30 becomes 330; the distances below use the
    // unfolded value.
    double u = std::fmod(a, 360.0);
    if (u < 0.0)
        u += 360.0;
    double alpha = 0.0;
    // The difference is divided by 50 intervals, matching the velocity window's size, so alpha
    // stays 0 through sample 49.
    if (sampleNumber > 49) {
        if (fresh && dt > 0.0)
            r.accelerations.append((omega - r.velocities.at(0)) / (dt * 50.0));
        alpha = r.accelerations.average(-1);
    }
    // The maximum keeps the mark from moving back when an older sample is converted again, which
    // would append later samples twice.
    r.lastProcessed = int(std::max<long>(r.lastProcessed, sampleNumber));

    switch (measurement) {
    case 0:
        return u;
    case 1:
        return u * M_PI / 180.0;
    case 2: {
        const double dist = (a / 360.0) * 2.0 * M_PI * a2;
        // Distances smaller than 0.0001 either way are shown as exactly 0.
        return std::fabs(dist) < 0.0001 ? 0.0 : dist;
    }
    case 3:
        return a2 * M_PI * a / 360.0;
    case 4:
        return sampleNumber > 49 ? omega : 0.0;
    case 5:
        return alpha;
    case 6:
        return sampleNumber > 49 ? omega * a2 / 2.0 : 0.0;
    case 7:
        return sampleNumber >= 50 ? alpha * a2 / 2.0 : 0.0;
    default:
        return 0.0;
    }
}
