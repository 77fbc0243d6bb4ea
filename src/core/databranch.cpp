/*
 * Keeps one series of samples and moves it between memory and a stream of tagged records. Samples
 * go in as pairs under the X lock and then the Y lock; late values, shifted totals and replaced
 * lists change them in place and raise a counter that tells views to read again. Saving takes
 * snapshots, thins them for some weather runs and writes each field behind its tag. Loading goes
 * by the tags until the end tag and moves series keys by an offset. Child series are held as keys
 * and looked up through the data manager.
 */
#include "core/databranch.h"

#include "app/helpers.h"
#include "app/settings.h"
#include "core/datamanager.h"
#include "core/datarecords.h"
#include "logger/globaltable.h"

#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These numbers are the file format, so changing one makes stored records unreadable. Each tag
// goes out on 16 bits in front of its field, except TagRateCode, which SaveToFile writes on 32.
enum Tag : qint16 {
    TagEnd = 13,
    TagName = 800,
    TagInterval = 801,
    TagSensorIndex = 802,
    TagUnit = 804,
    TagX = 806,
    TagY = 807,
    TagKey = 809,
    TagErrorBarOwner = 815,
    TagErrorBarKey = 816,
    TagParent = 817,
    TagChildKey = 818,
    TagFunctionName = 819,
    TagUnitPrefix = 820,
    TagIntervalAgain = 821,
    TagManualTimes = 822,
    TagMidPoints = 823,
    TagMidPointsKey = 824,
    TagTimeStamps = 825,
    TagSystolic = 830,
    TagDiastolic = 831,
    TagMeanArterial = 832,
    TagPulse = 833,
    TagRateCode = 834,
    TagMeasurementIndex = 835,
    TagErrorBarUpper = 836,
    TagErrorBarLower = 837,
    TagErrorBarKind = 838,
    TagUpperPercent = 839,
    TagLowerPercent = 840,
    TagStdevMeans = 841,
    TagStdevValues = 842,
};

// A series with this sensor index is the one kind for which SaveToFile writes the manual times.
constexpr int ManualXSensor = 20484;
constexpr int DownloadedRun = 2;

// Every step-th value from position 0.
template <typename T>
QVector<T> thinned(const QVector<T> &values, int step)
{
    // This also keeps a step of 0 out of the division and the loop below, where i would never
    // advance.
    if (step <= 1)
        return values;
    QVector<T> out;
    // Ten values with step 3 reserve 10 / 3 + 1 = 4 places, filled from positions 0, 3, 6 and 9.
    out.reserve(values.size() / step + 1);
    for (int i = 0; i < values.size(); i += step)
        out.append(values.at(i));
    return out;
}

} // namespace

qint64 wholeSampleNumber(double x)
{
    if (!std::isfinite(x))
        return 0;
    // The bound comes before the conversion, which is undefined outside the target's range: 3e9
    // ends as 2147483647, and -2.7 as -2.
    return qint64(qBound(double(std::numeric_limits<int>::min()), std::trunc(x),
                         double(std::numeric_limits<int>::max())));
}

CDataBranch::CDataBranch() = default;
CDataBranch::~CDataBranch() = default;

bool CDataBranch::AddSample(double x, double y)
{
    // X before Y, always: only here and in addStoredSample is more than one array lock held.
    std::lock_guard<std::mutex> lockX(m_X.m_mutex);
    std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
    // Both locks stay held until both values are in, so a reader that takes both never sees an X
    // without its Y.
    m_X.m_list.append(x);
    m_Y.m_list.append(y);
    return true;
}

bool CDataBranch::addStoredSample(double x, double y, bool repeatLast, int stamp, int limit)
{
    // X, then Y, the same order as AddSample; Y's lock guards the stamps too.
    std::lock_guard<std::mutex> lockX(m_X.m_mutex);
    std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
    QList<double> &ys = m_Y.m_list;
    // Tested under the locks, so the size cannot change between this test and the append. A limit
    // of 0 stores nothing.
    if (limit >= 0 && ys.size() >= limit)
        return false;
    // The last Y is repeated as it stands, even when it is a gap or the NoValue marker.
    if (repeatLast)
        y = ys.isEmpty() ? 0.0 : ys.last();
    m_X.m_list.append(x);
    ys.append(y);
    m_TimeStamps.m_list.append(stamp);
    return true;
}

