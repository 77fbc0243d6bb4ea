/*
 * Lists the research projects held in an SQLite database, records which button closed the dialog,
 * and files a lab under a named project. The constructor fills the combo box; the button slots
 * then set m_action and close the dialog, writing nothing themselves. Copying and database work
 * sit in the static attachLabToResearch, which takes path and name as arguments and needs no
 * dialog. It and the listing reach the database through one named connection.
 */
#include "research/saveresearchlabdialog.h"

#include "app/failurecause.h"
#include "app/paths.h"
#include "app/savefile.h"
#include "app/sorvantawindow.h"
#include "ui_saveresearchlabdialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
const char *const kConnection = "save_research_lab_dialog_db";

// The file is an SQLite database in spite of its .md ending. attachLabToResearch also takes its
// folder as the base of the Resource directory, so moving it moves where new copies go.
QString databasePath()
{
    return configFolder() + QStringLiteral("/Research/research.md");
}

QString researchText(const char *text)
{
    return QCoreApplication::translate("For Research sub-app", text);
}

// Reuses the named connection if it is registered already, since adding the same name again would
// replace it. Passing false keeps database() from opening it before the path is set. On failure
// the caller gets false and the driver's reason goes only to the log.
bool openDatabase(QSqlDatabase &db)
{
    const QString name = QString::fromLatin1(kConnection);
    db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databasePath());
    if (db.open())
        return true;
    qWarning() << "CSaveResearchLabDialog: DB open error:" << db.lastError().text();
    return false;
}

// Expects a lower-case suffix, as the comparisons are case-sensitive. The number is stored in the
// experiments list, so changing one would disagree with entries already saved.
int entryType(const QString &suffix)
{
    if (suffix == QLatin1String("swk") || suffix == QLatin1String("qvd"))
        return 0;
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return 1;
    return 2;
}

// Always returns false, so a failing step can report and leave in one statement. A null message
// just skips the text.
bool fail(QString *message, const char *text)
{
    if (message)
        *message = researchText(text);
    return false;
}
}

CSaveResearchLabDialog::CSaveResearchLabDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_CSaveResearchLabDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (QPushButton *button : { ui->cancelButton, ui->saveContinueButton, ui->saveGoResearchButton })
        button->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    connect(ui->cancelButton, &QPushButton::clicked, this, &CSaveResearchLabDialog::onCancelClicked);
    connect(ui->saveContinueButton, &QPushButton::clicked, this, &CSaveResearchLabDialog::onSaveAndContinueClicked);
    connect(ui->saveGoResearchButton, &QPushButton::clicked, this,
        &CSaveResearchLabDialog::onSaveAndGoToResearchClicked);
    // Comes after setupUi because it fills and enables widgets created there.
    populateResearchList();
}

CSaveResearchLabDialog::~CSaveResearchLabDialog()
{
    delete ui;
}

// The combo box is disabled while it holds only the placeholder row, so that row is never taken
// for a project's name.
QString CSaveResearchLabDialog::selectedResearchName() const
{
    if (!ui->researchComboBox->isEnabled())
        return QString();
    return ui->researchComboBox->currentText().trimmed();
}

bool CSaveResearchLabDialog::canSave() const
{
    return ui->researchComboBox->isEnabled() && !selectedResearchName().isEmpty();
}

void CSaveResearchLabDialog::onCancelClicked()
{
    m_action = NoAction;
    reject();
}

// The button is disabled when there are no projects, but the slot is public and can be called
// directly, hence the check.
void CSaveResearchLabDialog::onSaveAndContinueClicked()
{
    if (!canSave())
        return;
    // Set before accept(), which emits the dialog's signals at once: a connected slot may already
    // ask for action().
    m_action = SaveAndContinue;
    accept();
}

void CSaveResearchLabDialog::onSaveAndGoToResearchClicked()
{
    if (!canSave())
        return;
    m_action = SaveAndGoToResearch;
    accept();
}

// A database that does not open or a failed query gives an empty list too. NULL and blank names
// are left out, and NOCASE puts "beta" before "Gamma", which plain byte order would reverse.
QStringList CSaveResearchLabDialog::enumerateResearchNames()
{
    QStringList names;
    QSqlDatabase db;
    if (!openDatabase(db))
        return names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT research_name FROM researches WHERE research_name IS NOT NULL AND "
                                   "TRIM(research_name) <> '' ORDER BY research_name COLLATE NOCASE"))) {
        qWarning() << "CSaveResearchLabDialog: enumerate error:" << query.lastError().text();
        return names;
    }
    while (query.next())
        names << query.value(0).toString().trimmed();
    return names;
}

