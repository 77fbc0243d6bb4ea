#pragma once

#include "app/sorvantawindow.h"

#include <QCamera>
#include <QImage>
#include <QMediaPlayer>
#include <QMediaRecorder>

class CDataManager;
class CVideoImageLabel;
class CVideoSurface;
class CVideoSurface_Player;
class CustomRunButton;
class QActionGroup;
class Ui_CVideoWindow;

// A camera window synced with the runs: shows the live camera, records it, plays the recording
// or a chosen file, and while a run is on and the recorder records pairs the recording time
// with the newest run's samples.
class CVideoWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    static constexpr qint16 TagBlockEnd = 1112;

    explicit CVideoWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVideoWindow() override;

    void initWindow() override;
    // The base block, then the end tag.
    int saveToFile(QDataStream *stream) override;
    int loadFromFile(QDataStream *stream) override;

    // Replaces camera, recorder and camera surface; an empty name takes the default camera.
    void setCamera(const QByteArray &device);

    Ui_CVideoWindow *form() const { return m_ui; }
    QCamera *camera() const { return m_pCamera; }
    QMediaRecorder *recorder() const { return m_pRecorder; }
    CVideoSurface *cameraSurface() const { return m_pCameraSurface; }
    QMediaPlayer *player() const { return m_pPlayer; }
    CVideoSurface_Player *playerSurface() const { return m_pPlayerSurface; }
    CVideoImageLabel *cameraLabel() const { return m_pCameraLabel; }
    CVideoImageLabel *playerLabel() const { return m_pPlayerLabel; }
    CustomRunButton *runButton() const { return m_pRunButton; }
    QActionGroup *cameraActions() const { return m_pCameraActions; }
    QString recordedFile() const { return m_recordedFile; }

public slots:
    void onRunBtn_play();
    void onRunBtn_delayPlay(int seconds);
    void onRunBtn_stop();
    void onRunBtn_setEnabled(bool enabled);
    void updateCameraState(QCamera::State) { }
    void updateLockStatus(QCamera::LockStatus, QCamera::LockChangeReason) { }
    void updateRecorderState(QMediaRecorder::State state);
    // The recorded time is not shown anywhere.
    void updateRecordTime(qint64) { }
    void displayRecorderError(QMediaRecorder::Error) { }
    void displayCameraError(QCamera::Error);
    void onStartRecording();
    void onStopRecording();
    void on_btn_rec_clicked();
    void onCameraframeArived(const QImage &image);
    void onPlayerframeArived(const QImage &image);
    void StartRunning();
    void EndRunning();
    void on_btn_play_clicked();
    void onStacketWidgetChanged(int page);
    void mediaPlayerPositionChanged(qint64 position);
    void mediaPlayerDurationChanged(qint64 duration);
    void setMediaPlayerPosition(int value);
    void onMediaPlayerStateChanged(QMediaPlayer::State state);
    void onSliderPressed();
    void onSliderReleased() { }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The program's data folder, or the home folder without one.
    QString dataFolder() const;
    void loadRecordedFile();

    Ui_CVideoWindow *m_ui;
    QCamera *m_pCamera = nullptr;
    QMediaRecorder *m_pRecorder = nullptr;
    CVideoSurface *m_pCameraSurface = nullptr;
    QMediaPlayer *m_pPlayer = nullptr;
    CVideoSurface_Player *m_pPlayerSurface = nullptr;
    CVideoImageLabel *m_pCameraLabel;
    CVideoImageLabel *m_pPlayerLabel;
    CustomRunButton *m_pRunButton = nullptr;
    QActionGroup *m_pCameraActions = nullptr;
    CDataManager *m_pDataManager = nullptr;
    QString m_recordedFile;
    int m_playbackRunKey = 0;
};
