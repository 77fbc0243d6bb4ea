#pragma once
// The run button, with its manual-sample button, and the video-record button of the tool strip.
// They draw themselves from compiled-in pictures and animate while their activity lasts; they
// know nothing of loggers or runs: the callers decide, the buttons show.

#include <QIcon>
#include <QPushButton>
#include <QRect>
#include <QVector>

#include <array>

class QTimer;

class CustomRunButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int FrameCount = 64;
    static constexpr int IdleFrame = 0;
    static constexpr int WaitFrame = 1;
    static constexpr int StopFrame = 2;
    static constexpr int FirstRunningFrame = 3;
    static constexpr int IntervalMs = 100;
    static constexpr int Size = 60;
    static constexpr int WidthWithManualButton = 102;

    explicit CustomRunButton(QWidget *parent = nullptr);

    // The picture of a frame in the normal (mode 0) or the timing (mode 1) set.
    static QString framePath(int frame, int runMode);

    void init();
    void AddManualButton();
    void ShowManualButton(bool show);
    QPushButton *ManualButton() const { return m_pManualButton; }
    void SetCurrentRunMode(int mode);
    void Play();
    void Stop();
    void DelayPlay(int);
    // Waiting or running look.
    bool isPlaying() const { return m_playing; }

    QTimer *m_pAnimationTimer;
    QRect m_hitRect { 0, 0, Size, Size };
    std::array<std::array<QIcon, 2>, FrameCount> m_icons;
    short m_frame = IdleFrame;
    QPushButton *m_pManualButton = nullptr;
    // 0 idle, 1 start requested, 2 stop requested, 3 started, 4 running, 5 ended, 6 settling,
    // 7 armed for a trigger or a delay. Written only by the run control.
    int m_runState = 0;
    int m_runMode = 0;
    enum Look { Stopped, Waiting, Running };
    Look m_look = Stopped;

public slots:
    void stopPlay();
    void updateIcon();
    void setEnabled(bool enabled) { QPushButton::setEnabled(enabled); }
    void setDisabled(bool disabled) { QPushButton::setDisabled(disabled); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_playing = false;
};

class CustomRecordButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int FrameCount = 31;
    static constexpr int IntervalMs = 50;
    static constexpr int Size = 52;

    explicit CustomRecordButton(QWidget *parent = nullptr);

    static QString framePath(int frame);

    void init();
    void Play();
    void Stop();
    bool isPlaying() const { return m_playing; }

    QTimer *m_pAnimationTimer;
    QRect m_hitRect { 0, 0, Size, Size };
    QVector<QIcon> m_icons;
    short m_frame = 0;

public slots:
    void stopPlay();
    void updateIcon();
    void setEnabled(bool enabled) { QPushButton::setEnabled(enabled); }
    void setDisabled(bool disabled) { QPushButton::setDisabled(disabled); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_playing = false;
};
