#pragma once
// Asks for the name of the group that shares a run; the name travels with the share file.

#include <QDialog>
#include <QString>

namespace Ui
{
class CShareGroupDialog;
}

class CShareGroupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CShareGroupDialog(QWidget *parent);
    ~CShareGroupDialog() override;

    Ui::CShareGroupDialog *ui;
    // The line edit's text when Continue was pressed; read after the dialog was accepted.
    QString m_groupName;

private slots:
    // Connected by name when the form is set up.
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_groupNameEdit_textChanged(const QString &text);
};
