#include "research/researchwindow.h"

#include <QApplication>
#include <QMouseEvent>

AIBotWindow::AIBotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
}

CAIBotButton::CAIBotButton(QWidget *parent)
    : QPushButton(parent)
{
}

void CAIBotButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_specialRect.contains(event->pos())) {
        setDown(false);
        emit specialClicked();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

FloatAboveAll::FloatAboveAll(QWidget *mainWindow, CAIBotButton *button)
    : QObject(mainWindow)
    , m_pMainWindow(mainWindow)
    , m_pButton(button)
{
}

bool FloatAboveAll::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::ApplicationStateChange:
        if (m_pMainWindow && m_pButton && (QApplication::activeWindow() || m_pMainWindow))
            m_pButton->raise();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
