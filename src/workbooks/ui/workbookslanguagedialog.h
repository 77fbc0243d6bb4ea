#pragma once
// Chooses the language the workbook store is shown in: the user types a language's English or
// native name and the dialog offers the language whose name begins with the text.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_CWorkbooksLanguageDialog
{
public:
    QLabel *languageSelectLabel = nullptr;
    QPushButton *cancelPushButton = nullptr;
    QPushButton *applyPushButton = nullptr;
    QComboBox *languageComboBox = nullptr;
    QLineEdit *languageLineEdit = nullptr;
    QLabel *langCompletionLabel = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class CWorkbooksLanguageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CWorkbooksLanguageDialog(QWidget *parent = nullptr);
    ~CWorkbooksLanguageDialog() override;

    void init();
    // Starts with an empty field and no language chosen.
    void setCurrentLanguage(const QString &code);

    // Empty while no language is recognised.
    QString m_languageCode;
    Ui_CWorkbooksLanguageDialog *ui = nullptr;

public slots:
    void on_applyPushButton_clicked();
    void on_cancelPushButton_clicked();
    void on_languageComboBox_currentIndexChanged(int index);
    void onLanguageEditChanged(const QString &text);
};
