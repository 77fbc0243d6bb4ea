#include "app/settings.h"

#include "app/failurecause.h"
#include "app/logfile.h"
#include "app/paths.h"
#include "app/savefailurenotice.h"
#include "app/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

CSettings *CSettings::m_pSettings = nullptr;

namespace
{

const QString kFileName = QStringLiteral("SV4Settings.qsf");
const QString kOldFileName = QStringLiteral("SV4Settings.ini");
// Written after a channel's measurement keys. A channel without it has the earlier layout only
// in a file this program did not write: its own files kept each sub-channel's ticks in their
// own slots before the key was written.
const QString kOwnSubChannelSlots = QStringLiteral("OwnSubChannelSlots");

// Keys this program has written with every save, and the earlier one never did.
bool savedByThisProgram(const QSettings &file)
{
    for (const char *key :
        { "AccountSiteRoot", "PromoImageRoot", "UpdateServerRoot", "DownloadsPage", "AssistantHosts" }) {
        if (file.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

QString channelGroup(int channel)
{
    return QStringLiteral("channel_") + QString::number(channel);
}

QString measurementKey(int measurement)
{
    return QStringLiteral("Measurement") + QString::number(measurement) + QStringLiteral("Active");
}

// A copy with its own buffer. Texts cross between QSettings' process-wide cache and the fields
// that other threads read only as such copies, so no text buffer is shared between threads
// behind the mutex's back.
QString ownCopy(const QString &text)
{
    return text.isEmpty() ? QString() : QString(text.constData(), text.size());
}

bool validChannel(int channel)
{
    return channel >= 0 && channel < CSettings::ChannelCount;
}

// Once until a save succeeds: the settings file could not be written, why, and where.
void tellNotSaved(const QString &file, const QString &failure)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    CSaveFailureNotice::failed(file,
        withCause(
            QCoreApplication::translate("CSettings", "Quvarin could not save its settings in the folder %1.")
                .arg(folder),
            failure)
            + QLatin1Char('\n')
            + QCoreApplication::translate(
                "CSettings", "Until a save succeeds, settings changed now last only until Quvarin closes."));
}

// The file holds a login credential: owner-only, whoever created it.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kGroupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

CSettings::CSettings()
{
    m_pSettings = this;
    Initialize();
}

CSettings::~CSettings()
{
    // Code that runs during shutdown (the log file) must find no settings rather than a dead object.
    if (m_pSettings == this)
        m_pSettings = nullptr;
}

const char *const CSettings::kDefaultAccountSiteRoot = "https://accounts.quvarin.invalid/";
const char *const CSettings::kDefaultPromoImageRoot = "https://www.quvarin.invalid";
const char *const CSettings::kDefaultUpdateServerRoot = "https://update.quvarin.invalid";
const char *const CSettings::kDefaultDownloadsPage = "https://www.quvarin.invalid/downloads";
const char *const CSettings::kDefaultSupportAddress = "support@quvarin.invalid";
const char *const CSettings::kDefaultNoReplyAddress = "no-reply@quvarin.invalid";
const char *const CSettings::kDefaultSendingAddress = "mailer@quvarin.invalid";
const char *const CSettings::kDefaultLogoUrl = "https://www.quvarin.invalid/home/img/logo_zephalon_stc.png";

bool CSettings::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString CSettings::acceptedRoot(const QString &root)
{
    const QUrl url(root.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return url.toString();
    return QString();
}

void CSettings::Initialize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    restoreDefaultsLocked();

    const QString folder = configFolder();
    const QString oldFile = folder + QLatin1Char('/') + kOldFileName;
    const QString newFile = folder + QLatin1Char('/') + kFileName;
    // A save cut short by the end of the process leaves a copy, credential included.
    removeIniScratchFolders(newFile);
    if (QFileInfo(oldFile).isFile()) {
        m_settingsFile = oldFile;
        loadLocked();
        m_settingsFile = newFile;
        // The older file goes only once its values are safely in the new one.
        QString failure;
        if (saveLocked(&failure)) {
            CSaveFailureNotice::succeeded(newFile);
            QFile::remove(oldFile);
            log_file(QStringLiteral("Settings: moved %1 into %2").arg(kOldFileName, kFileName));
        } else {
            log_file(QStringLiteral("Settings: could not move %1 into %2; the older file stays")
                         .arg(kOldFileName, kFileName));
            // What is changed from now on goes to the new file, which cannot be written either.
            tellNotSaved(newFile, failure);
        }
    }

    m_settingsFile = newFile;
    loadLocked();

    m_detectionAfterPause = true;
    m_lastDisconnectTime.m_value = QTime::currentTime().addMSecs(-10000);
    m_weatherData = 0;
    m_weatherRunning = false;
}

bool CSettings::LoadSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return loadLocked();
}

bool CSettings::SaveSettings()
{
    QString file;
    QString failure;
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        saved = saveLocked(&failure);
        file = m_settingsFile;
    }
    // Saves come from many places, most of which look at no result: the user hears of it here.
    if (saved) {
        CSaveFailureNotice::succeeded(file);
    } else {
        tellNotSaved(file, failure);
    }
    return saved;
}

void CSettings::RestoreDefaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    restoreDefaultsLocked();
}

