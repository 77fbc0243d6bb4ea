#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class Ui_CSaveResearchLabDialog;

// Asks which research project the current lab file goes to, and how to go on afterwards.
// attachLabToResearch does the filing: a copy in the research resource folder and an entry
// appended to that research's experiments list.
class CSaveResearchLabDialog : public QDialog
{
    Q_OBJECT
public:
    enum Action { NoAction = 0, SaveAndContinue = 1, SaveAndGoToResearch = 2 };

    explicit CSaveResearchLabDialog(QWidget *parent = nullptr);
    ~CSaveResearchLabDialog() override;

    QString selectedResearchName() const;
    bool canSave() const;
    int action() const { return m_action; }

    static QStringList enumerateResearchNames();
    void populateResearchList();
    // False with the reason in message (when given) if any step fails; a failed attach leaves no copy.
    static bool attachLabToResearch(const QString &labFilePath, const QString &researchName, QString *message);

    Ui_CSaveResearchLabDialog *ui = nullptr;

public slots:
    void onCancelClicked();
    void onSaveAndContinueClicked();
    void onSaveAndGoToResearchClicked();

private:
    int m_action = NoAction;
};
