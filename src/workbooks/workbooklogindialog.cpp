/*
 * Runs the login form: it checks what was typed, keeps the password in the settings only as a
 * digest and a length, and raises the signal that asks for the login. The settings and signals
 * pointers are public members, so they have to be set before init() reads the stored values. From
 * then on a flag tells whether the password field holds typed text or the asterisks of a saved
 * password, and Log In either hashes the field or leaves the saved digest alone. Once a login has
 * started the inputs stay disabled, as nothing here enables them again.
 */
#include "workbooks/workbooklogindialog.h"

#include "app/multilanguage.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "shell/prompt.h"
#include "ui_workbooklogindialog.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QUrl>

// MD5 gives 16 bytes, so the result has 32 characters whatever the password's length. That is why
// the length for the asterisks is stored apart from the digest.
QString workbookPasswordHash(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

void forgetUnsavedWorkbookPassword(CSettings *settings)
{
    // A stored length above 0 marks a password the user asked to save. At 0 the digest served only
    // the login that is ending, so it goes.
    if (settings && settings->m_workbookLPL.load() <= 0)
        settings->m_workbookLPH = QString();
}

namespace
{

const QRegularExpression &userNamePattern()
{
    // Letters and digits of any script pass, but no space, punctuation or empty text. Being
    // static, the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}\\p{N}]+$"));
    return pattern;
}

} // namespace

WorkbookLoginDialog::WorkbookLoginDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::WorkbookLoginDialog>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    using Self = WorkbookLoginDialog;
    // The handlers are plain methods, not declared as slots, so Qt's connection by name does not
    // find them and each one is connected here. Declared as slots they could run twice for one
    // click.
    connect(ui->accountComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &Self::on_accountComboBox_currentIndexChanged);
    connect(ui->loginButton, &QPushButton::clicked, this, &Self::on_loginButton_clicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &Self::on_cancelButton_clicked);
    connect(ui->passwordEdit, &QLineEdit::textChanged, this, &Self::on_passwordEdit_textChanged);
    connect(ui->serverComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &Self::on_serverComboBox_currentIndexChanged);
    connect(ui->passwordEdit, &QLineEdit::editingFinished, this, &Self::on_passwordEdit_editingFinished);
    connect(ui->passwordEdit, &QLineEdit::textEdited, this, &Self::on_passwordEdit_textEdited);
    connect(ui->userNameEdit, &QLineEdit::textEdited, this, &Self::on_userNameEdit_textEdited);
    connect(ui->forgotLabel, &QLabel::linkActivated, this, &Self::on_forgotLabel_linkActivated);
    connect(ui->registerLabel, &QLabel::linkActivated, this, &Self::on_registerLabel_linkActivated);
    connect(ui->offlineButton, &QPushButton::clicked, this, &Self::on_offlineButton_clicked);
    connect(ui->workgroupConnectButton, &QPushButton::clicked, this, &Self::on_workgroupConnectButton_clicked);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &Self::on_tabWidget_currentChanged);
}

// Defined here because deleting the form through its unique_ptr needs the full type, which the
// header only declares.
WorkbookLoginDialog::~WorkbookLoginDialog() = default;

// To be called once, after m_pSettings is set: a second call would add the servers to the list
// again and create another movie.
void WorkbookLoginDialog::init()
{
    // The row is the server number that is stored in the settings and sent with the login signals,
    // so the order of these two must stay.
    ui->serverComboBox->addItem(tr("Production"));
    ui->serverComboBox->addItem(tr("Dev"));
    if (m_pSettings)
        ui->serverComboBox->setCurrentIndex(m_pSettings->m_workbookServer);
    ui->serverComboBox->hide();

    ui->accountComboBox->hide();
    ui->accountsLabel->hide();
    ui->waitLabel->hide();
    ui->waitLabelWorkgroup->hide();
    ui->loginButton->setDefault(true);
    setWindowTitle(tr("Workbooks Login"));

    m_pWaitMovie = new QMovie(QStringLiteral(":/images/workbooks/wait11.gif"), QByteArray(), this);
    m_pWaitMovie->start();
    ui->waitLabel->setMovie(m_pWaitMovie);
    ui->waitLabelWorkgroup->setMovie(m_pWaitMovie);

    if (m_pSettings) {
        ui->userNameEdit->setText(m_pSettings->m_workbookLastUser);
        const int length = m_pSettings->m_workbookLPL;
        // Only the length is known, so the field gets that many asterisks, at most 43: a length of
        // 8 shows 8, one of 60 shows 43. setText() does not raise textEdited, so the flag set
        // below is not taken back at once.
        if (length > 0) {
            ui->passwordEdit->setText(QString(qMin(length, MaxMaskLength), QLatin1Char('*')));
            ui->savePasswordCheckBox->setChecked(true);
            m_savedPasswordShown = true;
            m_savedPasswordUser = m_pSettings->m_workbookLastUser;
        }
    }

    ui->tabWidget->setCurrentIndex(0);

    // The address in the link is not opened. It makes the text clickable, and with external links
    // off the click arrives as linkActivated, whose handlers ignore the address; both labels can
    // therefore share it.
    const QString link = QStringLiteral("<a href=\"on_forgotLabel_linkActivated\">");
    ui->forgotLabel->setText(link + tr("Forgot password?") + QStringLiteral("</a>"));
    ui->registerLabel->setText(link + tr("Register") + QStringLiteral("</a>"));
    ui->forgotLabel->setOpenExternalLinks(false);
    ui->registerLabel->setOpenExternalLinks(false);
    ui->forgotLabel->setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse);

    ui->offlineButton->hide();
}