void CSettings::restoreDefaultsLocked()
{
    for (int channel = 0; channel < ChannelCount; ++channel) {
        for (int m = 0; m < MeasurementCount; ++m)
            m_measurementActive[channel][m] = (m == 0);
        m_sensorInfoIndex[channel] = 0;
        m_ownSubChannelSlots[channel] = true;
    }
    m_lastPort.m_value.clear();
    m_autoCheckForUpdates = true;
    m_workbooksLoggedIn = false;
    m_workbookServer = 0;
    m_workbookLastUser.m_value.clear();
    m_workbookLPH.m_value.clear();
    m_workbookLPL = 0;
    m_applicationMode = 0;
    m_weatherDownloadPhase = 0;
    m_weatherRateCode = 3;
    m_runRateCode = 0;
    m_runSamples = 0;
    m_runManualSampling = false;
    m_debugMode = false;
    m_rawMode = false;
    m_workbooksLanguage.m_value = QStringLiteral("en");
    m_accountSiteRoot.m_value = QString::fromLatin1(kDefaultAccountSiteRoot);
    m_promoImageRoot.m_value = QString::fromLatin1(kDefaultPromoImageRoot);
    m_updateServerRoot.m_value = QString::fromLatin1(kDefaultUpdateServerRoot);
    m_downloadsPage.m_value = QString::fromLatin1(kDefaultDownloadsPage);
    m_assistantHosts.m_value.clear();
    m_dfuToolPath.m_value.clear();
}

bool CSettings::loadLocked()
{
    // An installer or a hand edit may have left the file readable by others; it can hold a key.
    const QFileInfo info(m_settingsFile);
    if (info.isFile() && (info.permissions() & kGroupOrOthers))
        QFile::setPermissions(m_settingsFile, kOwnerOnly);
    QSettings file(m_settingsFile, QSettings::IniFormat);
    restoreDefaultsLocked();
    const auto readText = [&file](const QString &key) { return ownCopy(file.value(key).toString()); };

    // "Version" is read by nobody.
    const bool ownFile = savedByThisProgram(file);
    for (int channel = 0; channel < ChannelCount; ++channel) {
        file.beginGroup(channelGroup(channel));
        m_sensorInfoIndex[channel] = file.value(QStringLiteral("SensorInfoIndex"), 0).toInt();
        for (int m = 0; m < MeasurementCount; ++m)
            m_measurementActive[channel][m] = file.value(measurementKey(m), false).toBool();
        // A channel with no ticks saved has no earlier layout to read either.
        m_ownSubChannelSlots[channel]
            = file.value(kOwnSubChannelSlots, ownFile || !file.contains(measurementKey(0))).toBool();
        file.endGroup();
    }
    m_lastPort.m_value = readText(QStringLiteral("LastPort"));
    m_lastPortType = file.value(QStringLiteral("LastPortType"), 0).toInt();
    m_autoCheckForUpdates = file.value(QStringLiteral("AutoCheckForUpdates"), true).toBool();
    m_workbookServer = file.value(QStringLiteral("WorbookServer"), 0).toInt();
    m_workbookLastUser.m_value = readText(QStringLiteral("WorbookLastUser"));
    m_workbookLPH.m_value = readText(QStringLiteral("WorbookLPH"));
    m_workbookLPL = file.value(QStringLiteral("WorbookLPL"), 0).toInt();
    m_bluetoothAdapter.m_value = readText(QStringLiteral("BluetoothAdapter"));
    m_weatherRateCode = file.value(QStringLiteral("WeatherRateCode"), 3).toInt();
    m_runRateCode = file.value(QStringLiteral("RunRateCode"), 0).toInt();
    m_runSamples = file.value(QStringLiteral("RunSamples"), 0).toInt();
    m_runManualSampling = file.value(QStringLiteral("RunManualSampling"), false).toBool();
    m_debugMode = file.value(QStringLiteral("DebugMode"), false).toBool();
    m_rawMode = file.value(QStringLiteral("RawMode"), false).toBool();
    m_shareEmailAddress.m_value = readText(QStringLiteral("ShareEmailAddress"));
    m_workbooksLanguage.m_value = readText(QStringLiteral("WorkbooksLanguage"));
    m_botUrl.m_value = readText(QStringLiteral("BOT_URL"));
    if (file.contains(QStringLiteral("AccountSiteRoot")))
        m_accountSiteRoot.m_value = readText(QStringLiteral("AccountSiteRoot"));
    if (file.contains(QStringLiteral("PromoImageRoot")))
        m_promoImageRoot.m_value = readText(QStringLiteral("PromoImageRoot"));
    if (file.contains(QStringLiteral("UpdateServerRoot")))
        m_updateServerRoot.m_value = readText(QStringLiteral("UpdateServerRoot"));
    // Set by hand where the tool lives elsewhere; never written back.
    if (file.contains(QStringLiteral("DfuToolPath")))
        m_dfuToolPath.m_value = readText(QStringLiteral("DfuToolPath"));
    if (file.contains(QStringLiteral("DownloadsPage")))
        m_downloadsPage.m_value = readText(QStringLiteral("DownloadsPage"));
    // Read as one text: QSettings would split an unquoted comma list itself.
    m_assistantHosts.m_value = ownCopy(file.value(QStringLiteral("AssistantHosts")).toStringList().join(QLatin1Char(',')));
    return file.status() == QSettings::NoError;
}

