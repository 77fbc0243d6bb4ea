/*
 * Takes a group name from the form and closes as accepted only when it holds at least one
 * character; otherwise it warns and stays open.
 */
#include "files/sharegroupdialog.h"
#include "ui_sharegroupdialog.h"

#include "app/sorvantawindow.h"
#include "shell/prompt.h"

CShareGroupDialog::CShareGroupDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CShareGroupDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);
    ui->groupNameEdit->setFocus();
}

CShareGroupDialog::~CShareGroupDialog()
{
    // Frees only the form object; the widgets are the dialog's children and go with it.
    delete ui;
}

void CShareGroupDialog::on_okButton_clicked()
{
    // Stored before the check, so a refused press leaves it empty.
    m_groupName = ui->groupNameEdit->text();
    // Blanks count: only a name without any character is refused.
    if (!m_groupName.isEmpty()) {
        accept();
        return;
    }
    CPrompt::warning(this, tr("Quvarin"), tr("Group name cannot be empty."), QMessageBox::Ok);
}

void CShareGroupDialog::on_cancelButton_clicked()
{
    reject();
}

void CShareGroupDialog::on_groupNameEdit_textChanged(const QString &) { }
