/*
 * Each button stores its choice before accepting the dialog; a rejected dialog leaves m_choice at
 * Email, so the caller must check the dialog's result first.
 */
#include "files/sharedialog.h"
#include "ui_sharedialog.h"

#include "app/sorvantawindow.h"

CShareDialog::CShareDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CShareDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);
}

CShareDialog::~CShareDialog()
{
    delete ui;
}

void CShareDialog::on_emailButton_clicked()
{
    m_choice = Email;
    accept();
}

void CShareDialog::on_exportButton_clicked()
{
    m_choice = Export;
    accept();
}
