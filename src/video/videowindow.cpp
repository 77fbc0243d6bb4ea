/*
 * Runs one window with two video paths: camera frames go through m_pCameraSurface to the label on
 * stack page 0, played frames through m_pPlayerSurface to the label on page 2. setCamera builds
 * the camera, its recorder and its surface as a set; initWindow calls it and then builds the
 * player, so initWindow has to run before the buttons and the slider are used. When recording
 * starts the recorder's file name is stored, and loadRecordedFile later hands it to the player.
 * Showing page 0 stops the player and starts the camera; showing page 2 does the reverse. Recorder
 * and player states are announced through the global signals object.
 */
#include "video/videowindow.h"

#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "files/windowblock.h"
#include "setup/runbuttons.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "video/camerasurface.h"
#include "video/videoanlysiswindow.h"
#include "video/videosurface.h"

#include "ui_videowindow.h"

#include <QActionGroup>
#include <QCameraInfo>
#include <QDir>
#include <QMediaMetaData>
#include <QSignalBlocker>
#include <QTime>
#include <QUrl>
#include <QVBoxLayout>

namespace
{

// Can be null, so the callers here test it; without it the window works but neither follows runs
// nor announces anything.
CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

// The page must not have a layout yet, because a widget accepts only one; initWindow can therefore
// run only once per window. Adding the label also makes it a child of the page.
void placeCentred(QWidget *page, QLabel *label)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 0, Qt::AlignCenter);
}

} // namespace

// Camera, recorder, player and their surfaces stay null until initWindow, which is why slots that
// can run earlier, such as StartRunning and onStacketWidgetChanged, test their pointers.
CVideoWindow::CVideoWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
    , m_ui(new Ui_CVideoWindow)
    , m_pCameraLabel(new CVideoImageLabel)
    , m_pPlayerLabel(new CVideoImageLabel)
{
    auto *inner = new QWidget;
    m_ui->setupUi(inner);
    setWidget(inner);
    setWindowTitle(tr("Synced Video"));
    m_pDataManager = CDataManager::m_pDataManager;
    m_pRunButton = m_ui->btn_runExp;

    if (CSorvantaSignals *signalHub = hub()) {
        connect(signalHub, &CSorvantaSignals::LoggerStartedRun, this, &CVideoWindow::StartRunning);
        connect(signalHub, &CSorvantaSignals::LoggerExperimentEnd, this, &CVideoWindow::EndRunning);
    }
    // The form is set up on inner, so Qt's connection by slot name looks for slots there and not
    // in this window; these have to be connected by hand.
    connect(m_ui->btn_rec, &QPushButton::clicked, this, &CVideoWindow::on_btn_rec_clicked);
    connect(m_ui->btn_play, &QPushButton::clicked, this, &CVideoWindow::on_btn_play_clicked);
    connect(m_ui->stackedWidget, &QStackedWidget::currentChanged, this, &CVideoWindow::onStacketWidgetChanged);
    // With no file loaded the handle cannot leave 0; mediaPlayerDurationChanged sets the real
    // range.
    m_ui->horizontalSlider->setRange(0, 0);
    connect(m_ui->horizontalSlider, &QSlider::sliderPressed, this, &CVideoWindow::onSliderPressed);
    connect(m_ui->horizontalSlider, &QSlider::sliderReleased, this, &CVideoWindow::onSliderReleased);
    connect(m_ui->horizontalSlider, &QSlider::sliderMoved, this, &CVideoWindow::setMediaPlayerPosition);
}

CVideoWindow::~CVideoWindow()
{
    // The recorder and the player go before what they feed or read from.
    delete m_pRecorder;
    delete m_pCamera;
    delete m_pCameraSurface;
    delete m_pPlayer;
    delete m_pPlayerSurface;
    // Placed on their pages by initWindow; a window never set up still owns them alone.
    delete m_pCameraLabel;
    // After initWindow the labels are also children of their pages. Deleting a child takes it out
    // of its parent, so the page does not delete it a second time.
    delete m_pPlayerLabel;
    delete m_ui;
}