bool CSettings::saveLocked(QString *failureText)
{
    const QFileInfo info(m_settingsFile);
    QDir().mkpath(info.absolutePath());
    if (!info.exists()) {
        // Create it owner-only before the credential is written into it; later writes replace
        // the file with one of the same permissions.
        QFile create(m_settingsFile);
        if (create.open(QIODevice::WriteOnly))
            create.setPermissions(kOwnerOnly);
    }

    // Written through a checked copy: QSettings' own sync() would put a cut file in place on a full
    // disk and report no error.
    QString failure;
    const bool ok = saveIniFile(
        m_settingsFile,
        [this](QSettings &file) {
            file.setValue(QStringLiteral("Version"), 1);
            for (int channel = 0; channel < ChannelCount; ++channel) {
                file.beginGroup(channelGroup(channel));
                file.setValue(QStringLiteral("SensorInfoIndex"), m_sensorInfoIndex[channel].load());
                for (int m = 0; m < MeasurementCount; ++m)
                    file.setValue(measurementKey(m), m_measurementActive[channel][m].load());
                file.setValue(kOwnSubChannelSlots, m_ownSubChannelSlots[channel].load());
                file.endGroup();
            }
            file.setValue(QStringLiteral("LastPort"), ownCopy(m_lastPort.m_value));
            file.setValue(QStringLiteral("LastPortType"), m_lastPortType.load());
            file.setValue(QStringLiteral("AutoCheckForUpdates"), m_autoCheckForUpdates.load());
            file.setValue(QStringLiteral("WorbookServer"), m_workbookServer.load());
            file.setValue(QStringLiteral("WorbookLastUser"), ownCopy(m_workbookLastUser.m_value));
            // The digest logs in as the password does: it is kept on disk only while the user chose to
            // save the password; otherwise it lives in memory until the program ends.
            file.setValue(QStringLiteral("WorbookLPH"),
                m_workbookLPL.load() > 0 ? ownCopy(m_workbookLPH.m_value) : QString());
            file.setValue(QStringLiteral("WorbookLPL"), m_workbookLPL.load());
            file.setValue(QStringLiteral("BluetoothAdapter"), ownCopy(m_bluetoothAdapter.m_value));
            file.setValue(QStringLiteral("WeatherRateCode"), m_weatherRateCode.load());
            file.setValue(QStringLiteral("RunRateCode"), m_runRateCode.load());
            file.setValue(QStringLiteral("RunSamples"), m_runSamples.load());
            file.setValue(QStringLiteral("RunManualSampling"), m_runManualSampling.load());
            file.setValue(QStringLiteral("DebugMode"), m_debugMode.load());
            // "RawMode" is only ever set by hand in the file; a save leaves it as it is.
            file.setValue(QStringLiteral("ShareEmailAddress"), ownCopy(m_shareEmailAddress.m_value));
            file.setValue(QStringLiteral("WorkbooksLanguage"), ownCopy(m_workbooksLanguage.m_value));
            file.setValue(QStringLiteral("BOT_URL"), ownCopy(m_botUrl.m_value));
            file.setValue(QStringLiteral("AccountSiteRoot"), ownCopy(m_accountSiteRoot.m_value));
            file.setValue(QStringLiteral("PromoImageRoot"), ownCopy(m_promoImageRoot.m_value));
            file.setValue(QStringLiteral("UpdateServerRoot"), ownCopy(m_updateServerRoot.m_value));
            file.setValue(QStringLiteral("DownloadsPage"), ownCopy(m_downloadsPage.m_value));
            file.setValue(QStringLiteral("AssistantHosts"), ownCopy(m_assistantHosts.m_value));
        },
        &failure);

    if (QFileInfo(m_settingsFile).isFile())
        QFile::setPermissions(m_settingsFile, kOwnerOnly);
    if (!ok)
        log_file(QStringLiteral("Settings: could not write %1: %2").arg(m_settingsFile, failure));
    if (failureText)
        *failureText = failure;
    return ok;
}

