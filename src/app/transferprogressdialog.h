#pragma once
// A progress box for a transfer that nothing stops once it goes (a logger's download, a
// workbook's upload): Escape and the window manager's close would only hide it, and whoever
// wanted the transfer stopped would take it for stopped. It stays up until the transfer's end
// closes it.

#include <QProgressDialog>

class CTransferProgressDialog : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;
    void reject() override { }

protected:
    void closeEvent(QCloseEvent *event) override;
};
