/*
 * Passes parent and flags to CSorvantaWindow, then sets a translated title.
 */
#include "research/researchwindow.h"

#include <QApplication>
#include <QMouseEvent>

CResearchWindow::CResearchWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setWindowTitle(tr("Research"));
}
