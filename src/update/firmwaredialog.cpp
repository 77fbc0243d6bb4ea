/*
 * Guides a logger through a firmware update as a state machine whose current step is m_state.
 * init() reads the versions on offer and starts a look for a device already in DFU mode; without
 * one the dialog goes idle (1) and judges each logger status. First-generation loggers go through
 * 5 and 7, second-generation ones through 2, 9 and 6, where an external tool writes the image. An
 * attempt succeeds when the returned logger reports at least the expected version, and it ends in
 * 10 either way. A watchdog ends an attempt that shows no progress.
 */
#include "update/firmwaredialog.h"

#include "app/failurecause.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "logger/devicedetectionmanager.h"
#include "logger/dravionmanager.h"
#include "logger/serial/qextserialenumerator.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"
#include "update/versions.h"

#include "ui_firmwaredialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <utility>

// Static, so a change to these waiting times reaches every dialog, an open one too the next time
// it starts a timer.
CFirmwareTimings CFirmwareDialog::m_timings;

namespace {

const char *const kUnchecked = ":/images/Setup/unchecked-icon.png";
const char *const kChecked = "://images/Setup/checked_icon.png";
// How a DFU device bound to the wrong driver shows among the serial ports.
const char *const kWrongDriverName = "STM32  BOOTLOADER";
constexpr int kDfuVendorId = 0x0483;
constexpr int kDfuProductId = 0xDF11;

CSorvantaSignals *hub()
{
    return CSorvantaSignals::m_pGlobalSorvantaSignals;
}

bool isWronglyBoundDfuDevice(const QextPortInfo &port)
{
    // The enumerator adds the port name after the product: "<product> (<port>)".
    const QString name = QString::fromLatin1(kWrongDriverName);
    // Name and both ids must match. "STM32  BOOTLOADER (COM7)" passes through the prefix test,
    // while a longer product name that merely begins the same way does not, since " (" has to
    // follow.
    const bool named = port.friendName == name || port.friendName.startsWith(name + QLatin1String(" ("));
    return named && port.vendorID == kDfuVendorId && port.productID == kDfuProductId;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// One sentence for a `validateFile` code other than 0.
QString fileProblem(int code, const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The codes come from validateFile(): 1 is missing, 2 is a folder or a file that does not
    // open, and what remains is 3, a file without a byte.
    switch (code) {
    case 1:
        return QCoreApplication::translate("CFirmwareDialog", "The file %1 is missing.").arg(shown);
    case 2:
        return QCoreApplication::translate("CFirmwareDialog", "The file %1 cannot be read.").arg(shown);
    default:
        return QCoreApplication::translate("CFirmwareDialog", "The file %1 is empty.").arg(shown);
    }
}

void resumePlugEvents()
{
    // Without a logic manager or a detector there is nothing to resume, and the call does nothing.
    if (p_LogicManager && p_LogicManager->m_pDeviceDetection)
        p_LogicManager->m_pDeviceDetection->setSuspendPlugEvents(false);
}

} // namespace

void CToolReport::clear()
{
    m_partial.clear();
    m_line.clear();
}

// Splits the tool's output at line ends, whatever pieces it arrives in: an unfinished line waits
// in m_partial for the next call. "abc\r\nde" hands "abc" to take(), then the empty line between
// \r and \n, and keeps "de".
void CToolReport::append(const QByteArray &bytes)
{
    int start = 0;
    for (;;) {
        int end = start;
        while (end < bytes.size() && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        // Bytes beyond kMaxLineBytes are dropped until the next line end, so a tool that writes
        // without line breaks cannot make m_partial grow without limit.
        const int room = kMaxLineBytes - m_partial.size();
        m_partial += bytes.mid(start, std::min(end - start, std::max(room, 0)));
        if (end == bytes.size())
            return;
        take(m_partial);
        m_partial.clear();
        start = end + 1;
    }
}

// Hands over a last line that came without a line end. Call it once the process has ended, or a
// half-received line is taken for a whole one.
void CToolReport::finish()
{
    take(m_partial);
    m_partial.clear();
}

void CToolReport::take(const QByteArray &line)
{
    const QString text = printableCause(QString::fromLocal8Bit(line));
    // A blank line leaves the former one in place, so m_line holds the last line with something
    // printable in it.
    if (!text.isEmpty())
        m_line = text;
}

// Takes the progress and the verify result out of one read of the tool's output. Each read is
// judged by itself, with nothing carried over from the one before; the caller keeps the running
// state.
CDfuOutputPiece CDfuOutputPiece::parse(const QByteArray &piece)
{
    CDfuOutputPiece result;
    // Cut at the first NUL byte: what follows it in the buffer is not taken as text.
    const int nul = piece.indexOf('\0');
    const QString text = QString::fromLocal8Bit(nul < 0 ? piece : piece.left(nul));
    const auto between = [&text](QString &out) {
        // The last phase in the piece is the newest. For "Download Phase (42)" open is 9, start 16
        // and end 18, which gives "42"; 7 is the length of "Phase (". A missing closing bracket
        // (end is -1) and empty brackets both fail the test below.
        const int open = text.lastIndexOf(QLatin1String("Phase ("));
        const int start = open + 7;
        const int end = text.indexOf(QLatin1Char(')'), start);
        if (open < 0 || end <= start)
            return false;
        out = text.mid(start, end - start);
        return true;
    };
    if (text.contains(QLatin1String("Download Phase ("))) {
        result.hasDownload = between(result.download);
        // A text that is no number still counts as download output; downloadIsNumber tells the
        // caller whether the percentage can be used.
        if (result.hasDownload)
            result.downloadPercent = result.download.toInt(&result.downloadIsNumber);
    }
    if (text.contains(QLatin1String("Erase Phase (")))
        result.hasErase = between(result.erase);
    // When one piece holds both messages, the error wins.
    if (text.contains(QLatin1String("Verify Error")))
        result.verify = Failed;
    else if (text.contains(QLatin1String("Verify successful")))
        result.verify = Succeeded;
    return result;
}

CFirmwareDialog::CFirmwareDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_CFirmwareDialog)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowTitleHint);
    connect(ui->updateButton, &QPushButton::clicked, this, &CFirmwareDialog::on_updateButton_clicked);
    // Both timers are one-shot: each is started anew for a listing or a returned logger, and must
    // not fire twice for the same one.
    m_listingTimeout.setSingleShot(true);
    m_versionWait.setSingleShot(true);
    connect(&m_versionWait, &QTimer::timeout, this, &CFirmwareDialog::onVersionWaitOver);
}

CFirmwareDialog::~CFirmwareDialog()
{
    // The processes are children: Qt kills them on the way out; their handlers must not run.
    for (QProcess *process : findChildren<QProcess *>())
        process->disconnect(this);
    delete ui;
}

QString CFirmwareDialog::programFolder()
{
    // Without a settings object the folder of the running executable is used instead.
    if (const CSettings *settings = CSettings::m_pSettings)
        return settings->applicationPath();
    return QCoreApplication::applicationDirPath();
}

QString CFirmwareDialog::getFirmwareFolder()
{
    return programFolder() + QStringLiteral("/bin/");
}

QString CFirmwareDialog::dfuToolPath()
{
    if (const CSettings *settings = CSettings::m_pSettings) {
        // An empty setting means the tool in the program's own dfubin folder.
        const QString configured = settings->m_dfuToolPath.value();
        if (!configured.isEmpty())
            return configured;
    }
    return programFolder() + QStringLiteral("/dfubin/DfuSeCommand.exe");
}