WorkbooksServiceConfig CSettings::workbooksServiceConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WorkbooksServiceConfig config;
    QSettings file(m_settingsFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("WorkbooksService"));
    const auto readText = [&file](const char *key) { return ownCopy(file.value(QLatin1String(key)).toString()); };
    config.m_productionPrefix = readText("ProductionPrefix");
    config.m_developmentPrefix = readText("DevelopmentPrefix");
    config.m_apiUser = readText("ApiUser");
    config.m_apiPassword = readText("ApiPassword");
    config.m_deviceId = readText("DeviceId");
    config.m_caFile = readText("CaFile");
    config.m_allowPlainHttp = file.value(QStringLiteral("AllowPlainHttp"), false).toBool();
    file.endGroup();
    return config;
}

MailRelayConfig CSettings::mailRelayConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    MailRelayConfig config;
    QSettings file(m_settingsFile, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("MailRelay"));
    const auto readText = [&file](const char *key, const char *fallback) {
        return ownCopy(file.value(QLatin1String(key), QString::fromLatin1(fallback)).toString().trimmed());
    };
    config.m_host = readText("Host", "");
    bool portOk = false;
    const int port = file.value(QStringLiteral("Port"), 465).toInt(&portOk);
    config.m_port = portOk && port > 0 && port <= 65535 ? port : 465;
    config.m_user = readText("User", "");
    config.m_key = ownCopy(file.value(QStringLiteral("Key")).toString());
    config.m_supportAddress = readText("SupportAddress", kDefaultSupportAddress);
    config.m_noReplyAddress = readText("NoReplyAddress", kDefaultNoReplyAddress);
    config.m_sendingAddress = readText("SendingAddress", kDefaultSendingAddress);
    config.m_logoUrl = readText("LogoUrl", kDefaultLogoUrl);
    file.endGroup();
    return config;
}

void CSettings::RestoreChannelDefaults(int channel)
{
    if (!validChannel(channel))
        return;
    for (int m = 0; m < MeasurementCount; ++m)
        m_measurementActive[channel][m] = (m == 0);
    m_sensorInfoIndex[channel] = 0;
    m_ownSubChannelSlots[channel] = true;
}

void CSettings::ClearChannels()
{
    for (int channel = 0; channel < ChannelCount; ++channel) {
        for (int m = 0; m < MeasurementCount; ++m)
            m_measurementActive[channel][m] = false;
        m_sensorInfoIndex[channel] = 0;
        m_ownSubChannelSlots[channel] = true;
    }
}

void CSettings::SetMeasurementActive(int channel, int measurement, bool active)
{
    if (!validChannel(channel) || measurement < 0 || measurement >= MeasurementCount)
        return;
    m_measurementActive[channel][measurement] = active;
}

bool CSettings::weatherMode()
{
    const CSettings *settings = m_pSettings;
    return settings && settings->m_applicationMode == 3;
}

namespace {
QString &applicationPathOverride()
{
    static QString path;
    return path;
}
} // namespace

void CSettings::setApplicationPathOverride(const QString &path)
{
    applicationPathOverride() = path;
}

QString CSettings::applicationPath() const
{
    const QString &overridden = applicationPathOverride();
    return overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
}

QString CSettings::settingsFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settingsFile;
}
