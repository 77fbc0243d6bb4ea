#pragma once
// The logger firmware update wizard: shows the connected Dravion's firmware against the one that
// comes with the program, updates it on request, and reprograms loggers found stuck in their boot
// loader or in DFU mode. Second-generation loggers go through the DFU tool (a separate process);
// a first-generation logger in its boot loader through the logger protocol's own transfer.

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <optional>

class MainWindow;
class QCloseEvent;
class QMouseEvent;
class Ui_CFirmwareDialog;

// Every interval of the wizard, in milliseconds; tests shorten them.
struct CFirmwareTimings {
    int watchdogMs = 60000;
    int detectionMs = 3000;
    int firstListingMs = 500;
    int recoveryWaitMs = 100;
    int downloadDelayMs = 1000;
    int reconnectCheckMs = 16000;
    int finishWaitMs = 1000;
    int closeWaitMs = 500;
    // A listing still running after this long is killed and counts as one that cannot run.
    int listingTimeoutMs = 20000;
    // Once the updated logger is back, how long its status may take to tell its firmware version.
    int versionWaitMs = 20000;
};

// What the DFU tool's download output says, one piece at a time.
struct CDfuOutputPiece {
    enum Verify { NoVerdict, Failed, Succeeded };
    bool hasDownload = false;
    QString download; // text between "Phase (" and ")"
    bool downloadIsNumber = false;
    int downloadPercent = 0;
    bool hasErase = false;
    QString erase;
    Verify verify = NoVerdict;

    static CDfuOutputPiece parse(const QByteArray &piece);
};

// The last line a tool wrote to its standard error that says something, made printable for the
// wizard's text. Its output comes in pieces: a line counts once it is whole, ended by its line
// break or by the end of the tool.
class CToolReport
{
public:
    // Held of a line that is not yet whole; the rest of it until its break is dropped.
    static constexpr int kMaxLineBytes = 4096;

    void clear();
    void append(const QByteArray &bytes);
    // The tool has ended: what it wrote after its last line break is a line too.
    void finish();
    QString line() const { return m_line; }

private:
    void take(const QByteArray &line);

    QByteArray m_partial;
    QString m_line;
};

// The firmware information file ("firmwareInfo.qsf" in the firmware folder) and the images it names.
struct CFirmwareInfo {
    enum Error { NoError = 0, InfoError = 1, ImageError = 2 };
    Error error = InfoError;
    // One sentence naming the file and what is wrong with it; empty without an error.
    QString cause;
    int versions[6] = {}; // first-generation firmware, boot loader, second-generation firmware: major, minor
    // The image names, each reduced to a file name inside the firmware folder.
    QString firmwareFile;
    QString bootloaderDfuFile;
    QString bootloaderBinFile;
    QString dravion2DfuFile;
    QString dravion2BinFile;

    // `folder` ends with a separator.
    static CFirmwareInfo load(const QString &folder);
};

class CFirmwareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CFirmwareDialog(QWidget *parent = nullptr);
    ~CFirmwareDialog() override;

    void init();
    void updateConnectionStatus(bool connected, int fwMajor, int fwMinor, int blMajor, int blMinor);

    static CFirmwareTimings m_timings;

    // Path of the DFU tool: the setting when it names one, else "dfubin/DfuSeCommand.exe" in the
    // program folder.
    static QString dfuToolPath();
    static QString programFolder();
    static QString getFirmwareFolder();
    static QString firmwareInfoPath() { return getFirmwareFolder() + QStringLiteral("firmwareInfo.qsf"); }

    // A second-generation logger (3.0 or more) whose firmware is older than the program's: the
    // hub's LaunchFirmwareUpdate is raised. The logger's hello reply asks this.
    static bool checkNeedsFirmwareUpdate(double loggerVersion);

    // 1 missing, 2 unreadable, 3 empty, 0 fine.
    static int validateFile(const QString &path);
    static void WaitHere(int ms);

    int state() const { return m_state; }

    MainWindow *m_pMainWindow = nullptr;
    Ui_CFirmwareDialog *ui = nullptr;

    // Versions as major × 100 + minor (CVersions::firmwareNumber).
    int m_loggerFwVersion = 0;
    int m_loggerBlVersion = 0;
    // 1: firmware major 1 or 2; 2: major 3 or more; 0: no version told.
    int m_generation = 0;
    int m_newestFwVersion = 0;
    int m_newestBlVersion = 0;
    int m_newestDravion2Version = 0;
    int m_newestDravion2Major = 0;
    int m_newestDravion2Minor = 0;
    // The firmware the image being written brings: the logger must report it once it is back.
    int m_expectedVersion = 0;
    bool m_needsFwUpdate = false;
    bool m_needsBlUpdate = false;
    bool m_recovery = false;
    bool m_verificationFailed = false;
    bool m_secondAttempt = false;
    bool m_reconnected = false;
    // The DFU tool ended its download with success: only now may the logger's return count.
    bool m_downloadDone = false;
    bool m_alive = false;
    bool m_infoFailed = false;
    // The user's update, or a recovery, is under way: a listing that finds no device then ends it
    // with a failure instead of taking the wizard back to its offer.
    bool m_attemptRunning = false;
    // The running listing was killed at its time-out.
    bool m_listingTimedOut = false;
    // The last line the DFU tool wrote to its standard error, in the last listing and in the
    // running download: it names why a failure happened.
    CToolReport m_listingReport;
    CToolReport m_downloadReport;
    int m_detectionCounter = 0;

    QString m_firmwareFile;
    QString m_bootloaderDfuFile;
    QString m_bootloaderBinFile;
    QString m_dravion2DfuFile;
    QString m_dravion2BinFile;

    QProcess *m_pDetectProcess = nullptr;
    QPointer<QProcess> m_pUpdateProcess;
    QTimer m_detectionTimer;
    QTimer m_watchdog;
    QTimer m_listingTimeout;
    // From the updated logger's return to the status that tells its version.
    QTimer m_versionWait;

