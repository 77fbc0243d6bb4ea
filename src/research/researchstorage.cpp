// The research window's side of the research database. Every value travels as a bound
// parameter, so names and texts never change what a statement does.
#include "research/researchprojectwindow.h"

#include "app/logfile.h"
#include "shell/prompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace
{
// Keeps researches as rows keyed by name in one SQLite table, reached over a single named
// connection that each operation opens again. Loading and saving first bring the table up to the
// current columns; listing only reads what is there. m_values is the exchange buffer: a load fills
// it from a row and then updates the pages, while a save collects the pages first and binds it in
// the order columnValues fixes. SQL errors travel as QSqlError, become user text in failureReason
// and are mostly shown by reportStorageError.
const char *const kConnection = "research_window_db";

// Shapes new tables only, since IF NOT EXISTS leaves an existing one untouched. A new column
// therefore has to go both here and in kLaterColumns. The column spellings are part of the files
// already saved and must match the statements below.
const char *const kCreateStatement
    = "CREATE TABLE IF NOT EXISTS researches (research_name TEXT PRIMARY KEY, school TEXT, class TEXT, "
      "student_name TEXT, research_question TEXT, scientific_background TEXT, hypothesis TEXT, "
      "research_title TEXT, independant_variable TEXT, dependant_variable TEXT, num_treatments INTEGER, "
      "treatments_detail TEXT, constant_factors TEXT, num_controls INTEGER, controls TEXT, duration TEXT, "
      "sampling_rate TEXT, repetitions INTEGER, materials TEXT, protocol TEXT, conclusions TEXT, "
      "experiments TEXT, created_pdf TEXT)";

// Columns added to tables of older versions, in the order they were introduced.
const char *const kLaterColumns[][2] = {
    { "independant_variable", "TEXT" },
    { "dependant_variable", "TEXT" },
    { "num_treatments", "INTEGER" },
    { "treatments_detail", "TEXT" },
    { "constant_factors", "TEXT" },
    { "num_controls", "INTEGER" },
    { "controls", "TEXT" },
    { "duration", "TEXT" },
    { "sampling_rate", "TEXT" },
    { "repetitions", "INTEGER" },
    { "materials", "TEXT" },
    { "protocol", "TEXT" },
    { "conclusions", "TEXT" },
    { "experiments", "TEXT" },
    { "created_pdf", "TEXT" },
};

// How long a statement waits for a file another program holds before it fails as "in use":
// short, as the window waits with it (SQLite's own default is five seconds a statement).
constexpr int kBusyTimeoutMs = 1000;

QSqlDatabase researchConnection()
{
    const QString name = QString::fromLatin1(kConnection);
    // Qt keeps connections by name. Adding the same name twice would replace the first one while
    // handles to it may still exist, so it is looked up first. The false keeps the lookup from
    // opening it before options and path are set.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // Connect options take effect at the next open, so they are set before every one.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    return db;
}

// With the folder missing, db stays the caller's unconnected object and carries no error text.
// loadResearch and deleteResearch tell that case from a failed open by checking whether the file
// exists, and stay silent when it does not.
bool openResearchDatabase(const QString &path, QSqlDatabase &db)
{
    // SQLite would create a missing folder's file nowhere; only saving creates the folder.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    db = researchConnection();
    db.setDatabaseName(path);
    // Opening closes the shared connection first if it was open, which ends any query still
    // running on it. One operation has to finish with its rows before another opens the database.
    return db.open();
}

QString storageTr(const char *text)
{
    // The window class's own context, so these free functions share the translations of its tr()
    // calls.
    return QCoreApplication::translate("CResearchWindow", text);
}

// What went wrong with the file, as the user can act on it.
QString failureReason(const QSqlError &error)
{
    // SQLite's result codes: BUSY and LOCKED, then CORRUPT and NOTADB.
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return storageTr("it is in use by another program.");
    if (code == QLatin1String("11") || code == QLatin1String("26"))
        return storageTr("it is damaged.");
    // Other errors show the database's own words; the full error text stands in when those are
    // blank.
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Whether the table exists; false with the error when the file cannot be read at all.
bool hasResearchesTable(QSqlDatabase &db, bool &exists, QSqlError &error)
{
    // SQLite reads the file lazily, so a locked or damaged one may pass open() and first fail
    // here. A new, empty file is no error: the count is 0 and exists becomes false.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'researches'"))
        || !query.next()) {
        error = query.lastError();
        return false;
    }
    exists = query.value(0).toInt() > 0;
    return true;
}

// The values of a research in column order after the name: texts, and the three counts as ints.
// A null string would be stored as NULL; the table holds empty texts instead.
QString text(const QString &value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

QVariantList columnValues(const ResearchValues &v)
{
    // The order must match the column lists of both statements in storeResearch: 22 values, with
    // the name bound separately. SQLite accepts a value of another type in a column, so two
    // swapped entries would be stored without an error.
    QVariantList values { v.school, v.class_, v.student_name, v.research_question, v.scientific_background, v.hypothesis,
        v.research_title, v.independant_variable, v.dependant_variable, v.num_treatments, v.treatments_detail,
        v.constant_factors, v.num_controls, v.controls, v.duration, v.sampling_rate, v.repetitions,
        v.materials, v.protocol, v.conclusions, v.experiments, v.created_pdf };
    for (QVariant &value : values) {
        // Leaves the three counts as ints; turning them into text would lose their type.
        if (value.type() == QVariant::String)
            value = text(value.toString());
    }
    return values;
}

// NULL columns of older rows read as empty text rather than a null string.
QString textOf(const QVariant &value)
{
    return text(value.toString());
}

// Binds by position, continuing after whatever the query already has bound. Where the name is
// added, before or after this call, decides which placeholder it fills.
void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
}
}

