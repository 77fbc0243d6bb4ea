// The writers of the mobile exchange file ("qvd", every run for the mobile app) and of the share
// file ("qvs", one run for another copy of the program to compare with).

#include "files/exchangeformat.h"
#include "files/workspacefile.h"
#include "files/workspacesaver.h"

#include "app/savefile.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "sensors/sensorinfo.h"
#include "shell/filedialog.h"
#include "shell/windowsmanager.h"

#include <QDataStream>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

using namespace exchangeformat;
using namespace workspacefile;

namespace
{

// Values go out in slices: one lock per slice, and no second copy of a long series.
constexpr int ArraySlice = 64 * 1024;

// Copies the bit pattern with memcpy, since reading a float through an integer pointer is
// undefined in C++. 1.0f gives 0x3F800000, which a little-endian stream writes as 00 00 80 3F.
quint32 floatBits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Starts a record with two bytes of tag and four bytes of length. Any value has to be written by
// the caller straight afterwards, and nothing here checks it against the length.
void putHeader(QDataStream &stream, quint16 tag, qint32 length)
{
    stream << tag << length;
}

void putInt(QDataStream &stream, quint16 tag, qint32 value)
{
    stream << tag << qint32(4) << value;
}

// Eight bytes reach the file only while the stream is in double precision. In single precision
// QDataStream would write 4 and the stated length would be wrong, so prepare() has to run first.
void putDouble(QDataStream &stream, quint16 tag, double value)
{
    stream << tag << qint32(8) << value;
}

// Floats as their 4 raw bytes: the stream's double precision would write 8.
void putFloat(QDataStream &stream, quint16 tag, float value)
{
    stream << tag << qint32(4) << floatBits(value);
}

// The record length also covers the byte count stored ahead of the text: "abc" gives length 7,
// count 3 and then 3 bytes. Sizes are UTF-8 bytes, not characters. An empty text still gives a
// record, of length 4.
void putText(QDataStream &stream, quint16 tag, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    stream << tag << qint32(utf8.size() + 4) << qint32(utf8.size());
    stream.writeRawData(utf8.constData(), utf8.size());
}

void putVersion(QDataStream &stream)
{
    stream << quint16(TagVersion) << qint32(2) << quint16(FormatVersion);
}

// Opens the stream on the save file the way every exchange file is written.
void prepare(QDataStream &stream)
{
    // QDataStream is big-endian by default, so this must be set before the first record is
    // written.
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// A failed stream ends the test before commit() is reached, so an incomplete file is not
// committed. The error text is fetched before the writing is cancelled. A failed commit returns
// CannotOpen as well, so only the text tells it from a file that did not open.
int finish(CSaveFile &file, const QDataStream &stream, QString &error)
{
    if (stream.status() != QDataStream::Ok || !file.commit()) {
        error = file.failureText();
        file.cancelWriting();
        return CannotOpen;
    }
    return Done;
}

} // namespace

QString CWorkspaceSaver::suggestedFrom(const QString &name, const QString &suffix)
{
    // Looked for in the file name only: a folder called "swk-files" keeps its name.
    const int nameStart = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
    // A workspace's own ending is the one replaced: "swkdemo.swk" suggests "swkdemo.qvd".
    const int at = name.endsWith(QLatin1Char('.') + s_dataFileSuffix, Qt::CaseInsensitive)
        ? name.size() - s_dataFileSuffix.size()
        : name.indexOf(s_dataFileSuffix, nameStart, Qt::CaseInsensitive);
    // The cut falls behind the dot, so the suffix is passed without one. A name in which the
    // ending is not found comes back unchanged.
    return at < 0 ? name : name.left(at) + suffix;
}

// The result starts with a space and already holds the dot before the suffix, so callers put their
// text directly in front. Half past two in the afternoon ends in "14.30.00." plus the suffix; dots
// part the time because Windows allows no colons in file names.
QString CWorkspaceSaver::datedSuffix(const QString &suffix) const
{
    const QDateTime now = m_clock();
    return QStringLiteral(" %1 %2.").arg(now.date().toString(QStringLiteral("yyyy-MM-dd")),
               now.time().toString(QStringLiteral("hh.mm.ss")))
        + suffix;
}

// The suffix serves twice, in the filter pattern and as the dialog's own suffix argument. Both
// callers take an empty return as no file chosen.
QString CWorkspaceSaver::askForExchangeName(
    CWindowsManager *workspace, const QString &start, const QString &filterName, const QString &suffix)
{
    return CFileDialog::getSaveFileName(workspace, tr("Save Export File"), start,
        filterName + QStringLiteral(" (*.") + suffix + QLatin1Char(')'), suffix);
}

// Asks for a file, then writes the version, the base name and the runs in index order. A cancelled
// dialog returns before m_lastTarget and m_lastError change, so they keep their earlier values.
// Without a data manager the file holds just the version and the base name.
int CWorkspaceSaver::exportToMobileFile(CWindowsManager *workspace, QString name)
{
    // Must be set before the runs are written: writeRunRecords finds its series through this
    // member and writes none while it is null.
    m_pDataManager = CDataManager::m_pDataManager;
    QString start;
    if (!name.isEmpty()) {
        start = suggestedFrom(name, s_QuvarDataFileSuffix);
    } else {
        const QString folder = workspace ? workspace->getSV4FolderPath() : QString();
        start = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + s_dataFilePrefix
            + datedSuffix(s_QuvarDataFileSuffix);
    }
    const QString path
        = askForExchangeName(workspace, start, tr("Quvarin Mobile Files"), s_QuvarDataFileSuffix);
    if (path.isEmpty())
        return NoFileName;
    m_lastTarget = path;
    m_lastError.clear();

    CSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return CannotOpen;
    }
    QDataStream stream(&file);
    prepare(stream);
    putVersion(stream);
    // The base name of the name handed in (the saved workspace), not of the chosen file.
    putText(stream, TagBaseName, name.isEmpty() ? QString() : QFileInfo(name).baseName());
    if (CDataManager *data = m_pDataManager) {
        const int runs = data->GetNumDataFolders();
        for (int i = 0; i < runs; ++i) {
            if (CDataFolder *run = data->GetDataFolderByIndex(i))
                writeRunRecords(stream, run, QString());
        }
    }
    return finish(file, stream, m_lastError);
}

