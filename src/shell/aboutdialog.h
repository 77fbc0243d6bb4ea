#pragma once

#include <QDialog>
#include <QString>

namespace Ui
{
class aboutDialog;
}

// The about box: program version, legal notice, the maker's link and the versions the last
// connected logger reported; in debug mode the logger's debug counters too.
class aboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit aboutDialog(QWidget *parent = nullptr);
    ~aboutDialog() override;

    Ui::aboutDialog *ui;

private slots:
    void on_okBtn_clicked();
};
