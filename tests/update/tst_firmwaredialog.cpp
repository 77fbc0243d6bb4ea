/*
 * Drives the firmware update wizard from opening to verdict against a scripted DFU tool, a fake
 * logger and prompts with prepared answers. A test writes a JSON script for the tool, opens the
 * wizard, and then plays the rest of the program itself by emitting hub signals and passing logger
 * statuses in. The script has to be in place before the wizard opens, because a listing of DFU
 * devices runs at once. What the tool was asked to do is read back from the calls file beside the
 * script. Folder, settings and logic manager are made anew for each test, while the hub, the
 * prompt and the logger are shared.
 */
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "logger/devicedetectionmanager.h"
#include "update/firmwaredialog.h"

#include "fakelogger.h"
#include "firmwaretimings.h"
#include "ptylink.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "ui_firmwaredialog.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using quvarin::test::PtyLink;

namespace {

// What the failure displays advise after "Update failed." and the cause.
const QString kFailed = QStringLiteral(
    "Unplug the DravionII from the USB cable,\n\nPress a long press on the button for 3 seconds - the DravionII is on "
    "when a light turns back on.\n\nconnect it back to the USB and run an experiment");
// Advice used where no listing found the logger in DFU mode; other failures take kFailed. Texts
// are compared whole, so the blank before the second pair of line breaks counts.
const QString kNoDfu = QStringLiteral(
    "Unplug the DravionII from the USB cable, if you see light, plug it back in.\n\nOtherwise, when there is no light, "
    "press a long press on the button for 3 seconds - the DravionII is on when a light turns back on. \n\nThen Plug it "
    "back to the USB and update again if needed");
const QString kSucceeded = QStringLiteral("Update Succeeded.");
const QString kUpToDate = QStringLiteral("Your Dravion is up to date.");
// Shown once the tool has ended well and the wizard waits for the logger to return. Tests wait for
// this text before they emit LoggerConnected, because a connection during the transfer does not
// count.
const QString kReconnecting = QStringLiteral("Reconnecting to DravionII");
const QString kOffer = QStringLiteral("A new update is available for your Dravion");

// Builds the whole failure text: failed("X") gives "Update failed.", X on the next line, an empty
// line and then the advice. Verdicts about the version a returned logger reports carry no advice,
// so those tests spell their text out.
QString failed(const QString &cause, const QString &advice = kFailed)
{
    return QStringLiteral("Update failed.\n") + cause + QStringLiteral("\n\n") + advice;
}

// Answers as the scripted prompt does, after running something while the box is "open".
class StatusDuringBox : public ScriptedPrompt
{
public:
    // The callback runs first, while the wizard is still waiting inside this call for its answer.
    // What the callback does to the wizard therefore happens before the answer can have any
    // effect.
    QMessageBox::StandardButton ask(QWidget *parent, const Request &request) override
    {
        // Calling an empty std::function throws, so a prompt without a callback has to skip it.
        if (m_during)
            m_during();
        return ScriptedPrompt::ask(parent, request);
    }
    // Runs at each box, so a callback that brings up another box through this same prompt would
    // run itself again.
    std::function<void()> m_during;
};

// One write of the scripted tool, made after a pause of delayMs. A pause between two chunks makes
// them reach the wizard as separate pieces, which is how the tests split a line in the middle.
QJsonObject chunk(const QString &text, int delayMs = 0)
{
    return QJsonObject{{"text", text}, {"delay_ms", delayMs}};
}

} // namespace

// The tests check the wizard's state by number. They meet 1 when it is idle, 2 once the button has
// sent its command, 9 while listings look for the device, 6 from the download until the logger has
// told its version, 5 during a first-generation upload, 7 after that upload was accepted, and 10
// when the update has ended.
class TestFirmwareDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Points into m_lm, so it dies with it and is set to null in cleanup().
    CSettings *m_settings = nullptr; // the controller's
    // Made once for the whole run, unlike the logic manager. A wizard left connected to it would
    // answer the signals of the next test, so cleanup() deletes the wizard each time.
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    ScriptedPrompt m_prompt;
    // The backend that was set before this class put in its own; it is put back at the end of the
    // run.
    CPrompt *m_previousPrompt = nullptr;
    // Outlives each logic manager, which holds its plain address. Because it is shared, commands
    // recorded by one test must be cleared before the next.
    FakeLogger m_logger{70.0};
    // Turns null when the wizard deletes itself after closing. Tests use that to see the deletion,
    // and it lets cleanup() delete the wizard whether or not it is already gone.
    QPointer<CFirmwareDialog> m_dialog;

    QString folder() const { return m_folder->path(); }
    // The tool finds this path in QUVARIN_FAKE_DFU, and its calls are read from the same path with
    // ".calls" appended.
    QString scriptPath() const { return folder() + QStringLiteral("/dfu.json"); }

    // Lies beside the program's own folder and not in the temporary one, so the saved pictures are
    // still there after the test.
    static QString reviewFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../review"); }

    // A failed check in here returns from this helper only; the test is marked as failed, but its
    // next lines still run. Empty content leaves an empty file, which the error rows rely on.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        // QFile::open does not create missing folders, so bin and Help come into being here.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // The second-generation image 3.<dravion2Minor>, the first-generation one <major>.<minor>.
    void writeInfo(int dravion2Minor = 6, int major = 2, int minor = 10)
    {
        // With the defaults the images are 2.10 and 3.06, and the boot loader is 1.05. init()
        // creates fw1.bin, bl.dfu and "dravion 2.dfu"; the two boot loader names ending in .bin
        // have no file behind them. The blank in "dravion 2.dfu" is wanted: it shows that the path
        // reaches the tool as a single argument.
        writeFile(folder() + QStringLiteral("/bin/firmwareInfo.qsf"),
            "[Versions]\nfirmware_version_major=" + QByteArray::number(major)
                + "\nfirmware_version_minor=" + QByteArray::number(minor)
                + "\nbootloader_version_major=1\nbootloader_version_minor=5\n"
                  "firmware_version_dravion2_major=3\nfirmware_version_dravion2_minor="
                + QByteArray::number(dravion2Minor)
                + "\nfirmware_file=fw1.bin\nbootloader_dfu_file=bl.dfu\nbootloader_bin_file=bl.bin\n"
                  "bootloader_dravion2_dfu_file=dravion 2.dfu\nbootloader_dravion2_bin_file=d2.bin\n");
    }

    void writeScript(const QJsonObject &script)
    {
        writeFile(scriptPath(), QJsonDocument(script).toJson());
        // Forgets the earlier calls, so counts start again at zero. A test that writes a second
        // script after opening counts just the listings of its update, without the one made at
        // opening.
        QFile::remove(scriptPath() + QStringLiteral(".calls"));
    }

    // The tool's calls of one kind ("listing" or "download"), in order.
    QList<QJsonObject> calls(const QString &mode) const
    {
        QList<QJsonObject> found;
        QFile file(scriptPath() + QStringLiteral(".calls"));
        // There is no file until the tool has recorded something. An empty list then lets callers
        // poll from the start.
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // The empty piece after the last line break, or a line still being written, does not
            // parse. It gives an empty object whose mode matches neither kind.
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            if (call.value("mode").toString() == mode)
                found << call;
        }
        return found;
    }

    // A wizard after its opening look for a logger in DFU mode (script: the first listing).
    CFirmwareDialog *open()
    {
        // Kept in the QPointer as well as returned: a closed wizard deletes itself later, after
        // which the returned pointer dangles and only m_dialog can still be asked.
        m_dialog = new CFirmwareDialog;
        m_dialog->init();
        m_dialog->resize(640, 494);
        m_dialog->show();
        return m_dialog;
    }

    // The first listing of the script must find no device, otherwise the wizard starts a recovery
    // and does not become idle. In {0, 1}, the 0 answers the opening look and the 1 the first
    // listing of the update.
    CFirmwareDialog *openIdle(const QJsonObject &script)
    {
        writeScript(script);
        CFirmwareDialog *dialog = open();
        // Both conditions are needed, because a wizard without usable firmware information is in
        // state 1 too and has run no listing. A time-out only warns: QVERIFY returns without a
        // value and so cannot stand in a function that returns a pointer.
        if (!QTest::qWaitFor([&] { return calls("listing").size() == 1 && dialog->state() == 1; }, 20000))
            qWarning() << "the opening listing did not end";
        return dialog;
    }

    // Offers an update to a second-generation logger and presses the button.
    void startUpdate(CFirmwareDialog *dialog)
    {
        // Firmware 3.05 lies behind the default image 3.06, which brings up the button. A test
        // that changes the image's version has to keep it above 3.05 to use this helper.
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        QVERIFY(dialog->ui->updateButton->isVisibleTo(dialog));
        QTest::mouseClick(dialog->ui->updateButton, Qt::LeftButton);
        QCOMPARE(dialog->state(), 2);
        // The fake logger just records the command, so the test gives the logger's acknowledgement
        // itself. The state is compared right after the emit, which requires the wizard to handle
        // the signal within the call.
        emit m_hub->EnteredDFUMode();
        QCOMPARE(dialog->state(), 9);
    }

    void saveReview(QWidget *widget, const QString &name)
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        // Replaces an earlier picture of the same name; a picture that cannot be written fails the
        // test.
        QVERIFY(widget->grab().save(reviewFolder() + QLatin1Char('/') + name));
    }