// Searches X by halving, which needs ascending numbers, then checks the Y at the same position.
// With X 0, 1, 2 and Y 4, NaN, 6, x = 1 fills the middle value, while x = 1.5 lands on 2, differs
// and changes nothing.
bool CDataBranch::fillGap(double x, double y)
{
    std::lock_guard<std::mutex> lockX(m_X.m_mutex);
    std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
    // Stored samples are numbered in order.
    const QList<double> &xs = m_X.m_list;
    const auto at = std::lower_bound(xs.begin(), xs.end(), x);
    const int i = int(at - xs.begin());
    // The order of the tests matters: the end is ruled out before the iterator is read, and the
    // position is checked against Y before Y is read.
    if (at == xs.end() || *at != x || i >= m_Y.m_list.size() || !std::isnan(m_Y.m_list.at(i)))
        return false;
    m_Y.m_list[i] = y;
    // Raised while the locks are still held, after the value is in place.
    m_GapFills.fetch_add(1);
    return true;
}

bool CDataBranch::isGapAt(double x) const
{
    std::lock_guard<std::mutex> lockX(m_X.m_mutex);
    std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
    const QList<double> &xs = m_X.m_list;
    const auto at = std::lower_bound(xs.begin(), xs.end(), x);
    const int i = int(at - xs.begin());
    // The answer holds for the moment of the call; fillGap makes the same tests again under its
    // own locks, so it does not depend on this one.
    return at != xs.end() && *at == x && i < m_Y.m_list.size() && std::isnan(m_Y.m_list.at(i));
}

