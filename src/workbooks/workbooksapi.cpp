#include "workbooks/workbooksapi.h"

#include "workbooks/placeholdercalls.h"
#include "workbooks/workbook.h"

namespace
{

void record(const char *operation, const QStringList &arguments = QStringList())
{
    recordWorkbooksPlaceholderCall(
        "CWorkbooksAPI", operation, arguments.isEmpty() ? QString() : arguments.join(QLatin1Char('|')));
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QString idOf(const CWorkbook *workbook)
{
    return workbook ? workbook->m_id : QString();
}

} // namespace

CWorkbooksAPI::CWorkbooksAPI(QObject *parent)
    : QObject(parent)
{
}

bool CWorkbooksAPI::login(const QString &user, const QString &)
{
    // The password never goes into a record.
    record("login", { user });
    return false;
}

bool CWorkbooksAPI::abortLogin()
{
    record("abortLogin");
    return true;
}

bool CWorkbooksAPI::getStoreWorkbooks(int startIndex, int endIndex, const QStringList &topics,
    const QStringList &languages, const QString &fromDate)
{
    record("getStoreWorkbooks",
        { QString::number(startIndex), QString::number(endIndex), topics.join(QLatin1Char(',')),
            languages.join(QLatin1Char(',')), fromDate });
    return false;
}

bool CWorkbooksAPI::getStoreDeletedWorkbooks(
    const QStringList &topics, const QStringList &languages, const QString &fromDate)
{
    record("getStoreDeletedWorkbooks",
        { topics.join(QLatin1Char(',')), languages.join(QLatin1Char(',')), fromDate });
    return false;
}

bool CWorkbooksAPI::getWorkgroup(const QString &workgroup, const QString &fromDate, bool deleted, bool search)
{
    record("getWorkgroup", { workgroup, fromDate, flag(deleted), flag(search) });
    return false;
}

bool CWorkbooksAPI::setWorkbookDownload(CWorkbook *workbook, const QString &userId)
{
    record("setWorkbookDownload", { idOf(workbook), userId });
    return false;
}

bool CWorkbooksAPI::updateWorkbookStatus(CWorkbook *workbook, bool approve, const QString &comment)
{
    record("updateWorkbookStatus", { idOf(workbook), flag(approve), comment });
    return false;
}

bool CWorkbooksAPI::deleteWorkbook(const QString &userId, const QString &workbookId, bool storeDelete)
{
    record("deleteWorkbook", { userId, workbookId, flag(storeDelete) });
    return false;
}

bool CWorkbooksAPI::uploadWorkbook(CWorkbook *workbook, const QString &zipPath)
{
    record("uploadWorkbook", { idOf(workbook), zipPath });
    return false;
}
