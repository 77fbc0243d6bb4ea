#include "graph/chartwindow.h"

CChartWindow::CChartWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Chart"));
}

CChartWindow::~CChartWindow() = default;