void CFirmwareDialog::WaitHere(int ms)
{
    // A local event loop, not a sleep: timers, process signals and logger signals are handled
    // during the wait, so the dialog may be in another state when this returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void CFirmwareDialog::setIcon(QLabel *label, const QString &path)
{
    label->setPixmap(QPixmap(path));
}

void CFirmwareDialog::init()
{
    ui->debugEdit->hide();
    m_generation = 0;

    ui->applabel->setStyleSheet(QStringLiteral("background-color: rgb(65, 150, 255);"));
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    ui->updateButton->setStyleSheet(QStringLiteral("background-color: rgb(80, 150, 180);"));
    ui->dontDisconnectLabel->setStyleSheet(QStringLiteral("background-color: rgb(255, 150, 150);"));

    for (QWidget *widget : {static_cast<QWidget *>(ui->updateButton), static_cast<QWidget *>(ui->update_progressBar),
             static_cast<QWidget *>(ui->updateStatus_text), static_cast<QWidget *>(ui->updateStatusIcon),
             static_cast<QWidget *>(ui->arrowLabel), static_cast<QWidget *>(ui->dontDisconnectLabel),
             static_cast<QWidget *>(ui->progressLabel), static_cast<QWidget *>(ui->connection_status_icon)})
        widget->hide();
    ui->connection_status_text->setText(tr("Please connect your Dravion using a USB cable"));
    ui->connection_status_text->show();

    m_recovery = false;
    m_verificationFailed = false;
    m_secondAttempt = false;

    // The workspace manager passes on each status of a plugged logger; an unplug it hears as
    // every window does. Heard without the versions too: the line still says whether one is there.
    if (CSorvantaSignals *signals_ = hub())
        connect(
            signals_, &CSorvantaSignals::LoggerDisconnected, this, &CFirmwareDialog::onLoggerDisconnected);

    // When the load fails the setup ends here: no listing process is created, no look for a DFU
    // device starts, and of the logger's signals just the unplug one above stays connected.
    if (!loadFirmwareInfo()) {
        ui->updateStatus_text->show();
        return;
    }

    if (CSorvantaSignals *signals_ = hub()) {
        connect(signals_, &CSorvantaSignals::LoggerEnteredBootLoaderMode, this,
            &CFirmwareDialog::LoggerEnteredBootLoaderMode);
        connect(signals_, &CSorvantaSignals::LoggerBootLoaderProgUpdate, this,
            &CFirmwareDialog::LoggerBootLoaderProgUpdate);
        connect(signals_, &CSorvantaSignals::LoggerBootLoaderFinished, this, &CFirmwareDialog::LoggerBootLoaderFinished);
        connect(signals_, &CSorvantaSignals::EnteredDFUMode, this, &CFirmwareDialog::LoggerEnteredDFUMode);
        connect(signals_, &CSorvantaSignals::LoggerBootDetected, this, &CFirmwareDialog::OnLoggerBootDetected);
        connect(signals_, &CSorvantaSignals::LoggerEndDetection, this, &CFirmwareDialog::OnLoggerDetection);
        connect(signals_, &CSorvantaSignals::LoggerConnected, this, &CFirmwareDialog::onLoggerConnected);
    }

    // One process object serves all listings; onDetectDFUDeviceTimer() starts it again only when
    // the former run has ended.
    m_pDetectProcess = new QProcess(this);
    connect(m_pDetectProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        &CFirmwareDialog::on_DetectDFUDeviceProcExit);
    connect(m_pDetectProcess, &QProcess::readyReadStandardOutput, this, &CFirmwareDialog::on_readyDetectProcessOutput);
    connect(m_pDetectProcess, &QProcess::errorOccurred, this, &CFirmwareDialog::on_DetectDFUDeviceError);
    connect(m_pDetectProcess, &QProcess::readyReadStandardError, this,
        [this] { m_listingReport.append(m_pDetectProcess->readAllStandardError()); });
    connect(&m_listingTimeout, &QTimer::timeout, this, [this] {
        // start() may report a failed start before it returns, and startListing() starts this
        // timer after it. The timer can then run out with no process left to kill.
        if (m_pDetectProcess->state() != QProcess::NotRunning) {
            Log(QStringLiteral("\nDFU listing timed out"));
            // Set before kill(): the process then reports a crash, and on_DetectDFUDeviceError()
            // needs the flag to tell a timeout from a tool that died by itself.
            m_listingTimedOut = true;
            m_pDetectProcess->kill();
        }
    });
    connect(&m_watchdog, &QTimer::timeout, this, &CFirmwareDialog::checkAlive);
    connect(&m_detectionTimer, &QTimer::timeout, this, &CFirmwareDialog::onDetectDFUDeviceTimer);
    // Sender and receiver are the same object, so an emit runs nextStateAction() at once: code
    // after an emit already sees the new state.
    connect(this, &CFirmwareDialog::DoNextStateSignal, this, &CFirmwareDialog::nextStateAction);
    // The opening look for a logger already in DFU mode. Logger statuses that come before it ends
    // are held back by updateConnectionStatus().
    emit DoNextStateSignal(3);

    ui->updateStatus_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_reconnected = false;
}

// Reads the version numbers and image names from firmwareInfo.qsf and stops at the first problem,
// with its cause in words. The returns before ImageError is set concern the versions, the later
// ones the images.
CFirmwareInfo CFirmwareInfo::load(const QString &folder)
{
    const auto text = [](const char *source) { return QCoreApplication::translate("CFirmwareDialog", source); };

    CFirmwareInfo result;
    const QString infoPath = folder + QStringLiteral("firmwareInfo.qsf");
    if (const int code = CFirmwareDialog::validateFile(infoPath)) {
        result.cause = fileProblem(code, infoPath);
        return result;
    }
    QSettings info(infoPath, QSettings::IniFormat);
    info.beginGroup(QStringLiteral("Versions"));
    // The order is fixed: loadFirmwareInfo() takes index 0 and 1 as the first generation's
    // firmware, 2 and 3 as its boot loader, and 4 and 5 as the second generation's firmware.
    const char *const keys[6] = {"firmware_version_major", "firmware_version_minor", "bootloader_version_major",
        "bootloader_version_minor", "firmware_version_dravion2_major", "firmware_version_dravion2_minor"};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const QVariant value = info.value(QLatin1String(keys[i]));
        result.versions[i] = value.toString().trimmed().toInt(&ok);
        // A missing key and a text that is no whole number end the load alike; a silent 0 would
        // pass for a very old version on offer.
        if (!value.isValid() || !ok) {
            result.cause = text("The file %1 has no whole number for \"%2\".")
                               .arg(QDir::toNativeSeparators(infoPath), QLatin1String(keys[i]));
            return result;
        }
    }
    // The names come from a file: only a name inside the firmware folder is taken, as for videos.
    const auto imageName = [&info](const char *key) {
        // fileName() drops any folder part: "../other/a.dfu" becomes "a.dfu". The names "." and
        // ".." survive that step, so they are turned into an empty name, which the loop below
        // refuses for the images it covers.
        const QString name = QFileInfo(info.value(QLatin1String(key)).toString()).fileName();
        return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
    };
    result.firmwareFile = imageName("firmware_file");
    result.bootloaderDfuFile = imageName("bootloader_dfu_file");
    result.bootloaderBinFile = imageName("bootloader_bin_file");
    result.dravion2DfuFile = imageName("bootloader_dravion2_dfu_file");
    result.dravion2BinFile = imageName("bootloader_dravion2_bin_file");
    // From here on the versions are known and just an image can be at fault;
    // checkNeedsFirmwareUpdate() relies on this difference.
    result.error = ImageError;
    // The two .bin names are not in this list, so an empty or wrong one does not fail the load.
    const std::pair<const char *, QString> images[] = {{"firmware_file", result.firmwareFile},
        {"bootloader_dfu_file", result.bootloaderDfuFile}, {"bootloader_dravion2_dfu_file", result.dravion2DfuFile}};
    for (const auto &image : images) {
        // An empty name would name the folder itself.
        if (image.second.isEmpty()) {
            result.cause = text("The file %1 names no image file for \"%2\".")
                               .arg(QDir::toNativeSeparators(infoPath), QLatin1String(image.first));
            return result;
        }
        if (const int code = CFirmwareDialog::validateFile(folder + image.second)) {
            result.cause = fileProblem(code, folder + image.second);
            return result;
        }
    }
    result.error = NoError;
    return result;
}

