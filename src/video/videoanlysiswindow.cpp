/*
 * Drives a video window: it opens films or a live camera, draws overlays on the picture, steps and
 * seeks by frame, and records camera and sound into a temporary file that is then opened as a
 * film. Film pictures come from the player's surface, wait in a queue and are handled in a later
 * turn of the event loop; camera pictures go straight to the label. m_playState steers the
 * handling: 3 while a film opens, 0 while it plays, 1 while it rests. initWindow must run first,
 * as it makes the widgets, player and recorder. Waits run a local event loop in which the window
 * may be deleted, so code that goes on afterwards checks a QPointer.
 */
#include "video/videoanlysiswindow.h"

#include "app/logfile.h"
#include "app/multiaction.h"
#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/sorvantasignals.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/workspacefile.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "video/videoanalysisplayer.h"
#include "views/historywindow.h"
#include "video/videosurface.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cmath>

int CVideoAnlysisWindow::trackingRunCounter = 0;
int CVideoAnlysisWindow::currentVideoWindowsCounter = 0;
// Only rises, unlike currentVideoWindowsCounter, which the destructor lowers again. A number is
// therefore not handed out twice, and neither is the temporary file name made from it.
int CVideoAnlysisWindow::videoWindowsCounter = 0;
CVideoAnlysisWindow::Waits CVideoAnlysisWindow::waits;

namespace
{

// The play time's top in the tool row: just below the slider's 12 px, not over its groove.
constexpr int kTimeLabelTop = 23;

// One row of plain strings for a tool button. The text is only marked for translation here and
// goes through tr() in InitToolBar, so the context in the macro must stay the class name or the
// translation is not found.
struct ActionFaces {
    const char *text;
    MultiActionKeyType key;
    const char *normal;
    const char *pressed;
    const char *hover;
    const char *disabled;
    bool checkable;
};

// Made in this order; the index is the VideoAction.
const ActionFaces s_actionFaces[VaCount] = {
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Setup Video"), MA_VIDEO_SETUP,
        "://images/Video/Source_Setup_Normal.png", "://images/Video/Source_Setup_Press.png",
        "://images/Video/Source_Setup_Rollover.png", "://images/Video/Source_Setup_Disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Camera"), MA_VIDEO_CAMERA, "://images/Video/Setup_normal.png",
        "://images/Video/Setup_press.png", "://images/Video/Setup_Rollover.png", ":://images/Video/Setup_disable.png",
        true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Open"), MA_VIDEO_CAMERA, "://images/Video/Open_normal.png",
        "://images/Video/Open_press.png", "://images/Video/Open_Rollover.png", "://images/Video/Open_disable.png",
        false },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Play"), MA_VIDEO_PLAY, "://images/Video/Play_normal.png",
        "://images/Video/Play_press.png", "://images/Video/Play_Rollover.png", "://images/Video/Play_disable.png",
        true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Move Axis"), MA_VIDEO_AXES,
        "://images/Video/Axis-source_normal.png", "://images/Video/Axis-source_press.png",
        "://images/Video/Axis-source_Rollover.png", "://images/Video/Axis-source_disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Show Axes"), MA_VIDEO_AXES,
        "://images/Video/Axis-source_normal.png", "://images/Video/Axis-source_press.png",
        "://images/Video/Axis-source_Rollover.png", "://images/Video/Axis-source_disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Set Axis Angle"), MA_VIDEO_AXIS_ANGLE,
        "://images/Video/Axis-angle_normal.png", "://images/Video/Axis-angle_press.png",
        "://images/Video/Axis-angle_Rollover.png", "://images/Video/Axis-angle_disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Set Object"), MA_VIDEO_SET_OBJECT,
        "://images/Video/Targeting_Normal.png", "://images/Video/Targeting_Press.png",
        "://images/Video/Targeting_Rollover.png", "://images/Video/Targeting_Disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Start Tracking"), MA_VIDEO_START_TRACKING,
        "://images/Video/Tracking_Normal.png", "://images/Video/Tracking_Normal",
        "://images/Video/Tracking_Normal.png", "://images/Video/Tracking_Disable.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Tracking Mode Auto/Manual"), MA_VIDEO_TRACKING_MODE,
        "://images/Video/Auto_Normal", "://images/Video/Auto_Normal.png", "://images/Video/Auto_Normal.png",
        "://images/Video/Auto_Normal.png", true },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Previous Frame"), MA_VIDEO_PREVIOUS_FRAME,
        "://images/Video/BackVideo_Normal.png", "://images/Video/BackVideo_Press.png",
        "://images/Video/BackVideo_Rollover.png", "://images/Video/BackVideo_Disable.png", false },
    { QT_TRANSLATE_NOOP("CVideoAnlysisWindow", "Next Frame"), MA_VIDEO_NEXT_FRAME,
        "://images/Video/NextVideo_Normal.png", "://images/Video/NextVideo_Press.png",
        "://images/Video/NextVideo_Rollover.png", "://images/Video/NextVideo_Disable.png", false },
};

// The order here is pressed, hover, normal, disabled, while ActionFaces holds normal, pressed,
// hover, disabled. The arguments share one type, so the compiler does not notice a swap.
void setFaces(MultiAction *action, const QString &pressed, const QString &hover, const QString &normal,
    const QString &disabled)
{
    action->setPressedIcon(QIcon(pressed));
    action->setHoverIcon(QIcon(hover));
    action->setNormalIcon(QIcon(normal));
    action->setDisabledIcon(QIcon(disabled));
}

// May be null: callers test the result and then skip the connection or the signal.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

QFont labelFont(QFont font)
{
    font.setPointSize(10);
    return font;
}

} // namespace

// Gives the folder for recordings inside the documents folder, making it when it is not there yet.
// An empty string means that there is no documents folder; StartRecording then refuses to record,
// and the open dialog starts in the home folder instead.
QString videosFolder()
{
    const QString documents = documentsFolder();
    if (documents.isEmpty())
        return QString();
    QDir dir(documents);
    const QString relative = s_sv4Folder + QLatin1Char('/') + s_sv4VideoFolder;
    if (!dir.exists(relative))
        dir.mkpath(relative);
    return dir.filePath(relative);
}

// An ignored mouse event goes on to the parent widget, so the window itself can follow the mouse
// over the picture.
void CVideoImageLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}

// Works on the faces in place: an entry that no rule sets keeps the value the caller put in. Later
// rules override earlier ones, so their order matters. With a resting film Move Axis is enabled by
// the first block; with playState 0 the same block enables it and the block for a playing film
// turns it off again.
void applyVideoButtonRules(const VideoButtonInputs &in, VideoButtonFaces &faces)
{
    auto &on = faces.enabled;
    auto &checked = faces.checked;
    checked[VaMoveAxis] = in.toolMode == 1;
    checked[VaSetAxisAngle] = in.toolMode == 2;
    checked[VaSetObject] = in.toolMode == 3;
    checked[VaShowAxes] = in.showAxes;
    checked[VaSetupVideo] = in.sourcePanelShown;
    const bool playing = in.playState == 0;
    if (in.videoAvailable && !in.recording) {
        // Automatic tracking needs a chosen object, manual tracking (mode 1) does not. A run in
        // progress blocks both.
        on[VaStartTracking] = (in.objectSelected || in.trackingMode == 1) && !in.runActive;
        checked[VaStartTracking] = in.tracking;
        checked[VaPlay] = playing;
        for (VideoAction a : { VaMoveAxis, VaSetAxisAngle, VaOpen, VaPlay, VaTrackingMode, VaNextFrame, VaPreviousFrame })
            on[a] = !in.tracking;
        on[VaSetObject] = !in.tracking && in.trackingMode == 0;
        // A seek while tracking pauses or moves the film under the run: no point per frame any more.
        faces.sliderEnabled = !in.tracking;
    } else {
        for (VideoAction a : { VaPlay, VaStartTracking, VaMoveAxis, VaSetAxisAngle, VaSetObject, VaNextFrame, VaPreviousFrame })
            on[a] = false;
        faces.sliderEnabled = false;
    }
    checked[VaTrackingMode] = in.trackingMode == 0;
    if (playing)
        for (VideoAction a : { VaStartTracking, VaMoveAxis, VaSetAxisAngle, VaSetObject, VaOpen, VaTrackingMode })
            on[a] = false;
    // Needs playState 1, so the camera cannot take over while a film plays (0) or is still opening
    // (3).
    on[VaCamera] = in.hasCamera && !in.tracking && in.playState == 1 && !in.recording;
    checked[VaCamera] = in.streaming && !in.recording;
    on[VaOpen] = !in.recording;
    // The simple player has no other button on its bar, so Play stays enabled whatever the rules
    // above decided. Pressing it without a picture does nothing, because OnPlayVideo checks for
    // one.
    if (in.simplePlayer)
        on[VaPlay] = true;
    on[VaShowAxes] = true;
    on[VaSetupVideo] = true;
}

qint64 videotime::frameTime(qint64 frame, qint64 frames, qint64 durationMs)
{
    if (frames <= 0)
        return 0;
    // A frame's start cut to whole ms lies in the frame before (frame 1 of a 30 fps film starts
    // at 33.3 ms, 33 ms shows frame 0): its middle is in it at any rate.
    return qint64((static_cast<long double>(frame) + 0.5L) / frames * durationMs);
}

// Maps a time to the slider's range of 0 to 200: 1500 ms of 6000 ms gives 50. Before the duration
// is known the slider stays at 0.
int videotime::sliderForPosition(qint64 ms, qint64 durationMs)
{
    return durationMs > 0 ? int(double(ms) / double(durationMs) * 200) : 0;
}

// Divides by the last frame's number, not by the count, so that the last frame sits at the
// slider's end: of 101 frames, frame 50 gives 100 and frame 100 gives 200. A film of one frame
// gives 0 instead of dividing by zero.
int videotime::sliderForFrame(qint64 frame, qint64 frames)
{
    return frames > 1 ? int(double(frame) / double(frames - 1) * 200) : 0;
}

// Takes a time measured in frames and returns the frame that starts there. The added quarter makes
// up for times cut a little short: 33 ms at 30 frames a second is 0.99, which becomes 1.24 and so
// frame 1 rather than 0. A value of 1.5 still gives frame 1.
qint64 videotime::frameAt(long double at)
{
    return qint64(std::floor(at + 0.25L));
}

// The time is in microseconds but the duration in milliseconds, hence the factor 1000. With 300
// frames in 10000 ms, 33333 us gives 0.99999, which frameAt takes as frame 1. The result -1 means
// that the time or the film's length is unknown, and OnPlayerframeArrived then falls back on the
// counter.
qint64 videotime::frameStartingAt(qint64 us, qint64 frames, qint64 durationMs)
{
    if (us < 0 || frames <= 0 || durationMs <= 0)
        return -1;
    return frameAt(static_cast<long double>(us) * frames / (durationMs * 1000.0L));
}

CVideoAnlysisWindow::CVideoAnlysisWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_videoCaption(tr("Video"))
    , m_audioCaption(tr("Audio"))
{
    // Closing the window deletes it. Prompts and waits run event loops in which that can happen,
    // which is why the methods below hold a QPointer to the window across them.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setWindowTitle(tr("Video"));
    setAcceptDrops(true);
}

