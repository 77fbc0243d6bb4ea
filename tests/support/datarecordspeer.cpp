/*
 * Moves run and series records between the C++ objects and a python3 script, so that each side can
 * check the other's bytes. Descriptions travel as JSON: a fill function sets an object from one, a
 * describe function reads an object back into the same keys, and a save function yields the bytes
 * of its record. Every script run goes through runPeerScript, which passes data in files of a
 * temporary folder. A failed run shows up as empty bytes, which the JSON wrappers turn into an
 * empty object or array.
 */
#include "datarecordspeer.h"

#include "testmain.h"

#include "core/databranch.h"
#include "core/datafolder.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace quvarin::test {

namespace {

QJsonArray toJson(const QVector<double> &values)
{
    QJsonArray out;
    for (double v : values)
        out.append(v);
    return out;
}

QJsonArray toJson(const QVector<int> &values)
{
    QJsonArray out;
    for (int v : values)
        out.append(v);
    return out;
}

// Appends without clearing, so the target should be empty beforehand. A missing key arrives as an
// undefined value, whose toArray() is empty, and adds nothing. An element that is no number is
// added as 0 and so keeps the places of those after it.
void fillArray(CSafeArray<double> &array, const QJsonValue &values)
{
    for (const QJsonValue &v : values.toArray())
        array.Add(v.toDouble());
}

// Leaves the second template argument open so that integer arrays with different list types share
// this code. toInt() takes whole numbers only: 3 is added as 3, but 2.5 as 0.
template <typename List>
void fillArray(CSafeArray<int, List> &array, const QJsonValue &values)
{
    for (const QJsonValue &v : values.toArray())
        array.Add(v.toInt());
}

// Keeps a null string apart from an empty one, as JSON null against "". QString's operator== calls
// the two equal, while QDataStream writes them differently, so the difference matters in a record.
QJsonValue stringValue(const QString &s)
{
    return s.isNull() ? QJsonValue() : QJsonValue(s);
}

// Counterpart of stringValue: a missing key, a JSON null or a value of another type gives a null
// QString.
QString stringField(const QJsonObject &d, const char *key)
{
    const QJsonValue v = d.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

QByteArray runPeerScript(const QString &script, const QString &command, const QByteArray &input)
{
    // Removed with its files when the function returns, so the output has to be read completely
    // before that.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(input);
    // Closing flushes the input to disk; the script, a separate process, could otherwise read a
    // file cut short.
    f.close();
    QProcess process;
    process.start(python(), { supportFile(script), command, in, out });
    // waitForFinished() is false both when python could not be started and when it ran longer than
    // 60 seconds. The exit status comes before the exit code because the code means nothing after
    // a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // The caller gets only empty bytes, so this warning, with the script's error output, is
        // where the cause can be read.
        qWarning() << script << command << process.readAllStandardError();
        return {};
    }
    QFile result(out);
    // An output file that is missing gives the same empty result as one with no content.
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

QByteArray pythonEncode(const QString &command, const QJsonObject &description)
{
    return runPeerScript(QStringLiteral("datarecords.py"), command, QJsonDocument(description).toJson());
}

QJsonObject pythonDecode(const QString &command, const QByteArray &bytes)
{
    // Bytes that are not valid JSON, or whose top level is not an object, give an empty object.
    return QJsonDocument::fromJson(runPeerScript(QStringLiteral("datarecords.py"), command, bytes)).object();
}

QJsonArray pythonVariants(const QJsonObject &series)
{
    return QJsonDocument::fromJson(runPeerScript(QStringLiteral("datarecords.py"), QStringLiteral("variants"),
                                       QJsonDocument(series).toJson()))
        .array();
}

// Expects a newly made series: plain fields are overwritten, but samples and arrays are added to
// what is there. Keys left out of the description get the defaults below, -1 for an index or a
// reference to another key.
void fillSeries(CDataBranch &s, const QJsonObject &d)
{
    s.m_Name = stringField(d, "name");
    s.m_Unit = stringField(d, "unit");
    s.m_FunctionName = stringField(d, "function_name");
    s.m_Interval = d.value(QLatin1String("interval")).toDouble(0.0);
    s.m_SensorIndex = d.value(QLatin1String("sensor_index")).toInt(-1);
    s.m_MeasurementIndex = d.value(QLatin1String("measurement_index")).toInt(-1);
    // The cast keeps 16 bits, so a description should stay between -32768 and 32767; 70000 would
    // be stored as 4464.
    s.m_UnitPrefix = short(d.value(QLatin1String("unit_prefix")).toInt(0));
    s.m_Key = d.value(QLatin1String("key")).toInt(0);
    s.m_ErrorBarOwnerKey = d.value(QLatin1String("eb_owner")).toInt(-1);
    s.m_ParentKey = d.value(QLatin1String("parent")).toInt(-1);
    s.m_RateCode = d.value(QLatin1String("rate_code")).toInt(7);
    s.m_MidPointsKey = d.value(QLatin1String("mid_points_key")).toInt(-1);
    // Stored as float: 120.5 survives the trip exactly, but 0.1 comes back as about 0.1000000015.
    // Descriptions compared for equality need values that a float holds exactly.
    s.m_Systolic = float(d.value(QLatin1String("systolic")).toDouble(0.0));
    s.m_Diastolic = float(d.value(QLatin1String("diastolic")).toDouble(0.0));
    s.m_MeanArterial = float(d.value(QLatin1String("mean_arterial")).toDouble(0.0));
    s.m_Pulse = short(d.value(QLatin1String("pulse")).toInt(0));
    s.m_ErrorBarKind = d.value(QLatin1String("eb_kind")).toInt(0);
    s.m_UpperPercent = d.value(QLatin1String("upper_percent")).toDouble(0.0);
    s.m_LowerPercent = d.value(QLatin1String("lower_percent")).toDouble(0.0);
    const QJsonArray xs = d.value(QLatin1String("x")).toArray();
    const QJsonArray ys = d.value(QLatin1String("y")).toArray();
    // Samples are pairs, so the shorter list decides: three x and two y values give two samples.
    for (int i = 0; i < xs.size() && i < ys.size(); ++i)
        s.AddSample(xs.at(i).toDouble(), ys.at(i).toDouble());
    // From here on the arrays are independent; their lengths are not matched with the sample count
    // or with each other.
    fillArray(s.m_TimeStamps, d.value(QLatin1String("stamps")));
    fillArray(s.m_ErrorBarKeys, d.value(QLatin1String("eb_keys")));
    fillArray(s.m_ChildKeys, d.value(QLatin1String("child_keys")));
    fillArray(s.m_ManualTimes, d.value(QLatin1String("manual_times")));
    fillArray(s.m_MidPoints, d.value(QLatin1String("mid_points")));
    fillArray(s.m_ErrorBarUpper, d.value(QLatin1String("eb_upper")));
    fillArray(s.m_ErrorBarLower, d.value(QLatin1String("eb_lower")));
    fillArray(s.m_StdevMeans, d.value(QLatin1String("stdev_means")));
    fillArray(s.m_StdevValues, d.value(QLatin1String("stdev_values")));
}

void fillRun(CDataFolder &run, const QJsonObject &d)
{
    run.m_Name = stringField(d, "name");
    run.m_Key = d.value(QLatin1String("key")).toInt(0);
    fillArray(run.m_BranchKeys, d.value(QLatin1String("branch_keys")));
    // Each pair is [frame, sample index]: [12, 30] adds frame 12 with sample 30. An absent second
    // element reads as 0.
    for (const QJsonValue &pair : d.value(QLatin1String("pairs")).toArray())
        run.AddVideoFrameAndSampleIndex(pair.toArray().at(0).toInt(), pair.toArray().at(1).toInt());
    run.m_bVideoAnalysis = d.value(QLatin1String("video_analysis")).toBool(false);
    run.m_VideoPath = stringField(d, "video_path");
}

// Writes every key, even for defaults and empty arrays. A description that left keys out therefore
// differs from the one read back, although both stand for the same series.
QJsonObject describeSeries(CDataBranch &s)
{
    QJsonObject d;
    d[QLatin1String("name")] = stringValue(s.m_Name);
    d[QLatin1String("unit")] = stringValue(s.m_Unit);
    d[QLatin1String("function_name")] = stringValue(s.m_FunctionName);
    d[QLatin1String("interval")] = s.m_Interval;
    d[QLatin1String("sensor_index")] = s.m_SensorIndex;
    d[QLatin1String("measurement_index")] = s.m_MeasurementIndex;
    d[QLatin1String("unit_prefix")] = s.m_UnitPrefix;
    d[QLatin1String("key")] = s.m_Key;
    d[QLatin1String("eb_owner")] = s.m_ErrorBarOwnerKey;
    d[QLatin1String("parent")] = s.m_ParentKey;
    d[QLatin1String("rate_code")] = s.m_RateCode;
    d[QLatin1String("mid_points_key")] = s.m_MidPointsKey;
    d[QLatin1String("systolic")] = double(s.m_Systolic);
    d[QLatin1String("diastolic")] = double(s.m_Diastolic);
    d[QLatin1String("mean_arterial")] = double(s.m_MeanArterial);
    d[QLatin1String("pulse")] = s.m_Pulse;
    d[QLatin1String("eb_kind")] = s.m_ErrorBarKind;
    d[QLatin1String("upper_percent")] = s.m_UpperPercent;
    d[QLatin1String("lower_percent")] = s.m_LowerPercent;
    d[QLatin1String("x")] = toJson(s.m_X.Snapshot());
    d[QLatin1String("y")] = toJson(s.m_Y.Snapshot());
    d[QLatin1String("stamps")] = toJson(s.m_TimeStamps.Snapshot());
    d[QLatin1String("eb_keys")] = toJson(s.m_ErrorBarKeys.Snapshot());
    d[QLatin1String("child_keys")] = toJson(s.m_ChildKeys.Snapshot());
    d[QLatin1String("manual_times")] = toJson(s.m_ManualTimes.Snapshot());
    d[QLatin1String("mid_points")] = toJson(s.m_MidPoints.Snapshot());
    d[QLatin1String("eb_upper")] = toJson(s.m_ErrorBarUpper.Snapshot());
    d[QLatin1String("eb_lower")] = toJson(s.m_ErrorBarLower.Snapshot());
    d[QLatin1String("stdev_means")] = toJson(s.m_StdevMeans.Snapshot());
    d[QLatin1String("stdev_values")] = toJson(s.m_StdevValues.Snapshot());
    return d;
}

QJsonObject describeRun(CDataFolder &run)
{
    QJsonObject d;
    d[QLatin1String("name")] = stringValue(run.m_Name);
    d[QLatin1String("key")] = run.m_Key;
    d[QLatin1String("branch_keys")] = toJson(run.m_BranchKeys.Snapshot());
    QJsonArray pairs;
    // Same element order as fillRun reads, so the result can be fed back to it.
    for (const auto &pair : run.m_VideoFrameSamples)
        pairs.append(QJsonArray{pair.first, pair.second});
    d[QLatin1String("pairs")] = pairs;
    d[QLatin1String("video_analysis")] = run.m_bVideoAnalysis;
    d[QLatin1String("video_path")] = stringValue(run.m_VideoPath);
    return d;
}

QByteArray saveSeries(CDataBranch &series)
{
    QByteArray bytes;
    // The stream writes straight into the byte array, so the bytes are complete once SaveToFile
    // returns, without a flush.
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    series.SaveToFile(&stream);
    return bytes;
}

QByteArray saveRun(CDataFolder &run)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    run.SaveToFile(&stream);
    return bytes;
}

} // namespace quvarin::test
