// Attached experiment files of a research and the way to the lab.
#include "research/researchprojectwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace
{
const QStringList kLabSuffixes = { QStringLiteral("swk"), QStringLiteral("qvd") };
const QStringList kPictureSuffixes = { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg") };

QString lowerSuffix(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QStringList localPathsFromDropItems(const QVariantList &items)
{
    QStringList paths;
    for (const QVariant &item : items) {
        if (item.isNull())
            continue;
        if (item.canConvert<QUrl>()) {
            const QUrl url = item.toUrl();
            if (url.isLocalFile()) {
                paths << QDir::toNativeSeparators(url.toLocalFile());
                continue;
            }
        }
        QString text = item.toString().trimmed();
        if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(text);
            if (url.isLocalFile())
                text = url.toLocalFile();
        }
        if (!text.isEmpty())
            paths << QDir::toNativeSeparators(text);
    }
    return paths;
}
}

bool CResearchWindow::isSupportedExperimentFilePath(QString path)
{
    const QString suffix = lowerSuffix(QFileInfo(path).fileName());
    return kLabSuffixes.contains(suffix) || kPictureSuffixes.contains(suffix);
}

bool CResearchWindow::isAttachedExperimentLabFile(QString fileName)
{
    return kLabSuffixes.contains(lowerSuffix(QFileInfo(fileName).fileName()));
}

bool CResearchWindow::dropItemsAreSupportedExperimentFiles(QVariantList dropItems)
{
    if (dropItems.isEmpty())
        return false;
    const QStringList paths = localPathsFromDropItems(dropItems);
    if (paths.isEmpty() || paths.size() < dropItems.size())
        return false;
    for (const QString &path : paths) {
        if (!isSupportedExperimentFilePath(path))
            return false;
    }
    return true;
}

// Placeholder until the file handling copies the files: the drop is recorded and counted as it
// would be imported.
int CResearchWindow::importExperimentFilesFromDrop(QVariantList dropItems)
{
    if (!dropItemsAreSupportedExperimentFiles(dropItems))
        return 0;
    m_dropImports << dropItems;
    return localPathsFromDropItems(dropItems).size();
}

QStringList CResearchWindow::attachedExperimentFiles()
{
    return m_attachedFileNames;
}

// Placeholders: copying, removing, previewing and opening attached files and the move to the
// lab come with the attached-experiments work.
void CResearchWindow::addExperiments() { }

void CResearchWindow::importExperimentFiles(QStringList sourcePaths)
{
    Q_UNUSED(sourcePaths)
}

bool CResearchWindow::removeAttachedExperimentFile(QString fileName)
{
    Q_UNUSED(fileName)
    return false;
}

void CResearchWindow::previewAttachedExperimentImage(QString fileName)
{
    Q_UNUSED(fileName)
}

void CResearchWindow::opnefileInLab(QString labFile)
{
    Q_UNUSED(labFile)
}

void CResearchWindow::goToLab() { }

// Until the list is built from the attached files, the stored text is kept as it came.
QString CResearchWindow::buildShareExperimentsJson()
{
    return m_heldExperimentsJson;
}

void CResearchWindow::applyShareExperimentsJson(QString text)
{
    m_heldExperimentsJson = text;
    emit attachedExperimentFilesChanged();
}
