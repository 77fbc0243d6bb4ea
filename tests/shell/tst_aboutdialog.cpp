/*
 * Builds the about box against one hub, logic manager, setup model and fake logger shared by the
 * whole run, then reads its labels and debug line. Each test writes the model, the debug flag and
 * the logger's connection first and constructs the dialog afterwards, so a changed value needs a
 * new dialog. One further test checks the numeric form of a firmware version without a dialog.
 */
#include "fakelogger.h"
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "shell/aboutdialog.h"
#include "update/versions.h"

#include "ui_aboutdialog.h"

#include <memory>

// The about box reads the versions and debug data of the setup model once, when built.
class TestAboutDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CLogicManager> m_lm;
    // Borrowed from inside m_lm, so it is valid only while the manager lives.
    CSettings *m_settings = nullptr;
    std::unique_ptr<CSetupInfo> m_setup;
    FakeLogger m_logger { 70.0 };

private slots:
    void initTestCase()
    {
        m_hub = std::make_unique<CSorvantaSignals>();
        m_lm = std::make_unique<CLogicManager>();
        m_settings = &m_lm->m_Settings;
        m_setup = std::make_unique<CSetupInfo>();
        CSetupInfo::m_pSetupInfo = m_setup.get();
        // A connected logger unless a case unplugs it.
        m_logger.m_connected = true;
        m_lm->m_pLoggers[2] = &m_logger;
        m_lm->m_pActiveLogger = &m_logger;
    }
    void cleanupTestCase()
    {
        // The logger is a member of this class and the setup model is owned here, so the shared
        // pointers to both are cleared before the objects go, in reverse order of creation.
        m_lm->m_pActiveLogger = nullptr;
        m_lm->m_pLoggers[2] = nullptr;
        CSetupInfo::m_pSetupInfo = nullptr;
        m_setup.reset();
        m_lm.reset();
        m_hub.reset();
    }
    // Qt Test runs this before each test and data row, so the unplugged "no logger" row does not
    // leave later tests without a logger.
    void init() { m_logger.m_connected = true; }

    void versionLines_data()
    {
        // An empty string in either text column means that label must be hidden; an empty firmware
        // also makes the test unplug the logger.
        QTest::addColumn<QVector<int>>("version");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("bootLoader");
        // Order as the logger reports: firmware major, minor, model pair, boot loader major, minor.
        QTest::newRow("first generation") << QVector<int> { 1, 7, 0, 0, 1, 2 } << QStringLiteral("1.07")
                                          << QStringLiteral("1.02");
        QTest::newRow("major 2") << QVector<int> { 2, 10, 0, 0, 3, 0 } << QStringLiteral("2.10")
                                 << QStringLiteral("3.00");
        // The boot loader is reported here as 1, 2 yet must stay hidden, unlike in the rows with
        // major 1 and 2.
        QTest::newRow("second generation") << QVector<int> { 3, 5, 0, 0, 1, 2 } << QStringLiteral("3.05") << QString();
        QTest::newRow("three-digit minor") << QVector<int> { 5, 123, 0, 0, 0, 0 } << QStringLiteral("5.123")
                                           << QString();
        QTest::newRow("nothing reported") << QVector<int> { 0, 0, 0, 0, 0, 0 } << QStringLiteral("0.00") << QString();
        // The versions the last logger reported are not shown once it is gone.
        QTest::newRow("no logger") << QVector<int> { 1, 7, 0, 0, 1, 2 } << QString() << QString();
    }
    void versionLines()
    {
        QFETCH(QVector<int>, version);
        QFETCH(QString, firmware);
        QFETCH(QString, bootLoader);
        // The copy checks no bounds: each row must give six numbers, the order listed with the
        // data.
        std::copy(version.begin(), version.end(), m_setup->m_LoggerVersion);
        m_settings->m_debugMode = false;
        m_logger.m_connected = !firmware.isEmpty();
        aboutDialog about(nullptr);
        QCOMPARE(about.ui->appVersionLabel->text(), QStringLiteral("4.24.7 "));
        QCOMPARE(about.ui->FWVersionLabel->isHidden(), firmware.isEmpty());
        if (!firmware.isEmpty())
            QCOMPARE(about.ui->FWVersionLabel->text(), QStringLiteral("Firmware Version: ") + firmware);
        QCOMPARE(about.ui->bootloaderVersionLabel->isHidden(), bootLoader.isEmpty());
        if (!bootLoader.isEmpty())
            QCOMPARE(about.ui->bootloaderVersionLabel->text(), QStringLiteral("Boot-Loader Version: ") + bootLoader);
        QVERIFY(about.ui->debugInfo->text().isEmpty());
        QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(about.size(), QSize(422, 340));
        QVERIFY(about.ui->LinkLabel->text().contains(QLatin1String("href=\"https://")));
    }

    void debugLine()
    {
        m_settings->m_debugMode = true;
        m_setup->m_DebugCounter = 0;
        m_setup->m_DebugText.clear();
        std::fill(std::begin(m_setup->m_DebugCounters), std::end(m_setup->m_DebugCounters), 0);
        {
            // With no text and zero counters the line is "(0) 0:0 1:0" and so on up to "19:0 ",
            // trailing space included.
            aboutDialog about(nullptr);
            QString expected = QStringLiteral("(0) ");
            for (int i = 0; i < 20; ++i)
                expected += QStringLiteral("%1:0 ").arg(i);
            QCOMPARE(about.ui->debugInfo->text(), expected);
        }
        m_setup->m_DebugCounter = 42;
        m_setup->m_DebugText = QStringLiteral("resend");
        m_setup->m_DebugCounters[3] = 17;
        m_setup->m_DebugCounters[19] = -1;
        aboutDialog about(nullptr);
        // The two checks cover counters 0 to 3 and the last one, 19, whose -1 must keep its sign.
        QVERIFY(about.ui->debugInfo->text().startsWith(QStringLiteral("(42)resend 0:0 1:0 2:0 3:17 ")));
        QVERIFY(about.ui->debugInfo->text().endsWith(QStringLiteral(" 19:-1 ")));
        m_settings->m_debugMode = false;
    }

    void okAccepts()
    {
        aboutDialog about(nullptr);
        about.show();
        QTest::mouseClick(about.ui->okBtn, Qt::LeftButton);
        // A new QDialog's result is 0, Rejected, so this passes only if the click accepted it.
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void firmwareNumber()
    {
        // The minor counts as hundredths: 3 and 5 give 3.05, not 3.5.
        QCOMPARE(CVersions::getFWVersionNumber(3, 5), 3.05);
        QCOMPARE(CVersions::getFWVersionNumber(1, 7), 1.07);
    }
};

QUVARIN_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
