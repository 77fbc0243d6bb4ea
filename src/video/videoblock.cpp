// The video window's block of the workspace file, and the copy of its video beside the file.
#include "video/videoanlysiswindow.h"

#include "app/logfile.h"
#include "app/savefile.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/windowblock.h"
#include "files/workspacebesidefile.h"
#include "files/workspacefile.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace
{

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

// How a video that is not copied is named in the block: by its file name when it lies beside the
// workspace file (as a copy would be), else by its own path, so that the workspace still finds
// it once it is back.
QString uncopiedVideoName(const QString &videoPath, const QString &workspaceFolder)
{
    const QFileInfo video(videoPath);
    if (QDir(video.absolutePath()) == QDir(workspaceFolder))
        return video.fileName();
    return video.absoluteFilePath();
}

// Whether a run other than the window's own names the file as its video: the new workspace file
// names it through that run's record.
bool anotherRunNames(CDataManager *data, int ownRun, const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    for (int i = 0; data && i < data->GetNumDataFolders(); ++i) {
        const CDataFolder *run = data->GetDataFolderByIndex(i);
        if (run && run->m_Key != ownRun && !run->m_VideoPath.isEmpty()
            && QFileInfo(resolveStoredVideoPath(run->m_VideoPath, folder)).absoluteFilePath()
                == QFileInfo(file).absoluteFilePath())
            return true;
    }
    return false;
}

} // namespace

QString videoCopyName(const QString &workspacePath, int windowNumber, const QString &videoPath)
{
    QString base = besideFileBase(workspacePath);
    if (windowNumber > 0)
        base += QLatin1Char('_') + QString::number(windowNumber);
    return base + QLatin1Char('.') + QFileInfo(videoPath).suffix();
}

QString videoCopyTarget(const QString &folder, const QString &name, const QString &replaceable)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = name.left(dot);
    const QString suffix = name.mid(dot);
    const QRegularExpression ownName(QRegularExpression::anchoredPattern(QRegularExpression::escape(base)
        + QStringLiteral("(-[0-9]+)?") + QRegularExpression::escape(suffix)));
    if (!replaceable.isEmpty() && ownName.match(replaceable).hasMatch())
        return replaceable;
    QString candidate = name;
    for (int i = 1; QFileInfo(folder + QLatin1Char('/') + candidate).exists()
         || QFileInfo(folder + QLatin1Char('/') + candidate).isSymLink();
         ++i)
        candidate = base + QLatin1Char('-') + QString::number(i) + suffix;
    return candidate;
}

bool videoMayBeCopied(const QString &videoPath, const QString &userVideo, const QStringList &folders)
{
    // Compared as the files they are: through links and however the path is spelt.
    const QString video = QFileInfo(videoPath).canonicalFilePath();
    if (video.isEmpty())
        return false;
    if (!userVideo.isEmpty() && QFileInfo(userVideo).canonicalFilePath() == video)
        return true;
    // Directly in the folder, as a video the workspace names by its file name lies: a folder
    // below (the home folder's own) would open up everything under it.
    const QString parent = QFileInfo(video).path();
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && QDir(folder).canonicalPath() == parent)
            return true;
    }
    return false;
}

QString storedVideoPath(const QString &workspaceFolder, const QString &storedName)
{
    QString name = storedName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A video a save could not copy is named by its own path, and looked for there.
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == QLatin1String("..") || name == QLatin1String("."))
        name.clear();
    return workspaceFolder + QLatin1Char('/') + name;
}

