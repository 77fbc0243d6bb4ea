// A level trigger chosen in the properties dialog's trigger dialog, over the real logger stack:
// the Dravion run request carries its type and raw level.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/runbuttons.h"
#include "setup/sensorpropertiesdialog.h"
#include "setup/setupwindow.h"
#include "setup/triggerdialog.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <memory>

// Runs one test through the whole chain. It picks a catalogue sensor that can trigger, has the
// simulator present it, lets the main window detect it, and sets a mid-range level in the modal
// trigger dialog. It then starts a run and decodes the frame the simulator logged. The window
// talks to the link throughout, so the link is started first and torn down last. The setup held by
// the controller is the shared state: the dialog writes type and raw level there, and the run
// request is checked against them.
class TestTriggerEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupWindow *controller() { return manager().m_pSetupWindow; }
    CSetupInfo *setup() { return controller()->getSetupInfo(); }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
    }
    void cleanup()
    {
        // The window goes while its link still exists. The prompt backend is a plain pointer to
        // m_prompt, so it is detached before the prompt is reset.
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
    }

    void levelTriggerReachesTheRunRequest()
    {
        int index = -1, id = 0;
        double level = 0.0;
        {
            CSensorInfo catalogue;
            catalogue.LoadSensorInfo();
            for (int i = 1; i < CSensorInfo::kNumSensors && index < 0; ++i) {
                const CSensorParametersInfo &r = catalogue.record(i);
                const CSensorMeasuremntInfo &m = r.m_measurements[0];
                // The id must map back to the same record, because the logger reports only the id
                // and the test later expects this index among the selected sensors.
                if (r.m_canTrigger && !r.m_reverseTrigger && r.m_dravionId > 0 && m.m_max > m.m_min
                    && r.m_numRanges == 0 && catalogue.GetIndexbyID(r.m_dravionId) == i) {
                    index = i;
                    id = r.m_dravionId;
                    // The midpoint lies inside the range whatever the bounds: 0 and 10 give 5.
                    level = (m.m_min + m.m_max) / 2.0;
                }
            }
        }
        QVERIFY(index > 0);
        QVERIFY(m_link
                    ->call({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 1 },
                        { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", id } } } } })
                    .value("ok")
                    .toBool());
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        controller()->show();
        // Waited for separately from the connection flag, since at(0) needs a non-empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!setup()->m_SelectedSensors.isEmpty(), 20000);
        QCOMPARE(setup()->m_SelectedSensors.at(0)->m_SensorIndex, index);
        // Ticked, as the user does: a run records only ticked measurements.
        controller()->measurementChanged({ true }, 0);

        SensorPropertiesDialog properties(m_window.get());
        properties.setSensor(0);
        properties.m_pSetupWindow = controller();
        properties.show();
        // The trigger dialog runs modally: fill it and press OK from inside.
        QTimer::singleShot(50, this, [&] {
            // Queued before the click below, which does not return until the modal dialog closes.
            auto *t = qobject_cast<TriggerDialog *>(QApplication::activeModalWidget());
            QVERIFY(t);
            t->TriggerLevelRadioButton->setChecked(true);
            t->TriggerTypeCombo->setCurrentIndex(1);
            // 17 significant digits bring a double back unchanged, so the raw value computed from
            // level below can match exactly.
            t->TriggerLevelEdit->setText(QString::number(level, 'g', 17));
            QTest::mouseClick(t->OkButton, Qt::LeftButton);
        });
        QTest::mouseClick(properties.triggerPushButton, Qt::LeftButton);
        QCOMPARE(setup()->m_TriggerType, 1);
        const int raw = p_LogicManager->findRawValue(index, 0, level);
        QCOMPARE(setup()->m_TriggerRawLevel, raw);

        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = 100;
        m_window->m_pRunButton->setEnabled(true);
        manager().OnRun();
        // The host's run frame in the simulator's log: BC 9E length 01 payload.
        QString frame;
        // The lambda is called in place, so each retry fetches the log afresh. If several run
        // frames are logged, the last one is kept.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QJsonObject log = m_link->call({ { "cmd", "dravion_log" }, { "name", "ttyACM0" } });
                for (const QJsonValue &value : log.value("frames").toArray())
                    if (value.toObject().value("op").toInt() == 0x01)
                        frame = value.toObject().value("hex").toString();
                return !frame.isEmpty();
            }(),
            30000);
        const QByteArray run = QByteArray::fromHex(frame.toLatin1());
        // The hex includes the four header bytes, so index 12 is payload byte 8 and indexes 14 and
        // 15 are payload bytes 10 and 11.
        QVERIFY(run.size() >= 16);
        QCOMPARE(int(quint8(run.at(12))), 1);
        // The raw level travels high byte first. The quint8 casts prevent sign extension, and the
        // mask reduces a negative raw value to its 16-bit form: -2 becomes 0xFFFE.
        QCOMPARE((int(quint8(run.at(14))) << 8) | int(quint8(run.at(15))), raw & 0xFFFF);
    }
};

QUVARIN_TEST_MAIN(TestTriggerEndToEnd)
#include "tst_trigger_endtoend.moc"