bool CFirmwareDialog::loadFirmwareInfo()
{
    m_newestFwVersion = 0;
    m_newestBlVersion = 0;

    const CFirmwareInfo info = CFirmwareInfo::load(getFirmwareFolder());
    if (info.error != CFirmwareInfo::NoError) {
        // Set before the box: a logger status that arrives while it is open must not be judged
        // against versions that were never read.
        m_infoFailed = true;
        displayError(info.error,
            tr("Quvarin cannot tell whether an update is available for your Dravion.") + QLatin1Char(' ') + info.cause);
        return false;
    }
    const int *v = info.versions;
    m_newestFwVersion = CVersions::firmwareNumber(v[0], v[1]);
    m_newestBlVersion = CVersions::firmwareNumber(v[2], v[3]);
    m_newestDravion2Version = CVersions::firmwareNumber(v[4], v[5]);
    m_newestDravion2Major = v[4];
    m_newestDravion2Minor = v[5];
    m_firmwareFile = info.firmwareFile;
    m_bootloaderDfuFile = info.bootloaderDfuFile;
    m_bootloaderBinFile = info.bootloaderBinFile;
    m_dravion2DfuFile = info.dravion2DfuFile;
    m_dravion2BinFile = info.dravion2BinFile;
    return true;
}

bool CFirmwareDialog::checkNeedsFirmwareUpdate(double loggerVersion)
{
    // The versions are enough here: a bad image is the wizard's to report.
    const CFirmwareInfo info = CFirmwareInfo::load(getFirmwareFolder());
    if (info.error == CFirmwareInfo::InfoError)
        return false;
    // Compared in hundredths: the logger's number is major + minor / 100.
    const int newest = CVersions::firmwareNumber(info.versions[4], info.versions[5]);
    // Rounded, not cut off: 4.35 * 100 lies just under 435 in a double, and a plain conversion to
    // int would give 434, an older version than the logger has.
    const int logger = qRound(loggerVersion * 100.0);
    // Asks for the wizard when the offer is newer and the logger runs 3.00 or later. An equal
    // version, say 310 against 310, is no reason to launch it.
    if (!(newest > logger && logger >= CVersions::firmwareNumber(3, 0)))
        return false;
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalLaunchFirmwareUpdate();
    return true;
}

// Returns 0 for a file that opens and holds at least one byte. fileProblem() turns the other codes
// into text, so the two have to change together.
int CFirmwareDialog::validateFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists())
        return 1;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return 2;
    // An empty file opens without complaint and is found out here, by asking for its first bytes.
    if (file.peek(3).isEmpty())
        return 3;
    return 0;
}

