#pragma once
// Asks how a run is shared: by e-mail or by saving a share file.

#include <QDialog>

namespace Ui
{
class CShareDialog;
}

class CShareDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice { Email = 0, Export = 1 };

    explicit CShareDialog(QWidget *parent);
    ~CShareDialog() override;

    Ui::CShareDialog *ui;
    // Email or Export; read after the dialog was accepted.
    int m_choice = Email;

private slots:
    // Connected by name when the form is set up.
    void on_emailButton_clicked();
    void on_exportButton_clicked();
};
