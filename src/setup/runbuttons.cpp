#include "setup/runbuttons.h"

CustomRunButton::CustomRunButton(QWidget *parent)
    : QPushButton(parent)
{
}

void CustomRunButton::init()
{
    setToolTip(tr("Run"));
}

void CustomRunButton::AddManualButton()
{
    if (!m_pManualButton)
        m_pManualButton = new QPushButton(parentWidget());
}

void CustomRunButton::ShowManualButton(bool show)
{
    if (m_pManualButton)
        m_pManualButton->setVisible(show);
}

void CustomRunButton::SetCurrentRunMode(int mode)
{
    m_runMode = mode;
    if (mode != 0)
        ShowManualButton(false);
}

void CustomRunButton::Play()
{
    m_playing = true;
    m_look = Running;
}

void CustomRunButton::Stop()
{
    m_playing = false;
    m_look = Stopped;
}

void CustomRunButton::DelayPlay(int)
{
    m_playing = true;
    m_look = Waiting;
}

void CustomRunButton::setEnabled(bool enabled)
{
    QPushButton::setEnabled(enabled);
}

CustomRecordButton::CustomRecordButton(QWidget *parent)
    : QPushButton(parent)
{
}
