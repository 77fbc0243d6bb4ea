/*
 * Keeps one run's list of series keys and its links to a video, and writes and reads them as a
 * tagged stream. Series are looked up by key through the data manager at each use, so totals over
 * a run pass over a key that no longer leads to a series. The video pairs are filled in by
 * position and read through a cursor that playback moves forward. Loading shifts the run's own key
 * and its series keys by one common offset, so the two still match when a file joins data already
 * open.
 */
#include "core/datafolder.h"

#include "core/databranch.h"
#include "core/datamanager.h"
#include "core/datarecords.h"
#include "files/workspaceloader.h"
#include "video/videoanlysiswindow.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// These values are the file format: a changed number makes saved runs unreadable. The pairs form a
// nested section with its own end tag, apart from the tag that ends the run.
enum Tag : qint16 {
    TagEnd = 11,
    TagName = 700,
    TagKey = 701,
    TagBranchKey = 702,
    TagPairsStart = 703,
    TagPair = 704,
    TagPairsEnd = 705,
    TagVideoAnalysis = 706,
    TagVideoPath = 707,
};

bool isStreamOk(const QDataStream &s)
{
    return s.status() == QDataStream::Ok;
}

} // namespace

CDataFolder::CDataFolder() = default;
CDataFolder::~CDataFolder() = default;

int CDataFolder::GetNumberBranches()
{
    return m_BranchKeys.GetSize();
}

void CDataFolder::AddBranchKey(int key)
{
    m_BranchKeys.Add(key);
}

void CDataFolder::RemoveBranchKey(int position)
{
    m_BranchKeys.RemoveAt(position);
}

// Null without a manager, for a position outside the list, or when the key has no series any more.
CDataBranch *CDataFolder::GetDataBranch(int position)
{
    CDataManager *manager = CDataManager::m_pDataManager;
    return manager ? manager->GetDataBranchAt(m_BranchKeys, position) : nullptr;
}

// An empty run gives 0, which can also be a real key, so the number of series has to be tested
// first, as verifyShareData does.
int CDataFolder::getFirstDataBranchKey()
{
    std::lock_guard<std::mutex> lock(m_BranchKeys.m_mutex);
    return m_BranchKeys.m_list.isEmpty() ? 0 : m_BranchKeys.m_list.first();
}

// Length is counted in Y values. The loop runs over a copy of the keys, so their lock is not held
// during the lookups.
int CDataFolder::getMaxDataLen()
{
    CDataManager *manager = CDataManager::m_pDataManager;
    int longest = 0;
    if (!manager)
        return longest;
    for (int key : m_BranchKeys.Snapshot()) {
        if (CDataBranch *series = manager->GetDataBranch(key))
            longest = std::max(longest, series->m_Y.GetSize());
    }
    return longest;
}

// Each listed key counts as one, even if its series is not found, and each series found adds its
// own total: three keys, one of whose series reports 2, give 5.
int CDataFolder::getTotalNumSubBranches()
{
    const QVector<int> keys = m_BranchKeys.Snapshot();
    int total = keys.size();
    CDataManager *manager = CDataManager::m_pDataManager;
    if (!manager)
        return total;
    for (int key : keys) {
        if (CDataBranch *series = manager->GetDataBranch(key))
            total += series->getTotalNumSubBranches();
    }
    return total;
}

QString CDataFolder::GetIconName() const
{
    if (m_bVideoAnalysis)
        return QStringLiteral("://images/History/Video-Analysis-folder.png");
    if (m_VideoPath.isEmpty() && m_VideoFrameSamples.isEmpty())
        return QStringLiteral("://images/History/folder_normal.png");
    return QStringLiteral("://images/History/Video-Sync-folder.png");
}

void CDataFolder::InitVideoPlayback()
{
    m_VideoSearchPos = 0;
}

// The playback cursor stays where it was; the lookup clamps it to the new list.
void CDataFolder::ClearVideoFrameAndSampleList()
{
    m_VideoFrameSamples.clear();
}

void CDataFolder::AddVideoFrameAndSampleIndex(int position, int sample)
{
    m_VideoFrameSamples.append(qMakePair(position, sample));
}

// Pairs must be in ascending position order. With (0,5), (100,8), (200,12) and the cursor at 0,
// position 250 steps to the third pair and gives 12. The cursor does not move back by itself, so
// InitVideoPlayback has to come before a replay from an earlier position.
int CDataFolder::GetSampleFromVideoFrame(int position)
{
    const int n = m_VideoFrameSamples.size();
    if (n == 0)
        return 0;
    // The list may have been refilled without a playback reset.
    const int k = std::clamp(m_VideoSearchPos, 0, n - 1);
    // The pair of the frame itself: playback that dropped frames moves on by more than one pair,
    // and a sample a pair behind would show beside the frame.
    int i = k;
    while (i + 1 < n && m_VideoFrameSamples.at(i + 1).first <= position)
        ++i;
    if (i > k) {
        m_VideoSearchPos = i;
        return m_VideoFrameSamples.at(i).second;
    }
    // Reached when the cursor already stands on the last pair: the video runs on past the samples
    // and the last one stays shown.
    if (position > m_VideoFrameSamples.last().first)
        return m_VideoFrameSamples.last().second;
    if (position > m_VideoFrameSamples.first().first)
        return m_VideoFrameSamples.at(k).second;
    return 0;
}

