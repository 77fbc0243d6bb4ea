/*
 * Takes a recipient address and closes as accepted only once the typed text passes the address
 * check; otherwise it warns and stays open for another try.
 */
#include "files/shareemaildialog.h"
#include "ui_shareemaildialog.h"

#include "app/sorvantawindow.h"
#include "shell/prompt.h"

#include <QRegularExpression>

CShareEmailDialog::CShareEmailDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CShareEmailDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    CSorvantaWindow::setWindowLook(this, false);
}

CShareEmailDialog::~CShareEmailDialog()
{
    delete ui;
}

void CShareEmailDialog::setSubject(QString subject)
{
    ui->subjectLabel->setText(subject);
}

void CShareEmailDialog::setEmail(QString email)
{
    ui->recepientLineEdit->setText(email);
    ui->recepientLineEdit->setFocus();
    m_email = email;
}

bool CShareEmailDialog::isValidAddress(const QString &address)
{
    // A dot-atom name, and a domain of host-name labels ending in a top-level domain of letters
    // (any length) or its punycode form.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "[A-Z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@([A-Z0-9]([A-Z0-9-]{0,61}[A-Z0-9])?\\.)+([A-Z]{2,63}|XN--[A-Z0-9-]{1,59})")),
        QRegularExpression::CaseInsensitiveOption);
    constexpr int MaxAddress = 254;
    constexpr int MaxName = 64;
    // The position of the at sign equals the length of the name before it, so 64 characters still
    // pass. Without an at sign indexOf gives -1, which passes this test, and the pattern then
    // rejects the address.
    return address.size() <= MaxAddress && address.indexOf(QLatin1Char('@')) <= MaxName
        && pattern.match(address).hasMatch();
}

void CShareEmailDialog::on_sendPushButton_clicked()
{
    // Stored before the check, so after a failed try followed by a cancel m_email holds the
    // rejected text.
    m_email = ui->recepientLineEdit->text();
    if (isValidAddress(m_email)) {
        accept();
        return;
    }
    CPrompt::warning(this, tr("Quvarin"), tr("EMail address is not valid."), QMessageBox::Ok);
}
