#pragma once

#include "app/sorvantawindow.h"
#include "files/workspacebesidefile.h"
#include "video/recorder.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QMediaPlayer>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <QElapsedTimer>

#include <array>
#include <memory>
#include <optional>

namespace cv
{
class Mat;
}

class CDataFolder;
class CDataManager;
class CFilmFrameReader;
class CVideoSurface_Player;
class MultiAction;
class QComboBox;
class QMdiSubWindow;
class QSlider;
class QTimer;
class QToolBar;

struct CVideoDeviceInfo {
    QString name;
};
struct CAudioDeviceInfo {
    QString name; // without "#"
    int deviceIndex = 0; // the key the audio grabber knows it by
    bool isDefault = false;
};

// The display label: pointer moves go on to the window, which handles the overlays.
class CVideoImageLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};

// The tool actions of the video window, in the order they are made.
enum VideoAction {
    VaSetupVideo,
    VaCamera,
    VaOpen,
    VaPlay,
    VaMoveAxis,
    VaShowAxes,
    VaSetAxisAngle,
    VaSetObject,
    VaStartTracking,
    VaTrackingMode,
    VaPreviousFrame,
    VaNextFrame,
    VaCount
};

// What the button rules read, and what they set: enabled and checked per action and the slider.
struct VideoButtonInputs {
    bool videoAvailable = false; // the player has a picture
    bool recording = false; // the recorder records
    bool tracking = false;
    int playState = 1;
    int trackingMode = 0; // 0 automatic, 1 manual
    bool objectSelected = false;
    bool runActive = false;
    bool hasCamera = false;
    bool streaming = false;
    int toolMode = 0;
    bool simplePlayer = false;
    bool showAxes = true;
    bool sourcePanelShown = false;
};
struct VideoButtonFaces {
    std::array<bool, VaCount> enabled {};
    std::array<bool, VaCount> checked {};
    bool sliderEnabled = false;
};
// Copies a 32-bit image into a three-channel 8-bit matrix (red, green, blue).
cv::Mat qimage_to_mat_cpy(const QImage &image, int type);
// An image over the matrix's pixels (no copy): columns by rows, the matrix's row step.
QImage mat_to_qimage_ref(cv::Mat &mat, QImage::Format format);
// The same image, deep-copied.
QImage mat_to_qimage_cpy(const cv::Mat &mat, QImage::Format format);
// A matrix header over the image's own pixels (the image is detached first).
cv::Mat qimage_to_mat_ref(QImage &image, int type);
// A new three-channel matrix (red, green, blue) of a 32-bit image; other depths are converted first.
cv::Mat QImage2Mat(const QImage &image);
// A deep copy of a three-channel 8-bit matrix as an RGB888 image; null for any other matrix.
QImage Mat2QImage(const cv::Mat &mat);

// The name a video copy gets beside the workspace file: the workspace's base name without its
// suffix text, "_" and the window number after the first window, and the video's suffix.
QString videoCopyName(const QString &workspacePath, int windowNumber, const QString &videoPath);
// The name a copy takes in the folder: `name` when nothing holds it, else the first free one of
// "<base>-1.<suffix>", "<base>-2.<suffix>"… A file already there stays whatever it is, except
// `replaceable` (the copy the workspace file names, a file name in the folder), which the copy
// takes when it is one of those names.
QString videoCopyTarget(const QString &folder, const QString &name, const QString &replaceable);
// Where a stored video name is opened: a relative name in the workspace folder, only its
// file-name part counting; the own path of a video a save could not copy as it stands.
QString storedVideoPath(const QString &workspaceFolder, const QString &storedName);
// Whether a save may copy a video beside the workspace: the video the user opened or recorded
// (userVideo), or one directly inside one of the folders. A run read from a file may name any
// file on the computer, which a save must not carry off next to the workspace.
bool videoMayBeCopied(const QString &videoPath, const QString &userVideo, const QStringList &folders);
// The recordings' folder below Documents, made when missing; empty without a Documents folder.
QString videosFolder();

// Applies the rules to faces that hold the current state (some rules leave a state as it is).
void applyVideoButtonRules(const VideoButtonInputs &in, VideoButtonFaces &faces);