void CDataBranch::shiftAfter(double x, double shift, double lo, double hi)
{
    // A shift of 0 changes nothing and a NaN would turn values into gaps. Leaving here also keeps
    // the counter still, so views are not made to read again.
    if (shift == 0.0 || std::isnan(shift))
        return;
    {
        std::lock_guard<std::mutex> lockX(m_X.m_mutex);
        std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
        const QList<double> &xs = m_X.m_list;
        QList<double> &ys = m_Y.m_list;
        // The sample at x itself is left out: with X 1, 2, 3 and x = 2 the shift starts at
        // position 2, the sample numbered 3.
        const int from = int(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
        for (int i = from; i < ys.size(); ++i) {
            const double y = ys.at(i);
            // A shifted NoValue would no longer equal the marker and would be clamped to lo,
            // turning a missing value into a reading.
            if (!std::isnan(y) && y != NoValue)
                ys[i] = std::clamp(y + shift, lo, hi);
        }
    }
    // Counted once for the whole call, even when no sample lies above x.
    m_GapFills.fetch_add(1);
}

void CDataBranch::replaceSamples(QList<double> x, QList<double> y)
{
    {
        std::lock_guard<std::mutex> lockX(m_X.m_mutex);
        std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
        // Swapping keeps the time under the locks short: the old lists are freed with the
        // parameters after the locks are released. The time stamps stay as they were.
        m_X.m_list.swap(x);
        m_Y.m_list.swap(y);
    }
    // After the samples, so that a view that sees the count reads the new ones.
    m_GapFills.fetch_add(1);
}

void CDataBranch::reserveSamples(int count)
{
    m_X.Reserve(count);
    m_Y.Reserve(count);
    m_TimeStamps.Reserve(count);
}

double CDataBranch::GetXSample(int index)
{
    return m_X.GetAt(index);
}

double CDataBranch::GetYSample(int index)
{
    return m_Y.GetAt(index);
}

// Gives -1 when the series is empty or its last X does not fit an int.
int CDataBranch::GetLastXSample()
{
    std::lock_guard<std::mutex> lock(m_X.m_mutex);
    if (m_X.m_list.isEmpty())
        return -1;
    const double last = m_X.m_list.last();
    // Truncation of a NaN or a huge value is undefined; such an X names no sample.
    if (!(std::fabs(last) < double(std::numeric_limits<int>::max())))
        return -1;
    // The range test above makes this conversion defined; 41.9 gives 41.
    return int(last);
}

double CDataBranch::GetLastYSample()
{
    std::lock_guard<std::mutex> lock(m_Y.m_mutex);
    return m_Y.m_list.isEmpty() ? -1.0 : m_Y.m_list.last();
}

// Only the NoValue marker is skipped, so a NaN gap counts as found. The index tells a caller
// whether there was a value: it stays at -1 when there was none.
double CDataBranch::GetFirstRealYVal(int &index)
{
    index = -1;
    std::lock_guard<std::mutex> lock(m_Y.m_mutex);
    for (int i = 0; i < m_Y.m_list.size(); ++i) {
        const double y = m_Y.m_list.at(i);
        if (y != NoValue) {
            index = i;
            return y;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

void CDataBranch::addTimeStamp(int stamp)
{
    m_TimeStamps.Add(stamp);
}

// An index outside the list, negative ones included, gives the last stamp: with stamps 0, 10, 20,
// index 7 gives 20. An empty list gives -1.
int CDataBranch::getTimeStamp(int index)
{
    // This is Y's lock under another name, so a caller already holding that lock would block here
    // for good.
    std::lock_guard<std::mutex> lock(m_TimeStamps.m_mutex);
    const QVector<int> &stamps = m_TimeStamps.m_list;
    if (stamps.isEmpty())
        return -1;
    if (index >= 0 && index < stamps.size())
        return stamps.at(index);
    return stamps.last();
}

int CDataBranch::getLastTimeStamp()
{
    std::lock_guard<std::mutex> lock(m_TimeStamps.m_mutex);
    return m_TimeStamps.m_list.isEmpty() ? -1 : m_TimeStamps.m_list.last();
}

bool CDataBranch::hasErrorBarValues()
{
    // Upper and lower limits are added in pairs by the methods here, so the upper list answers for
    // both.
    return m_ErrorBarUpper.GetSize() > 0;
}

void CDataBranch::addErrorBarValues(double upper, double lower)
{
    m_ErrorBarUpper.Add(upper);
    m_ErrorBarLower.Add(lower);
}

// Stores limits as positions on the Y axis, not as distances: y = 50 with 10 and 20 percent gives
// 55 and 40. The limits are appended, so a second call puts another set behind the first.
void CDataBranch::calcPercentageErrorBar(double upperPercent, double lowerPercent)
{
    const QVector<double> ys = m_Y.Snapshot();
    for (double y : ys) {
        m_ErrorBarUpper.Add(y + y * upperPercent / 100.0);
        m_ErrorBarLower.Add(y - lowerPercent * y / 100.0);
    }
}

// Deviation i belongs to sample i. A sample of 20 with deviation 1.5 gives the limits 21.5 and
// 18.5; the mean and the deviation are kept as well, so that SaveToFile can write them.
void CDataBranch::calcStdevErrorBar(CSafeArray<double> *deviations)
{
    if (!deviations)
        return;
    const QVector<double> devs = deviations->Snapshot();
    for (int i = 0; i < devs.size(); ++i) {
        const double y = m_Y.GetAt(i);
        const double d = devs.at(i);
        m_StdevMeans.Add(y);
        m_StdevValues.Add(d);
        m_ErrorBarUpper.Add(y + d);
        m_ErrorBarLower.Add(y - d);
    }
}

CDataBranch *CDataBranch::getSubBranch(int position)
{
    CDataManager *manager = CDataManager::m_pDataManager;
    // Only keys are stored, so the series is looked up at each call; without a manager there is
    // nothing to look in.
    return manager ? manager->GetDataBranchAt(m_ChildKeys, position) : nullptr;
}

int CDataBranch::getTotalNumSubBranches()
{
    CDataManager *manager = CDataManager::m_pDataManager;
    // Without a manager the length of the series' own child list stands in for the collected keys.
    if (!manager)
        return m_ChildKeys.GetSize();
    QList<int> keys;
    manager->GetAllBranchChildren(this, keys);
    return keys.size();
}

int CDataBranch::weatherThinningStep() const
{
    // A step of 1 makes thinned return the whole list, so these series are saved complete.
    if (!CSettings::weatherMode() || m_RunKind == 0 || m_RunKind == DownloadedRun)
        return 1;
    const int rateCode = CSettings::m_pSettings ? int(CSettings::m_pSettings->m_weatherRateCode) : 0;
    const double seconds = CGlobalTable().GlobalExperimentInterval(short(rateCode), 7).interval;
    // A saving rate faster than once a second would give a step of 0.
    if (!(seconds >= 1.0))
        return 1;
    // Converting a double beyond int's range is undefined, so the largest step is given directly.
    if (seconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // An interval of 60 seconds gives 60, so one sample in 60 is saved; 1.5 gives 1 and keeps them
    // all.
    return int(seconds);
}

// Returns 0 whatever happens to the stream, so a failed write shows only in the stream's own
// status. The stream must not be null.
int CDataBranch::SaveToFile(QDataStream *stream)
{
    QDataStream &s = *stream;
    const bool weather = CSettings::weatherMode();
    const int step = weatherThinningStep();

    // One snapshot of X and Y taken under both locks, so a record written during a live
    // run never has more X than Y values or counts that disagree with the values.
    QVector<double> xs, ys;
    {
        std::lock_guard<std::mutex> lockX(m_X.m_mutex);
        std::lock_guard<std::mutex> lockY(m_Y.m_mutex);
        m_X.copyRangeLocked(0, m_X.m_list.size(), &xs);
        m_Y.copyRangeLocked(0, m_Y.m_list.size(), &ys);
    }
    QVector<double> xsOut = thinned(xs, step);
    const QVector<double> ysOut = thinned(ys, step);
    const QVector<int> stampsOut = thinned(m_TimeStamps.Snapshot(), step);
    if (weather) {
        // Weather records number their samples anew after thinning: X values 0, 60, 120 are saved
        // as 0, 1, 2.
        for (int i = 0; i < xsOut.size(); ++i)
            xsOut[i] = double(i);
    }

    using namespace datarecords;
    s << qint16(TagName) << m_Name;
    s << qint16(TagInterval) << m_Interval;
    s << qint16(TagSensorIndex) << qint32(m_SensorIndex);
    s << qint16(TagMeasurementIndex) << qint32(m_MeasurementIndex);
    s << qint16(TagUnit) << m_Unit;
    s << qint16(TagUnitPrefix) << qint16(m_UnitPrefix);
    writeArray(s, TagX, xsOut);
    writeArray(s, TagY, ysOut);
    writeArray(s, TagTimeStamps, stampsOut);
    s << qint16(TagKey) << qint32(m_Key);
    s << qint16(TagErrorBarOwner) << qint32(m_ErrorBarOwnerKey);
    for (int key : m_ErrorBarKeys.Snapshot())
        s << qint16(TagErrorBarKey) << qint32(key);
    s << qint16(TagParent) << qint32(m_ParentKey);
    for (int key : m_ChildKeys.Snapshot())
        s << qint16(TagChildKey) << qint32(key);
    s << qint16(TagFunctionName) << m_FunctionName;
    // On loading, this copy sets the interval alone, while TagInterval also works out a rate code
    // from it.
    s << qint16(TagIntervalAgain) << m_Interval;
    // The rate-code tag is written on 32 bits: readers of 16-bit tags meet 0, then 834.
    s << qint32(TagRateCode) << qint32(m_RateCode);
    if (m_SensorIndex == ManualXSensor)
        writeArray(s, TagManualTimes, m_ManualTimes.Snapshot());
    const QVector<int> midPoints = m_MidPoints.Snapshot();
    if (!midPoints.isEmpty()) {
        writeArray(s, TagMidPoints, midPoints);
        s << qint16(TagMidPointsKey) << qint32(m_MidPointsKey);
    }
    // The four blood pressure fields are written together or not at all, with the systolic value
    // deciding.
    if (m_Systolic > 0) {
        // The float fields travel as 8-byte doubles.
        s << qint16(TagSystolic) << double(m_Systolic);
        s << qint16(TagDiastolic) << double(m_Diastolic);
        s << qint16(TagMeanArterial) << double(m_MeanArterial);
        s << qint16(TagPulse) << qint16(m_Pulse);
    }
    const QVector<double> upper = m_ErrorBarUpper.Snapshot();
    // The upper limits decide for the whole group: without them the kind and the percentages are
    // not saved either.
    if (!upper.isEmpty()) {
        writeArray(s, TagErrorBarUpper, upper);
        const QVector<double> lower = m_ErrorBarLower.Snapshot();
        if (!lower.isEmpty())
            writeArray(s, TagErrorBarLower, lower);
        const QVector<double> means = m_StdevMeans.Snapshot();
        if (!means.isEmpty())
            writeArray(s, TagStdevMeans, means);
        const QVector<double> devs = m_StdevValues.Snapshot();
        if (!devs.isEmpty())
            writeArray(s, TagStdevValues, devs);
        s << qint16(TagErrorBarKind) << qint32(m_ErrorBarKind);
        s << qint16(TagUpperPercent) << m_UpperPercent;
        s << qint16(TagLowerPercent) << m_LowerPercent;
    }
    // Must come last, after the key: the loader stops here and compares its child and error bar
    // lists with the key it has read.
    s << qint16(TagEnd);
    return 0;
}

// Fields without a tag in the record keep their present values and arrays are appended to, so the
// series should be a fresh one. The offset moves keys clear of those in use: key 3 with offset 100
// becomes 103.
int CDataBranch::LoadFromFile(QDataStream *stream, int keyOffset)
{
    using namespace datarecords;
    QDataStream &s = *stream;
    // The record holds no colour, so a loaded series takes the next one.
    m_Color = GetNextGlobalColor();

    auto readInt = [&s](int &field, int offset) {
        qint32 v = 0;
        s >> v;
        field = int(v) + offset;
    };
    auto readDoubles = [&s](CSafeArray<double> &array) {
        QVector<double> values;
        const int result = readArray(s, &values);
        array.Append(values); // what was read before a failure stays
        return result;
    };
    // Takes any array type because the mid points and the time stamps use different containers.
    auto readInts = [&s](auto &array) {
        QVector<int> values;
        const int result = readArray(s, &values);
        array.Append(values);
        return result;
    };

    for (;;) {
        if (s.status() != QDataStream::Ok || s.atEnd())
            return LoadEnded;
        qint16 tag = 0;
        s >> tag;
        // A single leftover byte is not yet the end of the stream but cannot fill a tag, so the
        // status is tested again after the read.
        if (s.status() != QDataStream::Ok)
            return LoadEnded;
        // Set by the array reads alone; a failed read of a single field is caught by the status
        // test at the next turn.
        int result = 0;
        switch (tag) {
        case TagEnd: {
            // A series listing itself as its own child or error bar would never finish a walk.
            {
                std::lock_guard<std::mutex> lock(m_ChildKeys.m_mutex);
                m_ChildKeys.m_list.removeAll(m_Key);
            }
            {
                std::lock_guard<std::mutex> lock(m_ErrorBarKeys.m_mutex);
                m_ErrorBarKeys.m_list.removeAll(m_Key);
            }
            return LoadOk;
        }
        case TagName: s >> m_Name; break;
        case TagUnit: s >> m_Unit; break;
        case TagFunctionName:
            // The analysis functions save their description as the function name; the graph's
            // export prints it after the column title, so it comes back with the series.
            s >> m_FunctionName;
            m_Description = m_FunctionName;
            break;
        case TagInterval:
            s >> m_Interval;
            // Stands in until a TagRateCode replaces it; a record without that tag keeps this
            // value.
            m_RateCode = timeIntervalToRateCode(m_Interval);
            break;
        case TagIntervalAgain: s >> m_Interval; break;
        case TagRateCode: readInt(m_RateCode, 0); break;
        case TagSensorIndex: readInt(m_SensorIndex, 0); break;
        case TagMeasurementIndex: readInt(m_MeasurementIndex, 0); break;
        case TagErrorBarKind: readInt(m_ErrorBarKind, 0); break;
        case TagMidPointsKey: readInt(m_MidPointsKey, 0); break;
        case TagKey: readInt(m_Key, keyOffset); break;
        case TagErrorBarOwner: readInt(m_ErrorBarOwnerKey, keyOffset); break;
        case TagParent: readInt(m_ParentKey, keyOffset); break;
        case TagErrorBarKey:
        case TagChildKey: {
            int key = 0;
            readInt(key, keyOffset);
            // After a failed read the key would be the bare offset, which must not enter the
            // lists.
            if (s.status() == QDataStream::Ok)
                (tag == TagChildKey ? m_ChildKeys : m_ErrorBarKeys).Add(key);
            break;
        }
        case TagUnitPrefix: s >> m_UnitPrefix; break;
        case TagPulse: s >> m_Pulse; break;
        case TagSystolic:
        case TagDiastolic:
        case TagMeanArterial: {
            double v = 0;
            s >> v;
            (tag == TagSystolic ? m_Systolic : tag == TagDiastolic ? m_Diastolic : m_MeanArterial) = float(v);
            break;
        }
        case TagUpperPercent: s >> m_UpperPercent; break;
        case TagLowerPercent: s >> m_LowerPercent; break;
        case TagX: result = readDoubles(m_X); break;
        case TagY: result = readDoubles(m_Y); break;
        case TagManualTimes: result = readDoubles(m_ManualTimes); break;
        case TagErrorBarUpper: result = readDoubles(m_ErrorBarUpper); break;
        case TagErrorBarLower: result = readDoubles(m_ErrorBarLower); break;
        case TagStdevMeans: result = readDoubles(m_StdevMeans); break;
        case TagStdevValues: result = readDoubles(m_StdevValues); break;
        case TagMidPoints: result = readInts(m_MidPoints); break;
        case TagTimeStamps: result = readInts(m_TimeStamps); break;
        default:
            // Unknown tags, and the zero half of the 32-bit 834, carry nothing.
            break;
        }
        // After a bad array the stream need not stand at a tag, so reading cannot go on.
        if (result != 0)
            return result;
    }
}
