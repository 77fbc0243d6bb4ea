#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

class CDataBranch;

// One on-line function of the controller's table.
struct OnLineFunctionEntry
{
    int16_t kind = -1;
    int32_t g1Input = -1;
    int32_t g2Input = -1;
    int32_t g1Sensor = -1;
    int32_t g2Sensor = -1;
    int32_t g1Measurement = 0;
    int32_t g2Measurement = 0;
    uint8_t g1SensorKind = 0xFF;
    uint8_t g2SensorKind = 0xFF;
    bool g1IsTime = false;
    bool g2IsTime = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    QString name;
    QString unit;
    int16_t unitPrefix = 0;
    int32_t g1Key = -1;
    int32_t g2Key = -1;
    CDataBranch *g1Branch = nullptr;
    CDataBranch *g2Branch = nullptr;
    CDataBranch *resultBranch = nullptr;
    int32_t g1Index = -1;
    int32_t g2Index = -1;
    int32_t lastExtreme = -1000;
    bool pairMatched = false;
    // Where the peak search stands in g1Index: falling, rising, or at a candidate that waits
    // for more samples. Kept so that a call scans only what is new.
    int8_t scanPhase = 0;
    // The sources' gap fills the result has seen: a late sample changes what was worked out.
    int sourceFills = 0;
};

// Extends the on-line functions of the controller's table while a run records. The table is
// written on the GUI thread and read on the logger's process thread: every access goes
// through here, under one lock.
class CCalculateOnLineFunctions : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxFunctions = 10;

    explicit CCalculateOnLineFunctions(QObject *parent = nullptr);

    // The table this calculator guards: MaxFunctions entries and the count of those in use.
    void setTable(OnLineFunctionEntry *entries, short *count);

    // Appends an entry, unbound until the next run start. 0 when the table is full (nothing
    // stored), else 1.
    int AddOnLineFunction(int g1Sensor, int g2Sensor, int g1Input, int g2Input, int g1SensorKind, int g2SensorKind,
                          int g1Measurement, int g2Measurement, QString name, QString unit, short unitPrefix,
                          short kind, double a, double b, double c, int g1Key, int g2Key, bool g1IsTime,
                          bool g2IsTime);
    // Discards every entry.
    void ClearOnLineFunctions();
    int OnLineFunctionCount() const;
    // A copy of entry index (a default entry past the count).
    OnLineFunctionEntry OnLineFunction(int index) const;

    // Run start: bind creates the entry's result series and looks up its sources; the
    // calculation state starts afresh for the new run.
    void BindOnLineFunctions(const std::function<void(OnLineFunctionEntry &)> &bind);

    // Extends every bound entry by the samples stored since the last call; an entry whose source
    // had a gap filled since is worked out again over the whole source.
    void CalculateOnLineFunctions();

private:
    void updateEntry(OnLineFunctionEntry &entry);
    void recalculate(OnLineFunctionEntry &entry);
    void updatePerSample(OnLineFunctionEntry &entry);
    void updatePairs(OnLineFunctionEntry &entry);
    void updateDerivative(OnLineFunctionEntry &entry);
    void updateIntegral(OnLineFunctionEntry &entry);
    void updatePeaks(OnLineFunctionEntry &entry);

    mutable std::mutex m_mutex;
    OnLineFunctionEntry *m_pEntries = nullptr;
    short *m_pCount = nullptr;
};