int CVideoAnlysisWindow::saveToFile(QDataStream *stream)
{
    QDataStream &out = *stream;
    if (const int result = CSorvantaWindow::saveToFile(stream))
        return result;
    if (!m_videoPath.isEmpty()) {
        CWorkspaceSaver *saver = CWorkspaceSaver::getInstance();
        const QString workspacePath = saver->m_CurrentFilePath;
        const QString folder = QFileInfo(workspacePath).absolutePath();
        QString name = videoCopyName(workspacePath, m_windowNumber, m_videoPath);
        QString target = folder + QLatin1Char('/') + name;
        // The copy this workspace file names, from its earlier save or its reading.
        const bool ownWorkspace = !m_copyPath.isEmpty()
            && QFileInfo(m_copyWorkspace).absoluteFilePath() == QFileInfo(workspacePath).absoluteFilePath()
            && QFileInfo(m_copyPath).absolutePath() == folder;
        // The folders a copied video may come from: the workspace's, the one it was read from
        // and the recordings'.
        QStringList folders { videosFolder() };
        for (const QString &file : { workspacePath, CWorkspaceLoader::getInstance()->m_CurrentFilePath }) {
            if (!file.isEmpty())
                folders << QFileInfo(file).absolutePath();
        }
        QString stored;
        // At the target itself, not through a link someone put at that name.
        if (!QFileInfo(target).isSymLink() && sameFile(m_videoPath, target)) {
            m_videoPath = target;
            stored = name;
        } else if (ownWorkspace && sameFile(m_videoPath, m_copyPath)) {
            // Already the copy beside this workspace file, at the free name it took.
            stored = QFileInfo(m_copyPath).fileName();
        } else if (!QFileInfo(m_videoPath).isReadable()
            || !videoMayBeCopied(m_videoPath, m_userVideoPath, folders)) {
            // Not copied (a stick pulled, a file moved, or a video the user did not choose): the
            // workspace keeps naming it where it is, and the save says so.
            stored = uncopiedVideoName(m_videoPath, folder);
            QFile video(m_videoPath);
            const QString why = !video.open(QIODevice::ReadOnly)
                ? video.errorString()
                : tr("Only a video opened or recorded in this window, or one beside the workspace, is "
                     "copied.");
            saver->m_lastNotes << tr("The video was not copied beside the workspace file: %1")
                                      .arg(QDir::toNativeSeparators(m_videoPath))
                               << why;
        } else {
            // The disk refusing the copy fails the save: a workspace told saved must hold its video.
            // The copy is made under a hidden name of its own, so no file of the user's is written.
            // It replaces, or removes once committed, only the copy this workspace file names that
            // the program made for this very file (not for the workspace file it was copied from,
            // nor a file a handed-over workspace names), still the file read: any other file stays,
            // and the copy takes a free name.
            CSaveNote *note = saver->saveNote();
            const bool ownCopy
                = ownWorkspace && note && fileIdentity(m_copyPath) == m_copyId && note->isOwnCopy(m_copyPath);
            name = videoCopyTarget(folder, name, ownCopy ? QFileInfo(m_copyPath).fileName() : QString());
            target = folder + QLatin1Char('/') + name;
            const bool replaces = ownCopy && name == QFileInfo(m_copyPath).fileName();
            // A copy at a new name leaves the earlier one to no workspace: it goes once the new
            // workspace file is committed.
            const QString earlier = ownCopy && !replaces ? m_copyPath : QString();
            const FileIdentity earlierId = m_copyId;
            const auto copy = std::make_shared<CBesideFile>();
            QString failure;
            if (!copy->begin(note, target, replaces, &failure)
                || !copyFileChecked(m_videoPath, copy->stagedPath(), CopyTarget::NewOnly, &failure)) {
                copy->drop();
                saver->m_lastTarget = target;
                saver->m_lastError = failure;
                return workspacefile::CannotOpen;
            }
            stored = name;
            // The window and the run point at the copy only once the whole save succeeded: a
            // failed save leaves them, and the file already at the target, as they were.
            const QPointer<CVideoAnlysisWindow> window(this);
            saver->addBesideFile({ [target, copy](QString *file, QString *reason) {
                                      *file = target;
                                      if (copy->place(reason))
                                          return true;
                                      const QString aside = copy->leftAside();
                                      if (!aside.isEmpty())
                                          *reason += QLatin1Char('\n')
                                              + tr("Another file took the name of the video the workspace file "
                                                   "names while it was put aside: the workspace file was not "
                                                   "changed, and its video waits as %1 until the next open or "
                                                   "save finds its name free.")
                                                    .arg(QDir::toNativeSeparators(aside));
                                      return false;
                                  },
                [copy] { return copy->undo(); },
                [window, target, name, workspacePath, copy, earlier, earlierId, saver, data = m_pDataManager,
                    run = m_dataKey] {
                    const bool kept = copy->keep();
                    if (!earlier.isEmpty() && !saver->m_besideNames.contains(QFileInfo(earlier).fileName())
                        && !anotherRunNames(data, run, earlier) && !removeOwnFile(earlier, earlierId))
                        log_file(QStringLiteral("An earlier copy beside the workspace was left, no longer "
                                                "being the one it named: ")
                            + earlier);
                    if (window) {
                        window->showVideoCopy(target, name);
                        window->m_copyPath = target;
                        window->m_copyWorkspace = workspacePath;
                        window->m_copyId = fileIdentity(target);
                    }
                    return kept;
                },
                [copy] { return copy->drop(); } });
        }
        saver->m_besideNames << stored;
        out << qint16(TagVideoName) << stored;
        out << qint16(TagAxisOrigin) << qint16(m_axisOrigin.x()) << qint16(m_axisOrigin.y());
        out << qint16(TagAxisAngle) << m_axisAngle;
        out << qint16(TagTrailBegin);
        out << qint16(TagTrailCount) << qint16(m_trail.size());
        for (const QPoint &p : qAsConst(m_trail))
            out << qint16(TagTrailPoint) << qint16(p.x()) << qint16(p.y());
        out << qint16(TagTrailEnd);
        out << qint16(TagSyncRun) << qint32(m_dataKey);
    }
    out << TagBlockEnd;
    return 0;
}

