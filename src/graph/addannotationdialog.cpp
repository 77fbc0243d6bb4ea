/*
 * Asks for the text of one annotation or edits it: the caller may fill the field first, and reads
 * m_text once the dialog is accepted.
 */
#include "graph/addannotationdialog.h"
#include "ui_addannotationdialog.h"

#include "app/sorvantawindow.h"

#include <QDialogButtonBox>

CAddAnnotationDialog::CAddAnnotationDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CAddAnnotationDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CAddAnnotationDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CAddAnnotationDialog::reject);
    CSorvantaWindow::setWindowLook(this, false);
}

CAddAnnotationDialog::~CAddAnnotationDialog()
{
    delete ui;
}

void CAddAnnotationDialog::SetEditText(QString text)
{
    ui->annotEdit->setPlainText(text);
}

// exec() returns only after this whole override has run, so its caller finds m_text filled; a slot
// on accepted() runs before that.
void CAddAnnotationDialog::accept()
{
    QDialog::accept();
    m_text = ui->annotEdit->toPlainText();
}
