#include "workbooks/workbooksmanager.h"

CWorkbooksManager::CWorkbooksManager(QObject *parent)
    : QObject(parent)
{
}

WorkbookLoginDialog::WorkbookLoginDialog(QWidget *parent)
    : QDialog(parent)
{
}
