// The firmware wizard with the simulated Dravion on a pseudo-terminal: a logger that answers the
// request for update mode but stays on its serial port, as one left plugged in during an update.

#include "dravionmanagerfixture.h"
#include "firmwaretimings.h"
#include "scriptedprompt.h"
#include "testmain.h"
#include "ui_firmwaredialog.h"

#include "app/settings.h"
#include "update/firmwaredialog.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using simdravion::ManagerFixture;

// One scenario runs against a fresh setup: init() lays out a temporary application folder and
// starts the simulated logger, the test walks the wizard from the offered update to the reported
// failure, and cleanup() takes everything down. The test sees the work of the DFU tool through a
// record of its calls in the temporary folder.
class TestFirmwareWizardLogger : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ManagerFixture> m_f;
    ScriptedPrompt m_prompt;
    CPrompt *m_previousPrompt = nullptr;
    // Turns null as soon as the wizard is deleted. The test uses this to see that closing was
    // enough, and cleanup() can then delete a null pointer without effect.
    QPointer<CFirmwareDialog> m_wizard;

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Counts the quoted word in the call record, closing quote included, so "listing_default"
    // would not match. No record yet counts as 0.
    int listings() const
    {
        QFile calls(m_folder->path() + QStringLiteral("/dfu.json.calls"));
        return calls.open(QIODevice::ReadOnly) ? calls.readAll().count("\"listing\"") : 0;
    }

private slots:
    void initTestCase() { m_previousPrompt = CPrompt::setBackend(&m_prompt); }
    void cleanupTestCase() { CPrompt::setBackend(m_previousPrompt); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        const QString folder = m_folder->path();
        writeFile(folder + QStringLiteral("/bin/firmwareInfo.qsf"),
            "[Versions]\nfirmware_version_major=2\nfirmware_version_minor=10\nbootloader_version_major=1\n"
            "bootloader_version_minor=5\nfirmware_version_dravion2_major=3\nfirmware_version_dravion2_minor=6\n"
            "firmware_file=fw1.bin\nbootloader_dfu_file=bl.dfu\nbootloader_bin_file=bl.bin\n"
            "bootloader_dravion2_dfu_file=d2.dfu\nbootloader_dravion2_bin_file=d2.bin\n");
        writeFile(folder + QStringLiteral("/bin/fw1.bin"), "first generation image");
        writeFile(folder + QStringLiteral("/bin/bl.dfu"), "boot loader image");
        writeFile(folder + QStringLiteral("/bin/d2.dfu"), "DfuSe image");
        QDir().mkpath(folder + QStringLiteral("/dfubin"));
        // No DFU device is ever listed: the logger does not leave its serial port.
        writeFile(folder + QStringLiteral("/dfu.json"), QJsonDocument(QJsonObject{{"listing_default", 0}}).toJson());
        // Child processes inherit the environment, so this has to be set before the wizard starts
        // the tool.
        qputenv("QUVARIN_FAKE_DFU", (folder + QStringLiteral("/dfu.json")).toLocal8Bit());
        CSettings::setApplicationPathOverride(folder);
        m_prompt.reset();
        m_prompt.m_whenScriptEnds = QMessageBox::Ok;
        // A static member, so it is set before the test creates its wizard.
        CFirmwareDialog::m_timings = quvarin::test::shortFirmwareTimings();
        m_f = std::make_unique<ManagerFixture>();
    }
    void cleanup()
    {
        // Matters when a check failed before the wizard was closed. It goes before the fixture,
        // whose hub sends it signals, and the folder goes last because the others work with files
        // in it.
        delete m_wizard;
        m_f.reset();
        CSettings::setApplicationPathOverride(QString());
        m_folder.reset();
    }

    void loggerLeftOnItsPortIsToldAndStaysUsable()
    {
        // Firmware 3.5 is one minor step below the 3.6 that init() writes for dravion2, so there
        // is an update to offer. The same four numbers are passed to updateConnectionStatus()
        // below.
        QVERIFY(m_f->start({{"fw_major", 3}, {"fw_minor", 5}, {"bl_major", 1}, {"bl_minor", 2}}));
        QVERIFY(m_f->connectLogger());
        QVERIFY(m_f->waitFrames(0x02, 1));
        QVERIFY(m_f->status());
        m_f->controller()->m_Settings.m_dfuToolPath = quvarin::test::supportFile(QStringLiteral("fake_dfu_tool.py"));

        m_wizard = new CFirmwareDialog;
        CFirmwareDialog *wizard = m_wizard;
        wizard->init();
        wizard->show();
        // Each status of the logger reaches the wizard, as the workspace manager passes it on.
        connect(m_f->hub(), &CSorvantaSignals::LoggerStatusArrived, wizard,
            [wizard] { wizard->updateConnectionStatus(true, 3, 5, 1, 2); });
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 1, 20000);
        QVERIFY(m_f->status());
        QTRY_VERIFY_WITH_TIMEOUT(wizard->ui->updateButton->isVisible(), 20000);

        m_f->frames(true);
        QTest::mouseClick(wizard->ui->updateButton, Qt::LeftButton);
        // The logger takes the request for update mode and answers it, then stays where it is.
        QVERIFY(m_f->waitFrames(0xF5, 1));
        // With four listings on record the search for a DFU device is well under way, so the next
        // status reaches the wizard in the middle of the update. That status still reports 3.5 and
        // must bring back neither the offer nor its button.
        QTRY_VERIFY_WITH_TIMEOUT(listings() >= 1 + 3, 20000);
        QVERIFY(m_f->status());
        QVERIFY(wizard->ui->updateStatus_text->text()
            != QStringLiteral("A new update is available for your Dravion"));
        QVERIFY(!wizard->ui->updateButton->isVisible());

        // The wizard has to use up its own waiting time before it gives up, hence the longest
        // timeout of the test.
        QTRY_COMPARE_WITH_TIMEOUT(wizard->state(), 10, 60000);
        // Kept for the comparison after the next status, which must not overwrite the failure
        // message.
        const QString text = wizard->ui->updateStatus_text->text();
        QVERIFY2(text.startsWith(QStringLiteral(
                     "Update failed.\nYour Dravion did not enter update mode, so its firmware was not changed.")),
            qPrintable(text));
        // Still connected and answering; its statuses leave the failure in view.
        QVERIFY(m_f->manager()->IsConnected());
        QVERIFY(m_f->status());
        QCOMPARE(wizard->ui->updateStatus_text->text(), text);
        QVERIFY(wizard->close());
        // Nobody deletes the wizard here: close() has to lead to its deletion. The last status
        // shows that the logger still answers afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(m_wizard.isNull(), 20000);
        QVERIFY(m_f->status());
    }
};

QUVARIN_TEST_MAIN(TestFirmwareWizardLogger)
#include "tst_firmwarewizard_logger.moc"