// Shows the failure in the status line and in a box. A code without a text here returns before
// either, so a new code needs its own case.
void CFirmwareDialog::displayError(int code, const QString &cause)
{
    QString text;
    switch (code) {
    case 1:
        text = tr("Error loading firmware information.");
        break;
    case 2:
        text = tr("Error loading firmware update file.");
        break;
    case 3:
        text = tr("Error loading bootloader update file.");
        break;
    case 4:
        text = tr("Error opening bootloader update file.");
        break;
    default:
        return;
    }
    if (!cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    // Written and repainted first, so that the text already stands behind the box while it is
    // open.
    ui->updateStatus_text->setText(text);
    ui->updateStatus_text->repaint();
    CPrompt::critical(this, QString(), text, QMessageBox::Ok);
}

// Takes each logger status and decides by m_state what it means: the verdict on an update,
// something to hold until the look is over, or the offer on the idle page. The order of the tests
// matters, since the first that fits returns.
void CFirmwareDialog::updateConnectionStatus(bool connected, int fwMajor, int fwMinor, int blMajor, int blMinor)
{
    if (m_infoFailed) {
        // No verdict without the versions on offer, but the line says whether the logger is there.
        ui->connection_status_text->setText(
            connected ? tr("Dravion is connected") : tr("Please connect your Dravion using a USB cable"));
        return;
    }
    // A status with major 0 tells no version and decides nothing: the version wait goes on until a
    // real one comes or the time is over.
    if (connected && m_reconnected && fwMajor != 0 && (m_state == 6 || m_state == 7)) {
        // The updated logger's first status since it came back.
        judgeReturnedFirmware(fwMajor, fwMinor);
        return;
    }
    if (connected && (m_state == 5 || m_state == 6)) {
        if (m_needsBlUpdate)
            emit DoNextStateSignal(8);
        return;
    }
    if (m_state == 3) {
        // The opening look for a logger in DFU mode is still running: a connected logger must
        // not be asked for again when it ends.
        m_heldStatus = HeldStatus { connected, fwMajor, fwMinor, blMajor, blMinor };
        // Meanwhile the line says whether a logger is there.
        ui->connection_status_text->setText(
            connected ? tr("Dravion is connected") : tr("Please connect your Dravion using a USB cable"));
        return;
    }
    // Outside idle the page shows progress or a result, which a passing status must not overwrite.
    if (m_state != 1)
        return;

    ui->connection_status_icon->show();
    ui->connection_status_text->show();
    ui->update_progressBar->hide();

    if (!connected) {
        ui->connection_status_text->setText(tr("Please connect your Dravion using a USB cable"));
        setIcon(ui->connection_status_icon, QString::fromLatin1(kUnchecked));
        for (QWidget *widget : {static_cast<QWidget *>(ui->updateButton),
                 static_cast<QWidget *>(ui->update_progressBar), static_cast<QWidget *>(ui->progressLabel),
                 static_cast<QWidget *>(ui->updateStatus_text), static_cast<QWidget *>(ui->updateStatusIcon),
                 static_cast<QWidget *>(ui->arrowLabel), static_cast<QWidget *>(ui->dontDisconnectLabel)})
            widget->hide();
        return;
    }

    // Cleared for each status, because another logger may have been plugged in since the last one.
    m_needsFwUpdate = false;
    m_needsBlUpdate = false;
    m_loggerBlVersion = CVersions::firmwareNumber(blMajor, blMinor);
    m_loggerFwVersion = CVersions::firmwareNumber(fwMajor, fwMinor);
    const QString version = CVersions::firmwareText(m_loggerFwVersion);
    // Major 3 and up is the second generation, 1 and 2 the first; 0 means no version was told, and
    // then no comparison is made below.
    m_generation = fwMajor >= 3 ? 2 : (fwMajor >= 1 ? 1 : 0);
    updateTitle();
    QString line = tr("Dravion is connected");
    if (fwMajor != 0)
        line += QStringLiteral(" (") + tr("Version") + QLatin1Char(' ') + version + QLatin1Char(')');
    setIcon(ui->connection_status_icon, QString::fromLatin1(kChecked));

    // Without a comparison there is no verdict: only the version, where one was told.
    bool upToDate = false;
    if (m_generation == 2) {
        // With 3.10 on offer (310), a logger at 3.05 (305) gets the update button; one at 3.10 or
        // newer counts as up to date.
        m_needsFwUpdate = m_newestDravion2Version > m_loggerFwVersion;
        upToDate = !m_needsFwUpdate;
        if (m_needsFwUpdate)
            Log(QStringLiteral("Needs Dravion 2 FW Update"));
    } else if (m_generation == 1) {
        // Compared, but not offered: a first-generation logger is updated from its boot loader.
        const bool firmwareBehind = m_newestFwVersion > m_loggerFwVersion;
        const bool bootloaderBehind = m_newestBlVersion > m_loggerBlVersion;
        if (firmwareBehind)
            Log(QStringLiteral("Needs Dravion FW Update"));
        if (bootloaderBehind)
            Log(QStringLiteral("Needs BL Update"));
        upToDate = !firmwareBehind && !bootloaderBehind;
    }

    // Reached without a version, and by a first-generation logger that is behind: the page names
    // the firmware where it is known but shows no button.
    if (!m_needsFwUpdate && !upToDate) {
        ui->updateStatus_text->setText(fwMajor != 0 ? tr("Your Dravion runs firmware %1.").arg(version)
                                                    : tr("Your Dravion did not tell its firmware version."));
        ui->updateStatus_text->show();
        ui->arrowLabel->hide();
        ui->updateStatusIcon->hide();
        ui->updateButton->hide();
    } else if (m_needsFwUpdate) {
        if (CSettings::weatherMode())
            ui->updateStatus_text->setText(
                tr("A new update is available for your Dravion. \nThis Dravion firmare does not support some Weather "
                   "Station features.\nPlease install the newest version."));
        else
            ui->updateStatus_text->setText(tr("A new update is available for your Dravion"));
        ui->updateButton->show();
        ui->updateStatus_text->show();
        ui->updateStatusIcon->show();
        ui->arrowLabel->show();
        setIcon(ui->updateStatusIcon, QString::fromLatin1(kUnchecked));
    } else {
        ui->updateStatus_text->setText(tr("Your Dravion is up to date."));
        ui->updateStatus_text->show();
        ui->arrowLabel->show();
        setIcon(ui->updateStatusIcon, QString::fromLatin1(kChecked));
        ui->updateStatusIcon->show();
        ui->updateButton->hide();
    }
    ui->connection_status_text->setText(line);
}

void CFirmwareDialog::updateTitle()
{
    // Without a known generation the title names no version. The second generation's minor number
    // is padded to two digits, so 3 and 5 read 3.05.
    QString title = tr("Dravion update tool");
    if (m_generation == 1)
        title += QLatin1Char(' ') + CVersions::firmwareText(m_newestFwVersion);
    else if (m_generation == 2)
        title += QString::asprintf(" %d.%02d", m_newestDravion2Major, m_newestDravion2Minor);
    ui->applabel->setText(title);
}

void CFirmwareDialog::Log(const QString &text)
{
    ui->debugEdit->appendPlainText(text);
    ui->debugEdit->update();
}

void CFirmwareDialog::UpdateProgressBar(int value)
{
    // A late report after the end must not bring the hidden bar back.
    if (m_state == 10)
        return;
    ui->update_progressBar->show();
    ui->update_progressBar->setValue(value);
}

// Sets m_state and keeps the watchdog in step with it: states 1 and 10 are at rest and stop it,
// the others make sure it runs. Assigning m_state directly would leave an update without that
// guard.
void CFirmwareDialog::setState(int state)
{
    m_state = state;
    if (state == 1 || state == 10) {
        // Nothing is under way any more: no listing may end it a second time.
        m_attemptRunning = false;
        m_watchdog.stop();
        m_detectionTimer.stop();
    } else if (!m_watchdog.isActive()) {
        // A running watchdog keeps its beat through a state change. A newly started one begins
        // with m_alive set, so its first tick does not report a failure.
        m_alive = true;
        m_watchdog.start(m_timings.watchdogMs);
    }
}

void CFirmwareDialog::on_updateButton_clicked()
{
    // State 2 has to stand before SignalStartDFUMode() goes out: LoggerEnteredDFUMode() does not
    // follow up the logger's answer in other states.
    setState(2);
    Log(QStringLiteral("Update Clicked."));
    ui->updateButton->hide();
    ui->connection_status_icon->hide();
    ui->connection_status_text->hide();
    ui->dravion_image->hide();
    // A new attempt gets its one repetition back.
    m_secondAttempt = false;

    // A missing image ends the attempt where the wizard can be closed again. A second-generation
    // logger is written with its DFU image, not the first generation's.
    const QString image = getFirmwareFolder() + (m_generation == 2 ? m_dravion2DfuFile : m_firmwareFile);
    const int imageProblem = m_needsFwUpdate ? validateFile(image) : 0;
    if (imageProblem) {
        ui->debugEdit->setPlainText(image);
        displayError(2, fileProblem(imageProblem, image));
        // Stops the watchdog that setState(2) started; left running, it would later put a second
        // failure over this one.
        setState(10);
        return;
    }
    if (m_needsBlUpdate && !QFileInfo::exists(getFirmwareFolder() + m_bootloaderDfuFile)) {
        ui->debugEdit->setPlainText(getFirmwareFolder() + m_bootloaderDfuFile);
        displayError(3);
        setState(10);
        return;
    }

    // From here a failed listing is reported as a failed update; without the flag the dialog would
    // quietly go idle.
    m_attemptRunning = true;
    m_alive = true;
    // Started again, so that the logger has a whole interval to answer, counted from here.
    m_watchdog.start(m_timings.watchdogMs);
    ui->update_progressBar->setValue(0);
    ui->update_progressBar->show();
    ui->updateStatus_text->setText(tr("Updating Your Dravion..."));
    ui->dontDisconnectLabel->show();

    if (m_needsFwUpdate) {
        Log(QStringLiteral("Update FW."));
        // The second generation is asked to enter DFU mode, and its answer moves state 2 to 9. If
        // none comes, checkAlive() ends the attempt with the message it has for state 2.
        if (m_generation == 2) {
            if (CSorvantaSignals *signals_ = hub())
                signals_->SignalStartDFUMode();
        } else if (QFileInfo::exists(getFirmwareFolder() + m_firmwareFile)) {
            if (p_LogicManager)
                p_LogicManager->m_FirmwareFile.setFileName(getFirmwareFolder() + m_firmwareFile);
            if (CSorvantaSignals *signals_ = hub())
                signals_->SignalUserFirmwareUpdate();
        }
    } else if (m_needsBlUpdate) {
        Log(QStringLiteral("Update BL."));
        setState(8);
        if (CSorvantaSignals *signals_ = hub())
            signals_->SignalStartDFUMode();
    }
}

void CFirmwareDialog::LoggerEnteredBootLoaderMode()
{
    Log(QStringLiteral("\nLoggerEnteredBootLoaderMode"));
    if (m_state == 1)
        OnLoggerBootDetected();
}

void CFirmwareDialog::OnLoggerBootDetected()
{
    m_alive = true;
    const QString image = getFirmwareFolder() + m_firmwareFile;
    // Without the image there is nothing to send, and outside idle something else is under way, so
    // a repeated signal starts no second transfer.
    if (!QFileInfo::exists(image) || m_state != 1)
        return;
    ui->updateStatus_text->setText(tr("Updating Firmware..."));
    m_needsFwUpdate = true;
    // Left set from an earlier update, m_reconnected would make loggerBack() return at once and
    // the next status in state 7 would be judged too early. A version wait still running could
    // fail the new attempt.
    m_reconnected = false;
    m_versionWait.stop();
    m_expectedVersion = m_newestFwVersion;
    ui->updateStatus_text->show();
    ui->updateStatusIcon->show();
    ui->arrowLabel->show();
    ui->update_progressBar->show();
    setState(5);
    m_attemptRunning = true;
    if (p_LogicManager) {
        // The image is named before the request is made, so a transfer that starts at once finds
        // it.
        p_LogicManager->m_FirmwareFile.setFileName(image);
        if (CDravionManager *dravion = p_LogicManager->m_pDravionManager)
            dravion->EnterBootloaderInfoModeReq();
    }
}

void CFirmwareDialog::LoggerBootLoaderProgUpdate(int value, QString)
{
    UpdateProgressBar(value >= 100 && m_needsBlUpdate ? 95 : value);
    // Each report counts as progress for checkAlive(), even when the value has not changed.
    m_alive = true;
}

void CFirmwareDialog::LoggerBootLoaderFinished(int result)
{
    // 0: the logger did not accept the image (its checksum or size did not match). Its coming
    // back then proves nothing: it runs what it had, or nothing.
    if (result == 0) {
        Log(QStringLiteral("\nLoggerBootLoaderFinished: the logger refused the image"));
        onUpdateFailed(tr("Your Dravion did not accept the firmware image."));
        return;
    }
    // The transfer is over but not yet a success: state 7 waits for the logger to come back and
    // tell its version.
    setState(7);
}

void CFirmwareDialog::OnLoggerDetection(bool found)
{
    // Detection may end at other times too; it says something about the update only after a
    // first-generation transfer.
    if (m_state != 7)
        return;
    if (!found) {
        Log(QStringLiteral("\nOnLoggerDetection"));
        onUpdateFailed(tr("Your Dravion was not found after the update."));
    } else {
        // The reprogrammed logger answered: the version it tells decides.
        loggerBack();
    }
}

void CFirmwareDialog::updateBootloader()
{
    setState(8);
    if (CSorvantaSignals *signals_ = hub())
        signals_->SignalStartDFUMode();
}

void CFirmwareDialog::dropProcess(QProcess *process)
{
    if (!process)
        return;
    // Disconnected first, because kill() makes the process emit signals that would be taken for
    // the outcome of the current attempt. Receivers other than this dialog stay connected.
    // deleteLater() allows a call from one of the process's own signals.
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning)
        process->kill();
    process->deleteLater();
}

