#pragma once
// The setup controller's rules, kept apart from the controller so that each runs without
// windows: the logger request queue, the sensor-list comparison, the rate and sample-count
// lists and the sensor names of the manual choice.

#include <QList>
#include <QString>
#include <QStringList>

class CSensorInfo;
class CSensorProperties;

namespace setuprules
{

// Logger requests; one may be in flight at a time.
enum Request { StatusRequest = 0, SnapshotRequest = 1, SetRangeRequest = 2 };

// The queue of logger requests. A lost reply must not block the queue for good: once three
// requests wait behind the one in flight, all of them are dropped with the in-flight mark.
class RequestQueue
{
public:
    // Queues `request`; returns the request to send now (the oldest waiting one) or -1.
    int submit(int request);
    // The request in flight was answered; nothing is sent until the next submit.
    void release() { m_inFlight = false; }
    void clear() { m_waiting.clear(); }
    bool inFlight() const { return m_inFlight; }
    const QList<int> &waiting() const { return m_waiting; }

private:
    QList<int> m_waiting;
    bool m_inFlight = false;
};

// Whether a status reply reports other sensors than the previous one: another count, or
// another catalogue record at a position whose new sensor the logger identified itself.
bool sensorListChanged(const QList<CSensorProperties *> &now, const QList<CSensorProperties *> &previous);

// Rate limits of one active measurement of a sensor on a real connector.
struct RateLimits
{
    int sensorHighest = 15;
    int sensorLowest = 1;
    int measurementHighest = 999; // 999: no limit of its own
    int measurementLowest = 999;
};

struct RateRuleInput
{
    double loggerType = 0.0;      // 12 adapter, 70 Dravion
    int activeRealSensors = 0;    // active sensors on real inputs
    bool modelFlag = false;       // the Dravion model with 8 own inputs
    bool weatherMode = false;
    QList<RateLimits> limits;
};

struct RateList
{
    QList<int> codes;
    QStringList names;
};

// The limits of every active measurement of the sensors on connectors up to 99.
QList<RateLimits> activeRateLimits(const QList<CSensorProperties *> &sensors, const CSensorInfo &catalogue);

RateList rateList(const RateRuleInput &input);
// Text of a rate code 1-14 (translated in the context "CSetupWindow"); empty for others.
QString rateName(int code);

struct SampleList
{
    QList<int> counts;
    QStringList names;
};
SampleList sampleCountList(double loggerType);

// One display name per catalogue record: the name, and for records past "Empty" the range
// text of the first measurement.
QStringList sensorDisplayNames(const CSensorInfo &catalogue);

// A current reading as the setup shows it: the value and its unit, or, for a colour channel
// with no reference to read its % against, that it needs a calibration first.
QString currentReadingText(double value, const QString &unit, bool needsCalibration);

} // namespace setuprules
