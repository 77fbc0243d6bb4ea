#pragma once

#include "core/safearray.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDataBranch;
class CDataFolder;
class CDataManager;
class CSaveNote;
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

    // A file a window's writer puts beside the workspace file (a video copy), staged while the
    // workspace is written. A save that fails at any step leaves the workspace file and the
    // files beside it as they were: `place` runs once the whole workspace is written, before it
    // is committed, and gives the staged file its name, keeping a file it replaces under a hidden
    // name; it fails the save by returning false with the file it could not place and why.
    // `undo` runs for a placed file when a later step fails (the next file, the commit) and
    // brings the replaced file back; `keep` runs once the workspace file is committed (the
    // replaced file goes, the window shows the new one). `drop` runs instead for a file never
    // placed. Each says whether it was done: when not, the save's note stays for the next open or
    // save to settle. Only saveWorkspaceToFile() commits: work left by another writeWorkspace()
    // is dropped.
    struct BesideFile {
        std::function<bool(QString *file, QString *reason)> place;
        std::function<bool()> undo;
        std::function<bool()> keep;
        std::function<bool()> drop;
    };
    void addBesideFile(BesideFile work) { m_besideFiles.push_back(std::move(work)); }
    // The note of the save going on, where a window's writer records the files it puts beside
    // the workspace file; null outside saveWorkspaceToFile().
    CSaveNote *saveNote() const { return m_note.get(); }

    // What a save that was written left undone, told with its message (a video not copied
    // beside the file, and why): one line each, cleared as a save starts.
    QStringList m_lastNotes;
    // The names of the files beside it that the workspace file being written names, as its
    // windows write them; cleared as a save starts.
    QStringList m_besideNames;

    // The exchange writers (mobile file "qvd", share file "qvs"): 0 written, -1 no name or
    // (share files) no run with series to write, -2 the file cannot be written. A file is
    // replaced only by a complete new one.
    int exportToMobileFile(CWindowsManager *workspace, QString name);
    int saveShareFile(CWindowsManager *workspace, QString name, QString shareText, CDataFolder *run);
    int exportToShareFile(CWindowsManager *workspace, QString name, QString shareText, int runKey);

    // One series group and, depth first, those of its children (without share text); 0.
    int exportDataBranchMobileFile(QDataStream &stream, CDataBranch *series, QString shareText);
    // Record 1000 with the count, then 1001 with the values.
    void writeArray(QDataStream &stream, CSafeArray<double> &values);
    // Smallest and largest value, the no-value marker left out; 9999999.0 and -9999999.0 when none.
    static void FindMinMaxValues(CSafeArray<double> *values, double &smallest, double &largest);
    // A string payload: the byte count and the UTF-8 bytes.
    void writeString(QDataStream &stream, QString text);
    // A length (when asked) and a value; a tag. The writers above write the same bytes inline.
    void writeShort(QDataStream &stream, short value, bool withLength);
    void writeInt(QDataStream &stream, int value, bool withLength);
    void writeFloat(QDataStream &stream, float value, bool withLength);
    void writeIdentifier(QDataStream &stream, short tag);

    // Set by the weather station's invoked save just before it saves; that save clears it.
    bool m_invokedSave = false;
    // The workspace file being written or last written; a failed save leaves it as it was.
    QString m_CurrentFilePath;
    // The file the last save or export of any kind wrote or tried to write: a failure names it.
    QString m_lastTarget;
    // Why the last save or export could not be written, in the system's words; empty when it
    // was written or when a window's writer failed on its own.
    QString m_lastError;
    CDataManager *m_pDataManager = nullptr;

    // The date and time of the header and of the suggested name.
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };

private:
    CWorkspaceSaver() = default;
    ~CWorkspaceSaver();
    // Places the files beside the workspace file in order; at the first that fails, its failure
    // is noted as the save's. How many were placed goes to *placed.
    int placeBesideFiles(size_t *placed);
    // The first `placed` files are kept (the workspace file is committed) or undone, last first;
    // the others are dropped. False when any of them could not be settled.
    bool settleBesideFiles(size_t placed, bool committed);
    // The name from the save dialog, ".swk" appended when it does not end so; empty on cancel.
    // The dialog suggests the invoked save's name, or (none) one of the date and time.
    QString askForName(CWindowsManager *workspace, const QString &invokedName);
    void writeHeader(QDataStream &stream);
    // The answer of a save dialog for an exchange file, "." and the suffix appended when missing.
    QString askForExchangeName(CWindowsManager *workspace, const QString &start, const QString &filterName,
        const QString &suffix);
    // The suggestion from a handed-in name: from the first "swk" of the file name on, the suffix.
    static QString suggestedFrom(const QString &name, const QString &suffix);
    // The date and time part of a suggested name: " yyyy-MM-dd hh.mm.ss." and the suffix.
    QString datedSuffix(const QString &suffix) const;
    int writeRunRecords(QDataStream &stream, CDataFolder *run, const QString &shareText);
    // One series group, without the groups of its derived series.
    void writeSeriesGroup(QDataStream &stream, CDataBranch *series, const QString &shareText);

    std::vector<BesideFile> m_besideFiles;
    std::unique_ptr<CSaveNote> m_note;

    static CWorkspaceSaver *s_instance;
};
