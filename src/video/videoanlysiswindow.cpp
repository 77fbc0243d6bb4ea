#include "video/videoanlysiswindow.h"

int CVideoAnlysisWindow::trackingRunCounter = 0;