void CFirmwareDialog::onUpdateFinished()
{
    if (m_pUpdateProcess && m_pUpdateProcess->state() != QProcess::NotRunning) {
        dropProcess(m_pUpdateProcess);
        m_pUpdateProcess = nullptr;
    }
    if (m_state == 1)
        return;
    UpdateProgressBar(100);
    // When nextStateAction(10) leads here, setState(10) has already run, so the watchdog is off
    // during this pause.
    CLogicManager::WaitHere(m_timings.finishWaitMs);
    ui->update_progressBar->hide();
    ui->progressLabel->hide();
    ui->updateStatus_text->setText(tr("Update Succeeded."));
    setIcon(ui->updateStatusIcon, QString::fromLatin1(kChecked));
    ui->dontDisconnectLabel->hide();
    setState(10);
}

void CFirmwareDialog::endAttempt()
{
    // A tool still running must not report on an attempt that has already ended; the plug
    // detector, quiet while the tool ran, hears the logger again.
    if (m_pUpdateProcess && m_pUpdateProcess->state() != QProcess::NotRunning) {
        dropProcess(m_pUpdateProcess);
        m_pUpdateProcess = nullptr;
        resumePlugEvents();
    }
    m_detectionTimer.stop();
    ui->update_progressBar->hide();
    ui->progressLabel->hide();
    ui->dontDisconnectLabel->hide();
}

void CFirmwareDialog::onUpdateFailed(const QString &cause)
{
    // Told while recovering too: the logger was being written, and going back to idle hid that.
    showUpdateFailed(cause,
        tr("Unplug the DravionII from the USB cable,\n\nPress a long press on the button for 3 seconds - the "
           "DravionII is on when a light turns back on.\n\nconnect it back to the USB and run an experiment"));
    setIcon(ui->connection_status_icon, QString::fromLatin1(kChecked));
}

// Gives other advice than onUpdateFailed(): the logger was not found in update mode, so the text
// first has the user look for a light, and the connection icon is left unchecked.
void CFirmwareDialog::onUpdateFailedToDetectDFU(const QString &cause)
{
    showUpdateFailed(cause,
        tr("Unplug the DravionII from the USB cable, if you see light, plug it back in.\n\nOtherwise, when there "
           "is no light, press a long press on the button for 3 seconds - the DravionII is on when a light turns "
           "back on. \n\nThen Plug it back to the USB and update again if needed"));
    setIcon(ui->connection_status_icon, QString::fromLatin1(kUnchecked));
    ui->connection_status_icon->show();
}

void CFirmwareDialog::checkAlive()
{
    // A tick clears the flag, and the next one fails the update if nothing has set it since.
    // Progress just before a tick therefore allows about one interval of silence, progress just
    // after it nearly two.
    if (m_alive)
        m_alive = false;
    else if (m_state == 2)
        onUpdateFailed(tr("Your Dravion did not answer the request to enter update mode."));
    else
        onUpdateFailed(tr("The update stopped making progress."));
}

void CFirmwareDialog::closeEvent(QCloseEvent *event)
{
    // Both ways of leaving, this handler and done(), ask mayClose() first, and a refusal leaves
    // the dialog as it is.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // The base class handler is not called: it would go through reject() to done(), which releases
    // the dialog as well.
    event->accept();
    release();
}

void CFirmwareDialog::done(int result)
{
    if (!mayClose())
        return;
    QDialog::done(result);
    release();
}

// Destroys the dialog later, from the event loop, because its callers are still running in it. A
// plain pointer to the dialog must not be used after that.
void CFirmwareDialog::release()
{
    CLogicManager::WaitHere(m_timings.closeWaitMs);
    // Released: the workspace manager's reference reads null and the next request makes a new one.
    deleteLater();
}

void CFirmwareDialog::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Alt with a double click brings up the log that init() hides.
    if (event->modifiers() & Qt::AltModifier)
        ui->debugEdit->show();
    QDialog::mouseDoubleClickEvent(event);
}

