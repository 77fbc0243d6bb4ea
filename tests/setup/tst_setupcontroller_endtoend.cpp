// The setup controller over the real logger stack: the main window and the Dravion manager
// against the simulated logger on a pseudo-terminal shown as a USB port.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/sorvantasignals.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace
{
constexpr int kStatusOp = 0x04;
constexpr int kSetRangeOp = 0x06;
}

class TestSetupControllerEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    std::unique_ptr<MainWindow> m_window;
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CSetupWindow *controller() { return manager().m_pSetupWindow; }
    CSetupInfo *setup() { return controller()->getSetupInfo(); }

    bool sim(const QJsonObject &request) { return m_link->call(request).value(QStringLiteral("ok")).toBool(); }

    // Host frames with the opcode since the log was last cleared, with their times.
    QList<qint64> frames(int op, const QString &payloadHex = QString(), bool clear = false)
    {
        const QJsonObject log = m_link->call({ { "cmd", "dravion_log" }, { "name", "ttyACM0" }, { "clear", clear } });
        QList<qint64> times;
        for (const QJsonValue &value : log.value(QStringLiteral("frames")).toArray()) {
            const QJsonObject frame = value.toObject();
            if (frame.value(QStringLiteral("op")).toInt() != op)
                continue;
            // Host frames: BC 9E length op payload.
            if (!payloadHex.isEmpty() && frame.value(QStringLiteral("hex")).toString().mid(8) != payloadHex)
                continue;
            times << qint64(frame.value(QStringLiteral("t")).toDouble());
        }
        return times;
    }

    void connectLogger(const QJsonArray &sensors)
    {
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "name", "ttyACM0" }, { "sensors", sensors } }));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        manager().m_timings.settleMs = 30;
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        controller()->show();
        QTRY_VERIFY_WITH_TIMEOUT(controller()->m_pStatusTimer->isActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!setup()->m_SelectedSensors.isEmpty(), 20000);
    }

private slots:
    void init()
    {
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
    }
    void cleanup()
    {
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
    }

    void idleLoggerIsPolledOnceASecond()
    {
        connectLogger({ QJsonObject { { "port", 1 }, { "id", 1 } } });
        frames(kStatusOp, QString(), true);
        QElapsedTimer watch;
        watch.start();
        int mostWaiting = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                mostWaiting = std::max(mostWaiting, controller()->requestsWaiting());
                return frames(kStatusOp).size() >= 4;
            }(),
            30000);
        const qint64 elapsed = watch.elapsed();
        const QList<qint64> times = frames(kStatusOp);
        // No faster than the poll: the timer may fire a little early, never twice at once.
        QVERIFY2(times.size() <= elapsed / 900 + 1, qPrintable(QStringLiteral("%1 in %2 ms").arg(times.size()).arg(elapsed)));
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 500, qPrintable(QString::number(times.at(i) - times.at(i - 1))));
        // Every poll was answered before the next: nothing ever waited.
        QCOMPARE(mostWaiting, 0);
    }

    void pollingResumesAfterTheQueueDrop()
    {
        connectLogger({ QJsonObject { { "port", 1 }, { "id", 1 } } });
        // Faster polls, so that the drop comes well before the link counts the logger as lost.
        controller()->m_pStatusTimer->setInterval(150);
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "name", "ttyACM0" }, { "silent", true } }));
        QSignalSpy status(controller(), &CSetupWindow::statusRequest);
        const int before = frames(kStatusOp).size();
        // Sent, wait, wait, drop, sent: the second status frame follows the drop.
        QTRY_VERIFY_WITH_TIMEOUT(status.count() >= 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(frames(kStatusOp).size() >= before + 2, 20000);
        QVERIFY(controller()->requestsWaiting() <= 2);
    }

    void choosingAnIseKindSetsTheRangeOnce()
    {
        int iseId = 0;
        {
            CSensorInfo catalogue;
            catalogue.LoadSensorInfo();
            iseId = catalogue.record(130).m_dravionId;
        }
        QVERIFY(iseId > 0);
        connectLogger({ QJsonObject { { "port", 1 }, { "id", iseId } } });
        QTRY_VERIFY_WITH_TIMEOUT(setup()->isISESensor(0), 20000);
        const int port = setup()->m_SelectedSensors.at(0)->m_Port;
        frames(kSetRangeOp, QString(), true);
        QSignalSpy done(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::LoggerSetRangeFinished);

        controller()->subSensorChanged(5003, 0);
        controller()->subSensorChanged(5003, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
        const QString payload = QStringLiteral("%1%2").arg(port, 2, 16, QLatin1Char('0')).arg(1, 2, 16, QLatin1Char('0'));
        QCOMPARE(frames(kSetRangeOp, payload).size(), 1);
        // Polls go on, and no second range frame follows.
        const int polls = frames(kStatusOp).size();
        QTRY_VERIFY_WITH_TIMEOUT(frames(kStatusOp).size() >= polls + 2, 20000);
        QCOMPARE(frames(kSetRangeOp).size(), 1);
    }
};

QUVARIN_TEST_MAIN(TestSetupControllerEndToEnd)
#include "tst_setupcontroller_endtoend.moc"
