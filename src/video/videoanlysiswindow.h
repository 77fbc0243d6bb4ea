#pragma once

#include "app/sorvantawindow.h"

#include <QString>

// The video analysis window. Placeholder beyond its counters: the video analysis work fills it.
// trackingRunCounter numbers the next video-tracking run (reading a workspace advances it);
// currentVideoWindowsCounter counts the open video windows.
class CVideoAnlysisWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CVideoAnlysisWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVideoAnlysisWindow() override;

    static constexpr qint16 TagBlockEnd = 1112;
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    static int trackingRunCounter;
    static int currentVideoWindowsCounter;

    // Counts the window as open (once).
    void initWindow() override;
    void StartActiveStreamTimer() { ++m_streamTimerStarts; }
    // False when the file cannot be read as a video.
    bool LoadVideoFile(const QString &path);
    void LoadVideoFileDeffered(const QString &path) { m_deferredPath = path; }
    // Whether an audio input exists.
    bool CanStartRecording() const { return m_canStartRecording; }
    bool IsPlaying() const { return false; }
    bool IsVideoLoaded() const { return m_videoLoaded; }
    // Whether the recorder writes nothing at the moment.
    bool IsRecorderIdle() const { return m_recorderIdle; }
    int FitWindowToHeight(int height) const { return height; }
    void setSimplePlayerMode() { }

    int m_dataKey = -1;
    QString m_videoPath;
    QString m_deferredPath;
    bool m_trackingInProgress = false;
    bool m_videoLoaded = false;
    bool m_recorderIdle = true;
    int m_streamTimerStarts = 0;
    bool m_canStartRecording = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_counted = false;
};
