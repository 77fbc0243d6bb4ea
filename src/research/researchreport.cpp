// The research PDF report.
// Placeholder: drawing and writing the report comes with the research report work.
#include "research/researchprojectwindow.h"

void CResearchWindow::exportToPDF() { }
