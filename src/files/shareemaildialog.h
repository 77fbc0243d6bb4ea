#pragma once
// Asks for the address a share file is mailed to and shows the subject the mail will carry.

#include <QDialog>
#include <QString>

namespace Ui
{
class CShareEmailDialog;
}

class CShareEmailDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CShareEmailDialog(QWidget *parent);
    ~CShareEmailDialog() override;

    void setSubject(QString subject);
    // Fills and focuses the recipient field and keeps the address.
    void setEmail(QString email);

    // One address, matched as a whole and without regard to case: a plain name, an at sign and a
    // domain with a top-level domain of letters, however long.
    static bool isValidAddress(const QString &address);

    Ui::CShareEmailDialog *ui;
    // The recipient; after the dialog was accepted, the address that passed the check.
    QString m_email;

private slots:
    // Connected by name when the form is set up.
    void on_sendPushButton_clicked();
};