void CSaveResearchLabDialog::populateResearchList()
{
    // Clearing first lets the list be filled again without doubling its rows.
    ui->researchComboBox->clear();
    const QStringList names = enumerateResearchNames();
    const bool any = !names.isEmpty();
    if (any) {
        ui->researchComboBox->addItems(names);
        ui->researchComboBox->setCurrentIndex(0);
    } else {
        ui->researchComboBox->addItem(researchText("(No research projects)"));
    }
    ui->researchComboBox->setEnabled(any);
    ui->saveContinueButton->setEnabled(any);
    ui->saveGoResearchButton->setEnabled(any);
}

// Checks the arguments, copies the file, then reads, extends and writes back the project's list.
// The copy comes before the row is changed, so an entry is stored only once its file is in place;
// each later failure exit has to remove that copy.
bool CSaveResearchLabDialog::attachLabToResearch(
    const QString &labFilePath, const QString &researchName, QString *message)
{
    const QString path = labFilePath.trimmed();
    const QString name = researchName.trimmed();
    if (path.isEmpty() || name.isEmpty())
        return fail(message, "Missing file path or research name.");
    const QFileInfo lab(path);
    // Lowered for the test only, so RUN.SWK passes while the copy keeps its spelling.
    const QString suffix = lab.suffix().toLower();
    if (!lab.exists() || !lab.isFile() || (suffix != QLatin1String("swk") && suffix != QLatin1String("qvd")))
        return fail(message, "Please save/open a lab file before attaching it.");

    const QString folder = QFileInfo(databasePath()).absolutePath() + QStringLiteral("/Resource");
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(folder))
        return fail(message, "Failed to create research resource folder.");
    QString destination = folder + QLatin1Char('/') + lab.fileName();
    // With run.swk and run_1.swk taken, n = 1 lands on an occupied name and n = 2 ends the loop at
    // run_2.swk. completeBaseName keeps inner dots, so a.b.swk becomes a.b_1.swk.
    for (int n = 1; QFileInfo::exists(destination); ++n) {
        const QString candidate = lab.suffix().isEmpty()
            ? QStringLiteral("%1_%2").arg(lab.completeBaseName()).arg(n)
            : QStringLiteral("%1_%2.%3").arg(lab.completeBaseName()).arg(n).arg(lab.suffix());
        destination = folder + QLatin1Char('/') + candidate;
    }
    // Filed only once the disk has confirmed the whole copy.
    QString reason;
    if (!copyFileChecked(path, destination, CopyTarget::NewOnly, &reason)) {
        if (message)
            *message = withCause(researchText("Failed to copy lab file to research folder."), reason);
        return false;
    }

    QSqlDatabase db;
    if (!openDatabase(db)) {
        QFile::remove(destination);
        return fail(message, "Failed to open research database.");
    }
    QSqlQuery info(db);
    // Column 1 of table_info is the column's name. A table without experiments gets it here
    // because the SELECT and UPDATE below both name it; its existing rows then hold NULL.
    if (info.exec(QStringLiteral("PRAGMA table_info(researches)"))) {
        bool found = false;
        while (info.next() && !found)
            found = info.value(1).toString() == QLatin1String("experiments");
        if (!found)
            QSqlQuery(db).exec(QStringLiteral("ALTER TABLE researches ADD COLUMN experiments TEXT"));
    }

    QSqlQuery select(db);
    select.prepare(QStringLiteral("SELECT experiments FROM researches WHERE research_name = :name"));
    select.bindValue(QStringLiteral(":name"), name);
    if (!select.exec() || !select.next()) {
        QFile::remove(destination);
        return fail(message, "Research project was not found.");
    }
    QJsonArray entries;
    // NULL turns into an empty string, so a project without labs starts from an empty array.
    const QString stored = select.value(0).toString().trimmed();
    if (!stored.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && document.isArray())
            entries = document.array();
    }
    // Ends the read before the same connection writes to the table.
    select.finish();
    QJsonObject entry;
    entry.insert(QStringLiteral("type"), entryType(QFileInfo(destination).suffix().toLower()));
    entry.insert(QStringLiteral("path"), destination);
    // The copy's name, which differs from the lab's own when a number was added: run_1.swk for a
    // second run.swk.
    entry.insert(QStringLiteral("name"), QFileInfo(destination).fileName());
    entries.append(entry);

    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE researches SET experiments = :experiments WHERE research_name = :name"));
    update.bindValue(QStringLiteral(":experiments"),
        QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    update.bindValue(QStringLiteral(":name"), name);
    if (!update.exec()) {
        QFile::remove(destination);
        return fail(message, "Failed to update research experiments.");
    }
    return true;
}