CVideoAnlysisWindow::~CVideoAnlysisWindow()
{
    // The base raises a state change while it goes; this part no longer exists then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    // Set in initWindow, so a window that was never initialised does not lower the count.
    if (m_counted)
        --currentVideoWindowsCounter;
    if (m_streaming) {
        // Stopping the stream is synchronous: no local loop while the window goes.
        stopStream();
        if (m_pWindowsManager && m_pWindowsManager->m_pStreamingVideo == this)
            m_pWindowsManager->m_pStreamingVideo = nullptr;
    }
    // The player has the surface as its output, so it goes first. The surface has no parent and
    // would not be deleted by anything but this destructor.
    delete m_pPlayer;
    m_pPlayer = nullptr;
    delete m_pSurface;
    m_pSurface = nullptr;
}

// Makes the label, the tool bars, the player with its surface, the timers and finally the capture
// part. The handlers connected here use these members without a check in many places, so nothing
// else may be called on the window before this has run.
void CVideoAnlysisWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    // The label is made further down: a resize event that comes now ends at the null test in
    // resizeEvent, before the tool bars are touched.
    resize(600, 450);
    setMinimumSize(240, 160);

    m_pLabel = new CVideoImageLabel(this);
    m_pLabel->move(5, 32);
    m_pLabel->setFrameShape(QFrame::NoFrame);
    m_pLabel->setFixedSize(400, 300);
    m_pLabel->setMouseTracking(true);
    m_pLabel->setFocusPolicy(Qt::NoFocus);
    m_pLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_pLabel->setAutoFillBackground(true);
    QPalette palette = m_pLabel->palette();
    // The same grey as in DrawBlackImage, so a label without a picture looks like one with the
    // dark image.
    for (QPalette::ColorRole role : { QPalette::Light, QPalette::Midlight, QPalette::Dark, QPalette::Mid,
             QPalette::Shadow, QPalette::Window, QPalette::Button })
        palette.setColor(role, QColor(60, 60, 60));
    m_pLabel->setPalette(palette);

    InitToolBar();

    m_trackingInProgress = false;
    m_trackingMode = 0;
    m_showAxes = true;
    // A second call must not count the window twice or give it a new number, since the name of its
    // recording depends on that number.
    if (!m_counted) {
        m_counted = true;
        m_windowNumber = videoWindowsCounter++;
        ++currentVideoWindowsCounter;
    }
    // The first window records into ~~temp0.avi and the second into ~~temp1.avi, so two open
    // windows do not write over each other's recording.
    m_tempFileName = QStringLiteral("~~temp") + QString::number(m_windowNumber) + QStringLiteral(".avi");

    m_pSurface = new CVideoSurface_Player();
    m_pPlayer = new QMediaPlayer(this);
    m_pPlayer->setVideoOutput(m_pSurface);
    connect(m_pPlayer, &QMediaPlayer::positionChanged, this, &CVideoAnlysisWindow::mediaPlayerPositionChanged);
    connect(m_pPlayer, &QMediaPlayer::durationChanged, this, &CVideoAnlysisWindow::mediaPlayerDurationChanged);
    connect(m_pPlayer, &QMediaPlayer::stateChanged, this, &CVideoAnlysisWindow::onMediaPlayerStateChanged);
    connect(m_pPlayer, &QMediaPlayer::seekableChanged, this, &CVideoAnlysisWindow::onSeekableChanged);
    connect(m_pPlayer, &QMediaPlayer::videoAvailableChanged, this, &CVideoAnlysisWindow::onVideoAvailableChanged);
    connect(m_pPlayer, &QMediaPlayer::mediaStatusChanged, this, &CVideoAnlysisWindow::onMediaStatusChanged);
    connect(m_pPlayer, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
        &CVideoAnlysisWindow::onMediaPlayerError);
    connect(m_pSurface, &CVideoSurface_Player::frameArived, this, &CVideoAnlysisWindow::takePresentedFrame);
    if (CSorvantaSignals *signalHub = hub()) {
        connect(signalHub, &CSorvantaSignals::LoggerStartedRun, this, &CVideoAnlysisWindow::StartRunning);
        connect(signalHub, &CSorvantaSignals::LoggerExperimentEnd, this, &CVideoAnlysisWindow::EndRunning);
    }

    // A starting place only: FitWindowToMovie sets the origin from the film's height once its size
    // is known.
    m_axisOrigin = QPoint(30, 400);
    m_toolMode = 0;
    m_axisAngle = 0;

    // The buttons are not updated where a flag changes but polled here, so a change shows after at
    // most about 300 ms. The ticks also time the blinking of the recording mark.
    m_pButtonTimer = new QTimer(this);
    connect(m_pButtonTimer, &QTimer::timeout, this, &CVideoAnlysisWindow::UpdateButtons);
    m_pButtonTimer->start(300);
    m_pCheckTimer = new QTimer(this);
    m_pCheckTimer->setSingleShot(true);
    connect(m_pCheckTimer, &QTimer::timeout, this, &CVideoAnlysisWindow::onCheckVideoAvailable);
    m_pRewindBound = new QTimer(this);
    m_pRewindBound->setSingleShot(true);
    connect(m_pRewindBound, &QTimer::timeout, this, &CVideoAnlysisWindow::onRewindBound);

    m_objectSelected = false;
    m_frameStep = false;
    m_sliderSeek = false;
    m_trackingRunKey = m_xSeriesKey = m_ySeriesKey = -1;
    m_runActive = false;
    m_pDataManager = CDataManager::m_pDataManager;

    connect(this, &QMdiSubWindow::windowStateChanged, this, &CVideoAnlysisWindow::onVideoWindowStateChanged);

    // Comes last because it resets the stream and run keys and makes the recorder and the choosers
    // on top of the finished window.
    InitVideoSync();
}

// The bars, the slider and the time label are plain children without a layout. The sizes and
// places given here are provisional; resizeEvent sets the final ones.
void CVideoAnlysisWindow::InitToolBar()
{
    const QString sheet = QStringLiteral("border-style: none; border:none; margin: 0px;  spacing: 0px");
    m_pMainToolBar = new QToolBar(this);
    m_pMainToolBar->setMovable(false);
    m_pMainToolBar->resize(200, 30);
    m_pMainToolBar->setStyleSheet(QStringLiteral("border-style: none; border:none; margin: 0px; spacing: 5px"));
    m_pMainToolBar->move(10, 0);
    m_pMainToolBar->setIconSize(QSize(23, 34));

    m_pTrackingToolBar = new QToolBar(this);
    m_pTrackingToolBar->setAutoFillBackground(true);
    m_pTrackingToolBar->setMovable(false);
    m_pTrackingToolBar->resize(200, 30);
    m_pTrackingToolBar->setStyleSheet(sheet);
    m_pTrackingToolBar->move(0, 40);
    m_pTrackingToolBar->setIconSize(QSize(38, 38));

    m_pNextFrameToolBar = new QToolBar(this);
    m_pStartTrackingToolBar = new QToolBar(this);
    for (QToolBar *bar : { m_pNextFrameToolBar, m_pStartTrackingToolBar }) {
        bar->setAutoFillBackground(true);
        bar->setMovable(false);
        bar->setStyleSheet(sheet);
    }
    m_pNextFrameToolBar->setIconSize(QSize(22, 36));
    m_pStartTrackingToolBar->setIconSize(QSize(30, 36));
    for (QToolBar *bar : { m_pMainToolBar, m_pTrackingToolBar, m_pNextFrameToolBar, m_pStartTrackingToolBar })
        bar->setWindowOpacity(0);

    for (int i = 0; i < VaCount; ++i) {
        const ActionFaces &f = s_actionFaces[i];
        auto *action = new MultiAction(QIcon(QString::fromLatin1(f.normal)), tr(f.text), this);
        action->setKey(f.key);
        action->setCheckable(f.checkable);
        // The table's normal face for this mode has no file ending, so the full name is given
        // here.
        const QString normal = i == VaTrackingMode ? QStringLiteral("://images/Video/Auto_Normal.png")
                                                   : QString::fromLatin1(f.normal);
        setFaces(action, QString::fromLatin1(f.pressed), QString::fromLatin1(f.hover), normal,
            QString::fromLatin1(f.disabled));
        m_actions[i] = action;
    }
    connect(m_actions[VaSetupVideo], &QAction::triggered, this, &CVideoAnlysisWindow::OnSourceSetup);
    connect(m_actions[VaCamera], &QAction::triggered, this, &CVideoAnlysisWindow::OnCaptureVideo);
    connect(m_actions[VaOpen], &QAction::triggered, this, &CVideoAnlysisWindow::OnOpenVideo);
    connect(m_actions[VaPlay], &QAction::triggered, this, &CVideoAnlysisWindow::OnPlayVideo);
    connect(m_actions[VaMoveAxis], &QAction::triggered, this, &CVideoAnlysisWindow::OnMoveAxis);
    connect(m_actions[VaShowAxes], &QAction::triggered, this, &CVideoAnlysisWindow::OnToggleAxis);
    connect(m_actions[VaSetAxisAngle], &QAction::triggered, this, &CVideoAnlysisWindow::OnSetAxisAngle);
    connect(m_actions[VaSetObject], &QAction::triggered, this, &CVideoAnlysisWindow::OnSetObject);
    connect(m_actions[VaStartTracking], &QAction::triggered, this, &CVideoAnlysisWindow::OnStartTrack);
    connect(m_actions[VaTrackingMode], &QAction::triggered, this, &CVideoAnlysisWindow::OnTrackModeChanged);
    connect(m_actions[VaPreviousFrame], &QAction::triggered, this, &CVideoAnlysisWindow::OnPrevFrame);
    connect(m_actions[VaNextFrame], &QAction::triggered, this, &CVideoAnlysisWindow::OnNextFrame);

    // The bar makes the button when the action is added, so the button can be looked up only after
    // that. The action then filters the button's events.
    auto place = [](QToolBar *bar, MultiAction *action) {
        bar->addAction(action);
        if (QWidget *button = bar->widgetForAction(action)) {
            action->setAssociatedWidget(button);
            button->installEventFilter(action);
        }
    };
    for (VideoAction a : { VaSetupVideo, VaCamera, VaOpen, VaPlay, VaPreviousFrame })
        place(m_pMainToolBar, m_actions[a]);

    m_pSlider = new QSlider(Qt::Horizontal, this);
    // The range has to match the factor 200 in the videotime functions and the divisor in
    // OnSliderChanged.
    m_pSlider->setRange(0, 200);
    m_pSlider->setStyleSheet(QStringLiteral(
        "QSlider::handle:horizontal { image: url(://images/Video/Slider-dot_normal.png); margin: -5px 0; }"
        "QSlider::handle:horizontal:disabled { image: url(://images/Video/Slider-dot_disable.png); }"
        "QSlider::groove:horizontal { border: none; background: #999999; height: 2px; border-radius: 2px; }"
        "QSlider::groove:horizontal:disabled { background: #aaa; }"));
    // Only the user's release of the handle seeks. The player's position also moves the slider,
    // through setValue, and that does not emit this signal, so playback does not seek itself.
    connect(m_pSlider, &QSlider::sliderReleased, this, &CVideoAnlysisWindow::OnSliderChanged);

    place(m_pNextFrameToolBar, m_actions[VaNextFrame]);

    m_pTrackObjectLabel = new QLabel(tr("Track Object:"), this);
    m_pTrackObjectLabel->setStyleSheet(QStringLiteral("color: rgb(64,64,64)"));
    m_pTrackObjectLabel->setFont(labelFont(m_pTrackObjectLabel->font()));
    m_pTrackingToolBar->addWidget(m_pTrackObjectLabel);
    place(m_pTrackingToolBar, m_actions[VaShowAxes]);
    // Checked means automatic tracking, which agrees with the mode 0 set in initWindow.
    m_actions[VaTrackingMode]->setChecked(true);
    place(m_pTrackingToolBar, m_actions[VaTrackingMode]);
    place(m_pTrackingToolBar, m_actions[VaSetObject]);

    place(m_pStartTrackingToolBar, m_actions[VaStartTracking]);

    m_pTimeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    m_pTimeLabel->resize(100, 15);
    m_pTimeLabel->setAlignment(Qt::AlignHCenter);
    m_pTimeLabel->setStyleSheet(QStringLiteral("color: rgb(64,64,64)"));
    m_pTimeLabel->setFont(labelFont(m_pTimeLabel->font()));
}