// The result is 0 in every case, so a failed write shows only in the stream's status. The playback
// cursor and the share name are not stored.
int CDataFolder::SaveToFile(QDataStream *stream)
{
    QDataStream &s = *stream;
    s << qint16(TagName) << m_Name;
    s << qint16(TagKey) << qint32(m_Key);
    for (int key : m_BranchKeys.Snapshot())
        s << qint16(TagBranchKey) << qint32(key);
    if (!m_VideoFrameSamples.isEmpty()) {
        s << qint16(TagPairsStart);
        for (const QPair<int, int> &pair : m_VideoFrameSamples) {
            // Written on 32 bits: a reader of 16-bit tags meets 0, then 704.
            s << qint32(TagPair) << qint32(pair.first) << qint32(pair.second);
        }
        s << qint16(TagPairsEnd);
    }
    s << qint16(TagVideoAnalysis) << m_bVideoAnalysis;
    s << qint16(TagVideoPath) << m_VideoPath;
    s << qint16(TagEnd);
    return 0;
}

// With keyOffset 100 a stored key 7 becomes 107. LoadOk needs the end tag; a stream that ends or
// fails first gives LoadEnded and leaves what was read so far in the run. Series keys are added to
// those already there, so the run should be a fresh one.
int CDataFolder::LoadFromFile(QDataStream *stream, int keyOffset)
{
    QDataStream &s = *stream;
    for (;;) {
        if (!isStreamOk(s) || s.atEnd())
            return LoadEnded;
        qint16 tag = 0;
        s >> tag;
        if (!isStreamOk(s))
            return LoadEnded;
        switch (tag) {
        case TagEnd:
            return LoadOk;
        case TagName:
            s >> m_Name;
            break;
        case TagKey: {
            qint32 key = 0;
            s >> key;
            m_Key = int(key) + keyOffset;
            break;
        }
        case TagBranchKey: {
            qint32 key = 0;
            s >> key;
            // A key cut off by the end of the stream reads as 0 and would otherwise be listed as
            // the bare offset.
            if (isStreamOk(s))
                m_BranchKeys.Add(int(key) + keyOffset);
            break;
        }
        case TagPairsStart: {
            m_VideoFrameSamples.clear();
            for (;;) {
                qint16 inner = 0;
                s >> inner;
                if (!isStreamOk(s))
                    return LoadEnded;
                if (inner == TagPairsEnd)
                    break;
                if (inner != TagPair)
                    continue; // the zero half of each 32-bit 704
                qint32 position = 0, sample = 0;
                s >> position >> sample;
                if (!isStreamOk(s))
                    return LoadEnded;
                m_VideoFrameSamples.append(qMakePair(int(position), int(sample)));
            }
            break;
        }
        case TagVideoAnalysis:
            s >> m_bVideoAnalysis;
            // The counter is shared by the whole program, so it is raised only for a flag that was
            // really read.
            if (isStreamOk(s) && m_bVideoAnalysis)
                ++CVideoAnlysisWindow::trackingRunCounter;
            break;
        case TagVideoPath: {
            QString stored;
            s >> stored;
            if (!isStreamOk(s))
                return LoadEnded;
            m_VideoPath = stored;
            // The stored path is resolved against the folder of the current workspace file, so
            // m_CurrentFilePath must be set before its runs are read. An empty path stays empty.
            if (!stored.isEmpty()) {
                const QString file = CWorkspaceLoader::getInstance()->m_CurrentFilePath;
                m_VideoPath = resolveStoredVideoPath(stored, QFileInfo(file).path());
            }
            break;
        }
        default:
            break;
        }
    }
}

// With workspace folder /data/ws, "clips\a.avi" gives /data/ws/clips/a.avi, while "../x/b.avi"
// would lead to /data/x/b.avi and gives /data/ws/b.avi instead.
QString resolveStoredVideoPath(const QString &stored, const QString &workspaceFolder)
{
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A drive-letter path is absolute where it was written, even on a system without drives.
    static const QRegularExpression drivePath(QStringLiteral("^[A-Za-z]:/"));
    if (QDir::isAbsolutePath(path) || drivePath.match(path).hasMatch())
        return path;
    const QDir folder(workspaceFolder);
    const QString joined = QDir::cleanPath(folder.filePath(path));
    const QString relative = folder.relativeFilePath(joined);
    // Tested on the cleaned path, so a climb in the middle such as "clips/../../b.avi" is caught
    // too. The slash in the test keeps a file whose name merely starts with two dots.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))) {
        const QString name = QFileInfo(path).fileName();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return QString(); // names no file at all
        return folder.filePath(name);
    }
    return joined;
}
