#include "files/workspaceloader.h"

#include "app/settings.h"
#include "app/sorvantawindow.h"
#include "core/datamanager.h"
#include "files/workspacebesidefile.h"
#include "files/workspacefile.h"
#include "shell/filedialog.h"
#include "shell/windowsmanager.h"
#include "workbooks/ui/workbookwindow.h"
#include "workbooks/workbooksmanager.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

using namespace workspacefile;

CWorkspaceLoader *CWorkspaceLoader::s_instance = nullptr;

namespace
{

// Reads rather than skips, so that a file cut inside them fails the stream.
void dropInts(QDataStream &stream, int count)
{
    qint32 dropped = 0;
    for (int i = 0; i < count; ++i)
        stream >> dropped;
}

} // namespace

CWorkspaceLoader *CWorkspaceLoader::getInstance()
{
    if (!s_instance)
        s_instance = new CWorkspaceLoader;
    return s_instance;
}

void CWorkspaceLoader::clear()
{
    delete s_instance;
    s_instance = nullptr;
}

QString CWorkspaceLoader::selectFile()
{
    QString start = m_pWorkspace ? m_pWorkspace->getSV4FolderPath()
                                 : CWindowsManager::sv4FolderPathIn(
                                     QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation));
    if (start.isEmpty())
        start = QDir::homePath();
    const QStringList filters {
        tr("Quvarin files") + QStringLiteral(" (*.swk *.qvd *.qvs)"),
        tr("Quvarin project file") + QStringLiteral(" (*.swk)"),
        tr("Quvarin mobile file") + QStringLiteral(" (*.qvd)"),
        tr("Quvarin share file") + QStringLiteral(" (*.qvs)"),
    };
    return CFileDialog::getOpenFileName(
        m_pWorkspace, tr("Load File"), start, filters.join(QStringLiteral(";;")));
}

int CWorkspaceLoader::loadWorkspaceFromFile(CWindowsManager *workspace, QString path)
{
    m_pWorkspace = workspace;
    if (path.isEmpty())
        return NoFileName;
    QFile file(path);
    return dispatch(file, path, false);
}

int CWorkspaceLoader::loadWorkspaceFromSWKFileParam(QFile &file)
{
    const QString path = file.fileName();
    if (path.isEmpty())
        return NoFileName;
    return dispatch(file, path, true);
}

int CWorkspaceLoader::checkFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    if (file.size() == 0)
        return EmptyFile;
    // The exchange readers check their own version record.
    if (fileNameContains(path, QLatin1Char('.') + s_QuvarDataFileSuffix)
        || fileNameContains(path, QLatin1Char('.') + s_QuvarShareFileSuffix))
        return Done;
    QDataStream stream(&file);
    quint16 tag = 0;
    stream >> tag;
    return stream.status() == QDataStream::Ok && knownTopLevelTag(tag) ? Done : NotWorkspace;
}

int CWorkspaceLoader::dispatch(QFile &file, const QString &path, bool fromParam)
{
    m_settleNotes.clear();
    if (const int check = checkFile(path); check != Done)
        return check;
    if (!file.open(QIODevice::ReadOnly))
        return CannotOpen;
    CWorkbooksManager *workbooks = m_pWorkspace ? m_pWorkspace->m_pWorkbooksManager : nullptr;
    int result = Done;
    // The suffix texts are looked for in the file's own name: a folder named like x.qvd
    // says nothing about the files in it.
    if (fileNameContains(path, QLatin1Char('.') + s_QuvarDataFileSuffix)) {
        if (m_pWorkspace)
            m_pWorkspace->CleanWorkspace();
        if (workbooks)
            workbooks->clearOpenedWorkbook();
        m_CurrentFilePath = path;
        result = loadWorkspaceFromQvdFile(file);
    } else if (fileNameContains(path, QLatin1Char('.') + s_QuvarShareFileSuffix)) {
        if (fromParam) {
            CDataManager *data = CDataManager::m_pDataManager;
            if (m_pWorkspace && (!data || data->getNumOfShareFolders() == 0))
                m_pWorkspace->CleanWorkspace();
            if (workbooks)
                workbooks->clearOpenedWorkbook();
        }
        m_lastShareFolderKey = -1;
        result = loadWorkspaceFromQvdFile_new(file);
    } else {
        // Before its blocks are read: a save of it that was ended half-way may have left the
        // file it names under a hidden name.
        m_settleNotes = settleInterruptedSaves(path);
        m_CurrentFilePath = path;
        const QByteArray digest = workspaceFileDigest(path);
        result = loadWorkspaceFromSWKFile(file);
        // What it names is known while it stays as read: a save may then replace its own copies.
        if (result == Done && !digest.isEmpty() && workspaceFileDigest(path) == digest)
            rememberWorkspaceFile(path, digest);
    }
    file.close();
    if (result != Done)
        m_CurrentFilePath.clear();
    return result;
}