private slots:
    void initTestCase()
    {
        m_hub = std::make_unique<CSorvantaSignals>();
        m_previousPrompt = CPrompt::setBackend(&m_prompt);
    }
    // m_prompt is a member of this class and goes away with it, so the program must not keep it as
    // its backend.
    void cleanupTestCase() { CPrompt::setBackend(m_previousPrompt); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_settings = &m_lm->m_Settings;
        // The settings belong to the logic manager just made. This makes sure that the global
        // pointer leads to these and not to those of an earlier test, since changes made through
        // m_settings would otherwise miss the wizard.
        QCOMPARE(CSettings::m_pSettings, m_settings);
        // From here on the program's bin, Help and dfubin folders are looked for in the temporary
        // folder.
        CSettings::setApplicationPathOverride(folder());
        m_settings->m_dfuToolPath = quvarin::test::supportFile(QStringLiteral("fake_dfu_tool.py"));
        // Child processes inherit the environment, which is how the tool learns where its script
        // is.
        qputenv("QUVARIN_FAKE_DFU", scriptPath().toLocal8Bit());
        m_logger.clear();
        m_logger.m_connected = true;
        m_lm->m_pActiveLogger = &m_logger;
        // The download runs with this as its working folder, and a process cannot be started in a
        // folder that does not exist.
        QDir().mkpath(folder() + QStringLiteral("/dfubin"));
        writeInfo();
        // The images' bytes do not matter here, but they must not be empty: an empty image is
        // reported as an error when the wizard opens.
        writeFile(folder() + QStringLiteral("/bin/fw1.bin"), "first generation image");
        writeFile(folder() + QStringLiteral("/bin/bl.dfu"), "boot loader image");
        writeFile(folder() + QStringLiteral("/bin/dravion 2.dfu"), "DfuSe image");
        writeFile(folder() + QStringLiteral("/Help/driverupdate.pdf"), "%PDF-1.4\n");
        writeScript({});
        m_prompt.reset();
        m_prompt.m_whenScriptEnds = QMessageBox::Ok;
        // The timings are static and outlive a wizard. Setting them before each test lets a test
        // change them without putting them back.
        CFirmwareDialog::m_timings = quvarin::test::shortFirmwareTimings();
    }
    void cleanup()
    {
        // The wizard goes first, while the settings, the logic manager and the folder it works
        // with still exist. The pointer is null if it has already deleted itself.
        delete m_dialog;
        m_lm.reset();
        m_setup.reset();
        CSettings::setApplicationPathOverride(QString());
        m_settings = nullptr;
        // Removes the temporary folder from disk, so nothing may need the script, the images or
        // the calls file after this.
        m_folder.reset();
    }

    // Each row spoils one file of a valid set: it is removed, emptied or replaced. The %1 in the
    // cause becomes the temporary folder, which is not known yet when the rows are made.
    void informationFileErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content"); // "-" removes the file
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cause");
        const QString info = QStringLiteral("bin/firmwareInfo.qsf");
        const QString infoError = QStringLiteral("Error loading firmware information.");
        const QString imageError = QStringLiteral("Error loading firmware update file.");
        // The numbers are complete but no image is named. The rows below either break a number in
        // it or append image names.
        const QByteArray versions = "[Versions]\nfirmware_version_major=2\nfirmware_version_minor=10\n"
                                    "bootloader_version_major=1\nbootloader_version_minor=5\n"
                                    "firmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=6\n";
        QTest::newRow("missing") << info << QByteArray("-") << infoError << "The file %1/bin/firmwareInfo.qsf is missing.";
        QTest::newRow("empty") << info << QByteArray() << infoError << "The file %1/bin/firmwareInfo.qsf is empty.";
        // The keys after the minor version are missing as well, but the message names just the
        // first one that is lacking.
        QTest::newRow("key missing") << info << QByteArray("[Versions]\nfirmware_version_major=2\n") << infoError
                                     << "The file %1/bin/firmwareInfo.qsf has no whole number for "
                                        "\"firmware_version_minor\".";
        // The replacement works on a copy, as replace() changes the array it is called on.
        // "minor=10" occurs once in the text, so the other versions stay whole numbers.
        QTest::newRow("key not an integer")
            << info << QByteArray(versions).replace("minor=10", "minor=x1") << infoError
            << "The file %1/bin/firmwareInfo.qsf has no whole number for \"firmware_version_minor\".";
        QTest::newRow("firmware image missing")
            << QStringLiteral("bin/fw1.bin") << QByteArray("-") << imageError << "The file %1/bin/fw1.bin is missing.";
        QTest::newRow("DFU image empty") << QStringLiteral("bin/dravion 2.dfu") << QByteArray() << imageError
                                         << "The file %1/bin/dravion 2.dfu is empty.";
        QTest::newRow("boot-loader image missing")
            << QStringLiteral("bin/bl.dfu") << QByteArray("-") << imageError << "The file %1/bin/bl.dfu is missing.";
        // Names are file names in the firmware folder: a way out of it finds nothing there.
        const QByteArray outside = versions
            + "firmware_file=../outside.bin\nbootloader_dfu_file=bl.dfu\nbootloader_dravion2_dfu_file=d2.dfu\n";
        // The name is cut down to its last part, so "../outside.bin" is looked for as
        // bin/outside.bin. The test puts a real file at the place the full name leads to;
        // following the path would find it and give no error.
        QTest::newRow("image name leads out of the folder")
            << info << outside << imageError << "The file %1/bin/outside.bin is missing.";
        // After the last slash of "sub/" nothing is left to use as a file name, so the information
        // file is blamed and not an image.
        QTest::newRow("image name is a folder")
            << info << QByteArray(outside).replace("../outside.bin", "sub/") << imageError
            << "The file %1/bin/firmwareInfo.qsf names no image file for \"firmware_file\".";
    }
    void informationFileErrors()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        QFETCH(QString, cause);
        // The image a name with "../" would reach, were it followed.
        writeFile(folder() + QStringLiteral("/outside.bin"), "an image outside the firmware folder");
        // Keeps "removed" apart from "empty", which has a message of its own.
        if (content == "-")
            QVERIFY(QFile::remove(folder() + QLatin1Char('/') + path));
        else
            writeFile(folder() + QLatin1Char('/') + path, content);
        // A logger's status that arrives while the error box is open is not judged either.
        StatusDuringBox prompt;
        CPrompt::setBackend(&prompt);
        // The prompt is a local object and a failed comparison leaves the function early, so the
        // shared prompt is put back by a guard.
        auto restore = qScopeGuard([this] { CPrompt::setBackend(&m_prompt); });
        prompt.m_during = [this] {
            // The pointer is still null if a box comes up while the wizard is being constructed.
            if (m_dialog)
                m_dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        };
        // Uses open() and not openIdle(), since no listing will come to wait for.
        CFirmwareDialog *dialog = open();
        const QString expected = text + QLatin1Char('\n')
            + QStringLiteral("Quvarin cannot tell whether an update is available for your Dravion. ")
            + cause.arg(folder());
        QCOMPARE(dialog->ui->updateStatus_text->text(), expected);
        QVERIFY(dialog->ui->updateStatus_text->isVisible());
        QCOMPARE(prompt.m_requests.size(), 1);
        QCOMPARE(prompt.m_requests[0].kind, CPrompt::Critical);
        QCOMPARE(prompt.m_requests[0].text, expected);
        // Inert: no listing, no hub connection, statuses ignored, no offer and no verdict.
        QVERIFY(!dialog->m_pDetectProcess);
        // In a working wizard this signal leads on to the search for the device. Here the state
        // must still be 1 at the end.
        emit m_hub->EnteredDFUMode();
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        // The connection itself is still shown, but without the version 3.05 that the status
        // carried.
        QCOMPARE(dialog->ui->connection_status_text->text(), QStringLiteral("Dravion is connected"));
        QCOMPARE(dialog->ui->updateStatus_text->text(), expected);
        QVERIFY(!dialog->ui->updateButton->isVisible());
        QVERIFY(!dialog->ui->updateStatusIcon->isVisible());
        QCOMPARE(dialog->state(), 1);
        if (QByteArray(QTest::currentDataTag()) == "missing")
            saveReview(dialog, QStringLiteral("firmwaredialog_noinformation.png"));
        QVERIFY(dialog->close());
    }

    // Versions are a major number and hundredths, so 3 and 5 are shown as "3.05". The title tells
    // the version of the image for the logger's generation, not the version of the logger.
    void statuses_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("newestMinor");
        QTest::addColumn<int>("firstImage"); // the first-generation image, major × 100 + minor
        QTest::addColumn<bool>("weather");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("button");
        const QString offer = QStringLiteral("A new update is available for your Dravion");
        const QString upToDate = QStringLiteral("Your Dravion is up to date.");
        QTest::newRow("up to date") << 3 << 5 << 5 << 210 << false << "Dravion is connected (Version 3.05)"
                                    << "Dravion update tool 3.05" << upToDate << false;
        QTest::newRow("update offered")
            << 3 << 5 << 6 << 210 << false << "Dravion is connected (Version 3.05)"
            << "Dravion update tool 3.06" << offer << true;
        // The comparison has a direction: 3.07 against an image of 3.06 counts as up to date,
        // although the two differ.
        QTest::newRow("newer than the image")
            << 3 << 7 << 6 << 210 << false << "Dravion is connected (Version 3.07)"
            << "Dravion update tool 3.06" << upToDate << false;
        QTest::newRow("weather mode")
            << 3 << 5 << 6 << 210 << true << "Dravion is connected (Version 3.05)"
            << "Dravion update tool 3.06"
            << "A new update is available for your Dravion. \nThis Dravion firmare does not "
               "support some Weather Station features.\nPlease install the newest version."
            << true;
        // First-generation loggers are compared but not offered an update: behind the image,
        // the wizard tells only the version.
        QTest::newRow("first generation behind")
            << 2 << 3 << 6 << 210 << false << "Dravion is connected (Version 2.03)"
            << "Dravion update tool 2.10"
            << "Your Dravion runs firmware 2.03." << false;
        // The versions differ by the smallest possible step. The image 113 is split into 113 / 100
        // = 1 and 113 % 100 = 13, which gives the 1.13 in the title.
        QTest::newRow("first generation, a hundredth behind")
            << 1 << 12 << 6 << 113 << false << "Dravion is connected (Version 1.12)"
            << "Dravion update tool 1.13"
            << "Your Dravion runs firmware 1.12." << false;
        QTest::newRow("first generation current")
            << 2 << 10 << 6 << 210 << false << "Dravion is connected (Version 2.10)"
            << "Dravion update tool 2.10" << upToDate << false;
        // Version 0.00 stands for a logger that told none. It must not be taken for a very old one
        // and be offered an update.
        QTest::newRow("no version") << 0 << 0 << 6 << 210 << false << "Dravion is connected"
                                    << "Dravion update tool"
                                    << "Your Dravion did not tell its firmware version." << false;
    }
    void statuses()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, newestMinor);
        QFETCH(int, firstImage);
        QFETCH(bool, weather);
        QFETCH(QString, line);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(bool, button);
        // Written before the wizard opens, which is when a missing or spoilt information file is
        // reported.
        writeInfo(newestMinor, firstImage / 100, firstImage % 100);
        m_settings->m_applicationMode = weather ? 3 : 1;
        CFirmwareDialog *dialog = openIdle({});
        // Starts from a disconnected logger, so the button and texts checked below come from the
        // second status.
        dialog->updateConnectionStatus(false, 0, 0, 0, 0);
        QCOMPARE(dialog->ui->connection_status_text->text(), QStringLiteral("Please connect your Dravion using a USB cable"));
        QVERIFY(!dialog->ui->updateButton->isVisible());

        // The boot loader the image's (1.05).
        dialog->updateConnectionStatus(true, major, minor, 1, 5);
        QCOMPARE(dialog->ui->connection_status_text->text(), line);
        QCOMPARE(dialog->ui->applabel->text(), title);
        QCOMPARE(dialog->ui->updateStatus_text->text(), status);
        QVERIFY(dialog->ui->updateStatus_text->isVisible());
        QCOMPARE(dialog->ui->updateButton->isVisible(), button);
        // The tick says up to date only where a comparison says so.
        QCOMPARE(dialog->ui->updateStatusIcon->isVisible(), button || status == kUpToDate);
        QVERIFY(!dialog->ui->connection_status_icon->pixmap(Qt::ReturnByValue).isNull());
        if (QByteArray(QTest::currentDataTag()) == "update offered")
            saveReview(dialog, QStringLiteral("firmware_update_offered.png"));
        if (QByteArray(QTest::currentDataTag()) == "first generation behind")
            saveReview(dialog, QStringLiteral("firmware_first_generation.png"));
        m_settings->m_applicationMode = 1;
    }

    // Statuses go on arriving while an update runs, and a logger entering DFU mode drops its
    // connection. Neither the loss nor an older version, here 3.01, may bring back the start
    // display or the button.
    void statusOutsideIdleChangesNothing()
    {
        CFirmwareDialog *dialog = openIdle({});
        startUpdate(dialog);
        const QString status = dialog->ui->updateStatus_text->text();
        dialog->updateConnectionStatus(false, 0, 0, 0, 0);
        dialog->updateConnectionStatus(true, 3, 1, 0, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), status);
        QVERIFY(!dialog->ui->connection_status_text->isVisible());
        QVERIFY(!dialog->ui->updateButton->isVisible());
    }

    void updateButtonSendsCommand_data()
    {
        QTest::addColumn<bool>("secondGeneration");
        QTest::newRow("second generation: DFU mode") << true;
        QTest::newRow("first generation: firmware upload") << false;
    }
    void updateButtonSendsCommand()
    {
        QFETCH(bool, secondGeneration);
        CFirmwareDialog *dialog = openIdle({});
        if (secondGeneration) {
            dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        } else {
            // Never offered by a status; the branch is kept for a logger found in its boot loader.
            dialog->m_needsFwUpdate = true;
        }
        // Drops what was sent before, so the single command counted below is the button's.
        m_logger.clear();
        QTest::mouseClick(dialog->ui->updateButton, Qt::LeftButton);
        QCOMPARE(dialog->state(), 2);
        QCOMPARE(dialog->ui->updateStatus_text->text(), QStringLiteral("Updating Your Dravion..."));
        QVERIFY(dialog->m_watchdog.isActive());
        const std::vector<FakeLogger::Sent> sent = m_logger.sent();
        QCOMPARE(int(sent.size()), 1);
        // The command tells the two ways apart: 35 asks a second-generation logger for DFU mode,
        // while 21 starts the upload to a first-generation one.
        QCOMPARE(int(sent[0].cmd.m_CmdId), secondGeneration ? 35 : 21);
        // The first-generation image is not written by the DFU tool but through the logic manager,
        // which therefore has to hold the right file by now.
        if (!secondGeneration)
            QCOMPARE(m_lm->m_FirmwareFile.fileName(), folder() + QStringLiteral("/bin/fw1.bin"));
        // The transfer is running: the wizard stays.
        QVERIFY(!dialog->close());
        QVERIFY(dialog->isVisible());
    }

    // The image the update would write is gone by the time the button is pressed.
    void updateButtonWithMissingImageCanClose_data()
    {
        QTest::addColumn<int>("major"); // the logger's firmware: 3.05 or 2.03
        QTest::addColumn<QString>("image");
        QTest::newRow("second generation: its DFU image") << 3 << QStringLiteral("dravion 2.dfu");
        QTest::newRow("first generation: its firmware image") << 2 << QStringLiteral("fw1.bin");
    }
    void updateButtonWithMissingImageCanClose()
    {
        QFETCH(int, major);
        QFETCH(QString, image);
        CFirmwareDialog *dialog = openIdle({});
        dialog->updateConnectionStatus(true, major, major == 3 ? 5 : 3, 1, 0);
        // A first-generation logger is not offered the update; its branch is reached as a boot-loader find would.
        dialog->m_needsFwUpdate = true;
        const QString path = folder() + QStringLiteral("/bin/") + image;
        // Removed only now, after the opening check has found the image in place. The error must
        // therefore come from a second look when the button is pressed.
        QVERIFY(QFile::remove(path));
        m_logger.clear();
        QTest::mouseClick(dialog->ui->updateButton, Qt::LeftButton);
        const QString text = QStringLiteral("Error loading firmware update file.\nThe file %1 is missing.").arg(path);
        QCOMPARE(dialog->ui->updateStatus_text->text(), text);
        QCOMPARE(m_prompt.texts().last(), text);
        // An exact comparison: the log holds the missing path and nothing from before.
        QCOMPARE(dialog->ui->debugEdit->toPlainText(), path);
        // No command went out, so the logger was not put into a mode that the update could not
        // finish.
        QVERIFY(m_logger.sent().empty());
        QCOMPARE(dialog->state(), 10);
        QVERIFY(dialog->close());
        // The deletion after closing happens in the event loop, so it is waited for and not
        // checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 20000);
    }

    // The logger acknowledged the request but stayed on its serial port: no listing finds it in
    // DFU mode, and its statuses go on coming meanwhile. A tool that could not look says why.
    void noDeviceInDetection_data()
    {
        // A JSON value and not a string, because the script takes either one text or an array of
        // chunks with pauses.
        QTest::addColumn<QJsonValue>("report"); // the listing's standard error
        QTest::addColumn<QString>("cause");
        const QString notEntered = QStringLiteral("Your Dravion did not enter update mode, so its firmware was not changed.");
        const QString told = notEntered + QStringLiteral(" The update tool reports: dfu-util is not installed");
        QTest::newRow("no device") << QJsonValue(QString()) << notEntered;
        QTest::newRow("the tool tells why") << QJsonValue(QStringLiteral("dfu-util is not installed\n")) << told;
        // Whole, however it came, and only with what shows as itself.
        QTest::newRow("the tool tells why in two writes")
            << QJsonValue(QJsonArray{chunk(QStringLiteral("dfu-util is")), chunk(QStringLiteral(" not installed\n"), 200)})
            << told;
        // The escape, the bell and the right-to-left override U+202E are dropped from the message,
        // and the text around them stays as it was.
        QTest::newRow("the tool tells why with control characters")
            << QJsonValue(QStringLiteral("dfu-util\x1b is not\x07 installed") + QChar(0x202E) + QStringLiteral("\n"))
            << told;
    }
    void noDeviceInDetection()
    {
        QFETCH(QJsonValue, report);
        QFETCH(QString, cause);
        CFirmwareDialog *dialog = openIdle({{"listing_default", 0}});
        // The second script gives its report to the listings of the update alone. It also clears
        // the count, so the opening listing is not among the ten expected at the end.
        writeScript({{"listing_default", 0}, {"listing_stderr", report}});
        startUpdate(dialog);
        // Two listings of the update have found nothing: the wizard still waits, without its offer.
        QTRY_VERIFY_WITH_TIMEOUT(calls("listing").size() >= 3, 20000);
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        QCOMPARE(dialog->state(), 9);
        QVERIFY(dialog->ui->updateStatus_text->text() != kOffer);
        QVERIFY(!dialog->ui->updateButton->isVisible());
        QVERIFY(!dialog->close());
        // The eleventh tick gives up and says why.
        const QString text = failed(cause, kNoDfu);
        // The long time-out covers ten runs of the tool, each in a new process.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), text, 60000);
        QCOMPARE(dialog->state(), 10);
        QVERIFY(!dialog->m_detectionTimer.isActive());
        // The ticks that look for the device start ten listings; the one after them finds the
        // limit reached and ends the update without another.
        QCOMPARE(calls("listing").size(), 10);
        // The logger's next status leaves the failure in view.
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), text);
        QVERIFY(!dialog->ui->updateButton->isVisible());
        QVERIFY(dialog->close());
    }

    void hungListingStartsOnceAndEnds_data()
    {
        QTest::addColumn<bool>("atOpening");
        QTest::newRow("recovery at opening") << true;
        QTest::newRow("waiting for the device") << false;
    }
    void hungListingStartsOnceAndEnds()
    {
        QFETCH(bool, atOpening);
        // Long enough for several ticks to pass while the first listing hangs, and well below the
        // 20 seconds the checks wait.
        CFirmwareDialog::m_timings.listingTimeoutMs = 5000;
        CFirmwareDialog *dialog = nullptr;
        if (atOpening) {
            // Has to be written before opening, as the opening look is the one meant to hang.
            writeScript({{"listing_hang", true}});
            dialog = open();
        } else {
            dialog = openIdle({});
            writeScript({{"listing_hang", true}});
            startUpdate(dialog);
            // The listing has begun; the ticks after it start none until it is killed.
            QTRY_COMPARE_WITH_TIMEOUT(calls("listing").size(), 1, 20000);
            // This log line proves that a tick came during the hanging listing and was turned
            // away. Without it, the count of one could just mean that no tick had come yet.
            QTRY_VERIFY_WITH_TIMEOUT(
                dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("running already")), 20000);
            // Ticks that were turned away do not count, so a slow listing does not use up the
            // attempts to find the device.
            QCOMPARE(dialog->m_detectionCounter, 1);
            QCOMPARE(calls("listing").size(), 1);
        }
        // Killed at its time-out: the opening look goes idle, an update ends with its cause.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), atOpening ? 1 : 10, 20000);
        QVERIFY(dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("DFU listing timed out")));
        if (!atOpening)
            QCOMPARE(dialog->ui->updateStatus_text->text(), failed(QStringLiteral("The update tool did not answer in time.")));
        QVERIFY(dialog->close());
    }

    void download()
    {
        // Owned by the logic manager as its parent and deleted along with it in cleanup(). The
        // wizard needs it there to hold back plug events during the transfer.
        auto *detection = new CDeviceDetectionManager(m_lm.get(), m_lm.get());
        m_lm->m_pDeviceDetection = detection;
        CFirmwareDialog *dialog = openIdle({{"listings", QJsonArray{0, 1}},
            {"downloads", QJsonArray{QJsonObject{{"chunks", QJsonArray{chunk("Erase Phase (10)"),
                                                       chunk("Download Phase (42)", 100), chunk("Download Phase (x)", 100)}},
                {"stderr", "noise"}, {"exit", 0}}}}});
        // Ten minutes, so the check that would repeat the download cannot fire within the test.
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), kReconnecting, 30000);
        QCOMPARE(dialog->state(), 6);
        const QList<QJsonObject> downloads = calls("download");
        QCOMPARE(downloads.size(), 1);
        // The path holds a blank and must still arrive as one argument.
        QCOMPARE(downloads[0].value("args").toArray(),
            QJsonArray({"-c", "-d", "--v", "--fn", folder() + QStringLiteral("/bin/dravion 2.dfu")}));
        // Both sides are resolved first, because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(downloads[0].value("cwd").toString()).canonicalPath(),
            QDir(folder() + QStringLiteral("/dfubin")).canonicalPath());
        // The piece with 42 percent put the bar at 45. The last piece, "Download Phase (x)", has
        // no number: it is logged as "Burn:x" but does not move the bar.
        QCOMPARE(dialog->ui->update_progressBar->value(), 45);
        const QString log = dialog->ui->debugEdit->toPlainText();
        QVERIFY(log.contains(QStringLiteral("Erase:10")));
        QVERIFY(log.contains(QStringLiteral("Burn:x")));
        QVERIFY(log.contains(QStringLiteral("\"%1\" -c -d --v --fn \"%2\"")
                                 .arg(m_settings->m_dfuToolPath.value(), folder() + QStringLiteral("/bin/dravion 2.dfu"))));
        // Entering DFU mode unplugs one USB device and plugs in another, which the program's
        // ordinary detection must not react to meanwhile.
        QVERIFY(detection->suspendPlugEvents());

        emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        // Back is not yet done: the version it tells decides.
        QCOMPARE(dialog->state(), 6);
        QVERIFY(!dialog->close());
        dialog->updateConnectionStatus(true, 3, 6, 1, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), kSucceeded);
        QCOMPARE(dialog->state(), 10);
        QVERIFY(!dialog->m_watchdog.isActive());
        QVERIFY(dialog->close());
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 20000);
    }

    // After the tool succeeded and the logger came back, only the firmware version it then
    // reports can make the update a success; none within the wait is a failure too.
    void returnedVersionDecides_data()
    {
        // -1 and 0 are different cases: with -1 no status is sent, with 0 one arrives but tells no
        // version. Both end in the same text once the wait is over.
        QTest::addColumn<int>("major"); // -1: no status at all
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        const QString noVersion = QStringLiteral(
            "Update failed.\nYour Dravion did not tell its firmware version after the update.");
        QTest::newRow("the image's version") << 3 << 6 << kSucceeded;
        QTest::newRow("newer than the image") << 3 << 7 << kSucceeded;
        QTest::newRow("still the old version")
            << 3 << 5
            << QStringLiteral(
                   "Update failed.\nYour Dravion reports firmware 3.05 after the update; the update brings "
                   "3.06.");
        QTest::newRow("no status") << -1 << 0 << noVersion;
        QTest::newRow("status without a version") << 0 << 0 << noVersion;
    }
    void returnedVersionDecides()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        CFirmwareDialog *dialog = openIdle({ { "listings", QJsonArray { 0, 1 } },
            { "downloads", QJsonArray { QJsonObject { { "exit", 0 } } } } });
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        // Shortened so that the rows without a version fail soon after the logger is back.
        CFirmwareDialog::m_timings.versionWaitMs = 300;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), kReconnecting, 30000);
        emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        if (major >= 0)
            dialog->updateConnectionStatus(true, major, minor, 1, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), text, 20000);
        QCOMPARE(dialog->state(), 10);
        QVERIFY(!dialog->m_watchdog.isActive());
        // A status after the verdict changes nothing.
        dialog->updateConnectionStatus(true, 3, 6, 1, 0);
        // Longer than the 300 ms allowed for the version, so a wait still running would have ended
        // by now and replaced the verdict.
        QTest::qWait(400);
        QCOMPARE(dialog->ui->updateStatus_text->text(), text);
        if (QByteArray(QTest::currentDataTag()) == "still the old version")
            saveReview(dialog, QStringLiteral("firmware_update_not_taken.png"));
        QVERIFY(dialog->close());
    }

    // A logger that connects while the DFU tool still writes is not the one being updated (that
    // one is in DFU mode): the transfer goes on, and only the return after it counts.
    void connectDuringTheTransferIsNoSuccess()
    {
        CFirmwareDialog *dialog = openIdle({ { "listings", QJsonArray { 0, 1 } },
            { "downloads",
                QJsonArray { QJsonObject {
                    { "chunks",
                        QJsonArray { chunk("Download Phase (42)"), chunk("Verify successful", 2000) } },
                    { "exit", 0 } } } } });
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        // Noted in the callback and checked later, because a failed check inside the callback
        // would leave only the callback.
        bool toolRan = false;
        connect(dialog->ui->update_progressBar, &QProgressBar::valueChanged, dialog, [&](int value) {
            if (value != 45)
                return;
            // The bar reaches 45 at "Download Phase (42)", and the next output comes two seconds
            // later. The tool is therefore still running when the connection is reported here.
            toolRan = dialog->m_pUpdateProcess && dialog->m_pUpdateProcess->state() == QProcess::Running;
            emit m_hub->LoggerConnected(QStringLiteral("ttyUSB1"));
        });
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), kReconnecting, 30000);
        QVERIFY(toolRan);
        QVERIFY(dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("Verification success")));
        // The early connection was not remembered either: the wizard still waits for one that
        // comes after the transfer.
        QCOMPARE(dialog->state(), 6);
        emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        dialog->updateConnectionStatus(true, 3, 6, 1, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), kSucceeded);
        QCOMPARE(dialog->state(), 10);
    }

    // Pieces are judged one at a time, just as they arrive, with nothing carried over from one to
    // the next. The percent of -1 stands for a piece that gives no usable number.
    void outputPieces_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("percent"); // -1: not a number
        QTest::addColumn<int>("verify");
        QTest::newRow("download phase") << QByteArray("Target 00: Download Phase (42)\n") << true << 42
                                        << int(CDfuOutputPiece::NoVerdict);
        // One piece may hold several progress reports. The newest is the last, so 7 and 8 give 8.
        QTest::newRow("last phase counts") << QByteArray("Download Phase (7) Download Phase (8)") << true << 8
                                           << int(CDfuOutputPiece::NoVerdict);
        // The phase is recognised although its value is not a number, which keeps "present" and "a
        // number" as two separate answers.
        QTest::newRow("not an integer") << QByteArray("Download Phase (4x)") << true << -1
                                        << int(CDfuOutputPiece::NoVerdict);
        QTest::newRow("no closing bracket") << QByteArray("Download Phase (42") << false << -1
                                            << int(CDfuOutputPiece::NoVerdict);
        QTest::newRow("split: first part") << QByteArray("Download Pha") << false << -1
                                           << int(CDfuOutputPiece::NoVerdict);
        QTest::newRow("split: second part") << QByteArray("se (42)") << false << -1 << int(CDfuOutputPiece::NoVerdict);
        // The length is given because the text would otherwise end at its NUL: 3 bytes for "ok"
        // and the NUL and 19 for the rest make 22. What follows the NUL is not looked at.
        QTest::newRow("after a NUL") << QByteArray("ok\0Download Phase (42)", 22) << false << -1
                                     << int(CDfuOutputPiece::NoVerdict);
        // When one piece holds both verdicts, the failure counts.
        QTest::newRow("both verdicts") << QByteArray("Verify successful\nVerify Error") << false << -1
                                       << int(CDfuOutputPiece::Failed);
        QTest::newRow("verified") << QByteArray("Verify successful") << false << -1 << int(CDfuOutputPiece::Succeeded);
    }
    void outputPieces()
    {
        QFETCH(QByteArray, piece);
        QFETCH(bool, download);
        QFETCH(int, percent);
        QFETCH(int, verify);
        const CDfuOutputPiece parsed = CDfuOutputPiece::parse(piece);
        QCOMPARE(parsed.hasDownload, download);
        QCOMPARE(parsed.downloadIsNumber, percent >= 0);
        if (percent >= 0)
            QCOMPARE(parsed.downloadPercent, percent);
        QCOMPARE(int(parsed.verify), verify);
    }

    void reconnectMissedTwice()
    {
        CFirmwareDialog *dialog = openIdle({{"listings", QJsonArray{0, 1}}, {"downloads", QJsonArray{QJsonObject{{"exit", 0}}}}});
        // No connection is ever reported in this test, so each check after 200 ms finds the logger
        // missing. The first miss runs the download again and the second ends the update.
        CFirmwareDialog::m_timings.reconnectCheckMs = 200;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(calls("download").size(), 2, 30000);
        const QString text = failed(QStringLiteral("Your Dravion did not come back after the update."));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), text, 30000);
        QCOMPARE(dialog->state(), 10);
        QVERIFY(dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("onCheckIfLoggerReconnected 2nd attempt")));
        // Still two downloads: the failure does not start a third.
        QCOMPARE(calls("download").size(), 2);
        // A logger status afterwards does not put the offer over the failure.
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), text);
        QVERIFY(!dialog->ui->updateButton->isVisible());
        QVERIFY(dialog->close());
    }

    // A download that does not verify runs once more; only a repetition that verifies can end
    // in success, and one that does not is a failure even when the logger comes back.
    void verificationErrorRepeatsOnce_data()
    {
        QTest::addColumn<bool>("repetitionVerifies");
        QTest::newRow("repetition verifies") << true;
        QTest::newRow("repetition fails too") << false;
    }
    void verificationErrorRepeatsOnce()
    {
        QFETCH(bool, repetitionVerifies);
        const QString notVerified = failed(QStringLiteral("The firmware written to your Dravion did not verify."));
        // The exit code is 0 in both scripts, so the verdict in the output alone decides whether
        // the download is repeated.
        const QJsonObject failing{{"chunks", QJsonArray{chunk("Verify Error")}}, {"exit", 0}};
        const QJsonObject verified { { "chunks", QJsonArray { chunk("Verify successful") } }, { "exit", 0 } };
        // The 0 is for the opening look. After a failed verification the device is looked for
        // again before the repetition, so the listings after it have to find one.
        CFirmwareDialog *dialog = openIdle({ { "listings", QJsonArray { 0, 1, 1, 1 } },
            { "downloads", QJsonArray { failing, repetitionVerifies ? verified : failing } } });
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(
            dialog->ui->updateStatus_text->text(), repetitionVerifies ? kReconnecting : notVerified, 30000);
        QCOMPARE(calls("download").size(), 2);
        // The repetition went through the recovery display.
        QVERIFY(dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("logger was detected in DFU mode")));
        emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        dialog->updateConnectionStatus(true, 3, 6, 1, 0);
        // The same return with 3.06 is a success after a verified repetition, but does not lift a
        // failure already given.
        QCOMPARE(dialog->ui->updateStatus_text->text(), repetitionVerifies ? kSucceeded : notVerified);
        QCOMPARE(dialog->state(), 10);
        QCOMPARE(calls("download").size(), 2);
    }

    // Every download that does not happen ends in view with its cause, in an update the user
    // asked for and in a recovery the wizard started itself.
    void failedDownload_data()
    {
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<QString>("fault"); // "exit", "crash", "no tool", "no image"
        QTest::addColumn<QString>("cause"); // %1: the test folder
        // Makes each of the four faults occur in both an update and a recovery, eight rows in all,
        // with the same cause expected either way.
        for (bool recovery : {false, true}) {
            const char *const prefix = recovery ? "recovery: " : "update: ";
            QTest::newRow(qPrintable(prefix + QStringLiteral("non-zero exit")))
                << recovery << "exit" << "The update tool ended with error 3: dfu-util: No DFU capable USB device available";
            QTest::newRow(qPrintable(prefix + QStringLiteral("tool crashes")))
                << recovery << "crash" << "The update tool stopped unexpectedly.";
            QTest::newRow(qPrintable(prefix + QStringLiteral("tool cannot start")))
                << recovery << "no tool" << "The update tool %1/dfubin/missing-tool could not be started.";
            QTest::newRow(qPrintable(prefix + QStringLiteral("image gone")))
                << recovery << "no image" << "The file %1/bin/dravion 2.dfu is missing.";
        }
    }
    void failedDownload()
    {
        QFETCH(bool, recovery);
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        // For "no tool" and "no image" the second script is chosen but not used, since the tool is
        // not run for a download.
        const QJsonObject download = fault == QLatin1String("crash")
            ? QJsonObject{{"crash", true}}
            : QJsonObject{{"exit", 3}, {"stderr", "Opening DFU capable USB device...\ndfu-util: No DFU capable USB device available\n"}};
        const QJsonObject script{{"listings", QJsonArray{recovery ? 1 : 0, 1}}, {"downloads", QJsonArray{download}}};
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        CFirmwareDialog *dialog = nullptr;
        // A recovery does not pass through the idle state, so openIdle() would wait in vain.
        if (recovery) {
            // The opening look finds a logger in DFU mode.
            writeScript(script);
            dialog = open();
        } else {
            dialog = openIdle(script);
        }
        // The tool or the image goes away just before the download.
        connect(dialog, &CFirmwareDialog::DoNextStateSignal, this, [this, fault](int state) {
            // State 6 is announced before the download starts. Taking the image away earlier would
            // be noticed when the button is pressed and would give a different error.
            if (state != 6)
                return;
            if (fault == QLatin1String("no tool"))
                m_settings->m_dfuToolPath = folder() + QStringLiteral("/dfubin/missing-tool");
            if (fault == QLatin1String("no image"))
                QFile::remove(folder() + QStringLiteral("/bin/dravion 2.dfu"));
        });
        if (!recovery)
            startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), 10, 30000);
        QCOMPARE(dialog->ui->updateStatus_text->text(), failed(cause.arg(folder())));
        QVERIFY(dialog->ui->updateStatus_text->isVisible());
        // The calls file shows that the tool ran once where it failed by itself, and not at all
        // where it or the image was missing.
        QCOMPARE(calls("download").size(), fault == QLatin1String("exit") || fault == QLatin1String("crash") ? 1 : 0);
        QVERIFY(!dialog->m_pUpdateProcess);
        QVERIFY(dialog->close());
    }

    // The tool's standard error names the failure by its last line that says something: whole,
    // however the tool wrote it, and only with characters that show as themselves.
    void toolReportIsWholeAndPrintable_data()
    {
        QTest::addColumn<QJsonArray>("writes"); // to standard error, each after its pause
        QTest::addColumn<QString>("report");
        // The report is cut in the middle of a line, and an empty line follows it. The pieces have
        // to be joined and the empty line passed over.
        QTest::newRow("the last line in two writes")
            << QJsonArray{chunk(QStringLiteral("Opening DFU capable USB device...\ndfu-util: Cannot open DFU")),
                   chunk(QStringLiteral(" device: Permission denied\n\n"), 300)}
            << "dfu-util: Cannot open DFU device: Permission denied";
        // No line break closes the report here, so the last line has to be taken as complete when
        // the tool ends.
        QTest::newRow("the last line in two writes, ended by the tool's end")
            << QJsonArray{chunk(QStringLiteral("Opening DFU capable USB device...\ndfu-util: Cannot open DFU")),
                   chunk(QStringLiteral(" device: Permission denied"), 300)}
            << "dfu-util: Cannot open DFU device: Permission denied";
        // The blanks after the hexadecimal escapes matter in the source too: without the one after
        // \x07, the compiler would read the "de" of "device" as more digits of the escape.
        QTest::newRow("escape, bell and a right-to-left override")
            << QJsonArray{chunk(QStringLiteral("dfu-util:\x1b No DFU\x07 device ") + QChar(0x202E)
                + QStringLiteral("elbaliava\r\n"))}
            << "dfu-util: No DFU device elbaliava";
        // Once its characters are dropped, the last line says nothing, so the line before it is
        // the one reported.
        QTest::newRow("a line of control characters only")
            << QJsonArray{chunk(QStringLiteral("dfu-util: No DFU capable USB device available\n")),
                   chunk(QStringLiteral("\x1b\x07") + QChar(0x202E) + QStringLiteral("\n"), 300)}
            << "dfu-util: No DFU capable USB device available";
    }
    void toolReportIsWholeAndPrintable()
    {
        QFETCH(QJsonArray, writes);
        QFETCH(QString, report);
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        CFirmwareDialog *dialog
            = openIdle({{"listings", QJsonArray{0, 1}}, {"downloads", QJsonArray{QJsonObject{{"exit", 3}, {"stderr", writes}}}}});
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), 10, 30000);
        QCOMPARE(dialog->ui->updateStatus_text->text(),
            failed(QStringLiteral("The update tool ended with error 3: ") + report));
        QVERIFY(dialog->close());
    }

    void recoveryAtOpening()
    {
        writeScript({{"listings", QJsonArray{1}}, {"downloads", QJsonArray{QJsonObject{{"exit", 0}}}}});
        CFirmwareDialog::m_timings.reconnectCheckMs = 600000;
        // The pause before the download gives the test time to check the recovery display before
        // "Reconnecting" replaces it.
        CFirmwareDialog::m_timings.downloadDelayMs = 300;
        CFirmwareDialog *dialog = open();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), 6, 20000);
        QVERIFY(dialog->m_recovery);
        QCOMPARE(dialog->ui->connection_status_text->text(), QStringLiteral("Dravion is connected (recovery)"));
        QCOMPARE(dialog->ui->updateStatus_text->text(),
            QStringLiteral("Device Recovering... please wait. \r\nDo not disconnect the device."));
        QVERIFY(dialog->m_watchdog.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), kReconnecting, 30000);
        emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        // A recovery is held to the same rule as an update: the version reported on return
        // decides.
        dialog->updateConnectionStatus(true, 3, 6, 1, 0);
        QCOMPARE(dialog->ui->updateStatus_text->text(), kSucceeded);
    }

    void wrongDriver_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("pdfs");
        // Help opens the document and then asks again, which makes two boxes for one PDF. The
        // second answer, Retry, lets the wizard go on.
        QTest::newRow("help, then retry") << QList<int>{QMessageBox::Help, QMessageBox::Retry} << 2 << 1;
        QTest::newRow("abort") << QList<int>{QMessageBox::Abort} << 1 << 0;
    }
    void wrongDriver()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, boxes);
        QFETCH(int, pdfs);
        // Provides a serial port with the USB ids 0483 and df11, the same pair the tool's listing
        // shows for a device in DFU mode. Seeing it as a serial port is what brings up the driver
        // box, so it must exist before the wizard opens.
        PtyLink link;
        QVERIFY(link.startWith(QStringLiteral("ttyACM3"),
            {{"kind", "usb"}, {"vid", "0483"}, {"pid", "df11"}, {"product", "STM32  BOOTLOADER"}}));
        UrlRecorder recorder;
        // Opening a local file now calls the recorder, so no PDF viewer starts. The recorder is a
        // local object, so the guard below takes the handler away again.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "handle");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        for (int answer : answers)
            m_prompt.m_answers << QMessageBox::StandardButton(answer);
        // No device at the opening; after Retry the listing finds it.
        writeScript({{"listings", QJsonArray{0, 1}}, {"downloads", QJsonArray{QJsonObject{{"hang", true}}}}});
        CFirmwareDialog *dialog = open();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.m_requests.size(), boxes, 20000);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Quvarin"));
        QVERIFY(m_prompt.m_requests[0].text.contains(QStringLiteral("propper device driver")));
        QCOMPARE(m_prompt.m_requests[0].buttons, QMessageBox::Help | QMessageBox::Retry | QMessageBox::Abort);
        QCOMPARE(recorder.m_urls.size(), pdfs);
        if (pdfs)
            QCOMPARE(
                recorder.m_urls[0], QUrl::fromLocalFile(folder() + QStringLiteral("/Help/driverupdate.pdf")));
        if (answers.last() == QMessageBox::Retry) {
            // Looks again and finds the device: recovery.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->state(), 6, 20000);
            QVERIFY(dialog->m_recovery);
            // The scripted download hangs and would not end by itself, so the test ends the update
            // through the wizard's own failure path.
            dialog->onUpdateFailed();
        } else {
            QCOMPARE(dialog->ui->updateStatus_text->text(),
                failed(QStringLiteral(
                    "The update was cancelled: the driver for your Dravion's update mode is not the right one.")));
            QCOMPARE(dialog->state(), 10);
        }
        // Neither the recovery nor its end has asked anything more.
        QCOMPARE(m_prompt.m_requests.size(), boxes);
    }

    // The wrong-driver box of an update may outlive the update: its watchdog ends it while the
    // box is open. The answer then changes nothing, and the failure stays in view.
    void wrongDriverBoxOutlivedByTheUpdate()
    {
        // Opened before the port exists, so the box does not come up at the opening look but
        // during the update.
        CFirmwareDialog *dialog = openIdle({{"listing_default", 0}});
        PtyLink link;
        QVERIFY(link.startWith(QStringLiteral("ttyACM3"),
            {{"kind", "usb"}, {"vid", "0483"}, {"pid", "df11"}, {"product", "STM32  BOOTLOADER"}}));
        StatusDuringBox prompt;
        CPrompt::setBackend(&prompt);
        auto restore = qScopeGuard([this] { CPrompt::setBackend(&m_prompt); });
        // Retry is the answer that would start another search. With the update already over it
        // must not, which the stopped detection timer shows below.
        prompt.m_answers << QMessageBox::Retry;
        // Two watchdog ticks without progress.
        prompt.m_during = [dialog] {
            dialog->checkAlive();
            dialog->checkAlive();
        };
        startUpdate(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(prompt.m_requests.size(), 1, 20000);
        QCOMPARE(dialog->state(), 10);
        QCOMPARE(dialog->ui->updateStatus_text->text(), failed(QStringLiteral("The update stopped making progress.")));
        QVERIFY(!dialog->m_detectionTimer.isActive());
        QVERIFY(dialog->close());
    }

    void firstGenerationBootLoader_data()
    {
        // The logger's answer to the end of the transfer: 1 took the image, 0 refused it.
        QTest::addColumn<int>("result");
        // A transfer can end in three ways: the logger connects by itself, a search finds it, or a
        // search finds nothing. The first two still need the version from the next status.
        QTest::addColumn<int>("ending"); // 0 logger connected, 1 search found it, 2 search found none
        QTest::addColumn<int>("reported"); // the firmware its status tells then, major × 100 + minor
        QTest::addColumn<QString>("text");
        // Here 203 is reported against the image 210: the transfer was accepted, but the logger
        // runs what it had before.
        const QString oldFirmware = QStringLiteral(
            "Update failed.\nYour Dravion reports firmware 2.03 after the update; the update brings 2.10.");
        QTest::newRow("logger back") << 1 << 0 << 210 << kSucceeded;
        QTest::newRow("search finds it") << 1 << 1 << 210 << kSucceeded;
        QTest::newRow("logger back with its old firmware") << 1 << 0 << 203 << oldFirmware;
        QTest::newRow("search finds it with its old firmware") << 1 << 1 << 203 << oldFirmware;
        const QString refused = failed(QStringLiteral("Your Dravion did not accept the firmware image."));
        QTest::newRow("no logger") << 1 << 2 << 210 << failed(QStringLiteral("Your Dravion was not found after the update."));
        // A logger that refused the image and comes back runs what it had: no success.
        QTest::newRow("image refused, logger back") << 0 << 0 << 210 << refused;
        QTest::newRow("image refused, search finds it") << 0 << 1 << 210 << refused;
    }
    void firstGenerationBootLoader()
    {
        QFETCH(int, result);
        QFETCH(int, ending);
        QFETCH(int, reported);
        QFETCH(QString, text);
        CFirmwareDialog *dialog = openIdle({});
        // A logger found in its boot loader is updated without a press of the button, and its
        // image is taken up at once.
        emit m_hub->LoggerBootDetected();
        QCOMPARE(dialog->state(), 5);
        QCOMPARE(m_lm->m_FirmwareFile.fileName(), folder() + QStringLiteral("/bin/fw1.bin"));
        QCOMPARE(dialog->ui->updateStatus_text->text(), QStringLiteral("Updating Firmware..."));
        QVERIFY(!dialog->close());
        emit m_hub->LoggerBootLoaderProgUpdate(60, QStringLiteral("x"));
        QCOMPARE(dialog->ui->update_progressBar->value(), 60);
        dialog->m_needsBlUpdate = true;
        emit m_hub->LoggerBootLoaderProgUpdate(100, QString());
        // While a boot loader update is still marked as needed, the end of the firmware transfer
        // shows as 95 and not as 100.
        QCOMPARE(dialog->ui->update_progressBar->value(), 95);
        emit m_hub->LoggerBootLoaderFinished(result);
        // A refused image ends the update on the spot. The connection and the status sent
        // afterwards then check that the verdict stays.
        QCOMPARE(dialog->state(), result ? 7 : 10);
        if (ending == 0)
            emit m_hub->LoggerConnected(QStringLiteral("ttyACM0"));
        else
            emit m_hub->LoggerEndDetection(ending == 1);
        // Sent in each row, 210 as 2 and 10. Where the search found no logger it comes after the
        // verdict and must leave the text alone.
        dialog->updateConnectionStatus(true, reported / 100, reported % 100, 1, 5);
        QCOMPARE(dialog->state(), 10);
        QCOMPARE(dialog->ui->updateStatus_text->text(), text);
        QVERIFY(dialog->close());
    }

    void watchdogEndsHangs_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("cause");
        QTest::newRow("waiting for DFU mode") << false << "Your Dravion did not answer the request to enter update mode.";
        QTest::newRow("download hangs") << true << "The update stopped making progress.";
    }
    void watchdogEndsHangs()
    {
        QFETCH(bool, download);
        QFETCH(QString, cause);
        CFirmwareDialog *dialog = openIdle({{"listings", QJsonArray{0, 1}},
            {"downloads", QJsonArray{QJsonObject{{"chunks", QJsonArray{chunk("Download Phase (42)")}}, {"hang", true}}}}});
        // Set before the button is pressed, since that press starts the watchdog.
        CFirmwareDialog::m_timings.watchdogMs = 400;
        dialog->updateConnectionStatus(true, 3, 5, 1, 0);
        QTest::mouseClick(dialog->ui->updateButton, Qt::LeftButton);
        QCOMPARE(dialog->state(), 2);
        if (download) {
            // A long period while the download starts, then a short one once it hangs.
            dialog->m_watchdog.setInterval(600000);
            emit m_hub->EnteredDFUMode();
            QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->update_progressBar->value(), 45, 30000);
            QCOMPARE(dialog->state(), 6);
            saveReview(dialog, QStringLiteral("firmware_downloading.png"));
            dialog->m_watchdog.start(400);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog->ui->updateStatus_text->text(), failed(cause), 30000);
        QCOMPARE(dialog->state(), 10);
        // The hanging process has been given up along with the update, so the wizard can close.
        QVERIFY(!dialog->m_pUpdateProcess);
        QVERIFY(dialog->close());
    }

    void launchCheck_data()
    {
        // The version as a decimal with the minor number as hundredths: 3.05 is minor 5 and 3.10
        // is minor 10, so 3.10 is newer than the image 3.06.
        QTest::addColumn<double>("logger");
        QTest::addColumn<bool>("launch");
        QTest::newRow("older second generation") << 3.05 << true;
        QTest::newRow("same version") << 3.06 << false;
        QTest::newRow("newer") << 3.10 << false;
        // 2.10 is a smaller number than 3.06, but it belongs to the other generation and must not
        // be held against that image.
        QTest::newRow("first generation") << 2.10 << false;
    }
    void launchCheck()
    {
        QFETCH(double, logger);
        QFETCH(bool, launch);
        QSignalSpy launched(m_hub.get(), &CSorvantaSignals::LaunchFirmwareUpdate);
        QCOMPARE(CFirmwareDialog::checkNeedsFirmwareUpdate(logger), launch);
        QCOMPARE(launched.size(), launch ? 1 : 0);
        // Without the information file there is nothing to compare with, so the answer is no for
        // each version, including the 3.05 that was accepted just before.
        QVERIFY(QFile::remove(CFirmwareDialog::firmwareInfoPath()));
        QVERIFY(!CFirmwareDialog::checkNeedsFirmwareUpdate(logger));
    }

    void altDoubleClickShowsLog()
    {
        CFirmwareDialog *dialog = openIdle({});
        QVERIFY(!dialog->ui->debugEdit->isVisible());
        QTest::mouseDClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!dialog->ui->debugEdit->isVisible());
        QTest::mouseDClick(dialog, Qt::LeftButton, Qt::AltModifier, QPoint(5, 5));
        QVERIFY(dialog->ui->debugEdit->isVisible());
        // The log is kept while it is hidden, so it already holds the steps made since opening.
        QVERIFY(dialog->ui->debugEdit->toPlainText().contains(QStringLiteral("nextStateAction 3")));
    }

    // The tool beside the program, over a dfu-util that prints recorded lines.
    void dfuToolWrapper_data()
    {
        // A listing tells its result by its exit code, the number of devices found. A download
        // translates its progress into phase lines and passes the reason for a failure to standard
        // error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<int>("fakeExit");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errors"); // what it tells on standard error
        // One device shows a line for each of its settings. Both lines have devnum=5, so they
        // count as one.
        const QByteArray found = "Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-2\", alt=0\n"
                                 "Found DFU: [0483:df11] ver=2200, devnum=5, cfg=1, intf=0, path=\"1-2\", alt=1\n";
        QTest::newRow("listing: none") << QStringList{"-l"} << QByteArray("dfu-util 0.11\n") << 0 << 0 << QByteArray()
                                       << QByteArray();
        QTest::newRow("listing: one device, two settings")
            << QStringList{"-l"} << found << 0 << 1 << QByteArray() << QByteArray();
        // Four lines with three device numbers give 2: the settings of device 5 count once, device
        // 7 is the second, and device 8 has other USB ids and is left out.
        QTest::newRow("listing: two devices")
            << QStringList{"-l"}
            << found + "Found DFU: [0483:df11] ver=2200, devnum=7, cfg=1, intf=0, path=\"1-3\", alt=0\n"
                       "Found DFU: [1234:5678] ver=1, devnum=8, cfg=1, intf=0, path=\"1-4\", alt=0\n"
            << 0 << 2 << QByteArray() << QByteArray();
        const QStringList download{"-c", "-d", "--v", "--fn", "/tmp/x.dfu"};
        // The bar is redrawn with carriage returns, so reports end at those as well as at line
        // breaks. Each percentage becomes a line of its own, in order, and "Done!" adds none.
        QTest::newRow("download")
            << download
            << QByteArray("Erase   \t[=====     ]  50%\rErase   \t[==========] 100%\nDownload\t[====      ]  42%"
                          "        1024 bytes\rDownload\t[==========] 100%     2048 bytes\nDone!\n")
            << 0 << 0 << QByteArray("Erase Phase (50)\nErase Phase (100)\nDownload Phase (42)\nDownload Phase (100)\n")
            << QByteArray();
        QTest::newRow("download fails") << download << QByteArray("Error during download\n") << 74 << 1 << QByteArray()
                                        << QByteArray("Error during download\n");
        // Of the three recorded lines just the last is passed on as the reason, and the exit code
        // 74 becomes 1.
        QTest::newRow("download finds no device")
            << download << QByteArray("dfu-util 0.11\nOpening DFU capable USB device...\ndfu-util: No DFU capable USB device available\n")
            << 74 << 1 << QByteArray() << QByteArray("dfu-util: No DFU capable USB device available\n");
    }
    void dfuToolWrapper()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, recorded);
        QFETCH(int, fakeExit);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errors);
        QTemporaryDir bin;
        writeFile(bin.path() + QStringLiteral("/recorded.txt"), recorded);
        // Builds a small shell script named dfu-util that notes its arguments, prints the recorded
        // lines and ends with the wanted code.
        writeFile(bin.path() + QStringLiteral("/dfu-util"),
            "#!/bin/sh\necho \"$@\" > \"" + bin.path().toUtf8() + "/args.txt\"\ncat \"" + bin.path().toUtf8()
                + "/recorded.txt\"\nexit " + QByteArray::number(fakeExit) + "\n");
        // A file written by QFile is not executable, and without this right it could not be run as
        // a command.
        QFile::setPermissions(bin.path() + QStringLiteral("/dfu-util"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test's folder comes first so that its dfu-util is found before an installed one. The
        // old path stays behind it, since the commands used by the scripts are found there.
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        tool.setProcessEnvironment(env);
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../dfubin/DfuSeCommand.exe"), args);
        QVERIFY(tool.waitForFinished(60000));
        // Checked first because an exit code means something only if the process ended normally.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(tool.readAllStandardOutput(), output);
        QCOMPARE(tool.readAllStandardError(), errors);
        QFile passed(bin.path() + QStringLiteral("/args.txt"));
        QVERIFY(passed.open(QIODevice::ReadOnly));
        // echo joins the arguments with blanks and adds a line break, which trimmed() removes. The
        // program's own options are turned into those of dfu-util: the file after "--fn" goes to
        // "-D", with setting 0 and the device's ids added.
        QCOMPARE(passed.readAll().trimmed(),
            args == QStringList{"-l"} ? QByteArray("-l") : QByteArray("-a 0 -d 0483:df11 -D /tmp/x.dfu"));
    }
};

QUVARIN_TEST_MAIN(TestFirmwareDialog)
#include "tst_firmwaredialog.moc"
