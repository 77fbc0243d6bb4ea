/*
 * Turns typed text into a language code. Each change of the field runs onLanguageEditChanged,
 * which sets or clears m_languageCode, and Apply accepts the dialog only once that code is filled.
 * The combo box feeds the same path: picking a row writes its native name into the field, as if it
 * had been typed. setCurrentLanguage resets the field, the completion label and the code together,
 * so no earlier choice survives it.
 */
#include "workbooks/ui/workbookslanguagedialog.h"

#include "app/settings.h"
#include "workbooks/workbooksmanager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

QFont pointFont(const QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    return font;
}

} // namespace

// Each widget is a child of the dialog, which deletes it; this class holds plain pointers.
// Positions are fixed numbers with no layout, so a longer translation does not push its neighbours
// aside.
void Ui_CWorkbooksLanguageDialog::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("CWorkbooksLanguageDialog"));
    dialog->resize(311, 139);

    languageSelectLabel = new QLabel(dialog);
    languageSelectLabel->setObjectName(QStringLiteral("languageSelectLabel"));
    languageSelectLabel->setGeometry(40, 0, 241, 36);
    languageSelectLabel->setWordWrap(true);
    languageSelectLabel->setFont(pointFont(languageSelectLabel, 10));

    cancelPushButton = new QPushButton(dialog);
    cancelPushButton->setObjectName(QStringLiteral("cancelPushButton"));
    cancelPushButton->setGeometry(50, 100, 101, 31);
    cancelPushButton->setFont(pointFont(cancelPushButton, 10));

    applyPushButton = new QPushButton(dialog);
    applyPushButton->setObjectName(QStringLiteral("applyPushButton"));
    applyPushButton->setGeometry(170, 100, 91, 31);
    applyPushButton->setFont(pointFont(applyPushButton, 10));

    languageComboBox = new QComboBox(dialog);
    languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
    languageComboBox->setGeometry(40, 81, 91, 16);
    languageComboBox->setFont(pointFont(languageComboBox, 7));

    languageLineEdit = new QLineEdit(dialog);
    languageLineEdit->setObjectName(QStringLiteral("languageLineEdit"));
    languageLineEdit->setGeometry(40, 40, 191, 20);
    languageLineEdit->setFont(pointFont(languageLineEdit, 10));

    langCompletionLabel = new QLabel(dialog);
    langCompletionLabel->setObjectName(QStringLiteral("langCompletionLabel"));
    langCompletionLabel->setGeometry(40, 60, 191, 16);

    retranslateUi(dialog);
}

void Ui_CWorkbooksLanguageDialog::retranslateUi(QDialog *dialog)
{
    // The context is part of the key by which translations are looked up, and
    // on_applyPushButton_clicked uses the same one. Changing it in one place loses the
    // translations there.
    const char *context = "CWorkbooksLanguageDialog";
    dialog->setWindowTitle(QCoreApplication::translate(context, "Select Language"));
    languageSelectLabel->setText(QCoreApplication::translate(context, "What language would you like to use?"));
    cancelPushButton->setText(QCoreApplication::translate(context, "Cancel"));
    applyPushButton->setText(QCoreApplication::translate(context, "Apply"));
}

CWorkbooksLanguageDialog::CWorkbooksLanguageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_CWorkbooksLanguageDialog)
{
    ui->setupUi(this);
    // setupUi does not connect slots by name, so despite their on_ names these slots need explicit
    // connections.
    connect(ui->applyPushButton, &QPushButton::clicked, this, &CWorkbooksLanguageDialog::on_applyPushButton_clicked);
    connect(
        ui->cancelPushButton, &QPushButton::clicked, this, &CWorkbooksLanguageDialog::on_cancelPushButton_clicked);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    init();
}

CWorkbooksLanguageDialog::~CWorkbooksLanguageDialog()
{
    // Frees only the object holding the pointers; the widgets go with the dialog as its children.
    delete ui;
}

