// Attached experiment files of a research and the way to the lab.
#include "research/researchprojectwindow.h"

#include "app/failurecause.h"
#include "app/savefile.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/setupinfo.h"
#include "logger/globaltable.h"
#include "setup/setupwindow.h"
#include "shell/filedialog.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <climits>

namespace
{
// Both lists hold lower-case suffixes without the dot, the form lowerSuffix returns; an entry
// written as "PNG" or ".png" would match no file.
const QStringList kLabSuffixes = { QStringLiteral("swk"), QStringLiteral("qvd") };
const QStringList kPictureSuffixes = { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg") };

// Cuts after the last dot, so "scan.v2.PNG" gives "png"; a name with no dot, or with nothing after
// it, gives an empty string, which is in neither list.
QString lowerSuffix(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// 0 lab file, 1 picture, 2 any other file.
int experimentType(const QString &name)
{
    const QString suffix = lowerSuffix(name);
    if (kLabSuffixes.contains(suffix))
        return 0;
    return kPictureSuffixes.contains(suffix) ? 1 : 2;
}

// Turns dropped URLs, "file:" texts and plain paths into native paths. Null items and blank texts
// add nothing, so the result can be shorter than the input; dropItemsAreSupportedExperimentFiles
// relies on that difference.
QStringList localPathsFromDropItems(const QVariantList &items)
{
    QStringList paths;
    for (const QVariant &item : items) {
        if (item.isNull())
            continue;
        // A QString converts to QUrl as well, so plain paths enter this branch too. Without the
        // file scheme their URL is not local, and they go on to the text handling below.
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

// Judges by the suffix alone: neither the file's existence nor its content is looked at.
// importExperimentFiles checks the existence itself.
bool CResearchWindow::isSupportedExperimentFilePath(QString path)
{
    const QString suffix = lowerSuffix(QFileInfo(path).fileName());
    return kLabSuffixes.contains(suffix) || kPictureSuffixes.contains(suffix);
}

bool CResearchWindow::isAttachedExperimentLabFile(QString fileName)
{
    return kLabSuffixes.contains(lowerSuffix(QFileInfo(fileName).fileName()));
}

// A drop is taken whole or not at all: one item that gives no path or has another suffix refuses
// the rest too.
bool CResearchWindow::dropItemsAreSupportedExperimentFiles(QVariantList dropItems)
{
    if (dropItems.isEmpty())
        return false;
    const QStringList paths = localPathsFromDropItems(dropItems);
    // Fewer paths than items means some item held no path: three items with one null give 2 < 3,
    // and the drop is refused.
    if (paths.isEmpty() || paths.size() < dropItems.size())
        return false;
    for (const QString &path : paths) {
        if (!isSupportedExperimentFilePath(path))
            return false;
    }
    return true;
}

// importExperimentFiles returns nothing, so the count is how far the list of names grew. It can be
// lower than the number dropped, since files that are missing or fail to copy add no name.
int CResearchWindow::importExperimentFilesFromDrop(QVariantList dropItems)
{
    if (!dropItemsAreSupportedExperimentFiles(dropItems))
        return 0;
    const int before = m_attachedFileNames.size();
    importExperimentFiles(localPathsFromDropItems(dropItems));
    return m_attachedFileNames.size() - before;
}

QStringList CResearchWindow::attachedExperimentFiles()
{
    return m_attachedFileNames;
}

// Worked out from the database path at each call, so the folder follows the research when
// m_databasePath changes.
QString CResearchWindow::researchResourceFolder() const
{
    return QFileInfo(m_databasePath).absolutePath() + QStringLiteral("/Resource");
}

// Only the name's file-name part is joined, so a stored "../x" stays inside the folder.
QString CResearchWindow::attachedExperimentFilePath(const QString &fileName) const
{
    const QString name = QFileInfo(fileName.trimmed()).fileName();
    // "." and ".." are their own file-name part and would pass the reduction above, pointing at
    // the folder itself or its parent. An empty result tells the callers that the name is
    // unusable.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return researchResourceFolder() + QLatin1Char('/') + name;
}

// Tries the plain name, then numbers it until no such file exists: with "run.swk" and "run_1.swk"
// present the result is "run_2.swk". Just the last suffix is split off, so "a.b.png" becomes
// "a.b_1.png".
QString CResearchWindow::uniqueResourceFilePath(const QString &folder, const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString candidate = folder + QLatin1Char('/') + fileName;
    for (int n = 1; QFileInfo::exists(candidate); ++n) {
        const QString name = suffix.isEmpty() ? QStringLiteral("%1_%2").arg(base).arg(n)
                                              : QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix);
        candidate = folder + QLatin1Char('/') + name;
    }
    return candidate;
}

void CResearchWindow::addExperiments()
{
    // The patterns repeat kLabSuffixes and kPictureSuffixes, so a new file type has to be added
    // here as well as there, or the dialog will not offer what the import accepts.
    const QString filter = tr("Lab Files and Screenshots (*.swk *.qvd *.png *.jpg *.jpeg)") + QStringLiteral(";;")
        + tr("Lab Files (*.swk *.qvd)") + QStringLiteral(";;") + tr("Screenshots (*.png *.jpg *.jpeg)");
    importExperimentFiles(CFileDialog::getOpenFileNames(
        this, tr("Upload experiment files"), QDir::homePath(), filter));
}

// Copies each usable source into the research's resource folder and records the name of the copy,
// not the source path. One bad file does not stop the others.
void CResearchWindow::importExperimentFiles(QStringList sourcePaths)
{
    if (sourcePaths.isEmpty())
        return;
    const QString folder = researchResourceFolder();
    // Each file that could not be added, with why: said once, after the others went in.
    QStringList failures;
    // mkpath also succeeds when the folder already exists. On failure the sources are emptied, so
    // the loop below does nothing and the one warning at the end still tells the user why.
    if (!QDir().mkpath(folder)) {
        qWarning() << "Failed to create research resource folder:" << folder;
        failures << tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder));
        sourcePaths.clear();
    }
    bool changed = false;
    for (const QString &source : qAsConst(sourcePaths)) {
        const QFileInfo info(source);
        // Missing files and folders are passed over in silence, and unsupported types are just
        // logged; the user's warning lists copy failures and a folder that could not be made.
        if (!info.exists() || !info.isFile())
            continue;
        if (!isSupportedExperimentFilePath(source)) {
            qWarning() << "Skipping unsupported file type:" << source;
            continue;
        }
        const QString destination = uniqueResourceFilePath(folder, info.fileName());
        QString reason;
        if (!copyFileChecked(source, destination, CopyTarget::NewOnly, &reason)) {
            qWarning() << "Failed to copy" << source << "to" << destination << reason;
            failures << info.fileName() + QStringLiteral(": ") + reason;
            continue;
        }
        // The name is read back from the destination because it may have been numbered: a second
        // "run.swk" is listed as "run_1.swk".
        const QString name = QFileInfo(destination).fileName();
        // A listed name can come up again when its file has gone from the folder, since
        // uniqueResourceFilePath then finds that name free. The list still holds it once.
        if (!m_attachedFileNames.contains(name))
            m_attachedFileNames << name;
        changed = true;
    }
    // One signal covers the whole batch, and it goes out before the warning, so listeners hear of
    // the files that went in before the prompt appears.
    if (changed)
        emit attachedExperimentFilesChanged();
    if (!failures.isEmpty())
        CPrompt::warning(this, tr("Quvarin"),
            tr("These files could not be added to the research:") + QLatin1Char('\n')
                + failures.join(QLatin1Char('\n')));
}

// True means the file was deleted and its name dropped from the list. A missing file, a "no" and a
// failed deletion all return false and leave the list as it was.
bool CResearchWindow::removeAttachedExperimentFile(QString fileName)
{
    const QString path = attachedExperimentFilePath(fileName);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    if (CPrompt::question(this, tr("Quvarin"), tr("Are you sure you want to remove this file?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // The file goes first and the name after it: if the deletion fails, the name must stay, or the
    // list would lose a file that is still in the folder.
    QFile file(path);
    if (!file.remove()) {
        qWarning() << "Failed to remove attached experiment file:" << path;
        CPrompt::warning(
            this, tr("Quvarin"), withCause(tr("The file could not be removed."), file.errorString()));
        return false;
    }
    m_attachedFileNames.removeAll(QFileInfo(path).fileName());
    emit attachedExperimentFilesChanged();
    return true;
}

// Type 1 is a picture; lab files and other types are ignored here, as opnefileInLab is the way to
// open lab files.
void CResearchWindow::previewAttachedExperimentImage(QString fileName)
{
    const QString path = attachedExperimentFilePath(fileName);
    if (path.isEmpty() || !QFileInfo::exists(path) || experimentType(path) != 1)
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        qWarning() << "Failed to open image preview for" << path;
}

// Each check ends the call before any mode change, so a wrong name leaves the program in its
// current mode. The mode signal is sent before the file is opened; without the signal hub the file
// is still opened.
void CResearchWindow::opnefileInLab(QString labFile)
{
    const QString path = attachedExperimentFilePath(labFile);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qWarning() << "Lab file not found:" << labFile;
        return;
    }
    if (!isAttachedExperimentLabFile(labFile)) {
        qWarning() << "Not a lab file:" << labFile;
        return;
    }
    if (!p_MainWindow) {
        qWarning() << "Cannot open in lab: main window unavailable";
        return;
    }
    if (CSorvantaSignals::m_pGlobalSorvantaSignals)
        CSorvantaSignals::m_pGlobalSorvantaSignals->SignalStartStandardMode();
    p_MainWindow->windowsManager()->openFile(path);
}

// Writes the list as a compact JSON array, "[]" when nothing is attached. Names whose file is gone
// are left out. readPdfExperimentEntries reads the same three keys and type numbers, so the two
// have to change together.
QString CResearchWindow::buildShareExperimentsJson()
{
    QJsonArray entries;
    for (const QString &attached : qAsConst(m_attachedFileNames)) {
        const QString name = attached.trimmed();
        const QString path = attachedExperimentFilePath(name);
        if (name.isEmpty() || path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // QJsonObject keeps its keys sorted: "name", "path", "type".
        QJsonObject entry;
        entry.insert(QStringLiteral("type"), experimentType(name));
        entry.insert(QStringLiteral("path"), path);
        entry.insert(QStringLiteral("name"), name);
        entries.append(entry);
    }
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

// Replaces the list rather than adding to it: the names are cleared first, so blank or unreadable
// text leaves it empty. The signal is sent on each way out, so that listeners also learn of the
// clearing.
void CResearchWindow::applyShareExperimentsJson(QString text)
{
    m_attachedFileNames.clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        emit attachedExperimentFilesChanged();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qWarning() << "applyShareExperimentsJson: parse error:" << error.errorString();
        emit attachedExperimentFilesChanged();
        return;
    }
    const QString folder = researchResourceFolder();
    QDir().mkpath(folder);
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        QString path = entry.value(QStringLiteral("path")).toString().trimmed();
        QString name = entry.value(QStringLiteral("name")).toString().trimmed();
        // An entry may carry just one of the two fields: the path "/old/a.png" alone gives the
        // name "a.png", and the name alone gives a path in the resource folder.
        if (name.isEmpty() && !path.isEmpty())
            name = QFileInfo(path).fileName();
        // The stored name is reduced to its file-name part before either join.
        name = QFileInfo(name).fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            name.clear();
        if (path.isEmpty() && !name.isEmpty())
            path = folder + QLatin1Char('/') + name;
        // When the stored path does not exist, a file of the same name in this research's folder
        // takes its place, so "/old/a.png" is still found as "a.png" there.
        if (!QFileInfo::exists(path) && !name.isEmpty()) {
            const QString inFolder = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(inFolder))
                path = inFolder;
        }
        // Entries without a name or an existing file are dropped, and a repeated name is listed
        // once.
        if (!name.isEmpty() && QFileInfo::exists(path) && !m_attachedFileNames.contains(name))
            m_attachedFileNames << name;
    }
    emit attachedExperimentFilesChanged();
}

// Connects the logger, then writes the plan's rate, run duration and number of samples into the
// setup model and refreshes the setup window. The model stays untouched if an object is missing,
// the user stays where they are, or no status arrives.
void CResearchWindow::goToLab()
{
    CSorvantaSignals *hub = CSorvantaSignals::m_pGlobalSorvantaSignals;
    if (!hub) {
        qWarning() << "goToLab: global signals unavailable";
        return;
    }
    if (p_MainWindow && !p_MainWindow->windowsManager()->confirmExitWeather())
        return;
    // Must come before m_values is read for the sampling rate and duration further down.
    GetPlanValues();
    if (!p_MainWindow) {
        qWarning() << "goToLab: main window unavailable";
        return;
    }
    CWindowsManager *manager = p_MainWindow->windowsManager();
    CSetupWindow *setup = manager->m_pSetupWindow;
    CSetupInfo *model = setup ? setup->getSetupInfo() : nullptr;
    if (!model) {
        qWarning() << "goToLab: setup window unavailable";
        return;
    }

    if (CSettings::m_pSettings)
        CSettings::m_pSettings->m_applicationMode = 1;
    hub->SignalConnectLogger();
    hub->SignalStartStandardMode();
    manager->WaitConnection(m_goToLabWaitMs);
    // The wait can end without an answer from the logger; the flag tells the two cases apart, and
    // without a status nothing is written to the model.
    if (!model->m_bStatusReceived)
        return;

    // The plan page's own rate code is preferred. If the page is absent, or its answer is not a
    // whole number of at least 0, the code is looked up from the stored label instead.
    int rateCode = -1;
    int count = 1;
    bool fromPage = false;
    if (QQuickItem *plan = findItem(QStringLiteral("researchPlanPage"))) {
        QVariant result;
        if (callPage(plan, "goToLab", "planSamplingRateCodeForSave", &result)) {
            bool ok = false;
            const int code = result.toInt(&ok);
            if (ok && code >= 0) {
                rateCode = code;
                fromPage = true;
            }
        }
        QVariant counted;
        // Zero, negative or unreadable counts become 1, because the interval is worked out for at
        // least one variable.
        if (callPage(plan, "goToLab", "dependentVariableCountForDuration", &counted))
            count = std::max(counted.toInt(), 1);
    }
    if (!fromPage) {
        setup->createRateList(70);
        rateCode = resolveResearchRateCodeFromLabel(setup, m_values.sampling_rate);
    }
    model->m_RateCode = rateCode;

    qint64 samples = 0;
    const QString duration = m_values.duration.trimmed();
    const QStringList pieces = duration.split(QLatin1Char(':'));
    // Up to four parts split by colons, each a whole number: "1:30" passes, "1:3x" does not. Rate
    // code 0 or an unusable duration skips the calculation, giving 0 samples and leaving
    // m_RunDuration as it was.
    bool numeric = rateCode != 0 && !duration.isEmpty() && pieces.size() <= 4;
    for (const QString &piece : pieces) {
        bool ok = false;
        piece.trimmed().toInt(&ok);
        numeric = numeric && ok;
    }
    if (numeric) {
        ResearchExactTimeParts parts;
        parseResearchExactTimeParts(duration, parts);
        // Unclamped, as typed; 64 bits keep large day counts from wrapping.
        const qint64 seconds = qint64(parts.days) * 86400 + qint64(parts.hours) * 3600
            + qint64(parts.minutes) * 60 + parts.seconds;
        const double interval = researchExperimentInterval(short(rateCode), short(count), 70).interval;
        if (seconds > 0 && interval > 0) {
            // The extra 1 counts the sample at time zero: 60 seconds at an interval of 2 give 31.
            // Below one second a half is added, because the cast cuts off decimals and a quotient
            // of 99.9999 would lose a sample: 10 seconds at 0.1 give 101.5, stored as 101. The
            // result is capped since the model takes an int.
            const double value = double(seconds) / interval + 1 + (interval < 1 ? 0.5 : 0);
            samples = value >= double(INT_MAX) ? INT_MAX : qint64(value);
        }
        model->m_RunDuration = double(seconds);
    }
    model->m_NumberOfSamples = int(samples);

    // The refresh comes last, after the rate, duration and sample count have been put into the
    // model.
    setup->OnSetupSummaryChangedFromWorkbook();
    setup->updateSetupWindow(1);
    setup->durationTimeChanged(0);
}