bool addResearchesColumnIfMissing(QSqlDatabase &db, const QString &column, const QString &type, QSqlError *error)
{
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(researches)"))) {
        if (error)
            *error = info.lastError();
        return false;
    }
    while (info.next()) {
        // Field 1 of a table_info row is the column's name.
        if (info.value(1).toString() == column)
            return true;
    }
    // Names and types come only from the fixed column list above.
    QSqlQuery alter(db);
    // Column names and types cannot be bound as parameters, hence the text substitution. Existing
    // rows read NULL in the new column, which loadResearch turns into empty text or 0.
    if (alter.exec(QStringLiteral("ALTER TABLE researches ADD COLUMN %1 %2").arg(column, type)))
        return true;
    if (error)
        *error = alter.lastError();
    return false;
}

// Runs at every load and save. A table with just the eight columns from research_name to
// research_title gets fifteen added and ends with 23; a current one costs fifteen lookups and no
// change. There is no transaction: columns added before a failure stay, and the next run skips
// them.
bool ensureResearchesDbSchema(QSqlDatabase &db, QSqlError *error)
{
    log_file(QStringLiteral("ensureResearchesDbSchema"));
    QSqlQuery create(db);
    if (!create.exec(QString::fromLatin1(kCreateStatement))) {
        log_file(QStringLiteral("ensureResearchesDbSchema Create table error") + create.lastError().text());
        if (error)
            *error = create.lastError();
        return false;
    }
    // The first failure ends it: each further statement would only wait for the same lock.
    for (const auto &column : kLaterColumns) {
        if (!addResearchesColumnIfMissing(db, QString::fromLatin1(column[0]), QString::fromLatin1(column[1]), error))
            return false;
    }
    return true;
}