void CVideoWindow::initWindow()
{
    CSorvantaWindow::initWindow();
    // Closing the window destroys it together with camera, recorder and player, so pointers taken
    // from the getters must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/images/transperentIcon.png")));
    resize(415, 385);

    const QString black = QStringLiteral("background-color: black;");
    m_ui->page0_cameraView->setStyleSheet(black);
    m_ui->page2_mediaPlayer->setStyleSheet(black);
    placeCentred(m_ui->page0_cameraView, m_pCameraLabel);
    placeCentred(m_ui->page2_mediaPlayer, m_pPlayerLabel);

    // One choice per camera; nothing shows the choices yet.
    m_pCameraActions = new QActionGroup(this);
    m_pCameraActions->setExclusive(true);
    QByteArray device;
    for (const QCameraInfo &info : QCameraInfo::availableCameras()) {
        QAction *choice = m_pCameraActions->addAction(info.description());
        choice->setCheckable(true);
        choice->setData(info.deviceName().toUtf8());
        // device is still empty only until the first camera is taken: with two cameras the first
        // is checked and opened, the second is added unchecked.
        if (device.isEmpty()) {
            choice->setChecked(true);
            device = info.deviceName().toUtf8();
        }
    }
    // With no camera listed, device is empty here. m_pPlayer is still null at this point, so
    // setCamera must test it before stopping it.
    setCamera(device);

    m_pPlayerSurface = new CVideoSurface_Player;
    m_pPlayerSurface->setDataManager(m_pDataManager);
    // The signal carries a number and not the picture, so the lambda fetches the current image
    // from the surface.
    connect(m_pPlayerSurface, &CVideoSurface_Player::frameArived, this,
        [this](qint64) { onPlayerframeArived(m_pPlayerSurface->image()); });
    m_pPlayer = new QMediaPlayer;
    m_pPlayer->setVideoOutput(m_pPlayerSurface);
    connect(m_pPlayer, &QMediaPlayer::positionChanged, this, &CVideoWindow::mediaPlayerPositionChanged);
    connect(m_pPlayer, &QMediaPlayer::durationChanged, this, &CVideoWindow::mediaPlayerDurationChanged);
    connect(m_pPlayer, &QMediaPlayer::stateChanged, this, &CVideoWindow::onMediaPlayerStateChanged);

    m_pRunButton->init();
    m_ui->l_cameraError->setText(tr("camera unavailable"));
    m_pRunButton->setEnabled(false);
}

void CVideoWindow::setCamera(const QByteArray &device)
{
    // Same order as in the destructor: recorder, camera, surface. Clearing each pointer keeps the
    // null tests in the other methods true.
    delete m_pRecorder;
    m_pRecorder = nullptr;
    delete m_pCamera;
    m_pCamera = nullptr;
    delete m_pCameraSurface;
    m_pCameraSurface = nullptr;

    m_pCamera = device.isEmpty() ? new QCamera : new QCamera(device);
    connect(m_pCamera, &QCamera::stateChanged, this, &CVideoWindow::updateCameraState);
    connect(m_pCamera, &QCamera::errorOccurred, this, &CVideoWindow::displayCameraError);

    m_pRecorder = new QMediaRecorder(m_pCamera);
    connect(m_pRecorder, &QMediaRecorder::stateChanged, this, &CVideoWindow::updateRecorderState);
    connect(m_pRecorder, &QMediaRecorder::durationChanged, this, &CVideoWindow::updateRecordTime);
    connect(m_pRecorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
        &CVideoWindow::displayRecorderError);
    m_pRecorder->setMetaData(QMediaMetaData::Title, QVariant(QStringLiteral("Test Title")));

    m_pCameraSurface = new CVideoSurface(m_pDataManager);
    connect(m_pCameraSurface, &CVideoSurface::frameArived, this, &CVideoWindow::onCameraframeArived);
    m_pCamera->setViewfinder(m_pCameraSurface);

    // Has to follow the creation of the surface, which updateRecorderState uses without a test.
    // The new recorder has not reported a change yet, so its state is passed on by hand; for a
    // stopped recorder this announces SignalVideoRecordStop although no recording ran.
    updateLockStatus(m_pCamera->lockStatus(), QCamera::UserRequest);
    updateRecorderState(m_pRecorder->state());
    connect(m_pCamera, QOverload<QCamera::LockStatus, QCamera::LockChangeReason>::of(&QCamera::lockStatusChanged),
        this, &CVideoWindow::updateLockStatus);

    m_pCamera->setCaptureMode(QCamera::CaptureVideo);
    // Coming from another page, this already runs onStacketWidgetChanged, which stops the player
    // and starts the camera. When page 0 is showing no change is signalled, so both are also done
    // directly below.
    m_ui->stackedWidget->setCurrentIndex(0);
    if (m_pPlayer)
        m_pPlayer->stop();
    m_pCamera->start();
}

