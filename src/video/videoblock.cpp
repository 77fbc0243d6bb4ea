// The video window's block of the workspace file, and the copy of its video beside the file.
#include "video/videoanlysiswindow.h"

#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/windowblock.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace
{

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

} // namespace

QString videoCopyName(const QString &workspacePath, int windowNumber, const QString &videoPath)
{
    const QFileInfo workspace(workspacePath);
    QString base = workspace.completeBaseName();
    const QString suffix = workspace.suffix();
    if (!suffix.isEmpty())
        base.remove(suffix, Qt::CaseSensitive);
    if (windowNumber > 0)
        base += QLatin1Char('_') + QString::number(windowNumber);
    return base + QLatin1Char('.') + QFileInfo(videoPath).suffix();
}

bool copyVideoBeside(const QString &videoPath, const QString &target)
{
    if (sameFile(videoPath, target))
        return true;
    if (!QFileInfo::exists(videoPath))
        return false;
    // A file already at the target may be an older recording: copy under a temporary name
    // and replace it only once the copy is whole.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(videoPath, partial))
        return false;
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(partial);
        return false;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    return true;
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
        const QString workspacePath = CWorkspaceSaver::getInstance()->m_CurrentFilePath;
        const QString folder = QFileInfo(workspacePath).absolutePath();
        const QString name = videoCopyName(workspacePath, m_windowNumber, m_videoPath);
        const QString target = folder + QLatin1Char('/') + name;
        // The folders a copied video may come from: the workspace's, the one it was read from
        // and the recordings'.
        QStringList folders { videosFolder() };
        for (const QString &file : { workspacePath, CWorkspaceLoader::getInstance()->m_CurrentFilePath }) {
            if (!file.isEmpty())
                folders << QFileInfo(file).absolutePath();
        }
        QString stored;
        if (sameFile(m_videoPath, target)) {
            m_videoPath = target;
            stored = name;
        } else if (videoMayBeCopied(m_videoPath, m_userVideoPath, folders) && copyVideoBeside(m_videoPath, target)) {
            if (CDataFolder *run = m_pDataManager ? m_pDataManager->GetDataFolder(m_dataKey) : nullptr)
                run->m_VideoPath = name;
            if (m_pPlayer)
                m_pPlayer->setMedia(QUrl::fromLocalFile(target));
            m_videoPath = target;
            stored = name;
        }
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

int CVideoAnlysisWindow::loadFromFile(QDataStream *stream)
{
    QDataStream &in = *stream;
    const QString folder = QFileInfo(CWorkspaceLoader::getInstance()->m_CurrentFilePath).absolutePath();
    QString storedName;
    return windowblock::read(this, in, TagBlockEnd, [&](qint16 tag) {
        switch (tag) {
        case TagVideoName: {
            in >> storedName;
            const QString path = storedVideoPath(folder, storedName);
            m_videoPath = path;
            m_deferredPath = path;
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
}
