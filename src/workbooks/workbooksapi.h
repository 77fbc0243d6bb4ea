#pragma once
// The workbooks server client. Placeholder: it sends nothing and answers every request with
// false; the client's own work fills it.

#include <QObject>
#include <QString>
#include <QStringList>

class CWorkbook;
class CWorkbooksManager;

class CWorkbooksAPI : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksAPI(QObject *parent = nullptr);

    bool login(const QString &user, const QString &password);
    bool abortLogin();
    bool getStoreWorkbooks(int startIndex, int endIndex, const QStringList &topics,
        const QStringList &languages, const QString &fromDate);
    bool getStoreDeletedWorkbooks(
        const QStringList &topics, const QStringList &languages, const QString &fromDate);
    bool getWorkgroup(const QString &workgroup, const QString &fromDate, bool deleted, bool search);
    bool setWorkbookDownload(CWorkbook *workbook, const QString &userId);
    bool updateWorkbookStatus(CWorkbook *workbook, bool approve, const QString &comment);
    bool deleteWorkbook(const QString &userId, const QString &workbookId, bool storeDelete);
    bool uploadWorkbook(CWorkbook *workbook, const QString &zipPath);

    // 0 production, 1 development; written by the manager's setServer.
    int m_server = 0;
    CWorkbooksManager *m_pManager = nullptr;
};