// Collects the window's flags, lets applyVideoButtonRules decide and writes the result to the
// actions. A state set on an action elsewhere lasts only until the next tick if a rule covers it.
void CVideoAnlysisWindow::UpdateButtons()
{
    VideoButtonInputs in;
    in.videoAvailable = hasPicture();
    in.recording = IsRecording();
    in.tracking = m_trackingInProgress;
    in.playState = m_playState;
    in.trackingMode = m_trackingMode;
    in.objectSelected = m_objectSelected;
    in.runActive = m_runActive;
    in.hasCamera = m_cameraIndex >= 0;
    in.streaming = m_streaming;
    in.toolMode = m_toolMode;
    in.simplePlayer = m_simplePlayerMode;
    in.showAxes = m_showAxes;
    in.sourcePanelShown = m_sourcePanelShown;
    // Counts timer ticks while recording; grabberFrameArrived reads the count and sets it back to
    // blink its red mark.
    if (in.recording)
        ++m_blinkCounter;

    VideoButtonFaces faces;
    // The present states are read first because the rules leave some entries alone, and those must
    // come back unchanged.
    for (int i = 0; i < VaCount; ++i) {
        faces.enabled[i] = m_actions[i]->isEnabled();
        faces.checked[i] = m_actions[i]->isChecked();
    }
    applyVideoButtonRules(in, faces);
    for (int i = 0; i < VaCount; ++i) {
        m_actions[i]->setEnabled(faces.enabled[i]);
        // setChecked does not emit triggered, so setting the faces does not start the buttons'
        // actions.
        m_actions[i]->setChecked(faces.checked[i]);
    }
    m_pSlider->setEnabled(faces.sliderEnabled);
}

// The action has already toggled when it is triggered, so its checked state is the new mode:
// checked is automatic (0), unchecked is manual (1). The same icon serves as all four faces, so
// hovering or pressing does not hide which mode is on.
void CVideoAnlysisWindow::OnTrackModeChanged()
{
    MultiAction *mode = m_actions[VaTrackingMode];
    const QString icon = mode->isChecked() ? QStringLiteral("://images/Video/Auto_Normal.png")
                                           : QStringLiteral("://images/Video/Manual_Normal.png");
    m_trackingMode = mode->isChecked() ? 0 : 1;
    setFaces(mode, icon, icon, icon, icon);
    mode->RefreshNormal();
}

void CVideoAnlysisWindow::OnToggleAxis()
{
    m_showAxes = !m_showAxes;
    updateVideoDisplay();
}

// Leaves Play, the slider and the time. The removed actions still exist in m_actions, so
// UpdateButtons can go on setting them. The flag also makes placeLabel give the 45 px of the
// tracking row to the picture.
void CVideoAnlysisWindow::setSimplePlayerMode()
{
    m_simplePlayerMode = true;
    m_showAxes = false;
    m_pTrackingToolBar->hide();
    m_pStartTrackingToolBar->hide();
    m_pNextFrameToolBar->hide();
    for (VideoAction a : { VaCamera, VaOpen, VaPreviousFrame, VaNextFrame, VaSetupVideo })
        m_pMainToolBar->removeAction(m_actions[a]);
}

// Places everything by hand: the picture on top, below it the row with playback buttons, slider
// and time, and 40 px lower the tracking row. Right-to-left languages have their own mirrored
// version, so a change here usually needs its counterpart there.
void CVideoAnlysisWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
    if (MultiLanguage::isRTL()) {
        resizeEventRTL(event);
        return;
    }
    if (isMinimized() || !m_pLabel)
        return;
    const LayoutRows l = placeLabel();
    const QMargins &m = l.margins;
    const int h = l.height, w = l.width, row = l.row;
    // Each bar as wide as its buttons, so none lies over the slider, the time or the next bar.
    m_pMainToolBar->move(m.left() + 10, row);
    m_pMainToolBar->resize(qMin(w, m_pMainToolBar->sizeHint().width()), 36);
    m_pSlider->move(m.left() + 170, row + 11);
    // Of the row's width, 170 px at the left belong to the main bar and 40 px at the right to the
    // next-frame button: a width of 592 leaves a slider of 382 px. A window too narrow for that
    // gets a slider of width 0, not a negative one.
    m_pSlider->setFixedWidth(qMax(0, w - 210));
    m_pSlider->resize(m_pSlider->width(), 12);
    m_pTimeLabel->move(m.left() + 170 + m_pSlider->width() / 2 - m_pTimeLabel->width() / 2, row + kTimeLabelTop);
    m_pNextFrameToolBar->move(l.innerRight - 31, row);
    m_pNextFrameToolBar->resize(31, 36);
    m_pStartTrackingToolBar->move(l.innerRight - 36, row + 40);
    m_pStartTrackingToolBar->resize(36, 36);
    m_pTrackingToolBar->move(m.left() + 13, row + 40);
    m_pTrackingToolBar->resize(qMin(w, m_pTrackingToolBar->sizeHint().width()), 36);
    layoutSourcePanel(m.left(), l.innerRight - 1, h, l.band);
}

// Mirrors the rows: the main bar goes to the right and the next-frame button to the left, with the
// slider starting at 50 px between them.
void CVideoAnlysisWindow::resizeEventRTL(QResizeEvent *)
{
    if (isMinimized() || !m_pLabel)
        return;
    const LayoutRows l = placeLabel();
    const QMargins &m = l.margins;
    const int h = l.height, w = l.width, row = l.row;
    // The bars end where they did, at the right, each as wide as its buttons.
    const int mainWidth = qMin(w - 20, m_pMainToolBar->sizeHint().width());
    // With an inner width of 600 and a bar 180 px wide, the bar starts 410 px from the margin and
    // ends at 590, which leaves 10 px free at the right whatever the bar's width.
    m_pMainToolBar->move(m.left() + 10 + (w - 20 - mainWidth), row);
    m_pMainToolBar->resize(mainWidth, 36);
    m_pSlider->move(50, row + 11);
    m_pSlider->setFixedWidth(qMax(0, w - 210));
    m_pSlider->resize(m_pSlider->width(), 12);
    m_pTimeLabel->move(50 + m_pSlider->width() / 2 - m_pTimeLabel->width() / 2, row + kTimeLabelTop);
    m_pNextFrameToolBar->move(10, row);
    m_pNextFrameToolBar->resize(36, 36);
    m_pStartTrackingToolBar->move(15, row + 40);
    m_pStartTrackingToolBar->resize(36, 36);
    const int trackingWidth = qMin(w - 15, m_pTrackingToolBar->sizeHint().width());
    m_pTrackingToolBar->move(m.left() + (w - 15 - trackingWidth), row + 40);
    m_pTrackingToolBar->resize(trackingWidth, 36);
    layoutSourcePanel(m.left(), l.innerRight - 1, h, l.band);
}

// Computes the measures that both resize handlers share and places the picture. A QRect's right is
// its left plus width minus 1, hence the added 1: a window 600 px wide with margins of 4 px gives
// a width of 592 and an innerRight of 596.
CVideoAnlysisWindow::LayoutRows CVideoAnlysisWindow::placeLabel()
{
    LayoutRows l;
    const QRect r = rect();
    l.margins = contentsMargins();
    l.height = r.bottom() - r.top();
    l.width = r.right() - r.left() - l.margins.right() - l.margins.left() + 1;
    l.innerRight = r.right() - r.left() - l.margins.right() + 1;
    l.band = m_simplePlayerMode ? 0 : 45;
    // The picture ends where this row starts: title plus label height is height minus band minus
    // 35 too. At a window height of 450, l.height is 449 and the row starts at 369, or at 414 in
    // the simple player.
    l.row = l.height - l.band - 35;
    const int title = GetTitleBarHeight();
    m_pLabel->move(l.margins.left(), title);
    m_pLabel->setFixedSize(l.width, qMax(0, l.height - title - l.band - 35));
    return l;
}

// Centres the panel between the two edges and puts the choosers on it. The choosers are placed in
// the window, while DrawSourceSelection paints the same rectangle into the label's picture, which
// begins a title bar lower; the captions' offsets there are therefore smaller than the choosers'
// here.
void CVideoAnlysisWindow::layoutSourcePanel(int left, int innerRight, int height, int band)
{
    const int c = (left + innerRight) / 2;
    m_sourcePanelRect = QRect(QPoint(c - 150, height - band - 176), QPoint(c + 150, height - band - 76));
    if (m_pVideoSourceCombo)
        m_pVideoSourceCombo->setGeometry(m_sourcePanelRect.left() + 80, m_sourcePanelRect.top() + 50, 200, 20);
    if (m_pAudioSourceCombo)
        m_pAudioSourceCombo->setGeometry(m_sourcePanelRect.left() + 80, m_sourcePanelRect.top() + 90, 200, 20);
    // The label may have a new size, so the picture is scaled again from the kept frame.
    updateVideoDisplay();
}

// After the base has painted the window, fills the strip behind the tool bars with white, between
// the side margins and down to the bottom one.
void CVideoAnlysisWindow::paintEvent(QPaintEvent *event)
{
    CSorvantaWindow::paintEvent(event);
    const QRect r = rect();
    const QMargins m = contentsMargins();
    const int h = r.bottom() - r.top();
    const int bottom = h + 1 - m.bottom();
    const int top = bottom - getBottomToolbarHeight();
    QPainter painter(this);
    painter.setBrush(QColor(255, 255, 255));
    painter.setPen(QColor(255, 255, 255));
    painter.drawRect(QRect(QPoint(m.left(), top), QPoint(r.right() - r.left() - m.right(), bottom)));
}

// Keeps the height and sets the width from the film's proportions: 640 by 480 at a height of 450
// gives 600 px plus the side margins. It also resets the axes, so a stored view has to be restored
// after this call, not before it.
void CVideoAnlysisWindow::FitWindowToMovie(QSize videoSize)
{
    // A size that cannot be read leaves the window as it is.
    if (videoSize.width() <= 0 || videoSize.height() <= 0)
        return;
    const QMargins m = contentsMargins();
    const int h = height();
    resize(int(double(videoSize.width()) / videoSize.height() * h + m.left() + m.right()), h);
    // In the film's own pixels, not the label's: a film 480 px high puts the origin at (30, 384).
    m_axisOrigin = QPoint(30, int(0.8 * videoSize.height()));
    m_axisAngle = 0;
}

