#pragma once

#include "core/safearray.h"

#include <QList>
#include <QPair>
#include <QString>

class CDataBranch;
class QDataStream;

// One run: a named group of series recorded together. It holds the keys of its series,
// not the series; the data manager owns both. It also links a video to the samples:
// (video position, sample index) pairs and the video's path.
class CDataFolder
{
public:
    enum LoadResult { LoadOk = 0, LoadEnded = -4 };

    CDataFolder();
    ~CDataFolder();
    CDataFolder(const CDataFolder &) = delete;
    CDataFolder &operator=(const CDataFolder &) = delete;

    int GetNumberBranches();
    void AddBranchKey(int key);
    void RemoveBranchKey(int position);
    CDataBranch *GetDataBranch(int position);
    int getFirstDataBranchKey();
    int getMaxDataLen();
    int getTotalNumSubBranches();
    QString GetIconName() const;

    void InitVideoPlayback();
    void ClearVideoFrameAndSampleList();
    void AddVideoFrameAndSampleIndex(int position, int sample);
    int GetSampleFromVideoFrame(int position);

    int SaveToFile(QDataStream *stream);
    int LoadFromFile(QDataStream *stream, int keyOffset);

    int m_VideoSearchPos = 0;
    QList<QPair<int, int>> m_VideoFrameSamples;
    QString m_Name;
    int m_Key = 0;
    bool m_bVideoAnalysis = false;
    QString m_VideoPath;
    CSafeArray<int> m_BranchKeys;
    QString m_ShareName;
};

// Where a video path stored in a run record points once the workspace is read from
// workspaceFolder: backslashes become slashes, a relative path is joined to the folder
// and one that climbs out of it keeps only its file name; an absolute path stays.
QString resolveStoredVideoPath(const QString &stored, const QString &workspaceFolder);
