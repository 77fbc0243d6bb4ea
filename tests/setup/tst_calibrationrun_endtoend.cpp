// A CO2 calibration run over the real logger stack: the run dialog, the main window and the
// Dravion manager against the simulated logger on a pseudo-terminal, which sends the run's
// packets as fast as the link takes them.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/dravionframes.h"
#include "sensors/sensorinfo.h"
#include "setup/calibrationrules.h"
#include "setup/calibrationrundialog.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "ui_calibrationrundialog.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

class TestCalibrationRunEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupWindow *controller() { return manager().m_pSetupWindow; }
    CSetupInfo *setup() { return controller()->getSetupInfo(); }
    bool sim(const QJsonObject &request)
    {
        return m_link->call(request).value(QStringLiteral("ok")).toBool();
    }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
        calibration::timings().afterCalibrationMs = 100;
    }
    void cleanup()
    {
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
        calibration::timings() = calibration::Timings();
    }

    void carbonDioxideOffsetReachesTheLogger()
    {
        int index = -1, id = 0;
        {
            CSensorInfo catalogue;
            catalogue.LoadSensorInfo();
            for (int i = 1; i < CSensorInfo::kNumSensors && index < 0; ++i) {
                const CSensorParametersInfo &r = catalogue.record(i);
                if (r.m_calibrationType == CalibrationValues::CarbonDioxideRun && r.m_embeddedCalibration
                    && r.m_dravionId > 0 && catalogue.GetIndexbyID(r.m_dravionId) == i) {
                    index = i;
                    id = r.m_dravionId;
                }
            }
        }
        QVERIFY(index > 0);
        // 180 one-sample packets: the three minutes of the run, sent at once.
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "packets", 180 },
            { "sensors", QJsonArray { QJsonObject { { "port", 1 }, { "id", id } } } } }));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        controller()->show();
        QTRY_VERIFY_WITH_TIMEOUT(!setup()->m_SelectedSensors.isEmpty(), 20000);
        const int port = setup()->m_SelectedSensors.at(0)->m_Port;

        auto *d = new CCalibrationRunDialog(m_window.get());
        QPointer<CCalibrationRunDialog> guard(d);
        d->setMessages(QStringLiteral("idle"), QStringLiteral("running"), QStringLiteral("done"), QString());
        d->setParams(id, port, 180, false, 0, CalibrationValues::CarbonDioxideRun, QString());
        connect(d, &CCalibrationRunDialog::calibrationModified, controller(),
            [this](const CalibrationValues &v) { controller()->on_calibrationChanged(v, 0); });
        QSignalSpy on(d, &CCalibrationRunDialog::CalibrationIsOn);
        d->show();
        QTest::mouseClick(d->ui->startPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->states().running(), 30000);

        CSafeArray<double> &values = p_LogicManager->m_DataManager.m_CalibrationRunValues;
        QTRY_VERIFY_WITH_TIMEOUT(values.GetSize() >= 180, 60000);
        if (d->states().running())
            QVERIFY(sim({ { "cmd", "dravion_emit" }, { "name", "ttyACM0" }, { "event", "run_ended" } }));
        QTRY_COMPARE_WITH_TIMEOUT(on.count(), 1, 30000);

        const int count = values.GetSize();
        double sum = 0.0;
        for (int i = count - 25; i < count; ++i)
            sum += values.GetAt(i);
        const dravion::CalibrationCodes codes = dravion::encodeOffsetOnly(420.0 - sum / 25.0);
        QJsonArray sent;
        QTRY_VERIFY_WITH_TIMEOUT(!(sent = m_link->call({ { "cmd", "dravion_state" }, { "name", "ttyACM0" } })
                                              .value(QStringLiteral("calibration"))
                                              .toArray())
                                      .isEmpty(),
            30000);
        const QByteArray item = QByteArray::fromHex(sent.last().toString().toLatin1());
        QCOMPARE(item.size(), 4);
        QCOMPARE(int(quint8(item.at(0))), port);
        QCOMPARE(int(quint8(item.at(2))), int(codes.gainCode));
        QCOMPARE(int(quint8(item.at(3))), int(codes.offsetCode));
        QCOMPARE(p_LogicManager->sensorsCalibration()->record(index).m_rawOffset, 420.0 - sum / 25.0);
    }
};

QUVARIN_TEST_MAIN(TestCalibrationRunEndToEnd)
#include "tst_calibrationrun_endtoend.moc"
