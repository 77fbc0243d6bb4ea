#pragma once
// The text of a graph annotation, asked for a new one and shown for editing.

#include <QDialog>
#include <QString>

namespace Ui
{
class CAddAnnotationDialog;
}

class CAddAnnotationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CAddAnnotationDialog(QWidget *parent);
    ~CAddAnnotationDialog() override;

    void init() { }
    // Shown as typed: markup in a text from a shared workspace is not interpreted.
    void SetEditText(QString text);

    // The plain text of the field, taken when the dialog is accepted.
    QString m_text;
    Ui::CAddAnnotationDialog *ui;

public slots:
    void accept() override;
};