void CVideoAnlysisWindow::FitWindowToMovie()
{
    if (m_videoPath.isEmpty())
        return;
    CVideoAnalysisPlayer reader;
    FitWindowToMovie(reader.GetVideoSize(m_videoPath));
}

// Returns the width that suits a given height without resizing. It takes off the rows that show no
// picture: at height 480 with no margins, 480 - 45 - 35 leaves 400 px, and a 640 by 480 film needs
// 533 px. When the size cannot be read, the present width is returned.
int CVideoAnlysisWindow::FitWindowToHeight(int height)
{
    CVideoAnalysisPlayer reader;
    const QSize size = reader.GetVideoSize(m_videoPath);
    const QMargins m = contentsMargins();
    if (size.width() <= 0 || size.height() <= 0)
        return width();
    const int band = m_simplePlayerMode ? 0 : 45;
    return int(double(size.width()) / size.height() * (height - band - m.top() - m.bottom() - 35)) + m.left()
        + m.right();
}

// Draws the overlays on a scaled copy, so m_currentFrame stays clean and can be drawn again after
// any change of size or setting. Without a frame it leaves the label as it is, which
// DrawBlackImage relies on.
void CVideoAnlysisWindow::updateVideoDisplay()
{
    if (m_currentFrame.isNull() || !m_pLabel || m_pLabel->width() == 0 || m_pLabel->height() == 0)
        return;
    QImage shown = pictureOf(m_currentFrame, Qt::SmoothTransformation);
    if (m_showAxes)
        DrawAxes(shown);
    if (m_trackingInProgress)
        DrawTrackingMarks(shown);
    DrawTrail(shown);
    if (m_sourcePanelShown)
        DrawSourceSelection(shown);
    // The rectangle is tested because clearing the selection sets it to (0, 0) to (-1, -1), whose
    // right and bottom lie before its left and top. Drag 3 is the one that marks an object.
    if (m_objectRect.right() >= m_objectRect.left() && m_objectRect.bottom() >= m_objectRect.top() && m_drag == 3)
        DrawObjectSelection(shown);
    // The object's template is not drawn: a copy of it over the film's corner hid the picture
    // there and looked like a second object.
    m_pLabel->setPixmap(QPixmap::fromImage(shown));
}

// Does not touch m_currentFrame: if a film's frame is still held, the next updateVideoDisplay
// shows it again in place of the dark image.
void CVideoAnlysisWindow::DrawBlackImage()
{
    QImage dark(m_pLabel->size(), QImage::Format_RGB888);
    dark.fill(QColor(60, 60, 60));
    if (m_sourcePanelShown)
        DrawSourceSelection(dark);
    m_pLabel->setPixmap(QPixmap::fromImage(dark));
}

// Waits without freezing the program: timers, signals and user input are handled meanwhile. The
// window may be deleted or its methods called again before this returns, so a caller that goes on
// must check that the window still exists and read its state anew.
void CVideoAnlysisWindow::WaitHere(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

// Compares for exactly the active state, so a window that is active and maximised at once does not
// match. ASubWindowActivated sets the same pointer without looking at the state.
void CVideoAnlysisWindow::onVideoWindowStateChanged(Qt::WindowStates, Qt::WindowStates now)
{
    if (now == Qt::WindowActive && m_pWindowsManager)
        m_pWindowsManager->m_pCurrentVideo = this;
}

void CVideoAnlysisWindow::ASubWindowActivated(QMdiSubWindow *window)
{
    if (window == this && m_pWindowsManager)
        m_pWindowsManager->m_pCurrentVideo = this;
}

void CVideoAnlysisWindow::closeEvent(QCloseEvent *event)
{
    // Closing would delete the window in the middle of the tracking, so the event is refused until
    // the tracking has ended.
    if (m_trackingInProgress) {
        event->ignore();
        return;
    }
    if (m_streaming) {
        // stopStream and not StartVideoStream(false): the latter waits in an event loop, in which
        // the closing window could be used again.
        stopStream();
        if (m_pWindowsManager && m_pWindowsManager->m_pStreamingVideo == this)
            m_pWindowsManager->m_pStreamingVideo = nullptr;
    }
    // Must come before the base's close, while this window can still be passed on as the one to
    // leave out.
    if (m_pWindowsManager && m_pWindowsManager->m_pCurrentVideo == this)
        m_pWindowsManager->SetLastVideoWindowActive(this);
    CSorvantaWindow::closeEvent(event);
}

// Setting the value moves the handle without seeking, since only a release of the slider is
// connected.
void CVideoAnlysisWindow::SetSliderPosByFrame(qint64 frame)
{
    m_pSlider->setValue(videotime::sliderForFrame(frame, m_frameCount));
}

void CVideoAnlysisWindow::SetSliderPosByPosition(qint64 ms)
{
    m_pSlider->setValue(videotime::sliderForPosition(ms, m_duration));
}

void CVideoAnlysisWindow::onRefreshVideoTimer()
{
    // The window's own capture is never opened: playback goes through the media player.
}

// --- opening files ----------------------------------------------------------------------

void CVideoAnlysisWindow::OnOpenVideo()
{
    QString start = videosFolder();
    if (start.isEmpty())
        start = QDir::homePath();
    const QString name = CFileDialog::getOpenFileName(this, QTranslator::tr("Open Video File"), start,
        QTranslator::tr("Video Files") + QStringLiteral(" (*.mpg *.mp4 *.avi *.wmv *.mov)"));
    if (name.isEmpty())
        return;
    // The whole returned path is searched, so a folder with one of these characters in its name is
    // refused as well.
    for (QChar refused : { QChar('#'), QChar('%'), QChar('^'), QChar(0x60) }) {
        if (name.contains(refused)) {
            CPrompt::about(this, QStringLiteral("Video"),
                tr("The name of the file you are trying to open includes illegal characters. Please rename file "
                   "and try again."));
            return;
        }
    }
    m_videoPath = name;
    m_userVideoPath = name;
    // The stored axes and trail belong to the film loaded before; without this they could be put
    // over the one the user has chosen now.
    m_storedView.reset();
    if (m_streaming)
        stopStream();
    qint64 frames = CVideoAnalysisPlayer::DefaultFrameCount;
    double fps = CVideoAnalysisPlayer::DefaultFrameRate;
    CVideoAnalysisPlayer reader;
    if (!reader.GetVideoInfo(name, &frames, &fps)) {
        CPrompt::critical(this, tr("Video"), tr("Loading video file failed..."));
        return;
    }
    if (m_streaming)
        stopStream();
    // The marks of the previous opening go before the new film is set. Otherwise its first frame
    // could be taken for a later one, or the old time limit could end the new opening.
    m_pictureSeen = false;
    m_firstFrameHandled = false;
    m_rewindPending = false;
    m_pRewindBound->stop();
    setPlayerMedia(QUrl::fromLocalFile(name));
    m_pPlayer->setPlaybackRate(1.0);
    m_videoLoaded = true;
    m_duration = m_pPlayer->duration();
    m_frameRate = fps;
    m_frameCount = frames;
    m_position = 0;
    // Set before play, so that the first frame and a failure to load are both treated as part of
    // an opening. The film plays only to get that frame; rewindWhenLoaded then takes it back to
    // the start.
    m_playState = 3;
    m_pPlayer->play();
    // Silent while the film opens; the end of the opening sets the volume to 50.
    m_pPlayer->setVolume(0);
    m_objectRect = QRect(QPoint(0, 0), QPoint(-1, -1));
    m_objectSelected = false;
    m_trail.clear();
    notifyHasNewDataToSave();
}

// Opens a film by path and pauses it after a short wait. It returns false for a missing file, an
// unreadable one or a window deleted during the wait, so callers must check their pointer before
// using the window, whatever the result. m_videoPath is left to the caller, who sets it on
// success.
bool CVideoAnlysisWindow::LoadVideoFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        CPrompt::critical(this, tr("Video"), tr("Video file not found."));
        return false;
    }
    QPointer<CVideoAnlysisWindow> self(this);
    try {
        qint64 frames = CVideoAnalysisPlayer::DefaultFrameCount;
        double fps = CVideoAnalysisPlayer::DefaultFrameRate;
        CVideoAnalysisPlayer reader;
        if (!reader.GetVideoInfo(path, &frames, &fps))
            return false;
        if (m_streaming)
            stopStream();
        // Another film has a view of its own.
        if (m_storedView && m_storedView->path != path)
            m_storedView.reset();
        m_pictureSeen = false;
        m_firstFrameHandled = false;
        m_rewindPending = false;
        m_pRewindBound->stop();
        setPlayerMedia(QUrl::fromLocalFile(path));
        m_duration = m_pPlayer->duration();
        m_position = 0;
        m_playState = 3;
        m_frameRate = fps;
        m_frameCount = frames;
        m_pPlayer->setVolume(0);
        m_pPlayer->play();
        // Gives the player time to load the film and deliver its first frame, which
        // OnPlayerframeArrived handles inside this wait.
        WaitHere(waits.afterOpen);
        if (!self)
            return false;
        // A player that gave the file up meanwhile has stopped; pausing it would load the file again.
        if (m_pPlayer->state() != QMediaPlayer::StoppedState)
            m_pPlayer->pause();
    } catch (const std::exception &) {
        return false;
    }
    m_objectRect = QRect(QPoint(0, 0), QPoint(-1, -1));
    m_objectSelected = false;
    m_trail.clear();
    // The player may give up without a clear error, so a later check looks for a picture and a
    // duration and reports the film when either is missing.
    m_pCheckTimer->start(waits.availabilityCheck);
    // Holds recording back: StartRecording returns while the flag is set. The check started above
    // clears it.
    m_videoLoaded = true;
    return true;
}

void CVideoAnlysisWindow::LoadVideoFileSlot()
{
    log_file(QStringLiteral("LoadVideoFileSlot: ") + m_deferredPath);
    // A local copy, since other code can change the member during the wait in LoadVideoFile.
    const QString path = m_deferredPath;
    QPointer<CVideoAnlysisWindow> self(this);
    if (!LoadVideoFile(path) || !self)
        return;
    log_file(QStringLiteral("LoadVideoFileSlot LoadVideoFile OK"));
    // Both calls below read this path: the first to find the film's size, the second to see
    // whether the stored view belongs to this film. The view comes second because fitting the
    // window resets the axes.
    m_videoPath = path;
    FitWindowToMovie();
    restoreStoredView();
    log_file(QStringLiteral("LoadVideoFileSlot LoadVideoFile END"));
}

// Only remembers the path. The film is loaded in showEvent, when the window appears, and plays in
// the simple player.
void CVideoAnlysisWindow::LoadVideoFileDeffered(const QString &path)
{
    m_deferredPath = path;
    m_workbookVideoPath = path;
    m_userVideoPath = path;
    setSimplePlayerMode();
}

void CVideoAnlysisWindow::showEvent(QShowEvent *)
{
    log_file(QStringLiteral("showEvent workBookVideoToOpen"));
    if (m_workbookVideoPath.isEmpty())
        return;
    log_file(QStringLiteral("showEvent workBookVideoToOpen: ") + m_workbookVideoPath);
    m_deferredPath = m_workbookVideoPath;
    // Cleared before loading, because the loading runs an event loop: another show event in it, or
    // later, finds no path and does not load the film again.
    m_workbookVideoPath.clear();
    LoadVideoFileSlot();
}

