#pragma once

#include "core/safearray.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CDataBranch;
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
    // Before anything of the workspace is touched: 0 when the file may be read, -2 it cannot
    // be opened, EmptyFile or NotWorkspace (a workspace file whose first tag no reader knows).
    int checkFile(const QString &path) const;
    // 0 read, -1 empty path, -2 the file cannot be opened, EmptyFile or NotWorkspace (nothing
    // touched), else the reader's result.
    int loadWorkspaceFromFile(CWindowsManager *workspace, QString path);
    // 0 at the end of the file, -3 a wrong format text, -4 the file ends inside a record or
    // block, or the first non-zero result of a record or window reader.
    int loadWorkspaceFromSWKFile(QFile &file);
    // The same on any device.
    int loadWorkspaceFromDevice(QIODevice *device);
    // A dispatch on the file's own name that no command reaches.
    int loadWorkspaceFromSWKFileParam(QFile &file);

    // The exchange readers (mobile and share files, format version 4). 0 read; -1 empty, not
    // an exchange file, or of another version (with a warning); -4 damaged: the records before
    // the damage stay, nothing is opened for them.
    int loadWorkspaceFromQvdFile(QFile &file);
    int loadWorkspaceFromQvdFile_new(QFile &file);
    int loadWorkspaceShareFile(QFile &file);
    // The same on the bytes of a whole file.
    int loadExchangeData(QByteArray &data);
    // The records from a position to the end; 0, or -4 at a damaged record.
    int loadQvdFileVersion_TLV(QByteArray &data, unsigned int position);
    // 1 when the share file's run fits the open data, 0 when not or unreadable (outputs not
    // written), -2 when the file cannot be opened. Opens no window and leaves no run behind.
    int checkShareFile(CWindowsManager *workspace, QString path, int *sensorIndex, int *measurementIndex);

    // Little-endian readers on a position of the data; every byte past the end reads as 0.
    static int readInt(QByteArray &data, unsigned int position);
    static quint16 readShort(QByteArray &data, unsigned int position);
    static float readFloat(QByteArray &data, unsigned int position);
    static double readDouble(QByteArray &data, unsigned int position);
    // length bytes from the position as UTF-8, ended at the first zero byte or the data's end.
    static QString readStringWByteLength(int length, QByteArray &data, unsigned int position);
    static QString readString(int length, QByteArray &data, unsigned int position);
    // One array group (1000 with the count, 1001 with the values) at the position, appended to
    // the array; the position after it, which lies past the data's end when the group is cut
    // (what lies within the data is appended). A negative count gives -1.
    static qint64 readArray(QByteArray &data, unsigned int position, CSafeArray<double> &values);

    // The readers of the old versions 2 and 1 and their rate texts; nothing calls them.
    int loadQvdFileVersion_2(QByteArray &data, unsigned int position);
    int loadQvdFileVersion_1(QByteArray &data, unsigned int position);
    // Rate code and interval (seconds) of an old rate text.
    static void FixQuvarRateCode(QString text, int *rateCode, double *interval);

    // The run the exchange reader made last; null when it is gone.
    CDataFolder *lastShareFolder() const;

    // The workspace of the last load; parent of the open dialog and owner of read windows.
    // Null once that workspace is gone.
    QPointer<CWindowsManager> m_pWorkspace;
    // Path of the workspace or mobile file being read.
    QString m_CurrentFilePath;
    // What the workspace file's unfinished saves left that the opening could not settle (a file
    // set aside whose name another file holds), one line each for the user.
    QStringList m_settleNotes;
    // Run name of the last run-name record of an exchange file.
    QString m_pendingRunName;
    // Key of the run the exchange reader made last; -1 none.
    int m_lastShareFolderKey = -1;

private:
    // One parse of exchange records, and what it leaves for the end step.
    struct ExchangeParse {
        CDataFolder *run = nullptr;
        CDataBranch *series = nullptr;
        QString shareText;
        QString notes;
        QList<int> createdRuns;
    };
    // 0 when the data begin with the version record of version 4; else -1 (with the warning
    // for another version).
    int versionCheck(QByteArray &data);
    int parseRecords(QByteArray &data, qint64 position, ExchangeParse &parse);
    void openSharedRun(ExchangeParse &parse);
    // The old readers' end: a graph of the last run's series and the notes.
    void openLegacyRun(ExchangeParse &parse);
    CDataFolder *newRun(ExchangeParse &parse);
    CDataBranch *newSeries(ExchangeParse &parse);

    CWorkspaceLoader() = default;
    int dispatch(QFile &file, const QString &path, bool fromParam);
    int readWindowBlock(quint16 tag, QDataStream &stream);

    static CWorkspaceLoader *s_instance;
};