signals:
    void DoNextStateSignal(int state);

public slots:
    void nextStateAction(int state);
    // The failure displays: "Update failed.", the cause when given, and what the user can do.
    void onUpdateFailed(const QString &cause = QString());
    void onUpdateFailedToDetectDFU(const QString &cause = QString());
    void LoggerEnteredBootLoaderMode();
    void LoggerBootLoaderProgUpdate(int value, QString text);
    void LoggerBootLoaderFinished(int result);
    void updateBootloader();
    void onUpdateFinished();
    void LoggerEnteredDFUMode();
    void onDetectDFUDeviceTimer();
    void OnLoggerBootDetected();
    void OnLoggerDetection(bool found);
    void onLoggerConnected(QString name);
    // The logger is gone: the idle wizard no longer shows it connected.
    void onLoggerDisconnected();
    void checkAlive();
    void onCheckIfLoggerReconnected();
    // The updated logger told no version in time after it came back: the update failed.
    void onVersionWaitOver();

public:
    // Handlers of the form and of the processes; connected in code, not by name.
    void on_updateButton_clicked();
    void on_readyDetectProcessOutput();
    void on_DetectDFUDeviceProcExit(int exitCode, QProcess::ExitStatus status);
    void on_DetectDFUDeviceError(QProcess::ProcessError error);
    void on_dravion2UpdateProcExit(int exitCode, QProcess::ExitStatus status);
    void on_dravion2UpdateProcessError();
    void on_dravion2UpdateProcessOutput();
    void on_doUpdateDravion2Firmware();

public slots:
    // Escape and a programmatic end go here, not through closeEvent: they release the wizard too.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool loadFirmwareInfo();
    // The error's text, and a second line when given.
    void displayError(int code, const QString &cause = QString());
    void updateTitle();
    void Log(const QString &text);
    void UpdateProgressBar(int value);
    void CheckLoggerInDFUMode();
    void doUpdateDravion2Firmware();
    // Sets the state; the watchdog runs in every state the user cannot close the wizard in.
    void setState(int state);
    void startListing();
    // Stops a process without its handlers hearing of it.
    void dropProcess(QProcess *process);
    // True when a wrongly bound DFU device was found and the user's answer has been acted on.
    bool showWrongDriverBox();
    // A listing found no DFU device.
    void onNoDfuDevice();
    void setIcon(class QLabel *label, const QString &path);
    // Only the idle and the finished wizard may go.
    bool mayClose() const { return m_state == 1 || m_state == 10; }
    void release();
    // The updated logger is back: its next status with a version decides.
    void loggerBack();
    // Success when the version reported after the update reaches the image's, else failure.
    void judgeReturnedFirmware(int fwMajor, int fwMinor);
    // Stops the tool and the listings of an attempt that has ended and takes its progress away.
    void endAttempt();
    // "Update failed." with its cause and the advice, where the wizard can be closed.
    void showUpdateFailed(const QString &cause, const QString &advice = QString());
    // Why the download tool ended without success.
    QString downloadToolFailure(QProcess *process, int exitCode, QProcess::ExitStatus status) const;

    int m_state = 1;

    // A logger status that came while the wizard looked for a logger in DFU mode (state 3): it
    // is shown once that look ends with the wizard idle.
    struct HeldStatus {
        bool connected;
        int fwMajor, fwMinor, blMajor, blMinor;
    };
    std::optional<HeldStatus> m_heldStatus;
};
