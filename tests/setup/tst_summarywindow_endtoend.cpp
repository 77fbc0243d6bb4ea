// The setup summary window over the real logger stack: the main window and the Dravion manager
// against the simulated logger on a pseudo-terminal shown as a USB port.

#include "inireader.h"
#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupsummaryrows.h"
#include "setup/setupwindow.h"
#include "setup/summaryrules.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

namespace
{
constexpr int kStatusOp = 0x04;
constexpr int kSetRangeOp = 0x06;
constexpr int kPlainId = 1;
// The first external connector: its row names port 1.
constexpr int kRangedPort = 6;

// The first catalogue record whose gear dialog offers a range choice and that the logger names
// by its own id.
int rangedRecord(int *dravionId)
{
    CSensorInfo catalogue;
    catalogue.LoadSensorInfo();
    for (int c = 1; c < CSensorInfo::kNumSensors; ++c) {
        const CSensorParametersInfo &r = catalogue.record(c);
        if (r.m_numRanges < 2 || r.m_dravionId <= 0 || r.m_hidden || c == 130 || c == 131)
            continue;
        if (r.m_dravionId == kPlainId || catalogue.GetIndexbyID(r.m_dravionId) != c)
            continue;
        *dravionId = r.m_dravionId;
        return c;
    }
    return -1;
}
} // namespace

class TestSummaryWindowEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupWindow *controller() { return manager().m_pSetupWindow; }
    CSetupInfo *setup() { return controller()->getSetupInfo(); }
    CMinimalSetupWindow *summary() { return controller()->m_pMinimalSetupWindow; }

    bool sim(const QJsonObject &request)
    {
        return m_link->call(request).value(QStringLiteral("ok")).toBool();
    }

    // Host frames with the opcode since the log was last cleared, as hex payloads.
    QStringList frames(int op, bool clear = false)
    {
        const QJsonObject log
            = m_link->call({ { "cmd", "dravion_log" }, { "name", "ttyACM0" }, { "clear", clear } });
        QStringList payloads;
        for (const QJsonValue &value : log.value(QStringLiteral("frames")).toArray()) {
            const QJsonObject frame = value.toObject();
            // Host frames: BC 9E length op payload.
            if (frame.value(QStringLiteral("op")).toInt() == op)
                payloads << frame.value(QStringLiteral("hex")).toString().mid(8);
        }
        return payloads;
    }

    // The sensor row of the selected sensor at `position`; null while there is none.
    CSetupSummaryRow *sensorRow(int position)
    {
        QTableWidget *table = summary()->sensorsTable();
        for (int row = 0; row < table->rowCount(); ++row) {
            auto *r = qobject_cast<CSetupSummaryRow *>(table->cellWidget(row, 0));
            if (r && r->m_sensorIndex == position)
                return r;
        }
        return nullptr;
    }

    QString iniValue(const QString &section, const QString &key)
    {
        QString error;
        const QJsonObject ini
            = quvarin::test::readIniIndependently(CSettings::m_pSettings->settingsFile(), &error);
        if (!error.isEmpty())
            return QStringLiteral("error: ") + error;
        return ini["sections"].toObject()[section].toObject()[key].toString();
    }

    // Clicks the row's box and waits until the rebuilt row shows the new state.
    bool clickBox(int position, bool expected)
    {
        CSetupSummaryRow *row = sensorRow(position);
        if (!row)
            return false;
        QTest::mouseClick(row->sesnorCheckBox, Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                CSetupSummaryRow *now = sensorRow(position);
                return now && now->sesnorCheckBox->isChecked() == expected;
            },
            20000);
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

    void summaryFollowsTheLogger()
    {
        int rangedId = 0;
        const int ranged = rangedRecord(&rangedId);
        QVERIFY2(ranged > 0, "no catalogue record with a range choice");
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" },
            { "sensors",
                QJsonArray { QJsonObject { { "port", kRangedPort }, { "id", rangedId } },
                    QJsonObject { { "port", 1 }, { "id", kPlainId } } } } }));

        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        controller()->show();
        summary()->show();

        // Connect: one named row per sensor, with its port, and the rate and duration below.
        QTRY_VERIFY_WITH_TIMEOUT(setup()->m_SelectedSensors.size() == 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sensorRow(0) && sensorRow(1), 30000);
        int position = -1;
        for (int i = 0; i < 2; ++i) {
            const CSensorProperties *sensor = setup()->m_SelectedSensors.at(i);
            if (sensor->m_SensorIndex == ranged)
                position = i;
            CSetupSummaryRow *row = sensorRow(i);
            QVERIFY(!row->m_sensorName.isEmpty());
            QVERIFY(!row->sensorNameLabel->text().isEmpty());
            QCOMPARE(
                row->portNumberLabel->isHidden(), !summaryrules::isExternalChannel(sensor->m_Port, false));
        }
        QVERIFY(position >= 0);
        QCOMPARE(setup()->m_SelectedSensors.at(position)->m_Port, kRangedPort);
        // An external connector of its own: the port is part of the name.
        QVERIFY2(sensorRow(position)->m_sensorName.endsWith(QStringLiteral("(External, port 1)")),
            qPrintable(sensorRow(position)->m_sensorName));
        QVERIFY(sensorRow(1 - position)->portNumberLabel->isHidden());
        // Ticking and unticking reach the settings file; with a measurement active the rate
        // shows.
        const int port = setup()->m_SelectedSensors.at(position)->m_Port;
        const QString section = QStringLiteral("channel_%1").arg(port);
        if (!sensorRow(position)->sesnorCheckBox->isChecked()) {
            QVERIFY(clickBox(position, true));
            QTRY_COMPARE_WITH_TIMEOUT(
                iniValue(section, QStringLiteral("Measurement0Active")), QStringLiteral("true"), 20000);
        }
        QVERIFY(setup()->GetActiveMeasurementCount() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!summary()->rateLabel()->text().isEmpty()
                && summary()->rateLabel()->text() != QStringLiteral("&Rate"),
            20000);
        // No duration was chosen yet: none is shown, and none is in effect.
        QCOMPARE(summary()->durationLabel()->text(), QString());
        QVERIFY(setup()->m_NumberOfSamples <= 1);

        QVERIFY(clickBox(position, false));
        QVERIFY(!setup()->m_SelectedSensors.at(position)->IsActive());
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(section, QStringLiteral("Measurement0Active")), QStringLiteral("false"), 20000);
        // A status poll afterwards keeps it off.
        const int polls = frames(kStatusOp).size();
        QTRY_VERIFY_WITH_TIMEOUT(frames(kStatusOp).size() >= polls + 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(sensorRow(position), 20000);
        QVERIFY(!sensorRow(position)->sesnorCheckBox->isChecked());

        // The gear opens the sensor's dialog; a range chosen there is sent until acknowledged.
        CSetupSummaryRow *row = sensorRow(position);
        QVERIFY(row->width() > 60);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 26, 20));
        QTRY_VERIFY_WITH_TIMEOUT(summary()->m_propertiesDialogOpen, 20000);
        SensorPropertiesDialog *dialog = summary()->m_pPropertiesDialog;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QComboBox *range = dialog->rangeComboBox;
        QVERIFY(!range->isHidden());
        QVERIFY(range->count() >= 2);
        dialog->m_rangeRetryMs = 300;
        const int chosen = range->currentIndex() == 1 ? 0 : 1;
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "name", "ttyACM0" }, { "ignore_range", 2 } }));
        frames(kSetRangeOp, true);
        QSignalSpy done(
            CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::LoggerSetRangeFinished);
        range->setCurrentIndex(chosen);
        QVERIFY(!range->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 60000);
        const QString payload
            = QStringLiteral("%1%2").arg(port, 2, 16, QLatin1Char('0')).arg(chosen, 2, 16, QLatin1Char('0'));
        const QStringList sent = frames(kSetRangeOp);
        // Two went unanswered, the third was acknowledged.
        QVERIFY2(sent.size() >= 3, qPrintable(sent.join(QLatin1Char(' '))));
        QCOMPARE(sent.count(payload), sent.size());
        QTRY_VERIFY_WITH_TIMEOUT(range->isEnabled(), 20000);
        QVERIFY(!dialog->m_rangeChangePending);
        // The retries stop with the acknowledgement: at most the two the request queue still
        // held go out with the next requests.
        const int after = frames(kSetRangeOp).size();
        const int pollsAfter = frames(kStatusOp).size();
        QTRY_VERIFY_WITH_TIMEOUT(frames(kStatusOp).size() >= pollsAfter + 3, 30000);
        QVERIFY(frames(kSetRangeOp).size() <= after + 2);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestSummaryWindowEndToEnd)
#include "tst_summarywindow_endtoend.moc"