int CWorkspaceLoader::loadWorkspaceFromSWKFile(QFile &file)
{
    return loadWorkspaceFromDevice(&file);
}

int CWorkspaceLoader::loadWorkspaceFromDevice(QIODevice *device)
{
    QDataStream stream(device);
    CDataManager *data = CDataManager::m_pDataManager;
    // Series name each other by key, so their links are checked once the records are read:
    // before a window looks at them and however the reading ends.
    bool linksToCheck = false;
    const auto checkLinks = [&] {
        if (linksToCheck && data)
            data->repairSeriesLinks();
        linksToCheck = false;
    };
    const auto checkAtEnd = qScopeGuard(checkLinks);
    while (!stream.atEnd()) {
        qint16 word = 0;
        stream >> word;
        if (stream.status() != QDataStream::Ok)
            return StreamEnded;
        const quint16 tag = quint16(word);
        int result = Done;
        switch (tag) {
        case TagMarker:
        case TagComment: {
            QString dropped;
            stream >> dropped;
            break;
        }
        case TagFormat: {
            QString format;
            stream >> format;
            if (stream.status() != QDataStream::Ok)
                return StreamEnded;
            if (format != s_fileFormat)
                return WrongFormat;
            break;
        }
        case TagReserved1:
        case TagReserved2:
            dropInts(stream, 2);
            break;
        case TagDate:
        case TagTime:
            dropInts(stream, 3);
            break;
        case TagWeatherData: {
            qint32 weather = 0;
            stream >> weather;
            if (stream.status() == QDataStream::Ok && CSettings::m_pSettings)
                CSettings::m_pSettings->m_weatherData = weather;
            break;
        }
        case 10:
            // A record has no length: without its reader it cannot be passed over.
            result = data ? data->LoadFolderFromFile(&stream) : StreamEnded;
            linksToCheck = true;
            break;
        case 12:
            result = data ? data->LoadBranchFromFile(&stream) : StreamEnded;
            linksToCheck = true;
            break;
        default:
            if (windowBlockKind(tag)) {
                checkLinks();
                result = readWindowBlock(tag, stream);
            } else {
                // A tag we do not know: one byte more is dropped with it.
                qint8 dropped = 0;
                stream >> dropped;
            }
            break;
        }
        if (result != Done)
            return result;
        // A read past the end inside any record is caught here.
        if (stream.status() != QDataStream::Ok)
            return StreamEnded;
    }
    return Done;
}

int CWorkspaceLoader::readWindowBlock(quint16 tag, QDataStream &stream)
{
    const WindowBlockKind *kind = windowBlockKind(tag);
    // A block has no length either: no window to read it means the rest cannot be read.
    CSorvantaWindow *window = m_pWorkspace ? kind->windowFor(m_pWorkspace) : nullptr;
    if (!window)
        return StreamEnded;
    if (auto *document = qobject_cast<CWorkbookWindow *>(window))
        document->m_workspacePath = m_CurrentFilePath;
    return window->loadFromFile(&stream);
}

CDataFolder *CWorkspaceLoader::lastShareFolder() const
{
    CDataManager *data = CDataManager::m_pDataManager;
    return data && m_lastShareFolderKey >= 0 ? data->GetDataFolder(m_lastShareFolderKey) : nullptr;
}
