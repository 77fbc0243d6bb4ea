#pragma once
// Workbooks coordinator and login dialog. Placeholders: the workbooks service's work fills them.

#include <QDialog>
#include <QObject>
#include <QString>

class CSettings;
class CSorvantaSignals;
class CWindowsManager;
class CWorkbook;

class CWorkbooksManager : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksManager(QObject *parent = nullptr);

    // 0 production over HTTPS, 1 development over HTTP.
    void setServer(int index) { m_server = index; }
    void clearOpenedWorkbook() { m_pOpenedWorkbook = nullptr; }

    CWindowsManager *m_pWindowsManager = nullptr;
    int m_server = 0;
    // 0 none, 1 online, 3 logged out, 4 offline.
    int m_loginStatus = 0;
    CWorkbook *m_pOpenedWorkbook = nullptr;
    QString m_currentUser;
    QString m_workgroup;
    bool m_pendingCreate = false;
};

class WorkbookLoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WorkbookLoginDialog(QWidget *parent = nullptr);
    void init() { }
    QString getUserName() const { return m_userName; }

    CSettings *m_pSettings = nullptr;
    CSorvantaSignals *m_pSignals = nullptr;
    QString m_userName;
};