void CVideoWindow::onRunBtn_play()
{
    m_pRunButton->Play();
}

void CVideoWindow::onRunBtn_delayPlay(int seconds)
{
    m_pRunButton->DelayPlay(seconds);
}

void CVideoWindow::onRunBtn_stop()
{
    m_pRunButton->Stop();
}

void CVideoWindow::onRunBtn_setEnabled(bool enabled)
{
    m_pRunButton->setEnabled(enabled);
}

void CVideoWindow::updateRecorderState(QMediaRecorder::State state)
{
    CSorvantaSignals *signalHub = hub();
    switch (state) {
    case QMediaRecorder::RecordingState:
        // onStartRecording sets only a folder and the recorder picks the file name, so the full
        // path has to be read back once recording is under way.
        m_recordedFile = m_pRecorder->actualLocation().toLocalFile();
        m_pCameraSurface->isRecording(true);
        if (signalHub)
            signalHub->SignalVideoRecordStart();
        break;
    case QMediaRecorder::StoppedState:
        // m_recordedFile is kept on a stop, so that the recording can still be loaded for playing.
        m_pCameraSurface->isRecording(false);
        if (signalHub)
            signalHub->SignalVideoRecordStop();
        break;
    case QMediaRecorder::PausedState:
        // For the surface a pause is the same as a stop; only the announced signal differs.
        m_pCameraSurface->isRecording(false);
        if (signalHub)
            signalHub->SignalVideoRecordPause();
        break;
    }
}

void CVideoWindow::displayCameraError(QCamera::Error)
{
    CPrompt::warning(this, tr("Camera error"), m_pCamera ? m_pCamera->errorString() : QString(), QMessageBox::Ok);
}

