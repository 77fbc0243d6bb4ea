#pragma once
// Run and video-record buttons of the tool strip. Placeholders: the experiment setup
// interface's work fills them; here they carry the state the main window and the run control use.

#include <QPushButton>

class CustomRunButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomRunButton(QWidget *parent = nullptr);

    void init();
    void AddManualButton();
    void ShowManualButton(bool show);
    void SetCurrentRunMode(int mode);
    void Play();
    void Stop();
    void DelayPlay(int);
    // Waiting or running look.
    bool isPlaying() const { return m_playing; }
    void setEnabled(bool enabled);
    void setDisabled(bool disabled) { setEnabled(!disabled); }

    QPushButton *m_pManualButton = nullptr;
    // 0 idle, 1 start requested, 2 stop requested, 3 started, 4 running, 5 ended, 6 settling,
    // 7 armed for a trigger or a delay. Written only by the run control.
    int m_runState = 0;
    int m_runMode = 0;
    enum Look { Stopped, Waiting, Running };
    Look m_look = Stopped;

private:
    bool m_playing = false;
};

class CustomRecordButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomRecordButton(QWidget *parent = nullptr);

    void init() { }
    void Play() { m_recording = true; }
    void Stop() { m_recording = false; }
    void setEnabled(bool enabled) { QPushButton::setEnabled(enabled); }

    bool m_recording = false;
};
