#include "workbooks/ui/workbookwindow.h"

CWorkbookWindow::CWorkbookWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Workbook"));
}

CWorkbooksDialog::CWorkbooksDialog(QWidget *parent)
    : QDialog(parent)
{
}