// Puts back the axes and the trail saved for this film. The stored view is kept here, since the
// opening's first frame resets the axes once more and calls this again; OnStopPlayback drops it.
void CVideoAnlysisWindow::restoreStoredView()
{
    if (!m_storedView || m_storedView->path != m_videoPath)
        return;
    m_axisOrigin = m_storedView->origin;
    m_axisAngle = m_storedView->axisAngle;
    m_trail = m_storedView->trail;
    updateVideoDisplay();
}

// Takes the film out of the player. StartRecording needs this when the file on show is the one
// about to be written.
void CVideoAnlysisWindow::ClearOpenedFile()
{
    m_videoPath.clear();
    m_pictureSeen = false;
    if (m_pPlayer)
        setPlayerMedia(QMediaContent());
}

// Changes of film go through here so that nothing of the old one lives on: its waiting frames, its
// frame number, a planned resume and the mark that its failure was reported. The resets come
// before setMedia, whose signals may already reach the handlers.
void CVideoAnlysisWindow::setPlayerMedia(const QMediaContent &media)
{
    m_presentedFrames.clear();
    m_shownFrame = -1;
    m_resumeAt = -1;
    m_reloaded = false;
    m_failureHandled = false;
    m_pPlayer->setMedia(media);
}

// Reads the text of a drag: fields separated by commas, of which the first is skipped. For
// "x,7,abc,9" the keys 7 and 9 are looked up and abc is passed over. A branch's key is turned into
// the key of its run, and runs without a film or without paired frames are left out. Two branches
// of one run give its key twice.
QList<int> CVideoAnlysisWindow::droppedRunKeys(const QString &text) const
{
    QList<int> runs;
    if (!m_pDataManager)
        return runs;
    const QStringList fields = text.split(QLatin1Char(','));
    for (int i = 1; i < fields.size(); ++i) {
        bool isNumber = false;
        const int key = fields.at(i).trimmed().toInt(&isNumber);
        if (!isNumber || !m_pDataManager->GetDataBranch(key))
            continue;
        CDataFolder *run = m_pDataManager->GetDataFolderByBranch(key);
        if (run && !run->m_VideoPath.isEmpty() && !run->m_VideoFrameSamples.isEmpty())
            runs << run->m_Key;
    }
    return runs;
}

// Accepts the drag only when at least one run in it has a film, so the cursor shows beforehand
// whether a drop would do something.
void CVideoAnlysisWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain"))
        && !droppedRunKeys(event->mimeData()->text()).isEmpty())
        event->acceptProposedAction();
}

void CVideoAnlysisWindow::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        return;
    QPointer<CVideoAnlysisWindow> self(this);
    // Each run's film replaces the one before, so after a drop of several the last one that loads
    // stays on show.
    for (int runKey : droppedRunKeys(event->mimeData()->text())) {
        // Looked up again by its key in each turn: the waits for an earlier film may have let the
        // run be deleted.
        CDataFolder *run = m_pDataManager->GetDataFolder(runKey);
        if (!run)
            continue;
        // Ties the film to the run: from now on the frames shown are announced as samples of this
        // run.
        m_dataKey = runKey;
        if (m_streaming) {
            stopStream();
            WaitHere(waits.afterStop);
            if (!self)
                return;
        }
        const QString path = run->m_VideoPath;
        if (LoadVideoFile(path) && self)
            m_videoPath = path;
        if (!self)
            return;
        event->acceptProposedAction();
    }
}

// Reached from the timer after a load and directly when the player calls a film invalid. A picture
// alone is not enough: without a duration, frames could not be mapped to times.
void CVideoAnlysisWindow::onCheckVideoAvailable()
{
    m_pCheckTimer->stop();
    if (hasPicture() && m_pPlayer->duration() != 0) {
        m_videoLoaded = false;
        return;
    }
    reportUnplayable();
}

void CVideoAnlysisWindow::reportUnplayable()
{
    // Stopped before the prompt, whose event loop could otherwise let the check fire and open a
    // second one. It is stopped again afterwards in case it was started while the prompt was open.
    m_pCheckTimer->stop();
    const int error = int(m_pPlayer->error());
    const QString text = error == QMediaPlayer::ResourceError || m_pPlayer->duration() == 0
        ? tr("Loading video file failed. Please install proper codecs for this video file.")
            + QStringLiteral("(%1)").arg(error)
        : tr("Loading video file failed ") + QStringLiteral("(%1)").arg(error);
    QPointer<CVideoAnlysisWindow> self(this);
    CPrompt::critical(this, tr("Video Analysis"), text);
    if (!self)
        return;
    m_pCheckTimer->stop();
    m_videoLoaded = false;
}

// Sorts an invalid film into a failure of one already shown, a failed opening, or neither. Any
// other status matters only to a return to the start or a resume that waits for the film to be
// loaded.
void CVideoAnlysisWindow::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia) {
        // A film that was shown and fails as it plays or steps is a playback error, not a file
        // that cannot be opened.
        if (shownFilmFailed()) {
            playbackFailed();
            return;
        }
        m_pictureSeen = false;
        // The player reports its own stop first, so a waiting return to the start marks an
        // opening too.
        if (m_rewindPending || m_playState == 3) {
            endOpeningOfInvalidMedia();
            return;
        }
        if (!m_videoPath.isEmpty())
            onCheckVideoAvailable();
        return;
    }
    // Loaded media: its metadata are not used.
    if (m_rewindPending)
        rewindWhenLoaded();
    if (m_resumeAt >= 0)
        resumeWhenLoaded();
}

// --- playing ----------------------------------------------------------------------------

void CVideoAnlysisWindow::onMediaPlayerStateChanged(QMediaPlayer::State state)
{
    // The player stops on an error with the film marked invalid.
    if (state == QMediaPlayer::StoppedState && m_pPlayer->mediaStatus() == QMediaPlayer::InvalidMedia
        && shownFilmFailed()) {
        playbackFailed();
        return;
    }
    // A step plays and pauses the film to get its picture. Those changes are not the start or end
    // of a playback.
    if (m_frameStep)
        return;
    if (state != QMediaPlayer::StoppedState) {
        m_pSurface->setIsPlaying(state == QMediaPlayer::PlayingState);
        return;
    }
    endPlayback();
}

// The common end for a film that ran out and one that failed. The state is set to 1 first, so that
// what is called below already finds the film at rest.
void CVideoAnlysisWindow::endPlayback()
{
    m_pSurface->setIsPlaying(false);
    m_playState = 1;
    if (m_trackingInProgress)
        OnStartTrack();
    if (CSorvantaSignals *signalHub = hub())
        signalHub->SignalVideoPlaybackStop();
    setPlayButton(false);
}

void CVideoAnlysisWindow::onMediaPlayerError()
{
    // GStreamer may stop a playback with an error and leave the player's state at playing: the
    // error alone ends it then.
    if (shownFilmFailed())
        playbackFailed();
}

// True only once an opening is over and the film was playing, tracked, seen or set again after an
// error.
bool CVideoAnlysisWindow::shownFilmFailed() const
{
    // An opening ends through the media status, which says why (endOpeningOfInvalidMedia, the
    // check).
    return m_playState != 3 && !m_rewindPending
        && (m_playState == 0 || m_trackingInProgress || m_pictureSeen || m_reloaded);
}

void CVideoAnlysisWindow::playbackFailed()
{
    // The player's state, its status and its error each tell the same failure.
    if (m_failureHandled)
        return;
    // Set before anything else is called, because the frames and signals below could report the
    // same failure again.
    m_failureHandled = true;
    // Frames the player presented before it failed are the film's: tracked ones keep their points.
    while (!m_presentedFrames.isEmpty())
        handlePresentedFrame();
    // Noted before endPlayback, which ends the tracking and would lose the answer. The place is
    // the last shown frame's own number, or the counter when that frame had no time.
    m_failedWhileTracking = m_trackingInProgress;
    m_failedAt = m_shownFrame >= 0 ? m_shownFrame : m_pSurface->m_frameCounter;
    // No frame of a step comes any more.
    m_frameStep = false;
    m_sliderSeek = false;
    endPlayback();
    // The player sends its error and the error's text after its state and status: the film is set
    // again once it has finished with it.
    QTimer::singleShot(0, this, &CVideoAnlysisWindow::recoverFromPlaybackError);
}

void CVideoAnlysisWindow::recoverFromPlaybackError()
{
    // Still set when the film was set again and failed before it showed a picture, since the first
    // picture clears it. A second attempt would then go round in a circle, so the user is told
    // instead.
    const bool again = m_reloaded;
    QString text;
    if (again)
        text = tr("The video cannot be played: it failed again as soon as it was loaded. Open it again to "
                  "go on.");
    else if (m_failedWhileTracking)
        text = tr("The video stopped playing because of an error, so the tracking ended there. The points "
                  "tracked up to then are kept.");
    else
        text = tr("The video stopped playing because of an error.");
    const QString reason = m_pPlayer->errorString();
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + tr("The player reported: %1").arg(reason);
    QPointer<CVideoAnlysisWindow> self(this);
    CPrompt::warning(this, tr("Video Analysis"), text);
    if (!self)
        return;
    if (again) {
        m_reloaded = false;
        m_failureHandled = false;
        m_pictureSeen = false;
        return;
    }
    // The failed pipeline has dropped the film: set again and paused, it shows its first frame
    // and then, once loaded, the frame where it stopped.
    const QMediaContent media = m_pPlayer->media();
    if (media.isNull())
        return;
    // Kept within the film: a place of 350 in a film of 300 frames becomes 299, and a film without
    // a frame count gives 0.
    const qint64 frame = qBound<qint64>(0, m_failedAt, qMax<qint64>(0, m_frameCount - 1));
    setPlayerMedia(media);
    // Must follow setPlayerMedia, which clears this flag and the resume place.
    m_reloaded = true;
    m_resumeAt = frame;
    m_pSurface->m_frameCounter = 0;
    m_pPlayer->pause();
}

void CVideoAnlysisWindow::resumeWhenLoaded()
{
    if (!mediaLoaded())
        return;
    const qint64 frame = m_resumeAt;
    // Cleared before the seek, so that a status change caused by it does not seek again.
    m_resumeAt = -1;
    // A playback or tracking started meanwhile has the player.
    if (frame <= 0 || m_playState == 0 || m_trackingInProgress)
        return;
    m_pPlayer->setPosition(videotime::frameTime(frame, m_frameCount, m_duration));
    m_pSurface->m_frameCounter = frame;
}

// Starts or stops: a playing film is paused at its start, any other is played from the beginning.
// If a run belongs to the film, its playback is set up and announced before the first frame
// arrives.
void CVideoAnlysisWindow::OnPlayVideo()
{
    // A step still waiting for its frame is over: the playback takes the player.
    m_frameStep = false;
    if (m_playState == 0) {
        stopPlayer();
        m_playState = 1;
        if (CSorvantaSignals *signalHub = hub())
            signalHub->SignalVideoPlaybackStop();
        setPlayButton(false);
        return;
    }
    if (!hasPicture())
        return;
    m_recordingFrameCounter = 0;
    if (m_dataKey >= 0) {
        if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr)
            run->InitVideoPlayback();
        if (CSorvantaSignals *signalHub = hub())
            signalHub->SignalVideoPlaybackStart(m_dataKey);
    }
    m_position = 0;
    m_pPlayer->setPosition(0);
    m_pPlayer->setPlaybackRate(1.0);
    m_pPlayer->play();
    m_playState = 0;
    m_pSurface->m_frameCounter = 0;
    setPlayButton(true);
}

