#pragma once

#include <QString>
#include <QTime>

#include <atomic>
#include <mutex>

class CSettings;

// The workbooks service's own configuration: group "WorkbooksService" of the settings file.
// Read with defaults when absent and never written by SaveSettings; the hosts and the API
// account belong to the installation, not to the user's choices.
struct WorkbooksServiceConfig {
    // Scheme and host, no trailing slash: 0 production (https), 1 development (http).
    QString m_productionPrefix;
    QString m_developmentPrefix;
    QString m_apiUser;
    QString m_apiPassword;
    QString m_deviceId;
    // Extra CA certificates (PEM) trusted for the service's server, beside the system's.
    QString m_caFile;
    // Plain HTTP goes to a host that is not loopback only when this is set.
    bool m_allowPlainHttp = false;
};

// The outgoing-mail relay and the mail identities: group "MailRelay" of the settings file. Read
// with defaults when absent and never written by SaveSettings. An empty host means no relay is
// configured and nothing is sent. The key is a credential: never log or show it.
struct MailRelayConfig {
    QString m_host;
    int m_port = 465;
    QString m_user;
    QString m_key;
    QString m_supportAddress;
    QString m_noReplyAddress;
    QString m_sendingAddress;
    // The logo the messages show, by its address (no image is attached).
    QString m_logoUrl;
};

// A value that several threads set and read: every access takes the settings mutex, the same
// one that serialises loading and saving, so a save never copies a half-assigned text.
template <typename T> class CLockedValue
{
public:
    explicit CLockedValue(std::mutex &mutex, T value = T())
        : m_mutex(mutex)
        , m_value(std::move(value))
    {
    }
    CLockedValue(const CLockedValue &) = delete;
    CLockedValue &operator=(const CLockedValue &) = delete;

    CLockedValue &operator=(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
        return *this;
    }
    T value() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    operator T() const { return value(); }

private:
    friend class CSettings;
    std::mutex &m_mutex;
    T m_value; // touched directly only by CSettings while it holds the mutex
};

class CSettings
{
public:
    static constexpr int ChannelCount = 14;
    static constexpr int MeasurementCount = 20;

    CSettings();
    virtual ~CSettings();
    CSettings(const CSettings &) = delete;
    CSettings &operator=(const CSettings &) = delete;

    // Null before the settings object exists and again after it is destroyed.
    static CSettings *m_pSettings;

    void Initialize();
    // Both return false when the file could not be read or written; the fields stay as they are.
    // A failed save is also told to the user, once until a later save succeeds.
    bool LoadSettings();
    bool SaveSettings();
    void RestoreDefaults();
    void RestoreChannelDefaults(int channel);
    void ClearChannels();
    void SetMeasurementActive(int channel, int measurement, bool active);

    static bool weatherMode();
    QString applicationPath() const;
    // Tests point the program folder elsewhere; an empty path restores the real one.
    static void setApplicationPathOverride(const QString &path);

    // A server root taken from the settings: https, or http on a loopback host (the tests' local
    // servers). Anything else is refused: the result is empty.
    static QString acceptedRoot(const QString &root);
    static bool isLoopbackHost(const QString &host);

    void Createm_DefaultColorArray() { }
    void SetGraphPropertyDefaults(bool, short) { }

    // Path of the settings file in use; set by Initialize.
    QString settingsFile() const;

    // Read from the file at each call, so an edited file takes effect at the next request.
    WorkbooksServiceConfig workbooksServiceConfig() const;
    MailRelayConfig mailRelayConfig() const;

private:
    // Declared first: the locked fields below keep a reference to it.
    mutable std::mutex m_mutex;

    void restoreDefaultsLocked();
    bool loadLocked();
    // The reason of a failure goes to *failureText.
    bool saveLocked(QString *failureText = nullptr);

public:
    // Fields other threads read or write are atomics or locked values; plain reads and
    // assignments on them are safe from any thread.
    QString m_settingsFile;
    CLockedValue<QString> m_lastPort { m_mutex };
    std::atomic<int> m_lastPortType { 0 };
    std::atomic<bool> m_measurementActive[ChannelCount][MeasurementCount] {};
    std::atomic<int> m_sensorInfoIndex[ChannelCount] {};
    // False for a channel saved before each sub-channel of a compound sensor had slots of its
    // own (all of them ticked in the first ones); see measurementmemory.
    std::atomic<bool> m_ownSubChannelSlots[ChannelCount] {};
    CLockedValue<QString> m_loggerName { m_mutex };
    std::atomic<bool> m_autoCheckForUpdates { true };
    std::atomic<bool> m_workbooksLoggedIn { false };
    std::atomic<int> m_workbookServer { 0 };
    CLockedValue<QString> m_workbookLastUser { m_mutex };
    // The login sends this digest as the credential: never log or show it.
    CLockedValue<QString> m_workbookLPH { m_mutex };
    std::atomic<int> m_workbookLPL { 0 };
    CLockedValue<QString> m_bluetoothAdapter { m_mutex };
    std::atomic<int> m_applicationMode { 0 };
    std::atomic<int> m_weatherDownloadPhase { 0 };
    std::atomic<int> m_weatherRateCode { 3 };
    // The rate code and number of samples last chosen in "Lab Setup"; 0 when none was. Taken
    // back by the setup when a logger connects, after checking them against what it offers.
    std::atomic<int> m_runRateCode { 0 };
    std::atomic<int> m_runSamples { 0 };
    // "Manual" was last chosen there; the rate and samples above stay those of its "Auto".
    std::atomic<bool> m_runManualSampling { false };
    std::atomic<bool> m_debugMode { false };
    std::atomic<bool> m_rawMode { false };
    // Time of day only: take the time elapsed since it with msecsElapsedSince (app/helpers.h),
    // which wraps at midnight.
    CLockedValue<QTime> m_lastDisconnectTime { m_mutex };
    std::atomic<bool> m_detectionAfterPause { true };
    std::atomic<int> m_weatherData { 0 };
    std::atomic<bool> m_weatherRunning { false };
    CLockedValue<QString> m_shareEmailAddress { m_mutex };
    CLockedValue<QString> m_workbooksLanguage { m_mutex };
    CLockedValue<QString> m_botUrl { m_mutex };
    // Roots of the account site (sign-up, password retrieval) and of the landing page's
    // promotional images. Only https roots are used, loopback ones aside.
    CLockedValue<QString> m_accountSiteRoot { m_mutex };
    CLockedValue<QString> m_promoImageRoot { m_mutex };
    // Root of the update server: the update feed and the assistant's page. Only https roots
    // are used, loopback ones aside.
    CLockedValue<QString> m_updateServerRoot { m_mutex };
    // The program's downloads web page; only an https address (or a loopback one) is opened.
    CLockedValue<QString> m_downloadsPage { m_mutex };
    // Further hosts, comma-separated, whose pages the assistant's view lets post to the program
    // (hosts the assistant's redirect leads to); the update server's host always may.
    CLockedValue<QString> m_assistantHosts { m_mutex };
    // The DFU tool the firmware wizard runs; empty means "dfubin/DfuSeCommand.exe" in the
    // program folder.
    CLockedValue<QString> m_dfuToolPath { m_mutex };
    static const char *const kDefaultAccountSiteRoot;
    static const char *const kDefaultPromoImageRoot;
    static const char *const kDefaultUpdateServerRoot;
    static const char *const kDefaultDownloadsPage;
    static const char *const kDefaultSupportAddress;
    static const char *const kDefaultNoReplyAddress;
    static const char *const kDefaultSendingAddress;
    static const char *const kDefaultLogoUrl;
};
