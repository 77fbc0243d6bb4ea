#include "app/transferprogressdialog.h"

#include <QCloseEvent>

void CTransferProgressDialog::closeEvent(QCloseEvent *event)
{
    // The window manager's close (and a session's) comes as a spontaneous event; the program's
    // own close at the transfer's end does not.
    if (event->spontaneous())
        event->ignore();
    else
        QProgressDialog::closeEvent(event);
}