QString WorkbookLoginDialog::getUserName() const
{
    return ui->userNameEdit->text();
}

void WorkbookLoginDialog::on_loginButton_clicked()
{
    const QString user = ui->userNameEdit->text();
    // Tested before anything is stored, so a refused name leaves the settings and the inputs as
    // they were.
    if (!userNamePattern().match(user).hasMatch()) {
        CPrompt::warning(this, QString(), tr("User name can only contain letters and numbers."));
        return;
    }
    int server = ui->serverComboBox->currentIndex();
    if (m_pSettings) {
        m_pSettings->m_workbookLastUser = user;
        const bool save = ui->savePasswordCheckBox->isChecked();
        // A digest left from an earlier login belongs to whoever typed it: only the saved
        // password of this very name is sent without being typed.
        const bool savedDigest = m_savedPasswordShown && user == m_savedPasswordUser
            && !m_pSettings->m_workbookLPH.value().isEmpty();
        if (!savedDigest) {
            // Asterisks that are shown without a usable digest are no password, so an empty text
            // is hashed rather than the asterisks themselves.
            const QString password = m_savedPasswordShown ? QString() : ui->passwordEdit->text();
            m_pSettings->m_workbookLPH = workbookPasswordHash(password);
            // A length of 0 marks the digest as unsaved: init() then shows no asterisks and
            // forgetUnsavedWorkbookPassword() drops the digest.
            m_pSettings->m_workbookLPL = save ? int(password.size()) : 0;
        } else if (!save) {
            // The saved digest still serves this login but counts as unsaved afterwards. With the
            // box ticked the stored length is left alone, because the field may show fewer
            // asterisks than the password had characters.
            m_pSettings->m_workbookLPL = 0;
        }
        // Stored before the signal is raised, so a receiver that reads the settings finds the new
        // name, digest and server.
        m_pSettings->m_workbookServer = server;
        m_pSettings->SaveSettings();
    }
    disableInputs();
    ui->waitLabel->show();
    if (m_pSignals)
        m_pSignals->SignalWorkbooksStartLogin(server);
}

// The cancel button is left enabled, since it is the way to abort a login under way.
void WorkbookLoginDialog::disableInputs()
{
    ui->loginButton->setEnabled(false);
    ui->forgotLabel->setEnabled(false);
    ui->passwordEdit->setEnabled(false);
    ui->userNameEdit->setEnabled(false);
}

void WorkbookLoginDialog::on_cancelButton_clicked()
{
    if (m_pSignals)
        m_pSignals->SignalWorkbooksAbortLogin();
    setResult(QDialog::Rejected);
    close();
}

void WorkbookLoginDialog::on_passwordEdit_textEdited(const QString &)
{
    // The next Log In hashes the new text.
    m_savedPasswordShown = false;
    if (m_pSettings)
        m_pSettings->m_workbookLPH = QString();
}

void WorkbookLoginDialog::on_userNameEdit_textEdited(const QString &text)
{
    // The asterisks stand for the saved user's password, not for another name's.
    if (m_savedPasswordShown && text != m_savedPasswordUser) {
        m_savedPasswordShown = false;
        ui->passwordEdit->clear();
    }
}

