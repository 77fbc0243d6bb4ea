#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <functional>

class CDataFolder;
class CDataManager;
class CWindowsManager;
class QDataStream;
class QIODevice;

// Writes the workspace file: a header, the data model's runs and series, then one block per
// saved work window in creation order. A save goes through a temporary file, so a failure of
// any kind leaves the previous file as it was.
class CWorkspaceSaver
{
    Q_DECLARE_TR_FUNCTIONS(CWorkspaceSaver)
public:
    static CWorkspaceSaver *getInstance();
    static void clear();

    // 0 written, -1 no name (dialog cancelled), -2 the file cannot be written, else the first
    // non-zero result of a record or window writer.
    int saveWorkspaceToFile(CWindowsManager *workspace, QString name);

    // The header and the records and blocks after it, on any device.
    int writeWorkspace(CWindowsManager *workspace, QIODevice *device);

    // The exchange writers; they write no file yet and give m_exchangeResult.
    int exportToMobileFile(CWindowsManager *workspace, QString name);
    int saveShareFile(CWindowsManager *workspace, QString name, QString shareText, CDataFolder *run);
    int exportToShareFile(CWindowsManager *workspace, QString name, QString shareText, int runKey);

    // Set by the weather station's invoked save just before it saves.
    bool m_invokedSave = false;
    // The workspace file being written or last written.
    QString m_CurrentFilePath;
    CDataManager *m_pDataManager = nullptr;

    // The date and time of the header and of the suggested name.
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    int m_exchangeResult = -1;

private:
    CWorkspaceSaver() = default;
    // The name from the save dialog, "swk" appended when the file name lacks it; empty on cancel.
    QString askForName(CWindowsManager *workspace, const QString &invokedName);
    void writeHeader(QDataStream &stream);

    static CWorkspaceSaver *s_instance;
};