// The face is both part of the icon's file name, such as Stop_press.png, and the state shown. It
// is therefore not translated, while the tooltip is.
void CVideoAnlysisWindow::setPlayButton(bool playing)
{
    MultiAction *play = m_actions[VaPlay];
    const QString face = playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    const QString base = QStringLiteral("://images/Video/") + face;
    setFaces(play, base + QStringLiteral("_press.png"), base + QStringLiteral("_Rollover.png"),
        base + QStringLiteral("_normal.png"), base + QStringLiteral("_disable.png"));
    play->setToolTip(playing ? tr("Stop") : tr("Play"));
    play->RefreshIcon();
}

void CVideoAnlysisWindow::stopPlayer()
{
    // GStreamer's stop drops the pipeline and with it the picture and the video: pausing at the
    // start keeps both, so Play, the steps and the check still find a video.
    m_pPlayer->pause();
    m_pPlayer->setPosition(0);
}

// The statuses not named here, such as loaded, buffered and end of media, count as loaded. An
// invalid film does not, so a waiting seek is not sent to it.
bool CVideoAnlysisWindow::mediaLoaded() const
{
    switch (m_pPlayer->mediaStatus()) {
    case QMediaPlayer::UnknownMediaStatus:
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::InvalidMedia:
        return false;
    default:
        return true;
    }
}

// The player's own answer can turn false after a picture was shown, so a frame already seen counts
// too.
bool CVideoAnlysisWindow::hasPicture() const
{
    return m_pPlayer && (m_pPlayer->isVideoAvailable() || m_pictureSeen);
}

void CVideoAnlysisWindow::OnStopPlayback()
{
    // The opening has ended: the view is the user's from here on.
    m_storedView.reset();
    m_firstFrameHandled = false;
    stopPlayer();
    setPlayButton(false);
    // The opening ends here: frames that arrive before this are still taken for part of it.
    m_playState = 1;
    // Nothing of the window is used after this wait, so it needs no pointer check.
    WaitHere(waits.afterStop);
}

// The first frame comes while GStreamer still prerolls the file. A seek then aborts that
// preroll, and the pause after it makes playbin restart it and unlink the sound while the sound
// thread is stuck in a full queue: the program freezes. So both wait until the file has loaded.
void CVideoAnlysisWindow::rewindWhenLoaded()
{
    // Something else has taken the player since the first frame, and a return to the start would
    // disturb it.
    if (m_playState != 3) {
        m_rewindPending = false;
        return;
    }
    if (!mediaLoaded())
        return;
    // Cleared before the seek below, so that the status changes it causes do not bring a second
    // one.
    m_rewindPending = false;
    m_pRewindBound->stop();
    // The stop comes a little later, so that the seek can finish first.
    QTimer::singleShot(waits.stopAfterFirstFrame, this, &CVideoAnlysisWindow::OnStopPlayback);
    m_pPlayer->setVolume(50);
    m_position = 0;
    m_pPlayer->setPosition(0);
    m_pSurface->m_frameCounter = 0;
}

// The file has not finished loading within the bound: it is paused where its first frame shows.
// Pausing alone stops the decoding; a seek now could freeze the program (above), and the player
// has not left that frame while it still loads.
void CVideoAnlysisWindow::onRewindBound()
{
    if (!m_rewindPending)
        return;
    m_rewindPending = false;
    if (m_playState != 3)
        return;
    m_storedView.reset();
    m_firstFrameHandled = false;
    m_pPlayer->pause();
    m_pPlayer->setVolume(50);
    m_position = 0;
    m_pSurface->m_frameCounter = 0;
    m_playState = 1;
    setPlayButton(false);
}

void CVideoAnlysisWindow::endOpeningOfInvalidMedia()
{
    // What the player presented before it gave the file up is not shown.
    m_presentedFrames.clear();
    m_rewindPending = false;
    m_pRewindBound->stop();
    m_firstFrameHandled = false;
    // A stopped player would load the file again to pause.
    if (m_pPlayer->state() != QMediaPlayer::StoppedState)
        m_pPlayer->pause();
    m_pPlayer->setVolume(50);
    m_playState = 1;
    setPlayButton(false);
    // Comes last because it opens a prompt, during which the window may be deleted.
    reportUnplayable();
}

void CVideoAnlysisWindow::takePresentedFrame()
{
    // Picture and time are copied together now, because the surface holds only its latest frame.
    // One queued call is made for each entry, so the work runs after the player's delivery has
    // returned.
    m_presentedFrames.append({ m_pSurface->image(), m_pSurface->frameTime() });
    QMetaObject::invokeMethod(this, &CVideoAnlysisWindow::handlePresentedFrame, Qt::QueuedConnection);
}

void CVideoAnlysisWindow::handlePresentedFrame()
{
    // Emptied when the player was given another film.
    if (m_presentedFrames.isEmpty())
        return;
    // Taken out before it is handled. playbackFailed may have emptied the list ahead of the queued
    // calls; these then find nothing and return.
    const PresentedFrame frame = m_presentedFrames.takeFirst();
    OnPlayerframeArrived(frame.picture, frame.time);
}

// Takes a presented frame on one of three ways: dropped during automatic tracking, used as the
// first picture of an opening, or shown and announced as part of playback or a step.
void CVideoAnlysisWindow::OnPlayerframeArrived(const QImage &picture, qint64 time)
{
    // The film set again after an error shows: a failure from here on is a new one.
    if (m_reloaded) {
        m_reloaded = false;
        m_failureHandled = false;
    }
    // Automatic tracking reads the film itself and shows its own frames: what the player hands
    // over meanwhile (a seek's or a reload's frame) is not the film's place in the run.
    if (m_trackingInProgress && m_trackingMode == 0)
        return;
    m_currentFrame = picture;
    m_shownFrame = videotime::frameStartingAt(time, m_frameCount, m_duration);
    // The frame this is: its own time says, the counter when the player gave none.
    const qint64 frame = m_shownFrame >= 0 ? m_shownFrame : m_pSurface->m_frameCounter;
    m_awaitedFrame = -1;
    m_pictureSeen = true;
    updateVideoDisplay();
    if (m_playState == 3) {
        // Only the first frame stops: the seek after it delivers more frames before the stop, and
        // seeking again on each one fails GStreamer's pipeline.
        if (m_firstFrameHandled)
            return;
        m_firstFrameHandled = true;
        // The wait and its time limit are set up before rewindWhenLoaded is called: if the film
        // has already loaded, that call ends both at once.
        m_rewindPending = true;
        m_pRewindBound->start(waits.loadingBound);
        m_position = 0;
        m_pSurface->m_frameCounter = 0;
        FitWindowToMovie();
        restoreStoredView();
        updateVideoDisplay();
        rewindWhenLoaded();
        return;
    }
    announceFrame(frame);
    // In manual tracking each click steps the counter itself; the frames the step's play and
    // pause deliver (one or more, as the player likes) must not count again. A playing film's
    // counter names the frame after the one shown, also past frames the player dropped.
    const bool manualTracking = m_trackingInProgress && m_trackingMode == 1;
    // After frame 41 of a playing film the counter is 42. It is set from the frame rather than
    // raised by one, so a dropped frame does not shift the numbers after it.
    if (!manualTracking && m_playState == 0)
        m_pSurface->m_frameCounter = frame + 1;
    m_position = qint32(qMax<qint64>(0, m_pPlayer->position()));
    // The frame a step or a slider move asked for has come. From here on state changes of the
    // player count as playback again.
    m_frameStep = false;
    m_sliderSeek = false;
    m_pTimeLabel->setText(QTime(0, 0).addMSecs(int(m_position)).toString(QStringLiteral("hh:mm:ss")));
}

// Tells the rest of the program which sample belongs to the frame on show, by the pairs saved
// during recording. Without a run there is nothing to tell.
void CVideoAnlysisWindow::announceFrame(qint64 frame)
{
    if (m_dataKey < 0)
        return;
    m_recordingFrameCounter = int(frame);
    CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr;
    if (run)
        if (CSorvantaSignals *signalHub = hub())
            signalHub->SignalVideoPlaybackSample(run->GetSampleFromVideoFrame(int(frame)));
}

void CVideoAnlysisWindow::mediaPlayerPositionChanged(qint64 ms)
{
    m_position = ms;
    m_pSlider->setValue(videotime::sliderForPosition(ms, m_duration));
}

// Until a positive duration arrives, frameStartingAt gives -1 and frames are named by the counter.
void CVideoAnlysisWindow::mediaPlayerDurationChanged(qint64 ms)
{
    m_duration = ms;
}

// Lets quick presses add up: with frame 10 on show, a first press sets the counter to 11. A second
// one before that picture arrives starts from 11 and asks for 12, though m_shownFrame is still 10.
qint64 CVideoAnlysisWindow::frameOnShow() const
{
    // While a step waits for its frame, that frame; the counter runs one ahead of the picture
    // while the film plays.
    if (m_frameStep || m_awaitedFrame >= 0 || m_shownFrame < 0)
        return m_pSurface->m_frameCounter;
    return m_shownFrame;
}

// Returns false without touching the player when the frame lies outside the film. Playing and
// pausing right after the seek makes the player deliver the picture; the counter is set at once,
// so a further step can start from it.
bool CVideoAnlysisWindow::stepTo(qint64 frame)
{
    if (frame < 0 || frame >= m_frameCount)
        return false;
    m_pPlayer->setPosition(videotime::frameTime(frame, m_frameCount, m_duration));
    m_pSurface->m_frameCounter = frame;
    m_pPlayer->play();
    m_pPlayer->pause();
    return true;
}

// Nothing before the first frame or after the last: playing on would run into the film's end.
bool CVideoAnlysisWindow::AdvanceFrame()
{
    return stepTo(frameOnShow() + 1);
}

bool CVideoAnlysisWindow::BackFrame()
{
    return stepTo(frameOnShow() - 1);
}

// The frame-step flag stands for a frame the step asked the player for: a step that asks for
// none would leave it set, and the end of a later playback or tracking would go unheard.
void CVideoAnlysisWindow::OnNextFrame()
{
    m_frameStep = AdvanceFrame();
}

void CVideoAnlysisWindow::OnPrevFrame()
{
    m_frameStep = BackFrame();
}