void CWorkbooksLanguageDialog::init()
{
    for (const WorkbookLangauge &row : qAsConst(CWorkbooksManager::languagesTable))
        ui->languageComboBox->addItem(row.m_name);
    // Connected after filling, so the first item added chooses nothing.
    connect(ui->languageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &CWorkbooksLanguageDialog::on_languageComboBox_currentIndexChanged);

    setStyleSheet(QStringLiteral("background-color: rgb(250,250,250);"));
    const QString buttons = QStringLiteral(
        "QPushButton { background-color: rgb(0,124,194); color: white; }"
        " QPushButton:hover { background-color: rgb(0,144,214); color: white; }"
        " QPushButton:pressed { background-color: rgb(0,97,150); color: white; }"
        " QPushButton:disabled { background-color: rgb(170,170,170); color: white; }");
    ui->applyPushButton->setStyleSheet(buttons);
    ui->cancelPushButton->setStyleSheet(buttons);
    // Without settings the box is hidden too. It still works unseen, since setCurrentLanguage
    // moves its index.
    ui->languageComboBox->setVisible(CSettings::m_pSettings && CSettings::m_pSettings->m_debugMode);
    connect(ui->languageLineEdit, &QLineEdit::textChanged, this, &CWorkbooksLanguageDialog::onLanguageEditChanged);
}

void CWorkbooksLanguageDialog::setCurrentLanguage(const QString &code)
{
    ui->languageComboBox->setCurrentIndex(0);
    const QList<WorkbookLangauge> &rows = CWorkbooksManager::languagesTable;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).m_code == code) {
            ui->languageComboBox->setCurrentIndex(i);
            break;
        }
    }
    // These resets must come last: moving the combo box above may write a native name into the
    // field, and onLanguageEditChanged would then set m_languageCode. An unknown code leaves row 0
    // selected.
    ui->languageLineEdit->clear();
    ui->langCompletionLabel->clear();
    m_languageCode.clear();
}

void CWorkbooksLanguageDialog::onLanguageEditChanged(const QString &text)
{
    // Shorter text falls through to the clearing below, so deleting back from two characters to
    // one drops the choice.
    if (text.size() >= 2) {
        const QString typed = text.toLower();
        bool matched = false;
        // The loop runs on after a match, so when several names begin with the text the last such
        // row in the table supplies both the code and the label.
        for (const WorkbookLangauge &row : qAsConst(CWorkbooksManager::languagesTable)) {
            if (row.m_searchName.toLower().startsWith(typed) || row.m_nativeName.toLower().startsWith(typed)) {
                m_languageCode = row.m_code;
                ui->langCompletionLabel->setText(row.m_nativeName);
                matched = true;
            }
        }
        if (matched)
            return;
    }
    ui->langCompletionLabel->clear();
    m_languageCode.clear();
}

void CWorkbooksLanguageDialog::on_applyPushButton_clicked()
{
    if (!m_languageCode.isEmpty()) {
        accept();
        return;
    }
    const QString text = ui->languageLineEdit->text();
    // Here the whole text must equal a name, but a single character is enough, which the prefix
    // search does not accept. m_searchName matches as written or in lower case, m_nativeName only
    // as written.
    for (const WorkbookLangauge &row : qAsConst(CWorkbooksManager::languagesTable)) {
        if (text == row.m_searchName || text == row.m_nativeName || text == row.m_searchName.toLower())
            m_languageCode = row.m_code;
    }
    if (!m_languageCode.isEmpty()) {
        accept();
        return;
    }
    ui->languageSelectLabel->setText(QCoreApplication::translate(
        "CWorkbooksLanguageDialog", "We may add this language in the future. Please type another language"));
}

void CWorkbooksLanguageDialog::on_cancelPushButton_clicked()
{
    reject();
}

void CWorkbooksLanguageDialog::on_languageComboBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= CWorkbooksManager::languagesTable.size())
        return;
    // Changing the text fires textChanged, so onLanguageEditChanged picks the code from the name,
    // not from the index.
    ui->languageLineEdit->setText(CWorkbooksManager::languagesTable.at(index).m_nativeName);
}
