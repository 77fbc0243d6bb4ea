#pragma once
// The workbooks login dialog: collects and checks the user name, password or workgroup name,
// stores the user name and the password's digest in the settings and raises the hub signals
// that start the login; the workspace performs it and closes the dialog on its outcome.

#include <QDialog>
#include <QRegularExpression>
#include <QString>

#include <memory>

class CSettings;
class CSorvantaSignals;
class QLineEdit;
class QMouseEvent;
class QMovie;
namespace Ui {
class WorkbookLoginDialog;
}

// The digest the workbooks login sends: lower-case hexadecimal MD5 of the password's UTF-8
// bytes. It logs in as the password does: never log or show it.
QString workbookPasswordHash(const QString &password);

// Log Out: the digest of a password the user did not ask to save is forgotten with the login,
// so the next person at the computer cannot log in with it.
void forgetUnsavedWorkbookPassword(CSettings *settings);

class WorkbookLoginDialog : public QDialog
{
    Q_OBJECT
public:
    // The stored length shows as asterisks, at most this many.
    static constexpr int MaxMaskLength = 43;

    explicit WorkbookLoginDialog(QWidget *parent = nullptr);
    ~WorkbookLoginDialog() override;

    void init();
    QString getUserName() const;
    bool validateWorkgroup();

    // Reached through the form's widgets, connected in the constructor.
    void on_accountComboBox_currentIndexChanged(int) { }
    void on_buttonBox_accepted() { }
    void on_loginButton_clicked();
    void on_cancelButton_clicked();
    void on_passwordEdit_textChanged(const QString &) { }
    void on_serverComboBox_currentIndexChanged(int) { }
    void on_passwordEdit_editingFinished() { }
    void on_passwordEdit_textEdited(const QString &text);
    void on_userNameEdit_textEdited(const QString &text);
    void on_forgotLabel_linkActivated(const QString &link);
    void on_registerLabel_linkActivated(const QString &link);
    void on_offlineButton_clicked();
    void on_workgroupConnectButton_clicked();
    void on_tabWidget_currentChanged(int index);

    CSettings *m_pSettings = nullptr;
    CSorvantaSignals *m_pSignals = nullptr;
    std::unique_ptr<Ui::WorkbookLoginDialog> ui;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void disableInputs();
    void openAccountPage(const QString &path);

    QMovie *m_pWaitMovie = nullptr;
    // The password field shows the asterisks of the password saved for this user name: Log In
    // then sends the saved digest. Any other field is hashed as it stands.
    bool m_savedPasswordShown = false;
    QString m_savedPasswordUser;
};

// A small password prompt; nothing opens it.
class CPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CPasswordDialog(QWidget *parent = nullptr);
    void init();
    QString password() const { return m_password; }

    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

    QLineEdit *m_pPasswordEdit = nullptr;

private:
    QString m_password;
};