// Playback arithmetic that never divides by zero.
namespace videotime
{
// Where frame n is sought, in ms: its middle, (n + 1/2) / frames x duration, truncated; 0
// without frames.
qint64 frameTime(qint64 frame, qint64 frames, qint64 durationMs);
// Slider position 0-200 of a playback position; 0 without a duration.
int sliderForPosition(qint64 ms, qint64 durationMs);
// Slider position 0-200 of a frame; 0 when the file has one frame or none.
int sliderForFrame(qint64 frame, qint64 frames);
// The frame a time lies in: a position of `at` frames (from the film's start) lies in frame
// floor(at), a quarter frame early still counting as that frame (times cut to whole ms or us).
qint64 frameAt(long double at);
// The frame a presented frame's time (`us` microseconds) lies in; -1 without frames or duration,
// or for a negative time. A frame sought at its middle carries that time: it is still the frame.
qint64 frameStartingAt(qint64 us, qint64 frames, qint64 durationMs);
} // namespace videotime

// The video work window: shows a video file (or the live camera), plays it in step with the
// run recorded with it, steps and seeks it, and hosts the tracking tools.
class CVideoAnlysisWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CVideoAnlysisWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVideoAnlysisWindow() override;

    static constexpr qint16 TagBlockEnd = 1112;
    enum BlockTag : qint16 {
        TagVideoName = 1701,
        TagTrailBegin = 1702,
        TagTrailCount = 1703,
        TagTrailPoint = 1704,
        TagTrailEnd = 1705,
        TagAxisOrigin = 1706,
        TagAxisAngle = 1707,
        TagSyncRun = 1708,
    };
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;
    // The saved workspace's copy of the video is in place: the window and its run show it.
    void showVideoCopy(const QString &copy, const QString &name);

    // Local waits, in ms; tests shorten them.
    struct Waits {
        int afterStop = 1000; // after stopping a just opened file, a stream or closing
        int availabilityCheck = 5000;
        int afterOpen = 10;
        int stopAfterFirstFrame = 100;
        // A just opened file that has not finished loading this long after its first frame
        // stays paused there.
        int loadingBound = 5000;
        int deferredOpen = 1000;
        int beforeRecording = 500; // the camera settles after its stream stopped
        int streamStartDelay = 1000; // a new window's stream, and after the Camera action
        int chooserRestart = 2000; // before a stream restarts on another device
    };
    static Waits waits;

    static int trackingRunCounter;
    static int currentVideoWindowsCounter;
    static int videoWindowsCounter;

    void initWindow() override;
    void InitToolBar();
    void StartActiveStreamTimer();
    void InitVideoSync();
    void BuildDevicesLists();
    VideoCodecSettings videoCodecSettings() const;
    AudioCodecSettings audioCodecSettings() const;
    void StartVideoStream(bool start);
    void SaveFrameSampleCouple(long frame, int sample);
    void StartRecording();
    void StopRecording();
    bool IsRecording() const { return m_pRecorder && m_pRecorder->state() == 0; }

    bool LoadVideoFile(const QString &path);
    void LoadVideoFileDeffered(const QString &path);
    void ClearOpenedFile();
    // At least one audio input.
    bool CanStartRecording() const { return !m_audioDevices.isEmpty(); }
    // Playing, as opposed to stopped or just opened.
    bool IsPlaying() const { return m_playState == 0; }
    // Recording refuses to start while a just opened file is being checked.
    bool IsVideoLoaded() const { return m_videoLoaded; }

    void setSimplePlayerMode();
    void FitWindowToMovie(QSize videoSize);
    void FitWindowToMovie();
    int FitWindowToHeight(int height);
    // The right-to-left layout; resizeEvent uses it when the interface reads right to left.
    void resizeEventRTL(QResizeEvent *event);
    void updateVideoDisplay();
    void DrawBlackImage();
    void WaitHere(int ms);
    void setPlayButton(bool playing);
    // One frame on or back; false when no frame was asked of the player.
    bool AdvanceFrame();
    bool BackFrame();

    // Overlays drawn over the scaled frame (pointer tools and tracking fill them in).
    void DrawAxes(QImage &image);
    void DrawTrackingMarks(QImage &image);
    void DrawTrail(QImage &image);
    void DrawSourceSelection(QImage &image);
    void DrawObjectSelection(QImage &image);

    // Where the frame shows in the label: as large as fits with its shape kept, centred, the
    // rest left grey. The whole label without a frame.
    QRect pictureRect() const;
    // `frame` on a picture of the label's size, placed as pictureRect places a frame of its size.
    QImage pictureOf(const QImage &frame, Qt::TransformationMode mode) const;
    // Video pixels to label pixels and back, through pictureRect; unchanged without a frame.
    QPoint PointToVideoView(QPoint point) const;
    QPoint VideoViewPointToView(QPoint point) const;
    // The video pixel under a point of the window.
    QPoint videoPointAt(QPoint windowPoint) const;
    // The part of the window the pointer tools act in (window pixels): the picture, once there is one.
    QRect videoArea() const;
    bool isOnOrigin(QPoint video) const;
    bool isOnAxis(QPoint video) const;
    void AdjustCursor(QPoint windowPoint);
    int heightForWidth(int width) const override;

    // Nothing calls these.
    void ASubWindowActivated(QMdiSubWindow *window);
    int getBottomToolbarHeight() const { return m_simplePlayerMode ? 35 : 80; }
    QImage GetPlaybackImage(QImage &image) const { return image.copy(); }
    void SetSliderPosByFrame(qint64 frame);
    void SetSliderPosByPosition(qint64 ms);
    void onRefreshVideoTimer();

    MultiAction *action(VideoAction which) const { return m_actions[which]; }

    // Tracking: the run and its two series, the per-frame match, recording a point.
    void InitTrackingData();
    void StopTracking();
    // Finds the template in the frame; sets the tracked point and the axis position and
    // returns a copy of the frame. A match that cannot run leaves m_lastMatchFound false.
    QImage TrackTemplateMatch(QImage &frame, QImage &objectTemplate);
    // Records the current point as the point of `frame` (its X value); -1: the one after the last.
    void AddTrackingData(qint64 frame = -1);
    void AddManualTrackingPoint(QPoint point);
    QPointF PointToAxisPoint(QPointF point) const;
    bool m_lastMatchFound = false;

    // Feature trackers beside the template match; nothing selects them. Detection and
    // description use SIFT.
    // The match picture: template left, frame right, the found object outlined in green.
    QImage TrackObjectSURF(QImage &frame, QImage &objectTemplate);
    // The frame as colour picture; sets the object quadrilateral and the tracked point when
    // the template is found.
    QImage TrackObjectPlanar(QImage &frame, QImage &objectTemplate);
    // The frame with its feature points drawn, red and blue exchanged.
    QImage DetectPoints(QImage &frame);
    std::array<QPoint, 4> m_objectQuad {};

    int m_windowNumber = 0;
    bool m_frameStep = false;
    bool m_sliderSeek = false;
    CVideoImageLabel *m_pLabel = nullptr;
    bool m_simplePlayerMode = false;
    QMediaPlayer *m_pPlayer = nullptr;
    CVideoSurface_Player *m_pSurface = nullptr;
    int m_playState = 1;
    QToolBar *m_pMainToolBar = nullptr;
    QToolBar *m_pTrackingToolBar = nullptr;
    QToolBar *m_pNextFrameToolBar = nullptr;
    QToolBar *m_pStartTrackingToolBar = nullptr;
    QSlider *m_pSlider = nullptr;
    QLabel *m_pTrackObjectLabel = nullptr;
    QLabel *m_pTimeLabel = nullptr;
    QString m_videoPath; // the file shown
    QString m_userVideoPath; // the file the user opened, recorded or took from a workbook
    // The copy beside the workspace file that this window's block in it names (read from it or
    // written by its save), and that workspace file: the one copy a save of it may replace.
    QString m_copyPath;
    QString m_copyWorkspace;
    // The file that copy was when it was read or written: a file put at its name since is not it.
    FileIdentity m_copyId;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    double m_frameRate = 0;
    qint64 m_frameCount = 0;
    QPoint m_axisOrigin { 30, 400 };
    QPoint m_pressPoint;
    QPoint m_lastPoint;
    double m_axisAngle = 0;
    int m_toolMode = 0;
    int m_drag = 0;
    QTimer *m_pButtonTimer = nullptr;
    QTimer *m_pCheckTimer = nullptr;
    QRect m_objectRect { QPoint(0, 0), QPoint(-1, -1) };
    QPoint m_trackedPoint;
    QPointF m_axisPosition;
    bool m_objectSelected = false;
    QImage m_currentFrame;
    QImage m_objectTemplate;
    int m_trackingMode = 0;
    bool m_runActive = false;
    bool m_showAxes = true;
    bool m_trackingInProgress = false; // the tracking flag
    CDataManager *m_pDataManager = nullptr;
    int m_trackingRunKey = -1;
    int m_xSeriesKey = -1;
    int m_ySeriesKey = -1;
    QList<QPoint> m_trail;
    double m_pointCounter = 0;
    bool m_streaming = false;
    int m_cameraIndex = -1;
    int m_audioIndex = -1;
    int m_blinkCounter = 0;
    int m_dataKey = -1; // the sync run: its frame and sample pairs belong to this video
    QString m_recordingPath;
    QString m_tempFileName;
    int m_recordingFrameCounter = 0;
    int m_lastPairedSample = -1;
    bool m_videoLoaded = false; // recording blocked
    QRect m_sourcePanelRect;
    QComboBox *m_pVideoSourceCombo = nullptr;
    QComboBox *m_pAudioSourceCombo = nullptr;
    bool m_sourcePanelShown = false;
    QString m_videoCaption;
    QString m_audioCaption;
    QString m_deferredPath; // the pending path
    QString m_workbookVideoPath;
    Recorder *m_pRecorder = nullptr;
    CameraGrabber *m_pCameraGrabber = nullptr;
    AudioGrabber *m_pAudioGrabber = nullptr;
    QList<CVideoDeviceInfo> m_videoDevices;
    QList<CAudioDeviceInfo> m_audioDevices;
    QTimer *m_pStreamStartTimer = nullptr; // the delayed start of a new window's stream

