/*
 * Shows terms read from a file and turns the two buttons into the dialog's result. The caller
 * loads the text before showing the dialog, and has to take the answer from exec() or the finished
 * signal, because the dialog deletes itself once closed.
 */
#include "workbooks/ui/workbookagreementdialog.h"

#include "app/sorvantawindow.h"

#include "ui_workbookagreementdialog.h"

#include <QFile>
#include <QFileInfo>

CWorkbookAgreementDialog::CWorkbookAgreementDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CWorkbookAgreementDialog>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Taken after setupUi, when the size is already the form's.
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->acceptButton->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    ui->declineButton->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    setWindowTitle(QStringLiteral("  "));

    connect(
        ui->acceptButton, &QPushButton::clicked, this, &CWorkbookAgreementDialog::on_acceptButton_clicked);
    connect(
        ui->declineButton, &QPushButton::clicked, this, &CWorkbookAgreementDialog::on_declineButton_clicked);
}

CWorkbookAgreementDialog::~CWorkbookAgreementDialog() = default;

void CWorkbookAgreementDialog::loadText(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    // A file that cannot be read shows as empty terms.
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The text ends at the first zero byte: "abc\0def" gives end 3 and shows "abc". Without one,
    // indexOf returns -1 and all bytes are kept.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    ui->agreementTextEdit->setHtml(QString::fromLatin1(bytes));
}

void CWorkbookAgreementDialog::on_acceptButton_clicked()
{
    done(QDialog::Accepted);
}

void CWorkbookAgreementDialog::on_declineButton_clicked()
{
    done(QDialog::Rejected);
}
