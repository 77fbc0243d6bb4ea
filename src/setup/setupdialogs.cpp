#include "setup/setupdialogs.h"

CManualXValueDialog::CManualXValueDialog(QWidget *parent)
    : QDialog(parent)
{
}

CExperimentModeDialog::CExperimentModeDialog(QWidget *parent)
    : QDialog(parent)
{
}
