#pragma once

#include <QCoreApplication>
#include <QString>

class CDataFolder;
class CWindowsManager;
class QFile;
class QIODevice;

// Reads workspace files back into the data model and the workspace, and sends an opened path
// to the reader of its kind (workspace, mobile or share file).
class CWorkspaceLoader
{
    Q_DECLARE_TR_FUNCTIONS(CWorkspaceLoader)
public:
    static CWorkspaceLoader *getInstance();
    static void clear();

    // The path chosen in the open dialog, or empty.
    QString selectFile();
    // 0 read, -1 empty path, -2 the file cannot be opened, else the reader's result.
    int loadWorkspaceFromFile(CWindowsManager *workspace, QString path);
    // 0 at the end of the file, -3 a wrong format text, -4 the file ends inside a record or
    // block, or the first non-zero result of a record or window reader.
    int loadWorkspaceFromSWKFile(QFile &file);
    // The same on any device.
    int loadWorkspaceFromDevice(QIODevice *device);
    // A dispatch on the file's own name that no command reaches.
    int loadWorkspaceFromSWKFileParam(QFile &file);

    // The exchange readers; they read nothing yet and give what tests set.
    int loadWorkspaceFromQvdFile(QFile &file);
    int loadWorkspaceFromQvdFile_new(QFile &file);
    int checkShareFile(CWindowsManager *workspace, QString path, int *sensorIndex, int *measurementIndex);

    // The run the exchange reader made last; null when it is gone.
    CDataFolder *lastShareFolder() const;

    // The workspace of the last load; parent of the open dialog and owner of read windows.
    CWindowsManager *m_pWorkspace = nullptr;
    // Path of the workspace or mobile file being read.
    QString m_CurrentFilePath;
    // Run name of the last run-name record of an exchange file.
    QString m_pendingRunName;
    // Key of the run the exchange reader made last; -1 none.
    int m_lastShareFolderKey = -1;

    int m_exchangeResult = -1;
    int m_checkShareResult = 0;

private:
    CWorkspaceLoader() = default;
    int dispatch(QFile &file, const QString &path, bool fromParam);
    int readWindowBlock(quint16 tag, QDataStream &stream);

    static CWorkspaceLoader *s_instance;
};
