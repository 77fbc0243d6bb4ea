#include "update/updatemanager.h"

CUpdateManager::CUpdateManager(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

CHTTPFileDownload::CHTTPFileDownload(QWidget *parent)
    : QWidget(parent)
{
}

CFirmwareDialog::CFirmwareDialog(QWidget *parent)
    : QDialog(parent)
{
}
