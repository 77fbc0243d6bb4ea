#pragma once
// Research work window and the assistant's pop-up, button and keep-on-top filter.
// Placeholders: the research and assistant work fills them (the pop-up has no web view here).

#include "app/sorvantawindow.h"
#include "research/aibotwindow.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

class CResearchWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CResearchWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void ShowResearch() { }
    void loadResearch(const QString &) { }
    // True when the window may close now.
    bool CloseResearch() { return true; }
    QPoint getAIBOtButtonPoint() const { return QPoint(-1000, -1000); }
};