QString CVideoWindow::dataFolder() const
{
    const QString folder = windowsManager() ? windowsManager()->getSV4FolderPath() : QString();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void CVideoWindow::onStartRecording()
{
    // If the recorder refuses the location, nothing starts and the button keeps its text.
    if (m_pRecorder->setOutputLocation(QUrl::fromLocalFile(dataFolder()))) {
        m_pRecorder->record();
        m_ui->btn_rec->setText(tr("Stop recording"));
    }
}

void CVideoWindow::onStopRecording()
{
    m_pRecorder->stop();
    m_ui->btn_rec->setText(tr("Start recording"));
    // Works whether or not the recorder has reported the stop yet, because the file name was
    // stored when recording began.
    loadRecordedFile();
}

void CVideoWindow::on_btn_rec_clicked()
{
    // A paused recorder counts as not recording and takes the start branch.
    if (m_pRecorder->state() == QMediaRecorder::RecordingState)
        onStopRecording();
    else
        onStartRecording();
}

void CVideoWindow::loadRecordedFile()
{
    // Loading again what the player holds would throw away a chosen file or the position.
    if (m_recordedFile.isEmpty())
        return;
    const QUrl url = QUrl::fromLocalFile(m_recordedFile);
    if (m_pPlayer->media().request().url() != url)
        m_pPlayer->setMedia(url);
}

void CVideoWindow::onCameraframeArived(const QImage &image)
{
    m_pCameraLabel->setPixmap(QPixmap::fromImage(image));
}

void CVideoWindow::onPlayerframeArived(const QImage &image)
{
    m_pPlayerLabel->setPixmap(QPixmap::fromImage(image));
}

// The surface is told of the run here and of the recording in updateRecorderState; the two flags
// change independently.
void CVideoWindow::StartRunning()
{
    if (m_pCameraSurface)
        m_pCameraSurface->isExperimentRunning(true);
}

void CVideoWindow::EndRunning()
{
    if (m_pCameraSurface)
        m_pCameraSurface->isExperimentRunning(false);
}

void CVideoWindow::on_btn_play_clicked()
{
    loadRecordedFile();
    if (m_pPlayer->isVideoAvailable()) {
        m_ui->stackedWidget->setCurrentIndex(2);
        if (m_pPlayer->state() == QMediaPlayer::PlayingState)
            m_pPlayer->pause();
        else
            m_pPlayer->play();
        return;
    }
    // Untranslated this gives "video Files  (*.mp4)"; the pattern in brackets stays out of the
    // translation.
    const QString filter = QCoreApplication::translate("QTranslator", "video Files") + QStringLiteral("  (*.")
        + QStringLiteral("mp4") + QLatin1Char(')');
    const QString path = CFileDialog::getOpenFileName(
        this, QCoreApplication::translate("QTranslator", "Open Video"), dataFolder(), filter);
    // With an empty path the player and the page stay as they are.
    if (path.isEmpty())
        return;
    m_pPlayer->setMedia(QUrl::fromLocalFile(path));
    // Needed when page 2 is already showing, since the switch below then signals no change.
    // Otherwise the page handler calls play a second time, which does nothing to a playing player.
    m_pPlayer->play();
    m_ui->stackedWidget->setCurrentIndex(2);
}

// Changing to page 1 leaves camera and player as they were. The pointers are tested because the
// page can change before initWindow has created them.
void CVideoWindow::onStacketWidgetChanged(int page)
{
    if (page == 0) {
        if (m_pPlayer)
            m_pPlayer->stop();
        if (m_pCamera)
            m_pCamera->start();
    } else if (page == 2) {
        if (m_pCamera)
            m_pCamera->stop();
        if (m_pPlayer)
            m_pPlayer->play();
        m_ui->btn_play->setText(QStringLiteral("pause"));
    }
}

void CVideoWindow::mediaPlayerPositionChanged(qint64 position)
{
    // Shows the position, not the length: 65000 ms become 00:01:05.
    m_ui->label_movieDuration->setText(QTime(0, 0).addMSecs(int(position)).toString(QStringLiteral("hh:mm:ss")));
    m_pPlayerSurface->setPosition(position);
    {
        // Holds back the slider's signals, so that following the playback is not taken for a move
        // by the user and sent back as a seek through setMediaPlayerPosition.
        const QSignalBlocker blocker(m_ui->horizontalSlider);
        // One slider step is one notify interval: at 1000 ms, position 5500 gives step 5, and
        // setMediaPlayerPosition(5) seeks to 5000. qMax prevents a division by zero.
        m_ui->horizontalSlider->setValue(int(position / qMax(1, m_pPlayer->notifyInterval())));
    }
    // Before the file's length is known both are 0; stopping then would end every playback
    // before its first frame.
    if (m_pPlayer->duration() > 0 && position == m_pPlayer->duration())
        m_pPlayer->stop();
}

void CVideoWindow::mediaPlayerDurationChanged(qint64 duration)
{
    // Must use the same unit as the position: at an interval of 1000 ms, a file of 12400 ms gives
    // the range 0 to 12.
    m_ui->horizontalSlider->setRange(0, int(duration / qMax(1, m_pPlayer->notifyInterval())));
}

void CVideoWindow::setMediaPlayerPosition(int value)
{
    // Signals the player emits during setPosition are held back, so the seek does not come
    // straight back through mediaPlayerPositionChanged and move the handle being dragged.
    const QSignalBlocker blocker(m_pPlayer);
    m_pPlayer->setPosition(qint64(value) * m_pPlayer->notifyInterval());
}

void CVideoWindow::onMediaPlayerStateChanged(QMediaPlayer::State state)
{
    CSorvantaSignals *signalHub = hub();
    switch (state) {
    case QMediaPlayer::PlayingState:
        m_ui->btn_play->setText(QStringLiteral("pause"));
        m_pPlayerSurface->setIsPlaying(true);
        // A seek made with the slider can keep positionChanged from being sent, so the surface is
        // given the position again when playing starts.
        m_pPlayerSurface->setPosition(m_pPlayer->position());
        if (signalHub)
            signalHub->SignalVideoPlaybackStart(m_playbackRunKey);
        break;
    case QMediaPlayer::StoppedState:
        m_ui->btn_play->setText(QStringLiteral("play"));
        m_pPlayerSurface->setIsPlaying(false);
        if (signalHub)
            signalHub->SignalVideoPlaybackStop();
        break;
    // A pause is not announced, so resuming announces another playback start without a stop in
    // between.
    case QMediaPlayer::PausedState:
        m_ui->btn_play->setText(QStringLiteral("play"));
        m_pPlayerSurface->setIsPlaying(false);
        break;
    }
}

void CVideoWindow::onSliderPressed()
{
    // Keeps the playback from pulling the handle away during a drag. onSliderReleased does
    // nothing, so the player stays paused until play is pressed.
    m_pPlayer->pause();
}

void CVideoWindow::resizeEvent(QResizeEvent *event)
{
    CSorvantaWindow::resizeEvent(event);
}

int CVideoWindow::saveToFile(QDataStream *stream)
{
    // loadFromFile passes the same tag, which makes its value part of the file format.
    return windowblock::writeBare(this, *stream, TagBlockEnd);
}

int CVideoWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd);
}