// The name goes ahead of the run marker, then each key adds a series with its derived series; keys
// without a series are skipped. Write failures stay in the stream's status, which finish() tests,
// so the Done returned here says nothing about them.
int CWorkspaceSaver::writeRunRecords(QDataStream &stream, CDataFolder *run, const QString &shareText)
{
    putText(stream, TagRunName, run->m_Name);
    putHeader(stream, TagRun, 0);
    CDataManager *data = m_pDataManager;
    for (int i = 0; data && i < run->m_BranchKeys.GetSize(); ++i) {
        if (CDataBranch *series = data->GetDataBranchAt(run->m_BranchKeys, i))
            exportDataBranchMobileFile(stream, series, shareText);
    }
    return Done;
}

// Writes to the given path without asking. A missing or empty run is turned down before the file
// is opened, so nothing at that path is touched.
int CWorkspaceSaver::saveShareFile(CWindowsManager *, QString name, QString shareText, CDataFolder *run)
{
    // A share file without series cannot be compared with anything.
    if (!run || run->GetNumberBranches() == 0)
        return NoFileName;
    m_pDataManager = CDataManager::m_pDataManager;
    m_lastTarget = name;
    m_lastError.clear();
    CSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return CannotOpen;
    }
    QDataStream stream(&file);
    prepare(stream);
    putVersion(stream);
    putText(stream, TagBaseName, QFileInfo(name).baseName());
    writeRunRecords(stream, run, shareText);
    return finish(file, stream, m_lastError);
}

// The run needs a series at its first key, because that series supplies the sensor part of the
// suggested name. This is tested before the dialog opens. Setting m_pDataManager, m_lastTarget and
// m_lastError is left to saveShareFile.
int CWorkspaceSaver::exportToShareFile(CWindowsManager *workspace, QString name, QString shareText, int runKey)
{
    CDataManager *data = CDataManager::m_pDataManager;
    CDataFolder *run = data ? data->GetDataFolder(runKey) : nullptr;
    CDataBranch *first = run ? data->GetDataBranchAt(run->m_BranchKeys, 0) : nullptr;
    if (!first)
        return NoFileName;
    QString start;
    if (!name.isEmpty()) {
        start = suggestedFrom(name, s_QuvarShareFileSuffix);
    } else {
        const QString folder = workspace ? workspace->getSV4FolderPath() : QString();
        start = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + shareText + QLatin1Char(' ')
            + tr("for", "Share file name: <group> for <sensor> on <date>") + QLatin1Char(' ') + first->m_Name
            + QLatin1Char(' ') + tr("on", "Share file name: <group> for <sensor> on <date>") + QLatin1Char(' ')
            + datedSuffix(s_QuvarShareFileSuffix);
    }
    const QString path
        = askForExchangeName(workspace, start, tr("Quvarin Share Files"), s_QuvarShareFileSuffix);
    if (path.isEmpty())
        return NoFileName;
    return saveShareFile(workspace, path, shareText, run);
}

// Puts a series and its derived series in one flat row of groups. Just the first carries the share
// text; the descendants get an empty one, which leaves that record out. Without a data manager the
// series goes out alone.
int CWorkspaceSaver::exportDataBranchMobileFile(QDataStream &stream, CDataBranch *series, QString shareText)
{
    writeSeriesGroup(stream, series, shareText);
    CDataManager *data = m_pDataManager;
    if (!data)
        return Done;
    // Depth first, each derived series once: child lists read from a file may loop.
    QList<int> descendants;
    data->GetAllBranchChildren(series, descendants);
    for (int key : std::as_const(descendants)) {
        if (CDataBranch *child = data->GetDataBranch(key))
            writeSeriesGroup(stream, child, QString());
    }
    return Done;
}

