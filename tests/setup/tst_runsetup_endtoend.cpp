// "Lab Setup" across a restart: the main window and the Dravion stack against the simulated
// logger on a pseudo-terminal, the settings file of the test's home kept between two windows.

#include "inireader.h"
#include "simdravionlink.h"
#include "testmain.h"
#include "widgetinput.h"

#include "scriptedprompt.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/setupinfo.h"
#include "setup/measurementmemory.h"
#include "setup/runbuttons.h"
#include "setup/runsetupdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>

namespace
{
constexpr int kRunOp = 0x01;
const QString kTenPerSecond = QStringLiteral("10 samples per second");
constexpr int kPressureId = 1;
constexpr int kVoltageId = 11;
constexpr int kVoltageRecord = 87;
constexpr int kVoltagePort = 2;
} // namespace

class TestRunSetupEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupInfo *setup() { return manager().m_pSetupWindow->getSetupInfo(); }
    CMinimalSetupWindow *summary() { return manager().m_pSetupWindow->m_pMinimalSetupWindow; }
    CRunSetupDialog *labSetup() { return summary()->m_pRunSetupDialog; }

    // Starts the program's main window and waits until the logger's sensor has its row.
    bool startProgram()
    {
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        // The landing page's "Lab".
        emit CSorvantaSignals::m_pGlobalSorvantaSignals->StartStandardMode();
        p_LogicManager->StartLoggersDetection();
        return QTest::qWaitFor([&] { return manager().m_loggerConnected && sensorRow(); }, 30000);
    }

    CSetupSummaryRow *sensorRow()
    {
        QTableWidget *table = summary()->sensorsTable();
        for (int row = 0; row < table->rowCount(); ++row)
            if (auto *r = qobject_cast<CSetupSummaryRow *>(table->cellWidget(row, 0)))
                return r;
        return nullptr;
    }

    bool sim(const QJsonObject &request)
    {
        return m_link->call(request).value(QStringLiteral("ok")).toBool();
    }

    // Ticks the sensor's measurement and opens "Lab Setup" from the summary.
    bool openLabSetup()
    {
        if (!sensorRow()->sesnorCheckBox->isChecked())
            QTest::mouseClick(sensorRow()->sesnorCheckBox, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sensorRow() && sensorRow()->sesnorCheckBox->isChecked(); }, 20000))
            return false;
        QTest::mouseClick(summary()->FullSetupButton, Qt::LeftButton);
        return QTest::qWaitFor([&] { return labSetup()->isVisible(); }, 10000);
    }

    QString fields()
    {
        return QStringLiteral("%1:%2:%3")
            .arg(labSetup()->hoursSpinBox()->value())
            .arg(labSetup()->minutesSpinBox()->value())
            .arg(labSetup()->secondsSpinBox()->value());
    }

    // The number of samples of every run command the logger received since the log was cleared.
    QList<int> runSamples(bool clear = false)
    {
        const QJsonObject log
            = m_link->call({ { "cmd", "dravion_log" }, { "name", "ttyACM0" }, { "clear", clear } });
        QList<int> samples;
        for (const QJsonValue &value : log.value(QStringLiteral("frames")).toArray()) {
            const QJsonObject frame = value.toObject();
            const QByteArray bytes
                = QByteArray::fromHex(frame.value(QStringLiteral("hex")).toString().toLatin1());
            // BC 9E length op, then the run record: samples in bytes 9 to 11 of the frame.
            if (frame.value(QStringLiteral("op")).toInt() == kRunOp && bytes.size() >= 12)
                samples << (quint8(bytes[9]) << 16 | quint8(bytes[10]) << 8 | quint8(bytes[11]));
        }
        return samples;
    }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
        CPrompt::setBackend(&m_prompt);
    }
    void cleanup()
    {
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
    }

    // Set in one session, shown and used in the next one; "Manual" as well.
    void durationOutlivesARestart_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::newRow("auto") << false;
        QTest::newRow("manual") << true;
    }
    void durationOutlivesARestart()
    {
        QFETCH(bool, manual);
        QVERIFY(startProgram());
        QVERIFY(openLabSetup());
        const int tenPerSecond = labSetup()->rateComboBox()->findText(kTenPerSecond);
        QVERIFY(tenPerSecond >= 0);
        quvarin::test::chooseItem(labSetup()->rateComboBox(), tenPerSecond);
        quvarin::test::typeInto(labSetup()->minutesSpinBox(), QStringLiteral("0"));
        quvarin::test::typeInto(labSetup()->secondsSpinBox(), QStringLiteral("10"));
        QCOMPARE(setup()->m_NumberOfSamples, 101);
        QCOMPARE(summary()->durationLabel()->text(), QStringLiteral("10 seconds"));
        const int rate = setup()->m_RateCode;
        if (manual) {
            quvarin::test::chooseItem(labSetup()->samplingTypeCombo(), 0);
            QCOMPARE(setup()->m_RateCode, 0);
            QCOMPARE(summary()->rateLabel()->text(), QStringLiteral("Manual"));
        }
        QTest::mouseClick(
            labSetup()->findChild<QPushButton *>(QStringLiteral("backPushButton")), Qt::LeftButton);
        QVERIFY(!labSetup()->isVisible());

        // Quit and start again: the summary, "Lab Setup" and the run all have the 10 seconds,
        // or manual sampling with its own button and a run without a count.
        m_window.reset();
        QVERIFY(startProgram());
        const QString rateText = manual ? QStringLiteral("Manual") : kTenPerSecond;
        QTRY_COMPARE_WITH_TIMEOUT(summary()->rateLabel()->text(), rateText, 20000);
        QCOMPARE(summary()->durationLabel()->text(), manual ? QString() : QStringLiteral("10 seconds"));
        QPushButton *manualSample = m_window->m_pRunButton->ManualButton();
        QCOMPARE(manualSample && !manualSample->isHidden(), manual);
        QTest::mouseClick(summary()->FullSetupButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(labSetup()->isVisible(), 10000);
        QCOMPARE(labSetup()->samplingTypeCombo()->currentText(),
            manual ? QStringLiteral("Manual") : QStringLiteral("Auto"));
        QCOMPARE(labSetup()->rateComboBox()->isEnabled(), !manual);
        QCOMPARE(fields(), manual ? QStringLiteral("0:0:0") : QStringLiteral("0:0:10"));
        if (!manual)
            QCOMPARE(labSetup()->rateComboBox()->currentText(), kTenPerSecond);
        QCOMPARE(labSetup()->durationLabel()->text(), manual ? QString() : QStringLiteral("10 seconds"));
        const QString review = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
        QVERIFY(QDir().mkpath(review));
        QVERIFY(labSetup()->grab().save(review
            + (manual ? QStringLiteral("/lab_setup_manual_after_restart.png")
                      : QStringLiteral("/lab_setup_after_restart.png"))));
        QTest::mouseClick(
            labSetup()->findChild<QPushButton *>(QStringLiteral("backPushButton")), Qt::LeftButton);

        runSamples(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->m_pRunButton->isEnabled(), 20000);
        QTest::mouseClick(m_window->m_pRunButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(runSamples(), QList<int> { manual ? 0 : 101 }, 20000);
        if (manual) {
            // It samples until it is stopped.
            QTRY_COMPARE_WITH_TIMEOUT(m_window->m_pRunButton->m_runState, 4, 20000);
            QTest::mouseClick(m_window->m_pRunButton, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_window->m_pRunButton->m_runState, 0, 20000);
        }
        QVERIFY2(m_prompt.texts().isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));

        // What carried it over: the settings file.
        QString error;
        const QJsonObject ini
            = quvarin::test::readIniIndependently(CSettings::m_pSettings->settingsFile(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonObject general
            = ini[QStringLiteral("sections")].toObject()[QStringLiteral("General")].toObject();
        QCOMPARE(general[QStringLiteral("RunSamples")].toString(), QStringLiteral("101"));
        QCOMPARE(general[QStringLiteral("RunManualSampling")].toString(),
            manual ? QStringLiteral("true") : QStringLiteral("false"));
        // "Manual" leaves the rate of "Auto" as it was kept before.
        if (!manual)
            QCOMPARE(general[QStringLiteral("RunRateCode")].toString(), QString::number(rate));
    }

    // After a replug another sensor puts the rate back to 25 per second by itself: the run
    // asks for the samples of the duration the summary shows.
    void durationStaysWhenTheRateFallsBack()
    {
        QVERIFY(startProgram());
        QVERIFY(openLabSetup());
        quvarin::test::chooseItem(labSetup()->samplingTypeCombo(), 1);
        quvarin::test::chooseItem(
            labSetup()->rateComboBox(), labSetup()->rateComboBox()->findText(kTenPerSecond));
        quvarin::test::typeInto(labSetup()->minutesSpinBox(), QStringLiteral("0"));
        quvarin::test::typeInto(labSetup()->secondsSpinBox(), QStringLiteral("3"));
        QCOMPARE(setup()->m_NumberOfSamples, 31);
        QTest::mouseClick(
            labSetup()->findChild<QPushButton *>(QStringLiteral("backPushButton")), Qt::LeftButton);

        // Plugged back, the logger first reports the pressure sensor alone: the rate and
        // duration kept from "Lab Setup" come back.
        QVERIFY(sim({ { "cmd", "unplug" } }));
        QTRY_VERIFY_WITH_TIMEOUT(!manager().m_loggerConnected, 20000);
        QVERIFY(sim({ { "cmd", "plug" }, { "kind", "usb" }, { "product", "STM32 Virtual ComPort" } }));
        p_LogicManager->StartLoggersDetection();
        QTRY_VERIFY_WITH_TIMEOUT(manager().m_loggerConnected && sensorRow(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(summary()->rateLabel()->text(), kTenPerSecond, 20000);
        QCOMPARE(summary()->durationLabel()->text(), QStringLiteral("3 seconds"));
        QCOMPARE(setup()->m_NumberOfSamples, 31);

        // Then a voltage sensor, used on the second input before and so active at once: the
        // measurements changed, and the rate goes back to 25 per second by itself.
        measurementmemory::remember(CSettings::m_pSettings, kVoltagePort, 0, true, kVoltageRecord);
        QVERIFY(CSettings::m_pSettings->SaveSettings());
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" },
            { "sensors",
                QJsonArray { QJsonObject { { "port", 1 }, { "id", kPressureId } },
                    QJsonObject { { "port", kVoltagePort }, { "id", kVoltageId } } } } }));
        QTRY_COMPARE_WITH_TIMEOUT(setup()->m_SelectedSensors.size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            summary()->rateLabel()->text(), QStringLiteral("25 samples per second"), 20000);
        QCOMPARE(summary()->durationLabel()->text(), QStringLiteral("3 seconds"));
        QCOMPARE(setup()->m_NumberOfSamples, 76);

        runSamples(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->m_pRunButton->isEnabled(), 20000);
        QTest::mouseClick(m_window->m_pRunButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(runSamples(), QList<int> { 76 }, 20000);
        QVERIFY2(m_prompt.texts().isEmpty(), qPrintable(m_prompt.texts().join(QLatin1Char('\n'))));
    }
};

QUVARIN_TEST_MAIN(TestRunSetupEndToEnd)
#include "tst_runsetup_endtoend.moc"
