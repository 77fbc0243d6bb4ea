// The research window's side of the research database.
#include "research/researchprojectwindow.h"

#include "app/logfile.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace
{
const char *const kConnection = "research_window_db";

bool openResearchDatabase(const QString &path, QSqlDatabase &db)
{
    const QString name = QString::fromLatin1(kConnection);
    db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                      : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    return db.open();
}
}

bool CResearchWindow::researchNameExistsInDb(QString name)
{
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    QSqlDatabase db;
    if (!openResearchDatabase(m_databasePath, db))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM researches WHERE research_name = ? COLLATE NOCASE LIMIT 1"));
    query.addBindValue(name);
    return query.exec() && query.next();
}

QStringList CResearchWindow::enamurateResearches()
{
    QStringList names;
    QSqlDatabase db;
    if (!openResearchDatabase(m_databasePath, db))
        return names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT research_name FROM researches WHERE research_name IS NOT NULL AND "
                                   "TRIM(research_name) <> '' ORDER BY research_name COLLATE NOCASE")))
        return names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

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

// Placeholders: loading, saving and deleting rows come with the research database work.
void CResearchWindow::loadResearch(QString researchName)
{
    Q_UNUSED(researchName)
}

void CResearchWindow::deleteResearch(QString researchName)
{
    Q_UNUSED(researchName)
}

bool CResearchWindow::saveResearch()
{
    log_file(QStringLiteral("saveResearch"));
    GetIntroValues();
    GetPlanValues();
    GetShareValues();
    return validateResearchNameBeforeSave(true);
}
