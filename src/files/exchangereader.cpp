// The reader of mobile exchange files ("qvd") and share files ("qvs"), and of the two older
// versions of the format. Share files arrive by e-mail from other users: every length, count and
// position is checked against the data before it is used, and reading always moves forward.

#include "files/exchangeformat.h"
#include "files/workspacefile.h"
#include "files/workspaceloader.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "graph/graphwindow.h"
#include "logger/globaltable.h"
#include "sensors/sensorinfo.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace exchangeformat;
using namespace workspacefile;

namespace
{

// Values are appended in slices: one lock per slice and never a second copy of a long array.
constexpr int ArraySlice = 64 * 1024;
// Special-series id that record 1009 gives.
constexpr int SharedSpecialSeries = 20480;

// A position outside the data reads as 0, so the integer readers can run over a cut end. Callers
// that must tell a missing byte from a zero compare positions with the size themselves.
quint8 byteAt(const QByteArray &data, qint64 position)
{
    return position >= 0 && position < data.size() ? quint8(data.at(int(position))) : 0;
}

// count little-endian bytes from the position; those past the end read as 0.
quint64 littleEndian(const QByteArray &data, qint64 position, int count)
{
    quint64 value = 0;
    // Starts at the highest byte, so the bytes 04 00 give 4.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | byteAt(data, position + i);
    return value;
}

// The high byte comes first: 03 20 gives 800. Bytes past the end read as 0 here too.
quint64 bigEndian(const QByteArray &data, qint64 position, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | byteAt(data, position + i);
    return value;
}

// The text ends at its length, at the first zero byte or at the end of the data, whichever comes
// first. A length of 0 or less gives an empty string.
QString utf8Text(const QByteArray &data, qint64 position, qint64 length)
{
    if (length <= 0 || position < 0 || position >= data.size())
        return QString();
    const qint64 end = std::min<qint64>(position + length, data.size());
    const char *start = data.constData() + position;
    const void *zero = std::memchr(start, 0, size_t(end - position));
    const qint64 used = zero ? static_cast<const char *>(zero) - start : end - position;
    return QString::fromUtf8(start, int(used));
}

// Appends count values of valueSize bytes from the position, as far as they lie in the data;
// read converts the bytes of one value.
template <typename Read>
void appendValues(const QByteArray &data, qint64 position, qint64 count, int valueSize, CSafeArray<double> &values,
    Read read)
{
    // The division drops a value that is cut at the end: 20 remaining bytes hold two 8-byte
    // values. A position past the end gives no room, and a negative count then stops at the test
    // of n.
    const qint64 room = std::max<qint64>(0, (data.size() - position) / valueSize);
    const int n = int(std::min(count, room));
    if (n <= 0)
        return;
    values.Reserve(values.GetSize() + n);
    QVector<double> slice;
    const uchar *bytes = reinterpret_cast<const uchar *>(data.constData() + position);
    for (int first = 0; first < n; first += ArraySlice) {
        const int part = std::min(ArraySlice, n - first);
        slice.resize(part);
        for (int i = 0; i < part; ++i)
            slice[i] = read(bytes + qint64(first + i) * valueSize);
        values.Append(slice);
    }
}

// The bytes may lie at any address, so they are read as an integer and copied into the double
// instead of being accessed through a double pointer.
double littleEndianDouble(const uchar *bytes)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double bigEndianFloat(const uchar *bytes)
{
    const quint32 bits = qFromBigEndian<quint32>(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Tags that write into the current series. parseRecords passes over them while there is none,
// which is why its cases use the series without a null test; a new tag that touches the series has
// to be added here.
bool needsSeries(quint16 tag)
{
    switch (tag) {
    case TagSeriesName:
    case TagSensorId:
    case TagUnitPrefix:
    case TagXValues:
    case TagYValues:
    case TagUnit:
    case TagRateCode:
    case TagSpecialSeries:
    case TagMeasurement:
    case TagSystolic:
    case TagDiastolic:
    case TagMeanArterial:
    case TagPulse:
        return true;
    default:
        return false;
    }
}

// Records that move on by a fixed step, whatever their length says; 0 for the others.
int fixedStep(quint16 tag)
{
    switch (tag) {
    case TagSensorId:
    case TagUnitPrefix:
    case TagReserved811:
    case TagRateCode:
    case TagSpecialSeries:
    case TagMeasurement:
    case TagSystolic:
    case TagDiastolic:
    case TagMeanArterial:
        // The steps include the six header bytes: 10 leaves four bytes of value, 14 leaves eight,
        // 7 leaves one and 8 leaves two.
        return 10;
    case TagMinimum:
    case TagMaximum:
        return 14;
    case TagFlag:
        return 7;
    case TagPulse:
        return 8;
    default:
        return 0;
    }
}

// A pressure cut towards zero, as text; a value no int holds (from a damaged file) is not cast.
QString wholePart(float value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const double whole = std::trunc(double(value));
    // Truncating -0.4 gives a negative zero, which would print with its sign; the test turns it
    // into plain 0. 120.9 gives 120.
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

// The interval is looked up from the code and not read from the file, so a series' rate code and
// interval agree.
double rateInterval(int rateCode)
{
    return CGlobalTable().GlobalExperimentInterval(short(rateCode), 1).interval;
}

} // namespace

// The result is signed: a length or count with its top bit set comes back negative, and the
// parsers' tests for values below 0 rely on that.
int CWorkspaceLoader::readInt(QByteArray &data, unsigned int position)
{
    return int(quint32(littleEndian(data, position, 4)));
}

quint16 CWorkspaceLoader::readShort(QByteArray &data, unsigned int position)
{
    return quint16(littleEndian(data, position, 2));
}

// The bits are copied, not converted: the bytes 00 00 80 3F give 1.0.
float CWorkspaceLoader::readFloat(QByteArray &data, unsigned int position)
{
    const quint32 bits = quint32(littleEndian(data, position, 4));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CWorkspaceLoader::readDouble(QByteArray &data, unsigned int position)
{
    const quint64 bits = littleEndian(data, position, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The length counts UTF-8 bytes, not characters.
QString CWorkspaceLoader::readStringWByteLength(int length, QByteArray &data, unsigned int position)
{
    return utf8Text(data, position, length);
}

QString CWorkspaceLoader::readString(int length, QByteArray &data, unsigned int position)
{
    return utf8Text(data, position, length);
}

// Reads a count record and the value record behind it, and returns where reading goes on, or -1
// for a negative count. From p, the count is at p + 6, the second tag at p + 10 and the values
// start at p + 16, so three values end at p + 40. The result can lie past the end of the data; the
// caller has to compare it with the size.
qint64 CWorkspaceLoader::readArray(QByteArray &data, unsigned int position, CSafeArray<double> &values)
{
    const qint64 p = position;
    // Without the count tag only one header is stepped over and the values stay as they were.
    if (readShort(data, position) != TagArrayCount)
        return p + RecordHeader;
    const qint64 count = readInt(data, position + 6);
    if (readShort(data, position + 10) != TagArrayValues)
        return p + 16;
    // A negative count would move the reading backwards.
    if (count < 0)
        return -1;
    appendValues(data, p + 16, count, 8, values, littleEndianDouble);
    // The step follows the stated count, not the number of values appended. An array that is cut
    // short therefore ends past the data and the caller reports it, while the values that were
    // present stay in the series.
    return p + 16 + 8 * count;
}

void CWorkspaceLoader::FixQuvarRateCode(QString text, int *rateCode, double *interval)
{
    struct Rate {
        const char *first;
        bool seconds;
        int code;
        double interval;
    };
    // The old format's own table, the first match wins ("10" and "sec" is 0.1 s).
    static const Rate rates[] = {
        { "1 hour", false, 1, 3600 },
        { "30 min", false, 2, 1800 },
        { "10 min", false, 3, 600 },
        { "1 min", false, 4, 60 },
        { "100,000", true, 14, 0.00001 },
        { "10,000", true, 13, 0.0001 },
        { "1,000", true, 12, 0.001 },
        { "500", true, 11, 0.002 },
        { "100", true, 10, 0.01 },
        { "50", true, 9, 0.02 },
        { "25", true, 8, 0.04 },
        { "10", true, 5, 0.1 },
        { "1", true, 6, 1 },
    };
    const bool seconds = text.contains(QLatin1String("sec"));
    for (const Rate &rate : rates) {
        // This is a substring test, so a longer number must stand before those it contains: "500"
        // also holds "50", and "100" also holds "10" and "1". The minute and hour entries need no
        // "sec". A text that matches nothing gets code 0 and interval 1.
        if (text.contains(QLatin1String(rate.first)) && (!rate.seconds || seconds)) {
            *rateCode = rate.code;
            *interval = rate.interval;
            return;
        }
    }
    *rateCode = 0;
    *interval = 1;
}

int CWorkspaceLoader::loadWorkspaceFromQvdFile(QFile &file)
{
    return loadWorkspaceFromQvdFile_new(file);
}

int CWorkspaceLoader::loadWorkspaceShareFile(QFile &file)
{
    // Cleared first, so that a key left by an earlier file is not taken for this one when the new
    // file has no share text or fails the version check.
    m_lastShareFolderKey = -1;
    return loadWorkspaceFromQvdFile_new(file);
}

int CWorkspaceLoader::loadWorkspaceFromQvdFile_new(QFile &file)
{
    // Reading starts at the beginning, wherever the caller left the file.
    file.seek(0);
    QByteArray data = file.readAll();
    return loadExchangeData(data);
}

int CWorkspaceLoader::loadExchangeData(QByteArray &data)
{
    const int result = versionCheck(data);
    // The records start at 8, after the version record's six header bytes and its two-byte value.
    return result == Done ? loadQvdFileVersion_TLV(data, 8) : result;
}

int CWorkspaceLoader::versionCheck(QByteArray &data)
{
    // The empty test is needed on its own: missing bytes read as 0, and 0 is the version tag. A
    // file that does not begin with that tag is refused without a message; a wrong version number
    // also shows the warning.
    if (data.isEmpty() || readShort(data, 0) != TagVersion)
        return NoFileName;
    if (data.size() <= 6 || readShort(data, 6) != FormatVersion) {
        CPrompt::warning(m_pWorkspace, QStringLiteral("Quvarin"),
            tr("Sorry, this file is not supported by your version of Quvarin.\r\n Try upgrading to the most "
               "recent version of Quvarin and try again"));
        return NoFileName;
    }
    return Done;
}

// Windows open only for a run with a share text. For other files the runs are created in the data
// manager and the result is Done, but nothing is shown from here.
int CWorkspaceLoader::loadQvdFileVersion_TLV(QByteArray &data, unsigned int position)
{
    ExchangeParse parse;
    const int result = parseRecords(data, position, parse);
    // A cut or damaged file must not look complete: what it held stays, nothing opens for it.
    if (result == Done && parse.run && !parse.shareText.isEmpty())
        openSharedRun(parse);
    return result;
}

CDataFolder *CWorkspaceLoader::newRun(ExchangeParse &parse)
{
    CDataManager *data = CDataManager::m_pDataManager;
    if (!data)
        return nullptr;
    parse.run = data->CreateDataFolder();
    // The name record comes before its run record, so the name waits in a member until the run
    // exists.
    parse.run->m_Name = m_pendingRunName;
    // checkShareFile deletes its temporary runs by this list, so each run made while parsing must
    // be entered.
    parse.createdRuns << parse.run->m_Key;
    // Values that follow before the new run has a series of its own must not land in the last
    // series of the previous run.
    parse.series = nullptr;
    return parse.run;
}

// Needs parse.run. A run exists only when newRun found the data manager, so the manager is not
// tested again. The branch starts without a sensor, and the records after it fill it in.
CDataBranch *CWorkspaceLoader::newSeries(ExchangeParse &parse)
{
    CDataManager *data = CDataManager::m_pDataManager;
    const int key = data->CreateDataBranch(CDataManager::NoSensor, -1, -1, -1, parse.run->m_Key);
    // The run has to know the key: the plots and the share check reach the series through the
    // run's branch keys.
    parse.run->AddBranchKey(key);
    parse.series = data->GetDataBranch(key);
    return parse.series;
}

// Each turn works out where the next record starts: by the fixed step, by the end readArray
// reports, just past the header for containers, or by the stated length. Nesting is not tracked: a
// series goes to the run opened last and a value to the series opened last. Whatever was stored
// before StreamEnded stays in the data manager, so a caller that does not want it must delete it.
int CWorkspaceLoader::parseRecords(QByteArray &data, qint64 position, ExchangeParse &parse)
{
    const qint64 size = data.size();
    qint64 pos = position;
    while (pos < size) {
        // A record whose tag and length are cut is damage as well.
        if (pos + RecordHeader > size)
            return StreamEnded;
        const unsigned int at = unsigned(pos);
        const quint16 tag = readShort(data, at);
        const qint64 length = readInt(data, at + 2);
        const qint64 payload = pos + RecordHeader;
        const qint64 byLength = payload + length;
        // Four bytes stand between the header and the text, so a length of 9 means five bytes of
        // text at offset 10. Limiting the length to the data size keeps the cast to int in range.
        const auto text = [&] { return readString(int(std::min<qint64>(length - 4, size)), data, at + 10); };

        CDataBranch *series = parse.series;
        // Evaluated before the switch, so a record that comes too early is still stepped over by
        // its length and the records behind it stay readable.
        const bool missing = ((tag == TagSeries || tag == TagShareText) && !parse.run)
            || (needsSeries(tag) && !series);
        qint64 next = byLength;
        if (missing) {
            // Nothing to put it in: passed over.
        } else if (const int step = fixedStep(tag)) {
            next = pos + step;
            switch (tag) {
            case TagSensorId:
                series->m_SensorID = readInt(data, at + 6);
                // Without the sensor table the index is -1, but the id is kept.
                series->m_SensorIndex
                    = CSensorInfo::p_sensorInfo ? CSensorInfo::p_sensorInfo->GetIndexbyID(series->m_SensorID) : -1;
                break;
            case TagUnitPrefix:
                series->m_UnitPrefix = short(readInt(data, at + 6));
                break;
            case TagRateCode:
                series->m_RateCode = readInt(data, at + 6);
                series->m_Interval = rateInterval(series->m_RateCode);
                break;
            case TagSpecialSeries:
                // Only the value 1 has an effect. It replaces the index that the sensor id record
                // set, so of these two records the later one in the file decides.
                if (readInt(data, at + 6) == 1)
                    series->m_SensorIndex = SharedSpecialSeries;
                break;
            case TagMeasurement:
                series->m_MeasurementIndex = readInt(data, at + 6);
                break;
            case TagSystolic:
                series->m_Systolic = readFloat(data, at + 6);
                break;
            case TagDiastolic:
                series->m_Diastolic = readFloat(data, at + 6);
                break;
            case TagMeanArterial:
                series->m_MeanArterial = readFloat(data, at + 6);
                break;
            case TagPulse:
                series->m_Pulse = short(readShort(data, at + 6));
                // The text is put together from the pressures read so far, so their three records
                // have to come before the pulse. A pulse of 0 leaves the annotation as it was.
                if (series->m_Pulse != 0) {
                    series->m_AnnotationText = QStringLiteral("%1:  %2 %3\n%4:  %5 %6\n%7:  %8 %9\n%10  %11 %12 ")
                                                   .arg(tr("Systolic Pressure"))
                                                   .arg(wholePart(series->m_Systolic))
                                                   .arg(tr("mmHg"), tr("Diastolic Pressure"))
                                                   .arg(wholePart(series->m_Diastolic))
                                                   .arg(tr("mmHg"), tr("MAP (Mean Arterial Pressure)"))
                                                   .arg(wholePart(series->m_MeanArterial))
                                                   .arg(tr("mmHg"), tr("Pulse:"))
                                                   .arg(series->m_Pulse)
                                                   .arg(tr("bpm"));
                }
                break;
            default:
                break;
            }
        } else {
            switch (tag) {
            case TagRun:
                next = payload;
                // Without a data manager there is no run to enter. The record is then stepped over
                // by its length, which is 0 for a container and leads to the same place.
                if (!newRun(parse))
                    next = byLength;
                break;
            case TagSeries:
                next = payload;
                newSeries(parse);
                break;
            case TagXValues:
            case TagYValues:
                // The count inside the array decides where reading goes on; the length in the X or
                // Y header is not used.
                next = readArray(data, unsigned(payload), tag == TagXValues ? series->m_X : series->m_Y);
                if (next < 0)
                    return StreamEnded;
                break;
            case TagBaseName:
            case TagRateText:
                if (length >= 0)
                    text();
                break;
            case TagRunName:
                // This names the next run record; a run that is already open keeps its name.
                if (length >= 0)
                    m_pendingRunName = text();
                break;
            case TagSeriesName:
                if (length >= 0)
                    series->m_Name = text();
                break;
            case TagUnit:
                if (length >= 0)
                    series->m_Unit = text();
                break;
            case TagNotes:
                if (length >= 0)
                    parse.notes = text();
                break;
            case TagShareText:
                if (length >= 0) {
                    parse.shareText = text();
                    // Set during parsing because checkShareFile never gets to openSharedRun and
                    // still has to find the run.
                    m_lastShareFolderKey = parse.run->m_Key;
                }
                break;
            default:
                // These containers are entered by stepping over the header alone, so their inner
                // records are read as if they stood at the top level. Other unknown tags are
                // skipped whole by their length.
                if (tag >= TagFirstContainer && tag <= TagLastContainer)
                    next = payload;
                break;
            }
            // A negative length would move the reading backwards and could repeat the same records
            // forever. Length 0 still advances by the six header bytes. Records that do not move
            // by their length are not held to this test.
            if (next == byLength && length < 0)
                return StreamEnded;
        }
        // Records passed over for want of a run or series skip the branch above, so they need the
        // same test.
        if (missing && length < 0)
            return StreamEnded;
        // Ending exactly at the size is the normal end; anything beyond it means the last payload
        // is cut.
        if (next > size)
            return StreamEnded;
        pos = next;
    }
    return Done;
}

// The share name and key are set even without a workspace; only the windows are left out then.
void CWorkspaceLoader::openSharedRun(ExchangeParse &parse)
{
    CDataFolder *run = parse.run;
    run->m_ShareName = parse.shareText;
    m_lastShareFolderKey = run->m_Key;
    CWindowsManager *workspace = m_pWorkspace;
    if (!workspace)
        return;
    workspace->ShowGraphWindow();
    CGraphWindow *graph = workspace->m_pCurrentGraph;
    if (graph) {
        // The graph stays hidden while its plots are added and the windows are arranged, and is
        // shown again once both are done.
        graph->hide();
        QList<int> keys;
        for (int key : run->m_BranchKeys.Snapshot())
            keys << key;
        graph->AddPlotsFromKeyArray(keys);
    }
    workspace->InitWindowsArrangement();
    if (graph) {
        graph->show();
        graph->UpdateInternalrect();
        graph->postLoadFromFile();
    }
    workspace->ShowNotesWindowWithText(parse.notes);
}

// Returns CannotOpen, 1 when the shared run passes verifyShareData, and 0 for everything else,
// including a damaged file or one without share text. The two indexes are written only when the
// run has a first series, so the caller must give them start values. The file's runs exist in the
// real data manager while the check lasts, and the version warning can still appear.
int CWorkspaceLoader::checkShareFile(CWindowsManager *workspace, QString path, int *sensorIndex, int *measurementIndex)
{
    m_pWorkspace = workspace;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    m_lastShareFolderKey = -1;
    QByteArray bytes = file.readAll();
    file.close();
    CDataManager *data = CDataManager::m_pDataManager;
    // Parsed without the end step: the check opens no window, and every run it made goes again.
    ExchangeParse parse;
    int result = 0;
    if (data && versionCheck(bytes) == Done && parseRecords(bytes, 8, parse) == Done) {
        if (CDataFolder *run = lastShareFolder()) {
            result = data->verifyShareData(run) ? 1 : 0;
            if (CDataBranch *first = data->GetDataBranchAt(run->m_BranchKeys, 0)) {
                *sensorIndex = first->m_SensorIndex;
                *measurementIndex = first->m_MeasurementIndex;
            }
        }
    }
    if (data) {
        // Runs after a failed parse too, since a damaged file can have created runs before the
        // damage was met.
        for (int key : std::as_const(parse.createdRuns))
            data->DeleteDataFolder(key);
    }
    // The run behind this key has just been deleted.
    m_lastShareFolderKey = -1;
    return result;
}

// Reached only when an older file was read to its end, and needs no share text. With several runs
// in the file the last one is plotted; the others stay in the data manager.
void CWorkspaceLoader::openLegacyRun(ExchangeParse &parse)
{
    if (!parse.run || !m_pWorkspace)
        return;
    m_pWorkspace->ShowGraphWindow();
    if (CGraphWindow *graph = m_pWorkspace->m_pCurrentGraph) {
        QList<int> keys;
        for (int key : parse.run->m_BranchKeys.Snapshot())
            keys << key;
        graph->AddPlotsFromKeyArray(keys);
    }
    m_pWorkspace->ShowNotesWindowWithText(parse.notes);
}

// In this version a tag is followed directly by its value or count, without a general length
// field, so each tag needs its own step. Values stored before damage is found remain, but the
// windows open only after the whole file was read.
int CWorkspaceLoader::loadQvdFileVersion_2(QByteArray &data, unsigned int position)
{
    ExchangeParse parse;
    const qint64 size = data.size();
    qint64 pos = position;
    while (pos < size) {
        const unsigned int at = unsigned(pos);
        const quint16 tag = readShort(data, at);
        CDataBranch *series = parse.series;
        // Containers and unknown tags advance by the two tag bytes alone, so reading goes on with
        // the bytes right behind them.
        qint64 next = pos + 2;
        switch (tag) {
        case TagBaseName:
        case TagSeriesName:
        case TagRateText:
        case TagUnit: {
            const qint64 n = readInt(data, at + 2);
            if (n < 0)
                return StreamEnded;
            next = pos + 6 + n;
            // The next position is already set, so leaving here passes over a text that has no
            // series to go to.
            if (!series && tag != TagBaseName)
                break;
            const QString text = readString(int(std::min(n, size)), data, at + 6);
            if (tag == TagSeriesName) {
                series->m_Name = text;
            } else if (tag == TagUnit) {
                series->m_Unit = text;
            } else if (tag == TagRateText) {
                FixQuvarRateCode(text, &series->m_RateCode, &series->m_Interval);
            }
            break;
        }
        case TagRun:
            newRun(parse);
            break;
        case TagSeries:
            if (parse.run)
                newSeries(parse);
            break;
        case TagUnitPrefix:
            // Four bytes follow the tag, and the prefix is in the last two with the high byte
            // first: 00 00 00 03 gives 3. The rate code further down is little-endian.
            next = pos + 6;
            if (series)
                series->m_UnitPrefix = short(bigEndian(data, pos + 4, 2));
            break;
        case TagXValues:
        case TagYValues: {
            // An array without a series still has to be walked to find its end; its values go into
            // this throwaway array.
            CSafeArray<double> ignored;
            next = readArray(data, at + 2, !series ? ignored : tag == TagXValues ? series->m_X : series->m_Y);
            if (next < 0)
                return StreamEnded;
            break;
        }
        case TagMinimum:
        case TagMaximum:
            next = pos + 10;
            break;
        case TagReserved811:
        case TagSpecialSeries:
            next = pos + 6;
            break;
        case TagFlag:
            next = pos + 3;
            break;
        case TagRateCode:
            next = pos + 6;
            if (series) {
                series->m_RateCode = readInt(data, at + 2);
                series->m_Interval = rateInterval(series->m_RateCode);
            }
            break;
        case TagNotes: {
            // The old writer's notes text begins with its own count.
            const qint64 n = readInt(data, at + 2);
            if (n < 0)
                return StreamEnded;
            parse.notes = readString(int(std::min(n, size)), data, at + 2);
            next = pos + 2 + n;
            break;
        }
        default:
            break;
        }
        // Steps taken from counts can lead past the data, which means that the record is cut.
        if (next > size)
            return StreamEnded;
        pos = next;
    }
    openLegacyRun(parse);
    return Done;
}

// Numbers in this version have the high byte first: tags, text and array counts, and the four-byte
// floats of the arrays. Texts and arrays have marker bytes before their counts.
int CWorkspaceLoader::loadQvdFileVersion_1(QByteArray &data, unsigned int position)
{
    constexpr quint8 ArrayMarker = 0x75;
    constexpr quint8 BackReference = 0x71;
    ExchangeParse parse;
    const qint64 size = data.size();
    qint64 pos = position;
    // A serialized text: its marker after the tag, its count and bytes; where reading goes on.
    const auto readText = [&](qint64 countAt, QString *text) -> qint64 {
        // A back reference carries no text of its own. The result is empty and the record takes
        // nine bytes, counted from its tag. The test applies only where the count would follow the
        // marker directly, which leaves out the special series record.
        if (countAt == pos + 3 && byteAt(data, pos + 2) == BackReference) {
            text->clear();
            return pos + 9;
        }
        const qint64 n = qint64(bigEndian(data, countAt, 2));
        *text = utf8Text(data, countAt + 2, n);
        // Two more bytes follow the text. With the count at pos + 3 and five bytes of text,
        // reading goes on at pos + 12. The count is unsigned, so this cannot step back.
        return countAt + 2 + n + 2;
    };
    while (pos < size) {
        const quint16 tag = quint16(bigEndian(data, pos, 2));
        CDataBranch *series = parse.series;
        qint64 next = pos + 2;
        QString text;
        switch (tag) {
        case TagBaseName:
            next = readText(pos + 3, &text);
            break;
        case TagSeriesName:
        case TagRateText:
        case TagUnit:
            next = readText(pos + 3, &text);
            if (!series)
                break;
            if (tag == TagSeriesName)
                series->m_Name = text;
            else if (tag == TagUnit)
                series->m_Unit = text;
            else
                FixQuvarRateCode(text, &series->m_RateCode, &series->m_Interval);
            break;
        case TagNotes:
            next = readText(pos + 3, &parse.notes);
            break;
        case TagSpecialSeries:
            // The text is read only to find the end of the record, as its count sits at a fixed
            // distance from the tag. The series is not changed.
            next = readText(pos + 85, &text);
            break;
        case TagRun:
            newRun(parse);
            break;
        case TagSeries:
            if (parse.run)
                newSeries(parse);
            break;
        case TagUnitPrefix:
            next = pos + 6;
            if (series)
                series->m_UnitPrefix = short(bigEndian(data, pos + 4, 2));
            break;
        case TagXValues:
        case TagYValues: {
            // Without the array marker the place of the count is unknown, and so is the next
            // record. Reading stops here, and no window opens for what was read before.
            if (byteAt(data, pos + 2) != ArrayMarker) {
                // The built-in address serves when the settings object does not exist. The address
                // is escaped because it becomes part of an HTML link.
                const QString address = CSettings::m_pSettings
                    ? CSettings::m_pSettings->mailRelayConfig().m_supportAddress
                    : QString::fromLatin1(CSettings::kDefaultSupportAddress);
                CPrompt::information(m_pWorkspace, QStringLiteral("Quvarin"),
                    tr("Sorry, Quvar cannot open this file. Try upgrading to a more recent version of Quvarin. If "
                       "that doesn't help you can contact support at %1")
                        .arg(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address.toHtmlEscaped())));
                return StreamEnded;
            }
            // With a back reference behind the marker the count is at pos + 8. Otherwise a block
            // of variable size comes first, with its 16-bit length at pos + 4: a length of 2 puts
            // the count at pos + 21.
            const qint64 countAt = byteAt(data, pos + 3) == BackReference
                ? pos + 8
                : pos + 19 + qint64(bigEndian(data, pos + 4, 2));
            // The cast to a signed 32-bit value makes a count with its top bit set negative, so
            // the test below catches it.
            const qint64 count = qint32(quint32(bigEndian(data, countAt, 4)));
            if (count < 1) {
                // An empty array ends right behind its count, without the six closing bytes that
                // follow stored values.
                next = countAt + 4;
                break;
            }
            CSafeArray<double> ignored;
            appendValues(data, countAt + 4, count, 4,
                !series ? ignored : tag == TagXValues ? series->m_X : series->m_Y, bigEndianFloat);
            // Three values give countAt + 22: the count, twelve bytes of floats and six closing
            // bytes. The count is held in 64 bits, so a huge one cannot overflow and is caught by
            // the size test below.
            next = countAt + 4 + 4 * count + 6;
            break;
        }
        case TagMinimum:
        case TagMaximum:
        case TagReserved811:
            next = pos + 6;
            break;
        case TagFlag:
            next = pos + 3;
            break;
        default:
            break;
        }
        if (next > size)
            return StreamEnded;
        pos = next;
    }
    openLegacyRun(parse);
    return Done;
}
