#pragma once
// Research work window and the assistant's pop-up, button and keep-on-top filter.
// Placeholders: the research and assistant work fills them (the pop-up has no web view here).

#include "app/sorvantawindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include "research/researchprojectwindow.h"

class AIBotWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AIBotWindow(QWidget *parent = nullptr);
    void ShowWindow() { show(); }
};

class CAIBotButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CAIBotButton(QWidget *parent = nullptr);
    // Hot spot in button coordinates: a click inside it raises specialClicked instead of clicked.
    void setSpecialRect(const QRect &rect) { m_specialRect = rect; }

signals:
    void specialClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect m_specialRect;
};

// Keeps the assistant button above the other windows: raised on every move, resize, show,
// activation and application state change. Never consumes an event.
class FloatAboveAll : public QObject
{
    Q_OBJECT
public:
    FloatAboveAll(QWidget *mainWindow, CAIBotButton *button);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_pMainWindow;
    QPointer<CAIBotButton> m_pButton;
};