void CFirmwareDialog::nextStateAction(int state)
{
    // The state is set before its work starts, so a handler that runs during that work already
    // judges by the new one.
    setState(state);
    Log(QStringLiteral("nextStateAction ") + QString::number(state));
    // A held status is taken out on leaving state 3, whatever comes next, but used just for idle.
    // Going on to 4 drops it, because the recovery decides from there.
    if (state != 3) {
        // Back to idle from the look: the status that came meanwhile is the logger's.
        const std::optional<HeldStatus> held = std::exchange(m_heldStatus, std::nullopt);
        if (held && state == 1)
            updateConnectionStatus(held->connected, held->fwMajor, held->fwMinor, held->blMajor, held->blMinor);
    }
    switch (state) {
    case 3:
        CheckLoggerInDFUMode();
        break;
    case 4:
        Log(QStringLiteral("\nlogger was detected in DFU mode "));
        m_recovery = true;
        // Marks the recovery as an attempt, so that a later failed listing is shown and does not
        // end in idle.
        m_attemptRunning = true;
        ui->updateStatus_text->setText(tr("Device Recovering... please wait. \r\nDo not disconnect the device."));
        ui->updateStatus_text->show();
        setIcon(ui->updateStatusIcon, QString::fromLatin1(kUnchecked));
        ui->connection_status_text->setText(QStringLiteral("Dravion is connected (recovery)"));
        setIcon(ui->connection_status_icon, QString::fromLatin1(kChecked));
        WaitHere(m_timings.recoveryWaitMs);
        emit DoNextStateSignal(6);
        break;
    case 6:
        // State 6 stands during this delay. doUpdateDravion2Firmware() looks at the state again
        // when it starts, as the attempt may have ended by then.
        QTimer::singleShot(m_timings.downloadDelayMs, this, &CFirmwareDialog::on_doUpdateDravion2Firmware);
        break;
    case 9:
        // Each wait for the logger starts with a full count of listings, whatever an earlier look
        // has used.
        m_detectionCounter = 0;
        m_detectionTimer.start(m_timings.detectionMs);
        break;
    case 10:
        onUpdateFinished();
        break;
    case 11:
        // Ends where the failure stays in view: idle, the next status would put the offer over it.
        onUpdateFailed(tr("Your Dravion did not come back after the update."));
        break;
    default:
        break;
    }
}

// --- Second-generation transfer ---

void CFirmwareDialog::CheckLoggerInDFUMode()
{
    m_recovery = false;
    m_detectionCounter = 0;
    // A single tick: unlike state 9, the look does not repeat by itself; Retry in
    // showWrongDriverBox() starts the repeating timer.
    QTimer::singleShot(m_timings.firstListingMs, this, &CFirmwareDialog::onDetectDFUDeviceTimer);
}

void CFirmwareDialog::onDetectDFUDeviceTimer()
{
    Log(QStringLiteral("\nonDetectDFUDeviceTimer *****"));
    if (!m_pDetectProcess)
        return;
    // A tick during a running listing is skipped before the counter, so a slow tool does not use
    // up the tries.
    if (m_pDetectProcess->state() != QProcess::NotRunning) {
        Log(QStringLiteral("\nonDetectDFUDeviceTimer running already"));
        return;
    }
    // Each counted tick feeds the watchdog; ending this wait is left to the counter below.
    m_alive = true;
    ++m_detectionCounter;
    if (m_state == 10)
        m_detectionTimer.stop();
    // Ten listings are made at most: the eleventh counted tick gives up.
    if (m_detectionCounter > 10) {
        m_detectionTimer.stop();
        Log(QStringLiteral("\nonDetectDFUDeviceTimer dfuDetetctionCounter > 10"));
        // A tool that cannot look (its helper missing, say) tells why on its standard error.
        QString cause = tr("Your Dravion did not enter update mode, so its firmware was not changed.");
        // startListing() empties the report each time, so this line is from the latest listing and
        // not from an earlier one.
        if (!m_listingReport.line().isEmpty())
            cause += QLatin1Char(' ') + tr("The update tool reports: %1").arg(m_listingReport.line());
        onUpdateFailedToDetectDFU(cause);
        return;
    }
    startListing();
}

void CFirmwareDialog::startListing()
{
    m_listingReport.clear();
    // The tool runs in the program's dfubin folder even when dfuToolPath() names a configured one
    // elsewhere.
    m_pDetectProcess->setWorkingDirectory(programFolder() + QStringLiteral("/dfubin/"));
    m_pDetectProcess->start(dfuToolPath(), {QStringLiteral("-l")});
    m_listingTimeout.start(m_timings.listingTimeoutMs);
}

void CFirmwareDialog::on_readyDetectProcessOutput()
{
}

void CFirmwareDialog::on_DetectDFUDeviceProcExit(int exitCode, QProcess::ExitStatus status)
{
    m_listingTimeout.stop();
    // What is still buffered has to be read before finish() closes the last line, or the cause
    // could be lost.
    m_listingReport.append(m_pDetectProcess->readAllStandardError());
    m_listingReport.finish();
    Log(QStringLiteral("on_DetectDFUDeviceProcExit ") + QString::number(exitCode));
    // A listing that crashed or was killed has no count; its error report handles it.
    if (status != QProcess::NormalExit)
        return;
    // The look (3) and the wait (9) are the states that want an answer; a listing that ends after
    // its attempt did must not set it going again.
    if (m_state != 3 && m_state != 9)
        return;
    // The exit code is read as the number of devices found. From 3 the way goes through recovery
    // (4); from 9 a second-generation logger goes straight to the download (6).
    if (exitCode >= 1) {
        m_detectionTimer.stop();
        emit DoNextStateSignal(m_state == 3 ? 4 : (m_generation == 2 ? 6 : 5));
        return;
    }
    // No device may also mean one bound to the wrong driver. The box returns true when it has
    // dealt with the case, and then nothing more is to be done here.
    if (!showWrongDriverBox())
        onNoDfuDevice();
}

void CFirmwareDialog::onNoDfuDevice()
{
    // Waiting for the logger to appear in DFU mode: the ticks go on, and the last one gives up
    // with its cause. Going idle here put the offer back as if nothing had been tried.
    if (m_state == 9)
        return;
    // Reached in state 3 during an update, as when a repetition after a failed verification looks
    // for the logger again. Without an attempt the look just ends in idle.
    if (m_attemptRunning) {
        onUpdateFailedToDetectDFU(tr("Your Dravion was no longer found in update mode."));
        return;
    }
    emit DoNextStateSignal(1);
}