// Goes to the released handle's frame. It does nothing without a duration, which the time mapping
// needs, or during tracking, which a seek would throw off.
void CVideoAnlysisWindow::OnSliderChanged()
{
    if (m_duration <= 0 || m_trackingInProgress)
        return;
    // Of 300 frames, slider value 100 gives frame 150. The value 200 would give 300 and is held to
    // 299.
    const double f = m_pSlider->value() / 200.0;
    // The slider's end is the last frame, not the film's end after it.
    const qint64 target = qMin(qint64(f * m_frameCount), m_frameCount - 1);
    // A paused film shows the frame as a step does: played on for a frame's time from its last
    // frame it would run into the film's end, which goes back to its start.
    if (m_playState != 0) {
        if (target != frameOnShow())
            m_frameStep = m_sliderSeek = stepTo(target);
        return;
    }
    // The target is -1 when the frame count is 0.
    if (target < 0 || target == m_pSurface->m_frameCounter)
        return;
    m_frameStep = true;
    m_pPlayer->setPosition(videotime::frameTime(target, m_frameCount, m_duration));
    m_pSurface->m_frameCounter = target;
    m_sliderSeek = true;
    m_pPlayer->play();
    // The time of one frame, such as 33 ms at 30 frames a second, so that the sought picture can
    // arrive before the run is set to it.
    const int frameTime = m_frameRate > 0 ? int(1000 / m_frameRate) : int(1000 / CVideoAnalysisPlayer::DefaultFrameRate);
    QPointer<CVideoAnlysisWindow> self(this);
    WaitHere(frameTime);
    // A tracking started meanwhile has the player now.
    if (!self || m_trackingInProgress || m_playState != 0)
        return;
    if (m_dataKey >= 0) {
        if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr)
            run->InitVideoPlayback();
        m_recordingFrameCounter = int(target);
    }
}

// --- workspace block --------------------------------------------------------------------

// --- camera capture and recording ---------------------------------------------------------------

void CVideoAnlysisWindow::InitVideoSync()
{
    m_streaming = false;
    m_dataKey = -1;
    m_sourcePanelShown = false;

    m_pRecorder = new Recorder(this);
    m_pCameraGrabber = new CameraGrabber(this);
    m_pAudioGrabber = new AudioGrabber(this);
    m_cameraIndex = -1;
    m_audioIndex = -1;

    m_pVideoSourceCombo = new QComboBox(this);
    m_pAudioSourceCombo = new QComboBox(this);
    for (QComboBox *chooser : { m_pVideoSourceCombo, m_pAudioSourceCombo })
        chooser->setFont(labelFont(font()));

    // Must come before the device choice below, which reads the lists, and before the choosers are
    // connected.
    BuildDevicesLists();

    m_pCameraGrabber->setLatency(65);
    m_pRecorder->setImageGrabber(m_pCameraGrabber);

    AudioFormat format;
    format.setChannelCount(1);
    format.setSampleRate(44100);
    format.setFormat(2);
    m_pAudioGrabber->setFormat(format);
    m_pRecorder->setAudioGrabber(m_pAudioGrabber);

    Encoder *encoder = m_pRecorder->encoder();
    encoder->setVideoCodecSettings(videoCodecSettings());
    // Reads the rate and channels back from the audio grabber, so the grabber's format has to be
    // set before this line.
    encoder->setAudioCodecSettings(audioCodecSettings());
    encoder->setVideoCodec(Encoder::CodecH264);
    encoder->setAudioCodec(Encoder::CodecMp3);
    encoder->setOutputPixelFormat(Encoder::PixelFormatYuv420p);
    // The same as the camera grabber's highest rate. The recorder writes one encoded frame for
    // each delivered one, so a camera that keeps to this rate gives a file that runs at true
    // speed.
    encoder->setFixedFrameRate(15);

    if (!m_videoDevices.isEmpty()) {
        m_pCameraGrabber->setDeviceIndex(0);
        m_cameraIndex = 0;
    }
    if (!m_audioDevices.isEmpty()) {
        // Two kinds of number meet here: the grabber wants the device's own index, while
        // m_audioIndex is a row of our list. They differ as soon as an input was left out of the
        // list. The first entry stands unless one is marked as the default.
        m_pAudioGrabber->setDeviceIndex(m_audioDevices.first().deviceIndex);
        m_audioIndex = 0;
        for (int i = 0; i < m_audioDevices.size(); ++i) {
            if (!m_audioDevices.at(i).isDefault)
                continue;
            m_audioIndex = i;
            m_pAudioGrabber->setDeviceIndex(m_audioDevices.at(i).deviceIndex);
            const QSignalBlocker quiet(m_pAudioSourceCombo);
            m_pAudioSourceCombo->setCurrentIndex(i);
        }
    }

    connect(m_pCameraGrabber, &CameraGrabber::frameAvailable, this,
        [this](const QImage &frame, int) { grabberFrameArrived(frame); });
    connect(encoder, &Encoder::error, this, &CVideoAnlysisWindow::onEncoderError);
    connect(m_pCameraGrabber, &CameraGrabber::error, this, &CVideoAnlysisWindow::onGrabberError);
    connect(m_pAudioGrabber, &AudioGrabber::error, this, &CVideoAnlysisWindow::onAudioGrabberError);
    connect(m_pCameraGrabber, &CameraGrabber::stateChanged, this, &CVideoAnlysisWindow::onCameraGrabberStateChanged);
    if (CSorvantaSignals *signalHub = hub()) {
        connect(signalHub, &CSorvantaSignals::VideoRecordStart, this, &CVideoAnlysisWindow::OnStartRecording);
        connect(signalHub, &CSorvantaSignals::VideoRecordStop, this, &CVideoAnlysisWindow::OnStopRecording);
        connect(signalHub, &CSorvantaSignals::VideoStopAllStreams, this, &CVideoAnlysisWindow::OnStopAllStreams);
        connect(signalHub, &CSorvantaSignals::usbDeviceDisconnected, this,
            &CVideoAnlysisWindow::onUSBDeviceDisconnected);
    }

    m_pVideoSourceCombo->hide();
    m_pAudioSourceCombo->hide();
    m_videoCaption = tr("Video");
    m_audioCaption = tr("Audio");
    // Connected only now, so that the choices made above do not count as the user's.
    connect(m_pVideoSourceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CVideoAnlysisWindow::OnVideoSourceSelectionChanged);
    connect(m_pAudioSourceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CVideoAnlysisWindow::OnAudioSourceSelectionChanged);

    m_pStreamStartTimer = new QTimer(this);
    m_pStreamStartTimer->setSingleShot(true);
    connect(m_pStreamStartTimer, &QTimer::timeout, this, &CVideoAnlysisWindow::OnStartActiveStream);

    // Blocked until the live stream starts.
    m_videoLoaded = true;
}

// List and chooser are filled side by side, since a chooser's row is used as the index into its
// list. An entry left out of one must be left out of the other.
void CVideoAnlysisWindow::BuildDevicesLists()
{
    // Filling the choosers must not count as the user choosing.
    const QSignalBlocker quietVideo(m_pVideoSourceCombo);
    const QSignalBlocker quietAudio(m_pAudioSourceCombo);
    m_videoDevices.clear();
    m_pVideoSourceCombo->clear();
    for (const QString &name : CameraGrabber::availableDeviceNames()) {
        m_videoDevices.append({ name });
        m_pVideoSourceCombo->addItem(name);
    }
    m_audioDevices.clear();
    m_pAudioSourceCombo->clear();
    const QMap<int, QString> inputs = AudioGrabber::availableDevices();
    for (const QString &reported : inputs) {
        if (reported.toLower().contains(QLatin1String("bluetooth")))
            continue;
        CAudioDeviceInfo entry;
        // Keeps the device's own number. With input 0 named "Bluetooth headset" and input 1 named
        // "#Line in", the list has one entry: row 0, device 1, name "Line in", marked as the
        // default.
        entry.deviceIndex = inputs.key(reported);
        entry.isDefault = reported.contains(QLatin1Char('#'));
        entry.name = QString(reported).remove(QLatin1Char('#'));
        m_audioDevices.append(entry);
        m_pAudioSourceCombo->addItem(entry.name);
    }
}

VideoCodecSettings CVideoAnlysisWindow::videoCodecSettings() const
{
    VideoCodecSettings s;
    s.setCoderType(0);
    s.setFlags(0x800);
    s.setMotionEstimationComparison(1);
    s.setPartitions(0x11);
    s.setMotionEstimationMethod(7);
    s.setSubpixelMotionEstimationQuality(3);
    s.setMotionEstimationRange(16);
    // At 15 frames a second, 250 frames between key frames are about 16.7 seconds, and the least
    // distance of 25 below is about 1.7. Seeking depends on key frames, so these values also
    // affect how quickly a recording can be stepped through.
    s.setGopSize(250);
    s.setMinimumKeyframeInterval(25);
    s.setSceneChangeThreshold(40);
    s.setIQuantFactor(0.71f);
    s.setBFrameStrategy(1);
    s.setQuantizerCompression(0.6f);
    s.setMinimumQuantizer(0);
    s.setMaximumQuantizer(69);
    s.setMaximumQuantizerDifference(4);
    s.setDirectMvPredictionMode(1);
    s.setFlags2(0x100);
    s.setConstantQuantizerMode(0);
    s.setPFramePredictionAnalysisMethod(0);
    return s;
}

// Takes rate and channels from the grabber's format, so that input and encoder agree when the
// format is changed in one place.
AudioCodecSettings CVideoAnlysisWindow::audioCodecSettings() const
{
    AudioCodecSettings s;
    const AudioFormat format = m_pAudioGrabber->format();
    s.setSampleRate(format.sampleRate());
    s.setChannelCount(format.channelCount());
    s.setSampleFormat(1);
    return s;
}

void CVideoAnlysisWindow::StartActiveStreamTimer()
{
    m_pStreamStartTimer->start(waits.streamStartDelay);
}

// Starts or stops the live picture. One stream runs at a time: m_pStreamingVideo names the window
// that has it, and a start is refused while it is set. Stopping waits in an event loop, so the
// caller must check that the window still exists.
void CVideoAnlysisWindow::StartVideoStream(bool start)
{
    if (start) {
        if (m_cameraIndex == -1 || (m_pWindowsManager && m_pWindowsManager->m_pStreamingVideo))
            return;
        m_pCameraGrabber->setDeviceIndex(m_cameraIndex);
        // A camera that does not start leaves the flags alone, so the stream stays free for
        // another window.
        if (!m_pCameraGrabber->start())
            return;
        m_streaming = true;
        if (m_pWindowsManager)
            m_pWindowsManager->m_pStreamingVideo = this;
        return;
    }
    if (!m_streaming)
        return;
    QPointer<CVideoAnlysisWindow> self(this);
    m_pCameraGrabber->stop();
    WaitHere(waits.afterStop);
    if (!self)
        return;
    m_streaming = false;
    if (m_pWindowsManager && m_pWindowsManager->m_pStreamingVideo == this)
        m_pWindowsManager->m_pStreamingVideo = nullptr;
}

// Stops the stream without a wait, for places where no event loop may run, such as closing and
// destruction. It may be called when nothing streams.
void CVideoAnlysisWindow::stopStream()
{
    if (m_pCameraGrabber)
        m_pCameraGrabber->stop();
    m_streaming = false;
    if (m_pWindowsManager && m_pWindowsManager->m_pStreamingVideo == this)
        m_pWindowsManager->m_pStreamingVideo = nullptr;
}

void CVideoAnlysisWindow::OnCaptureVideo()
{
    if (m_streaming) {
        StartVideoStream(false);
        return;
    }
    // Asks the windows to give up their streams first; the start comes after a delay, because it
    // is refused while another window is still named as streaming.
    if (CSorvantaSignals *signalHub = hub())
        signalHub->SignalVideoStopAllStreams();
    QTimer::singleShot(waits.streamStartDelay, this, &CVideoAnlysisWindow::OnStartActiveStream);
}

