/*
 * Shows one form in two modes, picked by init() from the uploader's login state: name and password
 * to log in, or the account's name and picture with a logout button. A login is asynchronous:
 * onLogin() stores the entries in the uploader, locks the controls and queues a login packet, and
 * ServerReplied() later closes the dialog or unlocks it for another try.
 */
#include "upload/terranodedialog.h"

#include "app/failurecause.h"
#include "app/multiaction.h"
#include "app/sorvantawindow.h"
#include "core/logicmanager.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"
#include "upload/xmlrpc.h"

#include "ui_terranodedialog.h"

TerranodeDialog::TerranodeDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_TerranodeDialog)
{
    ui->setupUi(this);
    ui->StatusLabel->hide();
    // A failure's cause comes on a second line of its own.
    ui->StatusLabel->setWordWrap(true);
    CSorvantaWindow::setWindowLook(this, false);
    // Without a logic manager this stays null, and init() then returns before it connects a
    // button.
    m_pUploader = p_LogicManager ? p_LogicManager->m_pXmlRpc : nullptr;
    if (auto *manager = qobject_cast<CWindowsManager *>(parent))
        m_pMainWindow = manager->m_pMainWindow;
}

TerranodeDialog::~TerranodeDialog()
{
    delete ui;
}

void TerranodeDialog::init()
{
    if (!m_pUploader)
        return;
    // The two modes give the same buttons different slots, so the old connections go first;
    // otherwise one press would run both.
    disconnect(ui->okButton, nullptr, this, nullptr);
    disconnect(ui->cancelButton, nullptr, this, nullptr);
    if (m_pUploader->m_loggedIn) {
        ui->okButton->setText(tr("Logout"));
        ui->cancelButton->setText(tr("OK"));
        ui->avatarLabel->show();
        ui->userNameLabel->show();
        ui->PasswordEdit->hide();
        ui->userLabel->hide();
        ui->passwordLabel->hide();
        ui->UserNameEdit->hide();
        ui->userNameLabel->setText(m_pUploader->m_userName);
        ui->avatarLabel->setPixmap(m_pUploader->m_avatar);
        // The password is not copied into the hidden edit: nothing here needs it.
        ui->PasswordEdit->clear();
        ui->UserNameEdit->setText(m_pUploader->m_login);
        connect(ui->okButton, &QPushButton::released, this, &TerranodeDialog::onLogout);
        connect(ui->cancelButton, &QPushButton::released, this, &TerranodeDialog::onOk);
    } else {
        ui->okButton->setText(tr("Login"));
        ui->cancelButton->setText(tr("Cancel"));
        ui->PasswordEdit->show();
        ui->PasswordEdit->clear();
        ui->UserNameEdit->show();
        ui->UserNameEdit->clear();
        ui->avatarLabel->hide();
        ui->userNameLabel->hide();
        connect(ui->okButton, &QPushButton::released, this, &TerranodeDialog::onLogin);
        connect(ui->cancelButton, &QPushButton::released, this, &TerranodeDialog::onCancel);
        // This connection is not removed above; being unique, it still delivers a reply once after
        // repeated init() calls.
        connect(m_pUploader, &XMLRPC::ValidationReplied, this, &TerranodeDialog::ServerReplied,
            Qt::UniqueConnection);
    }
}

void TerranodeDialog::setControlsEnabled(bool enabled)
{
    ui->okButton->setEnabled(enabled);
    ui->cancelButton->setEnabled(enabled);
    ui->PasswordEdit->setEnabled(enabled);
    ui->UserNameEdit->setEnabled(enabled);
}

void TerranodeDialog::checkMenuAction(bool checked)
{
    if (m_pMainWindow)
        m_pMainWindow->SetCheckedMenuItem(checked, MA_TERRANODE_LOGIN);
}

void TerranodeDialog::onLogin()
{
    ui->StatusLabel->setText(tr("Please Wait..."));
    ui->StatusLabel->show();
    m_pUploader->m_login = ui->UserNameEdit->text();
    m_pUploader->m_password = ui->PasswordEdit->text();
    setControlsEnabled(false);
    m_pUploader->Process(new XMLPacket(XMLPacket::Login));
}

void TerranodeDialog::ServerReplied(bool ok, bool networkError, const QString &cause)
{
    if (ok) {
        ui->StatusLabel->hide();
        checkMenuAction(true);
        ui->userNameLabel->setText(m_pUploader->m_userName);
        // The slots here close with the same code 0, so the result does not tell a login from a
        // cancel; the uploader's m_loggedIn does.
        done(0);
        return;
    }
    // networkError is also set for a malformed reply or an unexpected fault code, which the cause
    // then names; a plain refusal comes without a cause.
    ui->StatusLabel->setText(
        withCause(networkError ? tr("Network error.") : tr("Authentification failed."), cause));
    ui->StatusLabel->show();
    if (!cause.isEmpty()) {
        // The form's fixed height has room for one line only: the dialog grows to show the cause.
        setMaximumHeight(QWIDGETSIZE_MAX);
        adjustSize();
    }
    setControlsEnabled(true);
    checkMenuAction(false);
}

void TerranodeDialog::onLogout()
{
    // This also stops the upload under way and drops the queued ones.
    m_pUploader->DisableTerranode();
    checkMenuAction(false);
    done(0);
}

void TerranodeDialog::onOk()
{
    done(0);
}

void TerranodeDialog::onCancel()
{
    done(0);
}
