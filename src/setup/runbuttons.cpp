/*
 * Draws two picture-only push buttons and steps through their animation frames by timer. Play,
 * Stop and, on the run button, DelayPlay choose the frame number; a timer tick moves it on, and
 * the paint event looks up the icon loaded for it. init has to run once before use: it loads the
 * icons, fixes the size and connects the timer, and a second call would connect the timer again
 * and double the speed. Clicks count only within the square where the picture is drawn.
 */
#include "setup/runbuttons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace
{

const char *const kManualButtonStyle
    = "QPushButton {background-image: url(:/images/RunButton/ManualSampling_normal.png);}"
      "QPushButton :pressed {background-image: url(:/images/RunButton/ManualSampling_press.png);  "
      "border-style: none;}"
      "QPushButton :hover {background-image: url(:/images/RunButton/ManualSampling_rollover.png);}"
      "QPushButton :disabled {background-image: url(:/images/RunButton/ManualSampling_disabled.png);}";

// The recording animation skips some of the drawn frames.
const int kCaptureFrames[CustomRecordButton::FrameCount - 1] = { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23,
    25, 27, 29, 31, 33, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 58, 61 };

// Only the Normal/Off picture is given; QIcon derives the disabled look from it and falls back to
// it for the checked state.
QIcon iconOf(const QString &path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// Both buttons draw only their picture: no frame, no text, no focus mark.
void paintFrame(QPushButton *button, const QIcon &icon, const QRect &target)
{
    const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QIcon::State state = button->isChecked() ? QIcon::On : QIcon::Off;
    QPainter painter(button);
    // The icon may return a picture smaller than asked for; drawing into the target rectangle
    // stretches it to fit.
    painter.drawPixmap(target, icon.pixmap(target.size(), mode, state));
}

// Strictly inside: the outermost rows and columns do not answer.
bool strictlyInside(const QRect &rect, const QPoint &pos)
{
    // With the 60-pixel square, positions 1 to 58 count in each direction; 0 and 59 do not.
    return rect.contains(pos, true);
}

} // namespace

CustomRunButton::CustomRunButton(QWidget *parent)
    : QPushButton(parent)
    , m_pAnimationTimer(new QTimer(this))
{
}

QString CustomRunButton::framePath(int frame, int runMode)
{
    const bool timing = runMode != 0;
    if (frame == IdleFrame)
        return timing ? QStringLiteral(":/images/RunButton/timing/sampling_event.png")
                      : QStringLiteral(":/images/RunButton/normal-sampling/sampling_auto.png");
    if (frame == WaitFrame)
        return QStringLiteral(":/images/RunButton/triggerWait.png");
    if (frame == StopFrame)
        return QStringLiteral(":/images/RunButton/stop.png");
    const QString base = timing ? QStringLiteral("://images/RunButton/timing/64_measuring")
                                : QStringLiteral("://images/RunButton/normal-sampling/64_sampling");
    // Running frames are numbered from 1 in the file names: frame 3 gives 0001.png and frame 63,
    // the last, 0061.png.
    return base + QString::asprintf("%04d.png", frame - StopFrame);
}

void CustomRunButton::init()
{
    setAccessibleName(tr("Run"));
    setFixedWidth(Size);
    setFixedHeight(Size);
    m_hitRect = QRect(0, 0, Size, Size);
    setGeometry(m_hitRect);
    connect(m_pAnimationTimer, &QTimer::timeout, this, &CustomRunButton::updateIcon);
    for (int frame = 0; frame < FrameCount; ++frame) {
        m_icons[frame][0] = iconOf(framePath(frame, 0));
        m_icons[frame][1] = iconOf(framePath(frame, 1));
    }
}

void CustomRunButton::Play()
{
    m_playing = true;
    m_look = Running;
    setAccessibleName(tr("Stop"));
    m_frame = FirstRunningFrame;
    m_pAnimationTimer->start(IntervalMs);
    repaint();
}

void CustomRunButton::DelayPlay(int)
{
    m_playing = true;
    m_look = Waiting;
    setAccessibleName(tr("Stop"));
    m_frame = WaitFrame;
    repaint();
}

void CustomRunButton::Stop()
{
    m_playing = false;
    m_look = Stopped;
    setAccessibleName(tr("Run"));
    m_frame = IdleFrame;
    m_pAnimationTimer->stop();
    repaint();
}

void CustomRunButton::stopPlay()
{
    if (m_playing)
        Stop();
}

void CustomRunButton::updateIcon()
{
    ++m_frame;
    // After frame 63 the animation goes back to 3, skipping the idle, waiting and stop pictures.
    if (m_frame > FrameCount - 1)
        m_frame = FirstRunningFrame;
    repaint();
}

void CustomRunButton::SetCurrentRunMode(int mode)
{
    m_runMode = mode;
    // Leaving mode 0 hides the manual button; coming back does not show it again, so the caller
    // must call ShowManualButton.
    if (mode != 0)
        ShowManualButton(false);
}

void CustomRunButton::AddManualButton()
{
    if (m_pManualButton)
        return;
    m_pManualButton = new QPushButton(this);
    m_pManualButton->setFlat(true);
    m_pManualButton->setStyleSheet(QString::fromLatin1(kManualButtonStyle));
    // Placed just right of the run picture: with the width of 60 set by init it covers x 60 to
    // 101, which the widened button of 102 reveals. Added while the button is already widened, it
    // would land outside.
    m_pManualButton->setGeometry(width(), height() - 48, 42, 42);
}

void CustomRunButton::ShowManualButton(bool show)
{
    const int w = show ? WidthWithManualButton : Size;
    // m_hitRect stays 60 wide, so the added strip neither shows the run picture nor answers as the
    // run button.
    setFixedWidth(w);
    resize(w, height());
    if (m_pManualButton)
        m_pManualButton->setVisible(show);
    repaint();
}

void CustomRunButton::paintEvent(QPaintEvent *)
{
    const int set = m_runMode == 0 ? 0 : 1;
    paintFrame(this, m_icons[qBound(0, int(m_frame), FrameCount - 1)][set], m_hitRect);
}

bool CustomRunButton::hitButton(const QPoint &pos) const
{
    return strictlyInside(m_hitRect, pos);
}

void CustomRunButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Taken and dropped: the second press of a double click neither presses nor clicks.
    event->accept();
}

