#pragma once
// The terms of use a user accepts before a workbook is uploaded to a workgroup: shown as HTML,
// accepted with result 1, declined (or closed) with result 0.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class CWorkbookAgreementDialog;
}

class CWorkbookAgreementDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWorkbookAgreementDialog(QWidget *parent = nullptr);
    ~CWorkbookAgreementDialog() override;

    // Shows the file as HTML; a missing file leaves the view as it is.
    void loadText(const QString &path);

    // Reached through the form's buttons, connected in the constructor.
    void on_acceptButton_clicked();
    void on_declineButton_clicked();

    std::unique_ptr<Ui::CWorkbookAgreementDialog> ui;
};
