#pragma once

#include "core/safearray.h"

#include <QColor>
#include <QString>
#include <QTime>

#include <atomic>

class QDataStream;

// The sample number an X value stands for, truncated toward zero and held within int's range
// (a NaN or an infinity gives 0): X values come from files, and a double beyond the range has
// no integer. Sums with other ints stay exact in 64 bits.
qint64 wholeSampleNumber(double x);

// One data series: the X and Y values of a measured or derived quantity with its name,
// unit, colour, interval and its place in the tree of runs and series. The data manager
// owns every series; views read the public fields and accessors from the GUI thread while
// a logger's process thread appends.
class CDataBranch
{
public:
    // Y value of a stored sample that has no value.
    static constexpr double NoValue = -9999999.0;

    // Result codes of LoadFromFile.
    enum LoadResult { LoadOk = 0, LoadEnded = -4, LoadBadArrayStart = -5, LoadBadArrayCount = -6 };

    CDataBranch();
    ~CDataBranch();
    CDataBranch(const CDataBranch &) = delete;
    CDataBranch &operator=(const CDataBranch &) = delete;

    bool AddSample(double x, double y);
    // Appends a stored sample and its time stamp under one taking of the three locks. limit < 0
    // sets no limit, else a series with limit values takes no more; repeatLast stores the last Y
    // again (0 in an empty series) in place of y. Returns whether the sample was stored.
    bool addStoredSample(double x, double y, bool repeatLast, int stamp, int limit);
    // Puts y in place of the gap (NaN) of the stored sample numbered x; false, changing nothing,
    // when there is no such sample or it holds a value.
    bool fillGap(double x, double y);
    // Whether the stored sample numbered x is a gap (NaN).
    bool isGapAt(double x) const;
    // Adds `shift` to the value of every stored sample numbered above x, kept within lo … hi:
    // a running total after a late sample's count was added at x. Gaps stay gaps. Counted with
    // the gaps filled.
    void shiftAfter(double x, double shift, double lo, double hi);
    // Takes x and y in place of its samples: a derived series worked out again after a source's
    // gap was filled. Counted with the gaps filled.
    void replaceSamples(QList<double> x, QList<double> y);
    // Counts the gaps filled: a live view that keeps what it drew reads the series again.
    int gapFills() const { return m_GapFills.load(); }
    // Room for count stored samples, so that storing a run of known length never grows the arrays.
    void reserveSamples(int count);
    double GetXSample(int index);
    double GetYSample(int index);
    int GetLastXSample();
    double GetLastYSample();
    double GetFirstRealYVal(int &index);

    void addTimeStamp(int stamp);
    int getTimeStamp(int index);
    int getLastTimeStamp();

    bool hasErrorBarValues();
    void addErrorBarValues(double upper, double lower);
    void calcPercentageErrorBar(double upperPercent, double lowerPercent);
    void calcStdevErrorBar(CSafeArray<double> *deviations);

    CDataBranch *getSubBranch(int position);
    int getTotalNumSubBranches();

    int SaveToFile(QDataStream *stream);
    int LoadFromFile(QDataStream *stream, int keyOffset);

    CSafeArray<double> m_X;
    CSafeArray<double> m_Y;
    QString m_Name;
    QString m_Unit;
    short m_UnitPrefix = 0;
    int m_Key = 0;
    CSafeArray<int> m_ErrorBarKeys;
    int m_ErrorBarOwnerKey = -1;
    CSafeArray<int> m_ChildKeys;
    int m_ParentKey = -1;
    double m_Interval = 0.0;
    int m_RateCode = 7;
    int m_SensorIndex = -1;
    int m_SensorID = -1;
    int m_SetupIndex = -1;
    int m_MeasurementIndex = -1;
    int m_SourceSensorIndex = 0;
    QString m_FunctionName;
    QColor m_Color;
    int m_FunctionKind = -1;
    QTime m_ManualStartTime;
    CSafeArray<double> m_ManualTimes;
    // Locked like the sample arrays: the process thread appends while views read.
    CSafeArray<int> m_MidPoints;
    int m_MidPointsKey = -1;
    CSafeArray<int> m_LinkedKeys;
    // Stored with every sample of a live run: 4 bytes each rather than a list's 8. Appended with
    // every Y value, so it is guarded by Y's lock; nothing holds that lock and reads the stamps.
    CSafeArray<int, QVector<int>> m_TimeStamps{m_Y.m_mutex};
    float m_Systolic = 0.0f;
    float m_Diastolic = 0.0f;
    float m_MeanArterial = 0.0f;
    short m_Pulse = 0;
    QString m_AnnotationText;
    bool m_bCompareVisible = true;
    CSafeArray<double> m_ErrorBarUpper;
    CSafeArray<double> m_ErrorBarLower;
    CSafeArray<double> m_StdevMeans;
    CSafeArray<double> m_StdevValues;
    double m_UpperPercent = 0.0;
    double m_LowerPercent = 0.0;
    int m_ErrorBarKind = 0;
    QString m_ErrorBarText;
    // 1 live run, 2 downloaded from the logger, 3 photogate timing; 0 when no run start
    // set it (read from a file, derived by a function), and such series are never thinned.
    int m_RunKind = 0;
    // In memory only: the text analysis functions give a derived series (a fit's equation)
    // and the formula shown with the cursor read-out.
    QString m_Description;
    QString m_Formula;

private:
    int weatherThinningStep() const;
    std::atomic<int> m_GapFills{0};
};