public slots:
    void UpdateButtons();
    void OnTrackModeChanged();
    void OnToggleAxis();
    void OnOpenVideo();
    void LoadVideoFileSlot();
    void onCheckVideoAvailable();
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onMediaPlayerStateChanged(QMediaPlayer::State state);
    void onMediaPlayerError();
    void OnPlayVideo();
    void OnStopPlayback();
    // Handles a frame the player presented: its picture and where it lies in the film (us, -1
    // unknown). The frame counter is the surface's.
    void OnPlayerframeArrived(const QImage &picture, qint64 time);
    void mediaPlayerPositionChanged(qint64 ms);
    void mediaPlayerDurationChanged(qint64 ms);
    void onSeekableChanged(bool) { }
    void onVideoAvailableChanged(bool) { }
    void OnNextFrame();
    void OnPrevFrame();
    void OnSliderChanged();
    void OnMoveAxis() { setToolMode(1); }
    void OnSetAxisAngle() { setToolMode(2); }
    void OnSetObject() { setToolMode(3); }
    void StartRunning();
    void EndRunning() { m_runActive = false; }
    void onVideoWindowStateChanged(Qt::WindowStates old, Qt::WindowStates now);
    // The camera, the source panel and tracking are driven by the capture and tracking code.
    void OnSourceSetup();
    void OnCaptureVideo();
    void OnStartActiveStream();
    void OnStopAllStreams() { StartVideoStream(false); }
    void OnVideoSourceSelectionChanged(int index);
    void OnAudioSourceSelectionChanged(int index);
    void grabberFrameArrived(const QImage &image);
    void onCameraGrabberStateChanged(AbstractGrabber::State state);
    void OnStartRecording();
    void OnStopRecording() { StopRecording(); }
    void onUSBDeviceDisconnected(int vendorId, int productId);
    void onEncoderError(Encoder::Error error);
    void onGrabberError(AbstractGrabber::Error error);
    void onAudioGrabberError(AbstractGrabber::Error error);
    void OnStartTrack();