void CVideoAnlysisWindow::OnStartActiveStream()
{
    // Only a stream that can start takes the film's place: without a camera, or with another
    // window streaming, a film opened meanwhile stays open.
    if (m_pWindowsManager && m_pWindowsManager->m_pCurrentVideo == this && m_cameraIndex != -1
        && !m_pWindowsManager->m_pStreamingVideo) {
        // The film goes first, so that its frames do not appear between the camera's.
        ClearOpenedFile();
        StartVideoStream(true);
    }
    QPointer<CVideoAnlysisWindow> self(this);
    WaitHere(waits.afterStop);
    if (self)
        m_videoLoaded = false;
}

// Stops, waits and starts again, checking the window after each wait. The start reads
// m_cameraIndex anew, which is how a changed choice takes effect. Without a running stream the
// choice is merely kept for the next start.
void CVideoAnlysisWindow::restartStream()
{
    if (!m_streaming)
        return;
    QPointer<CVideoAnlysisWindow> self(this);
    StartVideoStream(false);
    if (self)
        WaitHere(waits.chooserRestart);
    if (self)
        StartVideoStream(true);
}

void CVideoAnlysisWindow::OnVideoSourceSelectionChanged(int index)
{
    if (index == m_cameraIndex)
        return;
    m_cameraIndex = index;
    restartStream();
}

void CVideoAnlysisWindow::OnAudioSourceSelectionChanged(int index)
{
    if (index == m_audioIndex)
        return;
    // A row of the list. StartRecording turns it into the device's number for the grabber.
    m_audioIndex = index;
    restartStream();
}

void CVideoAnlysisWindow::OnSourceSetup()
{
    m_sourcePanelShown = !m_sourcePanelShown;
    m_pVideoSourceCombo->setVisible(m_sourcePanelShown);
    m_pAudioSourceCombo->setVisible(m_sourcePanelShown);
    // Without a camera picture the dark image is drawn with or without the panel. If a film's
    // frame is held, the update below draws over it; if not, the dark image stays.
    if (m_pCameraGrabber->state() == AbstractGrabber::StoppedState)
        DrawBlackImage();
    updateVideoDisplay();
}

// Also covers a stop that did not come from this window's own methods, so m_streaming does not
// stay set for a camera that has stopped.
void CVideoAnlysisWindow::onCameraGrabberStateChanged(AbstractGrabber::State state)
{
    if (state != AbstractGrabber::StoppedState)
        return;
    m_streaming = false;
    DrawBlackImage();
    updateVideoDisplay();
}

void CVideoAnlysisWindow::DrawSourceSelection(QImage &image)
{
    const QRect r = m_sourcePanelRect;
    QPainter painter(&image);
    painter.setBrush(QBrush(QColor(100, 100, 100, 160), Qt::SolidPattern));
    painter.setPen(QColor(120, 120, 120, 160));
    painter.drawRoundedRect(QRect(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1), 15, 12,
        Qt::AbsoluteSize);
    QFont font(QStringLiteral("Helvetica"), 10, 75);
    painter.setFont(font);
    painter.setPen(QColor(230, 230, 230, 200));
    painter.drawText(r.left() + 20, r.top() + 35, m_videoCaption);
    painter.drawText(r.left() + 20, r.top() + 75, m_audioCaption);
}

// Shows a camera frame and, during a run, pairs it with the newest sample. The scaling is the fast
// one, as up to 15 frames a second come through here.
void CVideoAnlysisWindow::grabberFrameArrived(const QImage &image)
{
    if (image.isNull() || !m_pLabel)
        return;
    QImage shown = pictureOf(image, Qt::FastTransformation);
    const bool recording = IsRecording();
    // The mark shows while the count is 0. Ticks of 300 ms raise it to 1 and 2, which hide the
    // mark, and then to 3, which shows it and sets the count back: about 300 ms on and 600 ms off.
    if (recording && m_blinkCounter % 3 == 0) {
        m_blinkCounter = 0;
        QPainter painter(&shown);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::red);
        painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
        painter.drawEllipse(QRect(QPoint(20, 20), QPoint(37, 37)));
    }
    if (!recording && m_sourcePanelShown)
        DrawSourceSelection(shown);
    if (recording && m_runActive && m_pDataManager) {
        if (CDataFolder *newest = m_pDataManager->GetLastDataFolder()) {
            const int sample = m_pDataManager->GetLargestXIndexOnFolder(newest);
            // Negative when the run has no sample yet; such a frame is not paired.
            if (sample >= 0) {
                SaveFrameSampleCouple(m_recordingFrameCounter, sample);
                m_dataKey = newest->m_Key;
            }
        }
    }
    // Raised after the pairing, so the first frame of a recording is number 0, as in the file.
    ++m_recordingFrameCounter;
    m_pLabel->setPixmap(QPixmap::fromImage(shown));
}

CDataFolder *CVideoAnlysisWindow::syncRun() const
{
    return m_pDataManager && m_dataKey >= 0 ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr;
}

// Several frames can fall on one sample, and only the first is kept: frames 10, 11 and 12 at
// samples 5, 5 and 6 give the pairs (10, 5) and (12, 6).
void CVideoAnlysisWindow::SaveFrameSampleCouple(long frame, int sample)
{
    CDataFolder *run = syncRun();
    if (!run || sample == m_lastPairedSample)
        return;
    run->AddVideoFrameAndSampleIndex(int(frame), sample);
    m_lastPairedSample = sample;
    if (run->m_VideoPath.isEmpty())
        run->m_VideoPath = m_recordingPath;
}

// Makes the newest run the one that belongs to this recording. Its earlier pairs go, since they
// name frames of another film, and the history window is refreshed.
void CVideoAnlysisWindow::bindNewestRun()
{
    CDataFolder *newest = m_pDataManager ? m_pDataManager->GetLastDataFolder() : nullptr;
    if (!newest)
        return;
    m_dataKey = newest->m_Key;
    newest->ClearVideoFrameAndSampleList();
    newest->m_VideoPath = m_recordingPath;
    if (m_pWindowsManager && m_pWindowsManager->m_pHistoryWindow)
        m_pWindowsManager->m_pHistoryWindow->Restore(false);
}

// Run and recording may start in either order. When the recording is already going, the run is
// bound here; when the run came first, OnStartRecording binds it.
void CVideoAnlysisWindow::StartRunning()
{
    m_runActive = true;
    if (IsRecording())
        bindNewestRun();
}

void CVideoAnlysisWindow::OnStartRecording()
{
    QPointer<CVideoAnlysisWindow> self(this);
    // Comes before the test for the current window, so any window that hears the signal gives up
    // its stream, and only the current one goes on to record.
    StartVideoStream(false);
    if (!self)
        return;
    if (m_sourcePanelShown)
        OnSourceSetup();
    if (!m_pWindowsManager || m_pWindowsManager->m_pCurrentVideo != this)
        return;
    // Blocks the thread instead of running an event loop, so nothing can change or delete the
    // window here and no check is needed.
    QThread::msleep(ulong(waits.beforeRecording));
    m_recordingFrameCounter = 0;
    // A new recording numbers its frames from 0 again, and its first sample must not be taken for
    // one already paired.
    m_lastPairedSample = -1;
    // The run names the file it is recorded into, so the path is known before the run is bound.
    const QString folder = videosFolder();
    m_recordingPath = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_tempFileName;
    // Without a file nothing records (StartRecording says so), so no run is bound to it.
    if (m_runActive && !m_recordingPath.isEmpty())
        bindNewestRun();
    StartRecording();
}

// Sets devices, picture size and path, and then starts the recorder. They have to be in place
// before the start. Without a chosen camera, or while m_videoLoaded is set, nothing happens.
void CVideoAnlysisWindow::StartRecording()
{
    if (m_cameraIndex == -1 || m_videoLoaded)
        return;
    const QString folder = videosFolder();
    if (folder.isEmpty()) {
        // Without a folder there is no file to record into: say so rather than record nowhere.
        m_recordingPath.clear();
        CPrompt::critical(this, tr("Video"), tr("The folder for video recordings cannot be made."));
        return;
    }
    m_recordingPath = folder + QLatin1Char('/') + m_tempFileName;

    m_pCameraGrabber->setDeviceIndex(m_cameraIndex);
    // The row is checked against the list; outside it the grabber keeps the device it had.
    if (m_audioIndex >= 0 && m_audioIndex < m_audioDevices.size())
        m_pAudioGrabber->setDeviceIndex(m_audioDevices.at(m_audioIndex).deviceIndex);
    m_pRecorder->encoder()->setVideoSize(CameraGrabber::maximumFrameSize(m_pCameraGrabber->deviceIndex()));
    // The last recording may still be open in the player under the same name, and its file is
    // about to be written anew.
    if (m_recordingPath == m_videoPath)
        ClearOpenedFile();
    m_pRecorder->encoder()->setFilePath(m_recordingPath);
    m_pRecorder->start();
    // Follows what the recorder really did, so a failed start does not leave the window marked as
    // streaming.
    m_streaming = IsRecording();
}

// Ends the recording and opens its file as a film. The recorder stops first, since the file has to
// be closed before it can be read. The path is copied because loading runs an event loop in which
// the member may change.
void CVideoAnlysisWindow::StopRecording()
{
    m_pRecorder->stop();
    if (m_recordingPath.isEmpty())
        return;
    const QString path = m_recordingPath;
    m_userVideoPath = path;
    QPointer<CVideoAnlysisWindow> self(this);
    if (LoadVideoFile(path) && self)
        m_videoPath = path;
}

// The arguments are not looked at: the loss of any USB device ends a recording.
void CVideoAnlysisWindow::onUSBDeviceDisconnected(int, int)
{
    if (IsRecording())
        StopRecording();
}

// Stops the recorder, tells the program that the recording is over and then shows the error's
// number, such as (3) for a file that cannot be written. Handlers of the signal can run event
// loops, so the window is checked before the message.
void CVideoAnlysisWindow::onEncoderError(Encoder::Error error)
{
    m_pRecorder->stop();
    QPointer<CVideoAnlysisWindow> self(this);
    if (CSorvantaSignals *signalHub = hub())
        emit signalHub->VideoRecordStop();
    if (self)
        CPrompt::about(this, QStringLiteral("Video"),
            tr("Video capture error") + QStringLiteral(" (") + QString::number(int(error)) + QStringLiteral(")."));
}

// Stops the camera as well as the recorder, since the camera is what failed. The number shown is
// the grabber's, such as (2) for a device that refused to start.
void CVideoAnlysisWindow::onGrabberError(AbstractGrabber::Error error)
{
    m_pRecorder->stop();
    m_pCameraGrabber->stop();
    QPointer<CVideoAnlysisWindow> self(this);
    if (CSorvantaSignals *signalHub = hub())
        signalHub->SignalVideoRecordStop();
    if (self)
        CPrompt::about(this, QStringLiteral("Video"),
            tr("Video source cannot be opened") + QStringLiteral(" (") + QString::number(int(error))
                + QStringLiteral(")."));
}

// The same course for the sound input, except that the camera grabber is not stopped here
// directly.
void CVideoAnlysisWindow::onAudioGrabberError(AbstractGrabber::Error error)
{
    m_pRecorder->stop();
    QPointer<CVideoAnlysisWindow> self(this);
    if (CSorvantaSignals *signalHub = hub())
        signalHub->SignalVideoRecordStop();
    if (self)
        CPrompt::about(this, QStringLiteral("Video"),
            tr("Audio source cannot be opened") + QStringLiteral(" (") + QString::number(int(error))
                + QStringLiteral(")."));
}