bool CFirmwareDialog::showWrongDriverBox()
{
    const QString cancelled =
        tr("The update was cancelled: the driver for your Dravion's update mode is not the right one.");
    bool shown = false;
    for (const QextPortInfo &port : QextSerialEnumerator::getPorts()) {
        if (!isWronglyBoundDfuDevice(port))
            continue;
        shown = true;
        // Stopped so that no tick starts a listing behind the open box; Retry starts it again.
        m_detectionTimer.stop();
        // Kept for a comparison after the box, whose event loop lets other handlers change the
        // state.
        const int askedIn = m_state;
        for (;;) {
            const QMessageBox::StandardButton answer = CPrompt::warning(this, tr("Quvarin"),
                tr("The device driver needed to update the firmware of your Dravion is not selected properly. To "
                   "learn how to select the propper device driver press the Help button. After selecting the correct "
                   "device driver you can press the Retry button to try again."),
                QMessageBox::Help | QMessageBox::Retry | QMessageBox::Abort);
            // The wizard moved on while the box was open (its watchdog ended the update): what it
            // shows now stands, whatever the answer.
            if (m_state != askedIn)
                return true;
            if (answer == QMessageBox::Help) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(programFolder() + QStringLiteral("/Help/driverupdate.pdf")));
                // Help settles nothing yet: the same box comes up again after the document is
                // opened.
                continue;
            }
            if (answer == QMessageBox::Retry) {
                // The emit also resets the tick counter through CheckLoggerInDFUMode(), so a retry
                // gets its full number of listings.
                emit DoNextStateSignal(3);
                m_detectionTimer.start(m_timings.detectionMs);
                return true;
            }
            if (answer == QMessageBox::Abort) {
                onUpdateFailed(cancelled);
                return true;
            }
            // Another answer, such as a closed box, leaves this port and goes on to the next.
            break;
        }
    }
    // A box left without an answer during an update ends it as Abort does: its timer is stopped.
    if (shown && m_attemptRunning) {
        onUpdateFailed(cancelled);
        return true;
    }
    // No box was shown, or one was closed while no update ran: the caller handles both as no
    // device.
    return false;
}

void CFirmwareDialog::on_DetectDFUDeviceError(QProcess::ProcessError error)
{
    // A failed start is not followed by finished(), so the timeout is stopped here as well.
    m_listingTimeout.stop();
    Log(QStringLiteral("on_DetectDFUDeviceError ") + QString::number(int(error)));
    // Read and cleared before the returns below; left set, it would make the next crash look like
    // a timeout.
    const bool timedOut = std::exchange(m_listingTimedOut, false);
    if (m_state != 3 && m_state != 9)
        return;
    if (!m_attemptRunning) {
        // The look at the opening: nothing was asked for, the wizard just goes idle.
        emit DoNextStateSignal(1);
        return;
    }
    if (error == QProcess::FailedToStart)
        onUpdateFailed(tr("The update tool %1 could not be started.").arg(QDir::toNativeSeparators(dfuToolPath())));
    else if (timedOut)
        onUpdateFailed(tr("The update tool did not answer in time."));
    else
        onUpdateFailed(tr("The update tool stopped unexpectedly."));
}

void CFirmwareDialog::LoggerEnteredDFUMode()
{
    Log(QStringLiteral("\nLoggerEnteredDFUMode **"));
    // Just the request made by the update button is followed up; in other states the signal is
    // logged and nothing more.
    if (m_state != 2)
        return;
    emit DoNextStateSignal(9);
}

void CFirmwareDialog::on_doUpdateDravion2Firmware()
{
    doUpdateDravion2Firmware();
}

void CFirmwareDialog::doUpdateDravion2Firmware()
{
    Log(QStringLiteral("doUpdateDravion2Firmware  "));
    // The call comes from a delayed timer, so the attempt may have ended (10) in the meantime, and
    // no image may be written after a result is shown.
    if (m_state == 9 || m_state == 10)
        return;
    // Nothing from a former download may count for this one: m_reconnected left set would let a
    // status pass as the verdict, and m_downloadDone would accept a logger before the tool has
    // finished.
    m_reconnected = false;
    m_downloadDone = false;
    m_versionWait.stop();
    m_expectedVersion = m_newestDravion2Version;
    m_downloadReport.clear();
    // Checked again here: a recovery or a repetition reaches this without the update button.
    const QString image = getFirmwareFolder() + m_dravion2DfuFile;
    if (const int problem = validateFile(image)) {
        onUpdateFailed(fileProblem(problem, image));
        return;
    }
    // A former process is cut off and killed before the new one takes its place, so two tools of
    // this dialog do not write at once.
    dropProcess(m_pUpdateProcess);
    m_pUpdateProcess = new QProcess(this);
    // A fixed copy for the lambda below, which compares it with the member: a failed start of a
    // process that has been replaced is then ignored.
    QProcess *process = m_pUpdateProcess;
    // Both signals lead to the same slot, which just collects standard error; the outcome is
    // decided in on_dravion2UpdateProcExit().
    connect(process, &QProcess::readyReadStandardError, this, &CFirmwareDialog::on_dravion2UpdateProcessError);
    connect(process, &QProcess::errorOccurred, this, &CFirmwareDialog::on_dravion2UpdateProcessError);
    connect(process, &QProcess::readyReadStandardOutput, this, &CFirmwareDialog::on_dravion2UpdateProcessOutput);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        &CFirmwareDialog::on_dravion2UpdateProcExit);
    // A tool that cannot start never finishes: that is a failed download too.
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_pUpdateProcess)
            on_dravion2UpdateProcExit(-1, QProcess::CrashExit);
    });

    // The plug detector must not take the logger's re-enumeration in DFU mode for a new logger;
    // the workspace manager clears the flag when the tool has ended.
    if (p_LogicManager && p_LogicManager->m_pDeviceDetection)
        p_LogicManager->m_pDeviceDetection->setSuspendPlugEvents(true);
    if (m_pMainWindow) {
        CWindowsManager *manager = m_pMainWindow->windowsManager();
        // The manager is a receiver of its own, so disconnecting the process from this dialog does
        // not cut it off. A failed start is passed on by hand, because finished() does not come
        // then.
        connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), manager,
            &CWindowsManager::on_externalUpdateToolProcExit);
        connect(process, &QProcess::errorOccurred, manager, [manager](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                manager->on_externalUpdateToolProcExit(-1, QProcess::CrashExit);
        });
    }

    ui->updateStatus_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Cleared for each run, else the failure that led to a repetition would also condemn the
    // repetition.
    m_verificationFailed = false;

    const QString program = dfuToolPath();
    UpdateProgressBar(3);
    // Logged only: the tool gets its arguments one by one, never through a shell.
    Log(quoted(program) + QStringLiteral(" -c -d --v --fn ") + quoted(image));
    process->setWorkingDirectory(programFolder() + QStringLiteral("/dfubin/"));
    process->start(program,
        {QStringLiteral("-c"), QStringLiteral("-d"), QStringLiteral("--v"), QStringLiteral("--fn"), image},
        QIODevice::ReadWrite);
}

void CFirmwareDialog::on_dravion2UpdateProcessError()
{
    if (m_pUpdateProcess)
        m_downloadReport.append(m_pUpdateProcess->readAllStandardError());
}

void CFirmwareDialog::on_dravion2UpdateProcessOutput()
{
    if (!m_pUpdateProcess)
        return;
    const CDfuOutputPiece piece = CDfuOutputPiece::parse(m_pUpdateProcess->readAllStandardOutput());
    if (piece.hasDownload) {
        Log(QStringLiteral("Burn:") + printableCause(piece.download));
        if (piece.downloadIsNumber) {
            // A percentage is the sign of life for the watchdog; erase and verify messages do not
            // count as one.
            m_alive = true;
            // The bar starts at 3, so 0 from the tool shows as 3 and 40 as 43; without the offset
            // it would step back at the first report.
            UpdateProgressBar(piece.downloadPercent + 3);
        }
    }
    if (piece.hasErase)
        Log(QStringLiteral("Erase:") + printableCause(piece.erase));
    // The latest message stands: a success after an error in the same run clears the flag.
    if (piece.verify == CDfuOutputPiece::Failed) {
        m_verificationFailed = true;
        Log(QStringLiteral("Verification failed"));
    } else if (piece.verify == CDfuOutputPiece::Succeeded) {
        m_verificationFailed = false;
        Log(QStringLiteral("Verification success"));
    }
}