void CVideoAnlysisWindow::showVideoCopy(const QString &copy, const QString &name)
{
    if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr)
        run->m_VideoPath = name;
    if (m_pPlayer)
        m_pPlayer->setMedia(QUrl::fromLocalFile(copy));
    m_videoPath = copy;
}

int CVideoAnlysisWindow::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    const QString folder = QFileInfo(CWorkspaceLoader::getInstance()->m_CurrentFilePath).absolutePath();
    QString storedName;
    bool videoNamed = false;
    const int result = windowblock::read(this, in, TagBlockEnd, [&](qint16 tag) {
        switch (tag) {
        case TagVideoName: {
            in >> storedName;
            // A name cut short names no file: nothing is looked for.
            if (in.status() != QDataStream::Ok)
                return int(LoadTruncated);
            const QString path = storedVideoPath(folder, storedName);
            m_videoPath = path;
            // A name without a folder is the copy beside the workspace file.
            m_copyPath
                = QDir::isAbsolutePath(QString(storedName).replace(QLatin1Char('\\'), QLatin1Char('/')))
                ? QString()
                : path;
            m_copyWorkspace
                = m_copyPath.isEmpty() ? QString() : CWorkspaceLoader::getInstance()->m_CurrentFilePath;
            m_copyId = m_copyPath.isEmpty() ? FileIdentity() : fileIdentity(m_copyPath);
            m_deferredPath = path;
            videoNamed = true;
            QTimer::singleShot(waits.deferredOpen, this, &CVideoAnlysisWindow::LoadVideoFileSlot);
            break;
        }
        case TagAxisOrigin: {
            qint16 x = 0;
            qint16 y = 0;
            in >> x >> y;
            m_axisOrigin = QPoint(x, y);
            break;
        }
        case TagAxisAngle:
            in >> m_axisAngle;
            break;
        case TagTrailBegin: {
            m_trail.clear();
            for (;;) {
                if (in.status() != QDataStream::Ok || in.atEnd())
                    return int(LoadTruncated);
                qint16 inner = 0;
                in >> inner;
                if (inner == TagTrailEnd)
                    break;
                if (inner == TagTrailCount) {
                    qint16 ignored = 0;
                    in >> ignored;
                } else if (inner == TagTrailPoint) {
                    qint16 x = 0;
                    qint16 y = 0;
                    in >> x >> y;
                    if (in.status() == QDataStream::Ok)
                        m_trail.append(QPoint(x, y));
                }
            }
            break;
        }
        case TagSyncRun: {
            qint32 key = -1;
            in >> key;
            if (in.status() != QDataStream::Ok)
                return int(LoadTruncated);
            m_dataKey = key;
            if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(key) : nullptr)
                run->m_VideoPath = storedVideoPath(folder, storedName);
            break;
        }
        default:
            return windowblock::NotOwnTag;
        }
        return in.status() == QDataStream::Ok ? 0 : int(LoadTruncated);
    });
    // Opening the film sets the default view: the one read goes back over it.
    if (videoNamed)
        m_storedView = StoredView { m_videoPath, m_axisOrigin, m_axisAngle, m_trail };
    return result;
}