void WorkbookLoginDialog::openAccountPage(const QString &path)
{
    // With no accepted root no page is opened, yet the dialog still closes.
    QString root = m_pSettings ? CSettings::acceptedRoot(m_pSettings->m_accountSiteRoot) : QString();
    if (!root.isEmpty()) {
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        QString locale = MultiLanguage::selectedLocale().toLower();
        if (locale.isEmpty())
            locale = QStringLiteral("en");
        // The root ends in a slash by now and the path begins with one, so the locale sits between
        // them as in "en/signup/um".
        QDesktopServices::openUrl(QUrl(root + locale + path, QUrl::TolerantMode));
    }
    close();
}

void WorkbookLoginDialog::on_forgotLabel_linkActivated(const QString &)
{
    openAccountPage(QStringLiteral("/login/view/?retrievepassword=email"));
}

void WorkbookLoginDialog::on_registerLabel_linkActivated(const QString &)
{
    openAccountPage(QStringLiteral("/signup/um"));
}

void WorkbookLoginDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->modifiers() & Qt::AltModifier)
        ui->serverComboBox->show();
    QDialog::mouseDoubleClickEvent(event);
}

void WorkbookLoginDialog::on_offlineButton_clicked()
{
    if (ui->userNameEdit->text().isEmpty()) {
        CPrompt::critical(this, tr("Quvarin"), tr("Please provide a user name."));
        return;
    }
    if (m_pSignals)
        m_pSignals->SignalWorkbooksLoginStatus(4);
}

// The tests do not stop at the first failure: 300 spaces bring up two boxes, one for the length
// and one for the spaces.
bool WorkbookLoginDialog::validateWorkgroup()
{
    const QString text = ui->workgroupLineEdit->text();
    bool valid = true;
    if (text.isEmpty()) {
        CPrompt::critical(this, tr("Quvarin"), tr("Workgroup cannot be empty."));
        valid = false;
    }
    if (text.size() > 255) {
        CPrompt::critical(this, tr("Quvarin"), tr("Workgroup is too long."));
        valid = false;
    }
    // The number of spaces equals the size only when there is nothing else in the text. The empty
    // text would match too, 0 and 0, and has had its message already.
    if (!text.isEmpty() && text.count(QLatin1Char(' ')) == text.size()) {
        CPrompt::critical(this, tr("Quvarin"), tr("Workgroup cannot contain only spaces."));
        valid = false;
    }
    return valid;
}

void WorkbookLoginDialog::on_workgroupConnectButton_clicked()
{
    if (!validateWorkgroup())
        return;
    const int server = ui->serverComboBox->currentIndex();
    if (m_pSettings) {
        m_pSettings->m_workbookServer = server;
        m_pSettings->SaveSettings();
    }
    disableInputs();
    ui->workgroupConnectButton->setEnabled(false);
    ui->waitLabelWorkgroup->show();
    if (m_pSignals)
        m_pSignals->SignalWorkgroupStartConnect(server, ui->workgroupLineEdit->text());
}

void WorkbookLoginDialog::on_tabWidget_currentChanged(int index)
{
    // Enter presses the default button, so the default has to follow the tab that is in front.
    if (index == 0)
        ui->loginButton->setDefault(true);
    else
        ui->workgroupConnectButton->setDefault(true);
}

CPasswordDialog::CPasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    resize(461, 146);
    setWindowTitle(QCoreApplication::translate("CPasswordDialog", "Password"));
    QFont font;
    font.setPointSize(10);
    auto *label = new QLabel(QCoreApplication::translate("CPasswordDialog", "Please type in your user password:"), this);
    label->setGeometry(10, 30, 261, 21);
    label->setFont(font);
    m_pPasswordEdit = new QLineEdit(this);
    m_pPasswordEdit->setGeometry(290, 30, 151, 23);
    m_pPasswordEdit->setEchoMode(QLineEdit::Password);
    m_pPasswordEdit->setFont(font);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setGeometry(110, 100, 341, 32);
    buttons->setFont(font);
    // Qt calls receivers in the order they were connected, so accept() runs before the handler
    // that fills m_password. Read password() once exec() has returned.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPasswordDialog::on_buttonBox_accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPasswordDialog::on_buttonBox_rejected);
    m_pPasswordEdit->setFocus();
    CSorvantaWindow::setWindowLook(this, false);
}

void CPasswordDialog::init()
{
    m_pPasswordEdit->setFocus();
}

void CPasswordDialog::on_buttonBox_accepted()
{
    m_password = m_pPasswordEdit->text();
}

void CPasswordDialog::on_buttonBox_rejected()
{
    // An empty password() therefore means either a cancel or an empty field; the dialog's result
    // tells them apart.
    m_password.clear();
}