// Takes an array of objects and keeps the trimmed "variable" texts in order, duplicates included.
// An array holding an object with " pH ", one with an empty text and the number 5 gives just "pH".
// Malformed text, or JSON that is not an array, gives the same empty list as an array without
// names.
QStringList parsePlanVariableNamesJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    QStringList names;
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return names;
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        const QString name = element.toObject().value(QStringLiteral("variable")).toString().trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// False covers both "no such name" and a database that could not be opened or queried; no warning
// is shown here.
bool CResearchWindow::researchNameExistsInDb(QString name)
{
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    QSqlDatabase db;
    if (!openResearchDatabase(m_databasePath, db))
        return false;
    QSqlQuery query(db);
    // Broader than the primary key, which tells case apart: "Water" is found when "WATER" is
    // stored. NOCASE folds only the ASCII letters, so accented capitals and small letters stay
    // different.
    query.prepare(QStringLiteral("SELECT 1 FROM researches WHERE research_name = ? COLLATE NOCASE LIMIT 1"));
    query.addBindValue(name);
    return query.exec() && query.next();
}

QStringList CResearchWindow::enamurateResearches()
{
    QStringList names;
    // Nothing saved yet: an empty list, and no file made for it.
    if (!QFileInfo::exists(m_databasePath))
        return names;
    QSqlDatabase db;
    // The file exists, so its folder does too; a false here is a failed open and lastError() holds
    // the reason.
    if (!openResearchDatabase(m_databasePath, db)) {
        reportStorageError(false, failureReason(db.lastError()));
        return names;
    }
    bool exists = false;
    QSqlError error;
    if (!hasResearchesTable(db, exists, error)) {
        reportStorageError(false, failureReason(error));
        return names;
    }
    // A file without the table holds no researches yet, which is not worth a warning. The table is
    // not created, as listing should not write.
    if (!exists)
        return names;
    QSqlQuery query(db);
    // Rows with a blank name are left out, since loadResearch and deleteResearch refuse an empty
    // name and could do nothing with them.
    if (!query.exec(QStringLiteral("SELECT research_name FROM researches WHERE research_name IS NOT NULL AND "
                                   "TRIM(research_name) <> '' ORDER BY research_name COLLATE NOCASE"))) {
        reportStorageError(false, failureReason(query.lastError()));
        return names;
    }
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// A deletion also passes true for saving, because it writes to the file.
void CResearchWindow::reportStorageError(bool saving, const QString &reason)
{
    const QString text = saving ? tr("The research file could not be saved: %1")
                                : tr("The research file could not be read: %1");
    CPrompt::warning(this, QString(), text.arg(reason));
}

// Empties the window only; the database is not touched. The values are reset before the Set calls
// that refresh the pages from them, and newResearchStarted comes last, so its listeners find
// everything already cleared.
void CResearchWindow::clearNewResearchFields()
{
    setResearchName(QString());
    m_loadedName.clear();
    m_values = ResearchValues();
    emit shareMaterialsJsonChanged();
    SetIntroValues();
    SetPlanValues();
    SetShareValues();
    m_sharePageResetPending = true;
    emit newResearchStarted();
}

// Nothing in the window changes until the row has been found, so each false return leaves the open
// research as it was. The name must match in case, unlike in researchNameExistsInDb.
bool CResearchWindow::loadResearch(QString researchName)
{
    const QString name = researchName.trimmed();
    if (name.isEmpty())
        return false;
    QSqlDatabase db;
    if (!openResearchDatabase(m_databasePath, db)) {
        if (QFileInfo::exists(m_databasePath))
            reportStorageError(false, failureReason(db.lastError()));
        return false;
    }
    QSqlError error;
    // Needed before the SELECT, which names all 23 columns and would fail on a table that lacks
    // one.
    if (!ensureResearchesDbSchema(db, &error)) {
        reportStorageError(false, failureReason(error));
        return false;
    }
    QSqlQuery query(db);
    // The reads below go by position, 0 for the name to 22 for created_pdf, so a change to this
    // list has to be repeated there.
    const bool prepared = query.prepare(QStringLiteral(
        "SELECT research_name, school, class, student_name, research_question, scientific_background, "
        "hypothesis, research_title, independant_variable, dependant_variable, num_treatments, "
        "treatments_detail, constant_factors, num_controls, controls, duration, sampling_rate, repetitions, "
        "materials, protocol, conclusions, experiments, created_pdf FROM researches WHERE research_name = ? "
        "LIMIT 1"));
    query.addBindValue(name);
    if (!prepared || !query.exec()) {
        reportStorageError(false, failureReason(query.lastError()));
        return false;
    }
    // Gone since the list was read: nothing to open.
    if (!query.next())
        return false;

    m_sharePageResetPending = false;
    m_loadedName = name;
    setResearchName(query.value(0).toString());
    ResearchValues &v = m_values;
    v.school = textOf(query.value(1));
    v.class_ = textOf(query.value(2));
    v.student_name = textOf(query.value(3));
    v.research_question = textOf(query.value(4));
    v.scientific_background = textOf(query.value(5));
    v.hypothesis = textOf(query.value(6));
    v.research_title = textOf(query.value(7));
    v.independant_variable = textOf(query.value(8));
    v.dependant_variable = textOf(query.value(9));
    // A NULL count, as in a row older than the column, reads as 0.
    v.num_treatments = query.value(10).toInt();
    v.treatments_detail = textOf(query.value(11));
    v.constant_factors = textOf(query.value(12));
    v.num_controls = query.value(13).toInt();
    v.controls = textOf(query.value(14));
    v.duration = textOf(query.value(15));
    v.sampling_rate = textOf(query.value(16));
    v.repetitions = query.value(17).toInt();
    v.materials = textOf(query.value(18));
    // Sent as soon as materials is set. The protocol and the fields after it still hold the
    // previous research here, so a directly connected slot can rely on the materials but not on
    // those.
    emit shareMaterialsJsonChanged();
    v.protocol = textOf(query.value(19));
    v.conclusions = textOf(query.value(20));
    v.experiments = textOf(query.value(21));
    v.created_pdf = textOf(query.value(22));

    // The pages are refreshed once all values are in, so none of them shows a mix of two
    // researches.
    SetIntroValues();
    SetPlanValues();
    SetShareValues();
    return true;
}

// Removes the row whose name matches exactly, case included. A name that matches no row is not an
// error, and the values in the window stay as they are even when the deleted research is the open
// one.
void CResearchWindow::deleteResearch(QString researchName)
{
    const QString name = researchName.trimmed();
    if (name.isEmpty())
        return;
    QSqlDatabase db;
    if (!openResearchDatabase(m_databasePath, db)) {
        if (QFileInfo::exists(m_databasePath))
            reportStorageError(true, failureReason(db.lastError()));
        return;
    }
    QSqlQuery query(db);
    // A statement that cannot be prepared (a busy or damaged file) says why there.
    const bool prepared = query.prepare(QStringLiteral("DELETE FROM researches WHERE research_name = ?"));
    query.addBindValue(name);
    if (!prepared || !query.exec())
        reportStorageError(true, failureReason(query.lastError()));
}

// A taken name also returns false, but without the storage warning, as the file itself did not
// fail.
bool CResearchWindow::saveResearch()
{
    QString reason;
    const SaveOutcome outcome = storeResearch(reason);
    if (outcome == SaveOutcome::Failed)
        reportStorageError(true, reason);
    return outcome == SaveOutcome::Saved;
}

// True means the window may close: the research was saved, or the user chose to discard. A taken
// name returns false without offering to discard. Cancel is the default button, so pressing Enter
// keeps the changes.
bool CResearchWindow::saveResearchOrDiscard()
{
    QString reason;
    const SaveOutcome outcome = storeResearch(reason);
    if (outcome != SaveOutcome::Failed)
        return outcome == SaveOutcome::Saved;
    const QString text = tr("The research file could not be saved: %1").arg(reason);
    // The file stays as it was: leaving drops only the changes not yet saved.
    const QMessageBox::StandardButton answer = CPrompt::warning(this, QString(),
        text + QLatin1Char('\n') + tr("Discard your changes to close anyway, or cancel to stay."),
        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Discard;
}

// Shared by both save functions. It shows no storage warning itself; it fills reason when the
// result is Failed and leaves the caller to decide what to tell the user.
CResearchWindow::SaveOutcome CResearchWindow::storeResearch(QString &reason)
{
    log_file(QStringLiteral("saveResearch"));
    GetIntroValues();
    GetPlanValues();
    GetShareValues();

    // Noted before the open, which may create the file and make the answer true.
    const bool existed = QFileInfo::exists(m_databasePath);
    const QString folder = QFileInfo(m_databasePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning() << "Failed to create research db directory:" << folder;
        log_file(QStringLiteral("Failed to create research db directory:") + folder);
        log_file(QStringLiteral("error openResearchesDatabase"));
        reason = tr("its folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
        return SaveOutcome::Failed;
    }
    // Opened directly, as the folder was just made and openResearchDatabase's check for it is not
    // needed.
    QSqlDatabase db = researchConnection();
    log_file(QStringLiteral("openResearchesDatabase 2:") + m_databasePath);
    db.setDatabaseName(m_databasePath);
    if (!db.open()) {
        qWarning() << "DB open error:" << db.lastError().text();
        log_file(QStringLiteral("DB open error: ") + db.lastError().text());
        log_file(QStringLiteral("error openResearchesDatabase"));
        reason = failureReason(db.lastError());
        return SaveOutcome::Failed;
    }
    QSqlError schemaError;
    if (!ensureResearchesDbSchema(db, &schemaError)) {
        reason = failureReason(schemaError);
        return SaveOutcome::Failed;
    }
    if (!existed)
        log_file(QStringLiteral("Created research database"));

    const QString name = researchName().trimmed();
    // Checked before any row is written, so a refused name leaves the stored researches unchanged.
    if (!validateResearchNameBeforeSave(true))
        return SaveOutcome::NameTaken;

    log_file(QStringLiteral("saveResearch 2"));
    const QVariantList values = columnValues(m_values);
    QSqlQuery update(db);
    // Tries to update first and inserts when no row was there. The key is the current name, not
    // m_loadedName: saving "A" under the name "B" writes a row "B" and leaves "A" in place.
    const bool updatePrepared = update.prepare(QStringLiteral(
        "UPDATE researches SET school = ?, class = ?, student_name = ?, research_question = ?, "
        "scientific_background = ?, hypothesis = ?, research_title = ?, independant_variable = ?, "
        "dependant_variable = ?, num_treatments = ?, treatments_detail = ?, constant_factors = ?, "
        "num_controls = ?, controls = ?, duration = ?, sampling_rate = ?, repetitions = ?, materials = ?, "
        "protocol = ?, conclusions = ?, experiments = ?, created_pdf = ? WHERE research_name = ?"));
    bindAll(update, values);
    // Bound last, for the WHERE placeholder that follows the 22 values.
    update.addBindValue(text(name));
    if (!updatePrepared || !update.exec()) {
        log_file(QStringLiteral("Update research error:") + update.lastError().text());
        reason = failureReason(update.lastError());
        return SaveOutcome::Failed;
    }

    log_file(QStringLiteral("saveResearch 3"));
    // SQLite counts the rows matched, even when the new values equal the old, so 0 means that no
    // row has this name.
    if (update.numRowsAffected() <= 0) {
        QSqlQuery insert(db);
        const bool insertPrepared = insert.prepare(QStringLiteral(
            "INSERT INTO researches (research_name, school, class, student_name, research_question, "
            "scientific_background, hypothesis, research_title, independant_variable, dependant_variable, "
            "num_treatments, treatments_detail, constant_factors, num_controls, controls, duration, "
            "sampling_rate, repetitions, materials, protocol, conclusions, experiments, created_pdf) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Bound first here, as research_name leads the INSERT's column list.
        insert.addBindValue(text(name));
        bindAll(insert, values);
        if (!insertPrepared || !insert.exec()) {
            log_file(QStringLiteral("Insert research error:") + insert.lastError().text());
            reason = failureReason(insert.lastError());
            return SaveOutcome::Failed;
        }
    }

    // Set once the row is written, so a failed save does not make an unsaved name count as the
    // loaded one.
    m_loadedName = name;
    setResearchName(name);
    return SaveOutcome::Saved;
}
