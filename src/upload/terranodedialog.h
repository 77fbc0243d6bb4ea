#pragma once
// The Terranode login dialog: logs the uploader in to the platform, or shows the account and
// logs it out.

#include <QDialog>

class MainWindow;
class XMLRPC;
class Ui_TerranodeDialog;

class TerranodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TerranodeDialog(QWidget *parent = nullptr);
    ~TerranodeDialog() override;

    // Login or logout mode, by the uploader's login state.
    void init();

    // The controller's uploader and the main window of the parent workspace unless set.
    XMLRPC *m_pUploader = nullptr;
    MainWindow *m_pMainWindow = nullptr;
    Ui_TerranodeDialog *ui;

public slots:
    void onLogin();
    void onLogout();
    void onOk();
    void onCancel();
    void ServerReplied(bool ok, bool networkError, const QString &cause = QString());

private:
    void setControlsEnabled(bool enabled);
    void checkMenuAction(bool checked);
};