CustomRecordButton::CustomRecordButton(QWidget *parent)
    : QPushButton(parent)
    , m_pAnimationTimer(new QTimer(this))
{
}

QString CustomRecordButton::framePath(int frame)
{
    // Frame 0 and numbers out of range show the idle picture; frames 1 to 30 index the table one
    // lower, so frame 4 reads entry 3 and gives 0007.png.
    if (frame <= 0 || frame >= FrameCount)
        return QStringLiteral(":/images/VideoCaptureButton/CaptureVideo_normal3.png");
    return QStringLiteral(":/images/VideoCaptureButton/Sampling_Capture")
        + QString::asprintf("%04d.png", kCaptureFrames[frame - 1]);
}

void CustomRecordButton::init()
{
    setFixedWidth(Size);
    setFixedHeight(Size);
    m_hitRect = QRect(0, 0, Size, Size);
    setGeometry(m_hitRect);
    connect(m_pAnimationTimer, &QTimer::timeout, this, &CustomRecordButton::updateIcon);
    m_icons.clear();
    for (int frame = 0; frame < FrameCount; ++frame)
        m_icons.append(iconOf(framePath(frame)));
}

void CustomRecordButton::Play()
{
    m_playing = true;
    m_frame = 1;
    m_pAnimationTimer->start(IntervalMs);
    repaint();
}

void CustomRecordButton::Stop()
{
    m_playing = false;
    m_frame = 0;
    m_pAnimationTimer->stop();
    repaint();
}

void CustomRecordButton::stopPlay()
{
    if (m_playing)
        Stop();
}

void CustomRecordButton::updateIcon()
{
    ++m_frame;
    if (m_frame > FrameCount - 1)
        m_frame = 1;
    repaint();
}

void CustomRecordButton::paintEvent(QPaintEvent *)
{
    // Before init the list is empty, and at() on it would be out of range.
    if (m_icons.isEmpty())
        return;
    paintFrame(this, m_icons.at(qBound(0, int(m_frame), m_icons.size() - 1)), m_hitRect);
}

bool CustomRecordButton::hitButton(const QPoint &pos) const
{
    return strictlyInside(m_hitRect, pos);
}

void CustomRecordButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Ignored, so Qt offers the double click to the parent widget, unlike on the run button, which
    // keeps it.
    event->ignore();
}