protected:
    void mouseDoubleClickEvent(QMouseEvent *) override { }
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setToolMode(int mode) { m_toolMode = m_toolMode == mode ? 0 : mode; }
    // The window's rows below the title; places the label, which fills all above the tool bars.
    struct LayoutRows {
        QMargins margins;
        int height = 0; // one less than the window's
        int width = 0; // inside the margins
        int innerRight = 0; // first column right of the inner area
        int band = 0;
        int row = 0; // top of the main tool bar
    };
    LayoutRows placeLabel();
    void layoutSourcePanel(int left, int innerRight, int height, int band);
    // Runs of the drag text's series that have a video and pairs.
    QList<int> droppedRunKeys(const QString &text) const;
    // Stops the stream at once, without the settling wait (closing, opening a file).
    void stopStream();
    // After a chooser change: a running stream stops, waits and starts on the chosen device.
    void restartStream();
    // The run that is recorded now, or null.
    CDataFolder *syncRun() const;
    // Binds the newest run to the recording: empty pairs, the recording as its video.
    void bindNewestRun();
    void stopPlayer();
    // Every film the player is given goes through here: frames of the one before are not handled.
    void setPlayerMedia(const QMediaContent &media);
    // The playback ended (the film's end, a stop, an error): the surface, the play state, an
    // automatic tracking, the others and the Play face.
    void endPlayback();
    // The player has a video, or showed a frame of the current file.
    bool hasPicture() const;
    // The player has finished loading its film: a seek no longer aborts the loading.
    bool mediaLoaded() const;

    std::array<MultiAction *, VaCount> m_actions {};
    bool m_counted = false;
    bool m_pictureSeen = false;
    bool m_firstFrameHandled = false;
    // The first frame is shown, the return to the start waits for the player to finish loading.
    bool m_rewindPending = false;
    // Bounds that wait: a file that does not finish loading stays paused at its first frame.
    QTimer *m_pRewindBound = nullptr;
    void rewindWhenLoaded();
    void onRewindBound();
    // A file the player gives up on while it opens: the opening ends and the user is told.
    void endOpeningOfInvalidMedia();
    void reportUnplayable();

    // The origin, angle and trail a workspace file gave the window, for the film it names. That
    // film opens later, and opening a film sets the defaults: these go back over them until the
    // opening has ended.
    struct StoredView {
        QString path;
        QPoint origin;
        double axisAngle = 0;
        QList<QPoint> trail;
    };
    std::optional<StoredView> m_storedView;
    void restoreStoredView();
    // Automatic tracking reads the film itself, frame after frame, each at its own number, at
    // most at a quarter of its speed; the player stays where it was.
    std::unique_ptr<CFilmFrameReader> m_trackingReader;
    QTimer *m_pTrackingTimer = nullptr;
    QElapsedTimer m_trackingClock;
    qint64 m_trackedFrames = 0; // points taken by the automatic tracking
    qint64 m_lastReadFrame = -1; // the number of the last frame it read
    bool startAutomaticTracking();
    void trackNextFrame();
    // The film has been read to its end: the run ends, and frames left without a point are told.
    void finishAutomaticTracking();
    // The frame the player showed last, read from its time; -1 when it did not say.
    qint64 m_shownFrame = -1;
    // The frame a manual tracking step asked for until the player shows it; -1 none.
    qint64 m_awaitedFrame = -1;
    // The sync run's sample of a frame shown, for the graph and the table.
    void announceFrame(qint64 frame);
    // The frame on show, which a step moves from.
    qint64 frameOnShow() const;
    // Seeks the frame (inside the film) and has the player show it; false when there is none.
    bool stepTo(qint64 frame);

    // GStreamer hands a frame over inside its render call and fails the playback ("Internal data
    // stream error") when that call takes longer than 300 ms: the frame is only taken there and
    // handled once the call has returned.
    struct PresentedFrame {
        QImage picture;
        qint64 time = -1;
    };
    QList<PresentedFrame> m_presentedFrames;
    void takePresentedFrame();
    void handlePresentedFrame();

    // A film that was shown and that the player gave up on while playing or stepping: what ran
    // ends as at the film's end, the film is set again at the place reached and the user told.
    void playbackFailed();
    // The player's failure is one of a film shown here (played, tracked or stepped), not of an
    // opening.
    bool shownFilmFailed() const;
    void recoverFromPlaybackError();
    void resumeWhenLoaded();
    bool m_failureHandled = false; // until the film set again shows a frame
    bool m_failedWhileTracking = false;
    bool m_reloaded = false; // the film was set again after an error and has not shown a frame yet
    qint64 m_failedAt = 0; // the frame shown when it failed
    qint64 m_resumeAt = -1; // the frame the film set again shows once loaded; -1 none
};