// Writes one series as a marker followed by its records in a fixed order. The share text near the
// front and the pressure records at the end are optional.
void CWorkspaceSaver::writeSeriesGroup(QDataStream &stream, CDataBranch *series, const QString &shareText)
{
    putHeader(stream, TagSeries, 0);
    if (!shareText.isEmpty())
        putText(stream, TagShareText, shareText);
    putInt(stream, TagSpecialSeries, 0);
    putInt(stream, TagUnitPrefix, series->m_UnitPrefix);
    putText(stream, TagSeriesName, series->m_Name);
    // 0 for a series without a catalogue record: no sensor carries that id.
    putInt(stream, TagSensorId, CSensorInfo::getDravionSensorID(series->m_SensorIndex));
    // A negative index is written as 0, so -1 and 0 look the same in the file.
    putInt(stream, TagMeasurement, std::max(series->m_MeasurementIndex, 0));
    putText(stream, TagUnit, series->m_Unit);
    putHeader(stream, TagFlag, 0);
    stream << quint8(1);
    putInt(stream, TagRateCode, series->m_RateCode);
    // The X and Y markers hold no data themselves. writeArray follows each with the same two
    // records, count and values, so only the marker ahead tells the arrays apart.
    putHeader(stream, TagXValues, 0);
    writeArray(stream, series->m_X);
    putHeader(stream, TagYValues, 0);
    writeArray(stream, series->m_Y);
    double smallest = 0.0;
    double largest = 0.0;
    FindMinMaxValues(&series->m_Y, smallest, largest);
    putDouble(stream, TagMinimum, smallest);
    putDouble(stream, TagMaximum, largest);
    // These four records go together: a systolic value of 0 or less leaves them all out.
    if (series->m_Systolic > 0) {
        putFloat(stream, TagSystolic, series->m_Systolic);
        putFloat(stream, TagDiastolic, series->m_Diastolic);
        putFloat(stream, TagMeanArterial, series->m_MeanArterial);
        putHeader(stream, TagPulse, 2);
        stream << qint16(series->m_Pulse);
    }
}

void CWorkspaceSaver::writeArray(QDataStream &stream, CSafeArray<double> &values)
{
    // The count is taken once: values a running logger appends meanwhile wait for the next file.
    const int count = values.GetSize();
    putHeader(stream, TagArrayCount, 0);
    stream << qint32(count);
    // 150000 values give a length of 1200000 bytes and go out in slices of 65536, 65536 and 18928.
    // An empty array gets a length of 0 and the loop does not run.
    putHeader(stream, TagArrayValues, qint32(8 * count));
    QVector<double> slice;
    for (int first = 0; first < count; first += ArraySlice) {
        const int n = values.CopyRange(first, std::min(ArraySlice, count - first), &slice);
        // A shorter copy (the array was cropped meanwhile) is padded: the length is written.
        slice.resize(std::min(ArraySlice, count - first));
        for (int i = n; i < slice.size(); ++i)
            slice[i] = NoValue;
        // writeRawData ignores the stream's byte order, so a big-endian machine has to swap the
        // values here.
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            qToLittleEndian<double>(slice.constData(), slice.size(), slice.data());
        stream.writeRawData(reinterpret_cast<const char *>(slice.constData()), int(slice.size() * sizeof(double)));
    }
}

// An empty series, or one holding just NoValue, returns the start values NoMinimum and NoValue.
// The search relies on real readings lying between NoValue and NoMinimum. The lock is held for the
// whole pass, which keeps out writers that take the same mutex.
void CWorkspaceSaver::FindMinMaxValues(CSafeArray<double> *values, double &smallest, double &largest)
{
    smallest = NoMinimum;
    largest = NoValue;
    std::lock_guard<std::mutex> lock(values->m_mutex);
    for (double v : std::as_const(values->m_list)) {
        if (v == NoValue)
            continue;
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
}

// Writes the byte count and the bytes, without tag or record length: "abc" takes 7 bytes here and
// 13 in putText.
void CWorkspaceSaver::writeString(QDataStream &stream, QString text)
{
    const QByteArray utf8 = text.toUtf8();
    stream << qint32(utf8.size());
    stream.writeRawData(utf8.constData(), utf8.size());
}

// On a stream set up by prepare(), 5 goes out as 02 00 00 00 05 00 with the length and as 05 00
// without it. The length is four bytes wide, as in putHeader.
void CWorkspaceSaver::writeShort(QDataStream &stream, short value, bool withLength)
{
    if (withLength)
        stream << qint32(2);
    stream << qint16(value);
}

void CWorkspaceSaver::writeInt(QDataStream &stream, int value, bool withLength)
{
    if (withLength)
        stream << qint32(4);
    stream << qint32(value);
}

void CWorkspaceSaver::writeFloat(QDataStream &stream, float value, bool withLength)
{
    if (withLength)
        stream << qint32(4);
    stream << floatBits(value);
}

// Takes two bytes, the same width as the tag in putHeader, so a length can follow directly.
void CWorkspaceSaver::writeIdentifier(QDataStream &stream, short tag)
{
    stream << qint16(tag);
}
