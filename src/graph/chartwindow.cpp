#include "graph/chartwindow.h"

#include "files/windowblock.h"

CChartWindow::CChartWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Chart"));
}

CChartWindow::~CChartWindow() = default;

int CChartWindow::saveToFile(QDataStream *stream)
{
    return windowblock::writeBare(this, *stream, TagBlockEnd);
}

int CChartWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd);
}
