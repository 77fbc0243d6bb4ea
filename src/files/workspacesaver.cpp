#include "files/workspacesaver.h"

#include "app/savefile.h"
#include "app/settings.h"
#include "app/sorvantawindow.h"
#include "core/datamanager.h"
#include "files/workspacebesidefile.h"
#include "files/workspacefile.h"
#include "shell/filedialog.h"
#include "shell/windowsmanager.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <memory>

using namespace workspacefile;

CWorkspaceSaver *CWorkspaceSaver::s_instance = nullptr;

namespace
{

// Keeps the reason of its first failed write: the stream over it has no words for one.
class WriteReasonFile : public QFile
{
public:
    QString reason;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        errno = 0;
        const qint64 written = QFile::writeData(data, len);
        if (written != len && reason.isEmpty() && errno != 0)
            reason = qt_error_string(errno);
        return written;
    }
};

// The handed-in name as part of a file name: no folder separators, no control characters.
QString fileNamePart(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    return text;
}

QString suffixAfterLastDot(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

CWorkspaceSaver *CWorkspaceSaver::getInstance()
{
    if (!s_instance)
        s_instance = new CWorkspaceSaver;
    return s_instance;
}

CWorkspaceSaver::~CWorkspaceSaver()
{
    settleBesideFiles(0, false);
}

void CWorkspaceSaver::clear()
{
    delete s_instance;
    s_instance = nullptr;
}

int CWorkspaceSaver::saveWorkspaceToFile(CWindowsManager *workspace, QString name)
{
    // The weather station's invoked save always asks for a name. The flag is for that one save,
    // written, cancelled or failed: a later save must not ask as if one were pending.
    const bool invoked
        = m_invokedSave && CSettings::m_pSettings && CSettings::m_pSettings->m_applicationMode == 3;
    m_invokedSave = false;
    // The invoked save's name only shapes the suggestion; it is taken before it is dropped.
    const QString invokedName = invoked ? name : QString();
    if (suffixAfterLastDot(name).toLower() != s_dataFileSuffix)
        name.clear();
    if (name.isEmpty() || invoked) {
        name = askForName(workspace, invokedName);
        if (name.isEmpty())
            return NoFileName;
    }
    // The windows' writers read the name being written (a video is copied beside it); a save
    // that fails leaves the workspace named as before, so the title and the next Save agree.
    const QString previousPath = m_CurrentFilePath;
    m_CurrentFilePath = name;
    m_lastTarget = name;
    m_lastError.clear();
    m_lastNotes.clear();
    m_besideNames.clear();
    settleBesideFiles(0, false);
    // A save of this file that was ended half-way may have left a copy waiting to come back;
    // one that cannot come back yet is told with the save's message.
    const QStringList waiting = settleInterruptedSaves(name);
    m_lastNotes = waiting;

    // No direct-write fallback: the old file is replaced only by a complete new one, written
    // under a hidden name that the save's note holds, so that nothing of a save ended half-way
    // is left once the next open or save has settled it.
    m_note = std::make_unique<CSaveNote>();
    WriteReasonFile file;
    QString failure;
    int result = CannotOpen;
    size_t placed = 0;
    bool committed = false;
    if (!m_note->begin(name, &failure) || !m_note->openWorkspace(&file, &failure)) {
        m_lastError = failure;
    } else {
        result = writeWorkspace(workspace, &file);
        if (result == Done && (!closeConfirmed(file, &failure) || !m_note->recordWritten(&failure))) {
            m_lastError = failure;
            result = CannotOpen;
        }
        // The files the new workspace file names take their names first: until it is committed,
        // the files the old one names wait under hidden names, so no step leaves a workspace
        // file naming a file that is not there.
        if (result == Done)
            result = placeBesideFiles(&placed);
        if (result == Done) {
            m_note->setNamedFiles(m_besideNames);
            committed = m_note->commit(&failure);
            if (!committed) {
                m_lastError = failure;
                result = CannotOpen;
            }
        }
        // A window that could not write what belongs beside the file has said why.
        if (result != Done && m_lastError.isEmpty()) {
            // Else the write's own reason: flushed again, the rest meets it once more (a full
            // disk, a file grown too large), where the stream's error has no words for it.
            m_lastError = !file.reason.isEmpty() ? file.reason
                : !closeConfirmed(file, &failure) && !failure.isEmpty() ? failure
                                                                       : file.errorString();
        }
        file.close();
    }
    const bool settled = settleBesideFiles(placed, committed);
    m_note->end(settled);
    m_note.reset();
    if (result != Done) {
        m_CurrentFilePath = previousPath;
        m_lastNotes.clear();
        if (!waiting.isEmpty())
            m_lastError += QLatin1Char('\n') + waiting.join(QLatin1Char('\n'));
    }
    return result;
}

int CWorkspaceSaver::placeBesideFiles(size_t *placed)
{
    *placed = 0;
    for (const BesideFile &each : m_besideFiles) {
        QString file;
        QString reason;
        if (!each.place(&file, &reason)) {
            m_lastTarget = file;
            m_lastError = reason;
            return CannotOpen;
        }
        ++*placed;
    }
    return Done;
}

bool CWorkspaceSaver::settleBesideFiles(size_t placed, bool committed)
{
    std::vector<BesideFile> work;
    work.swap(m_besideFiles);
    bool settled = true;
    for (size_t i = placed; i < work.size(); ++i)
        settled = work[i].drop() && settled;
    for (size_t i = placed; i-- > 0;)
        settled = (committed ? work[i].keep() : work[i].undo()) && settled;
    return settled;
}

QString CWorkspaceSaver::askForName(CWindowsManager *workspace, const QString &invokedName)
{
    const QString folder = workspace ? workspace->getSV4FolderPath() : QString();
    QString start;
    if (folder.isEmpty()) {
        start = QDir::homePath();
    } else if (invokedName.isEmpty()) {
        const QDateTime now = m_clock();
        start = folder + QLatin1Char('/') + s_dataFilePrefix
            + QStringLiteral(" %1 %2.").arg(now.date().toString(QStringLiteral("yyyy-MM-dd")),
                now.time().toString(QStringLiteral("hh.mm.ss")))
            + s_dataFileSuffix;
    } else {
        start = folder + QLatin1Char('/') + s_dataFilePrefix + QLatin1Char(' ') + fileNamePart(invokedName)
            + QLatin1Char('.') + s_dataFileSuffix;
    }
    return CFileDialog::getSaveFileName(workspace, tr("Save File"), start,
        tr("swk Files") + QStringLiteral(" (*.") + s_dataFileSuffix + QLatin1Char(')'), s_dataFileSuffix);
}

void CWorkspaceSaver::writeHeader(QDataStream &stream)
{
    const QDateTime now = m_clock();
    stream << qint16(TagMarker) << s_fileMarker;
    stream << qint16(TagFormat) << s_fileFormat;
    stream << qint16(TagReserved1) << qint32(0) << qint32(0);
    stream << qint16(TagReserved2) << qint32(0) << qint32(0);
    stream << qint16(TagDate) << qint32(now.date().day()) << qint32(now.date().month())
           << qint32(now.date().year());
    stream << qint16(TagTime) << qint32(now.time().hour()) << qint32(now.time().minute())
           << qint32(now.time().second());
    stream << qint16(TagComment) << QStringLiteral("this is a comment");
    stream << qint16(TagWeatherData)
           << qint32(CSettings::m_pSettings ? int(CSettings::m_pSettings->m_weatherData) : 0);
}

int CWorkspaceSaver::writeWorkspace(CWindowsManager *workspace, QIODevice *device)
{
    QDataStream stream(device);
    writeHeader(stream);
    if (CDataManager *data = CDataManager::m_pDataManager) {
        if (const int result = data->SaveAllBranchesAndFoldersToFile(&stream))
            return result;
    }
    // Once the device refuses a write nothing after it can be kept: the windows are not asked.
    if (stream.status() != QDataStream::Ok)
        return CannotOpen;
    if (workspace) {
        int count = 0;
        const WindowBlockKind *kinds = windowBlockKinds(&count);
        for (QMdiSubWindow *sub : workspace->subWindowList(QMdiArea::CreationOrder)) {
            auto *window = qobject_cast<CSorvantaWindow *>(sub);
            if (!window)
                continue;
            for (int i = 0; i < count; ++i) {
                if (!kinds[i].written || !window->inherits(kinds[i].className))
                    continue;
                stream << kinds[i].beginTag;
                if (const int result = window->saveToFile(&stream))
                    return result;
                if (stream.status() != QDataStream::Ok)
                    return CannotOpen;
                break;
            }
        }
    }
    return stream.status() == QDataStream::Ok ? Done : CannotOpen;
}