// Decides what follows a download, in this order: a failed verification is repeated once, a second
// one fails, exit code 0 waits for the logger, and the rest is a tool failure. It is also called
// with -1 and CrashExit for a tool that could not start.
void CFirmwareDialog::on_dravion2UpdateProcExit(int exitCode, QProcess::ExitStatus status)
{
    Log(QStringLiteral("\non_dravion2UpdateProcExit exit code ") + QString::number(exitCode));
    Log(QStringLiteral("\non_dravion2UpdateProcExit State   ") + QString::number(m_state));
    QString toolFailure;
    if (m_pUpdateProcess) {
        // Output still buffered belongs to this run.
        if (status == QProcess::NormalExit && m_pUpdateProcess->bytesAvailable() > 0)
            on_dravion2UpdateProcessOutput();
        on_dravion2UpdateProcessError();
        m_downloadReport.finish();
        // Worded while the process still exists, because the text needs its error and program
        // name.
        toolFailure = downloadToolFailure(m_pUpdateProcess, exitCode, status);
        m_pUpdateProcess->disconnect(this);
        m_pUpdateProcess->deleteLater();
        m_pUpdateProcess = nullptr;
    }
    m_recovery = false;

    // The repetition starts from the look (3), which has to find the logger in DFU mode again and
    // then goes through 4 and 6 to a new download. The exit code is not asked before this, so a 0
    // cannot hide a failed verification.
    if (m_verificationFailed && !m_secondAttempt) {
        m_secondAttempt = true;
        m_detectionTimer.stop();
        emit DoNextStateSignal(3);
        return;
    }
    if (m_verificationFailed) {
        // The repeated download did not verify either: the logger coming back afterwards
        // proves no update, whatever the tool's exit code.
        Log(QStringLiteral("\non_dravion2UpdateProcExit verification failed twice"));
        onUpdateFailed(tr("The firmware written to your Dravion did not verify."));
        return;
    }
    if (exitCode == 0 && status == QProcess::NormalExit) {
        // Opens state 6 to onLoggerConnected(). The check started below runs once and repeats the
        // download if no logger has come back by then.
        m_downloadDone = true;
        ui->updateStatus_text->setText(tr("Reconnecting to DravionII"));
        Log(QStringLiteral("on_dravion2UpdateProcExit call onCheckIfLoggerReconnected"));
        QTimer::singleShot(m_timings.reconnectCheckMs, this, &CFirmwareDialog::onCheckIfLoggerReconnected);
        return;
    }
    // A failed tool must not leave the wizard in a state it cannot be closed in.
    onUpdateFailed(toolFailure);
}

QString CFirmwareDialog::downloadToolFailure(QProcess *process, int exitCode, QProcess::ExitStatus status) const
{
    // Asked first: for a failed start the caller passes CrashExit too, and the next test would
    // report a crash.
    if (process->error() == QProcess::FailedToStart)
        return tr("The update tool %1 could not be started.").arg(QDir::toNativeSeparators(process->program()));
    if (status != QProcess::NormalExit)
        return tr("The update tool stopped unexpectedly.");
    if (!m_downloadReport.line().isEmpty())
        return tr("The update tool ended with error %1: %2")
            .arg(QString::number(exitCode), m_downloadReport.line());
    return tr("The update tool ended with error %1.").arg(exitCode);
}

void CFirmwareDialog::onLoggerConnected(QString name)
{
    if (m_state == 7 && !name.isEmpty()) {
        // The first-generation logger came back after its transfer.
        loggerBack();
        return;
    }
    // Before the tool has finished, the logger being updated is in DFU mode: a logger that
    // connects then is another one, and must neither pass for the update's success nor stop
    // the transfer.
    if (name.isEmpty() || m_state != 6 || !m_downloadDone)
        return;
    loggerBack();
}

void CFirmwareDialog::loggerBack()
{
    // Coming back proves only that it runs something: the update worked when the version it
    // reports reaches the image's.
    if (m_reconnected)
        return;
    m_reconnected = true;
    Log(QStringLiteral("\nlogger back, waiting for its version"));
    // Started once per return: a second connect signal ends at the test above and does not
    // lengthen the wait.
    m_versionWait.start(m_timings.versionWaitMs);
}

void CFirmwareDialog::judgeReturnedFirmware(int fwMajor, int fwMinor)
{
    m_versionWait.stop();
    const int reported = CVersions::firmwareNumber(fwMajor, fwMinor);
    Log(QStringLiteral("\nfirmware after the update ") + CVersions::firmwareText(reported));
    // With 310 expected, a report of 305 fails the update; a number higher than expected passes as
    // well.
    if (reported >= m_expectedVersion) {
        emit DoNextStateSignal(10);
        return;
    }
    showUpdateFailed(tr("Your Dravion reports firmware %1 after the update; the update brings %2.")
                         .arg(CVersions::firmwareText(reported), CVersions::firmwareText(m_expectedVersion)));
}

void CFirmwareDialog::onVersionWaitOver()
{
    // The attempt may have ended before the timer does, for instance by the watchdog; the result
    // already shown then stays.
    if (!m_reconnected || (m_state != 6 && m_state != 7))
        return;
    showUpdateFailed(tr("Your Dravion did not tell its firmware version after the update."));
}

void CFirmwareDialog::showUpdateFailed(const QString &cause, const QString &advice)
{
    // The tool is stopped before the text is set, so no late report from it can change what is
    // shown.
    endAttempt();
    QString text = tr("Update failed.");
    if (!cause.isEmpty())
        text += QLatin1Char('\n') + cause;
    if (!advice.isEmpty())
        text += QStringLiteral("\n\n") + advice;
    ui->updateStatus_text->setText(text);
    ui->updateStatus_text->show();
    setIcon(ui->updateStatusIcon, QString::fromLatin1(kUnchecked));
    // Set directly and not by DoNextStateSignal(10), which would run onUpdateFinished() and
    // replace the failure with the success text.
    setState(10);
}

void CFirmwareDialog::onLoggerDisconnected()
{
    // The zeros are not read as a version, since without a connection no version is looked at. In
    // state 3 this call replaces a held connection, so a logger unplugged during the look is not
    // shown as present afterwards.
    updateConnectionStatus(false, 0, 0, 0, 0);
}

void CFirmwareDialog::onCheckIfLoggerReconnected()
{
    Log(QStringLiteral("onCheckIfLoggerReconnected") + QString::number(int(m_secondAttempt)) + QLatin1Char(' ')
        + QString::number(int(m_reconnected)));
    // Back already: the version it tells decides (or the wait for it).
    if (m_reconnected)
        return;
    // The attempt has already ended (a failure display); nothing to retry.
    if (m_state != 6)
        return;
    // One flag serves both kinds of repetition, for a failed verification and for a logger that
    // stays away, so an attempt runs the download at most twice.
    if (m_secondAttempt) {
        emit DoNextStateSignal(11);
        return;
    }
    m_secondAttempt = true;
    ui->updateStatus_text->setText(tr("Additional update is required. Just few more moments and we are done"));
    Log(QStringLiteral("onCheckIfLoggerReconnected 2nd attempt"));
    emit DoNextStateSignal(6);
}
