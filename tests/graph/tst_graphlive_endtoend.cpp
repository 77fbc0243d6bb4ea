// A run over the real logger stack, started with the run button, as the graph window shows it:
// the simulated logger on a pseudo-terminal, the main window, the controller and the data model.

#include "simdravionlink.h"
#include "testmain.h"

#include "scriptedprompt.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "graph/graphwindow.h"
#include "setup/runbuttons.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include <QDir>
#include <QSignalSpy>

#include <memory>

namespace
{

// The folder hangs off the binary's directory, so the pictures land in the same place whatever the
// working directory is. Saving a picture does not create a missing folder, which is why
// initTestCase() makes the path first.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

} // namespace

class TestGraphLiveEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<simdravion::Link> m_link;
    // Declared after the link and reset before it in cleanup(), so the window is taken down while
    // the simulated logger still exists.
    std::unique_ptr<MainWindow> m_window;
    // CPrompt is given a bare pointer to this member, so cleanup() has to unset the backend before
    // the object goes.
    ScriptedPrompt m_prompt;

    CWindowsManager &manager() { return m_window->m_windowsManager; }
    CustomRunButton *button() { return m_window->m_pRunButton; }
    CSetupInfo *setup() { return manager().m_pSetupWindow->getSetupInfo(); }
    CSorvantaSignals *hub() { return CSorvantaSignals::m_pGlobalSorvantaSignals; }

    // A reply without an "ok" entry reads as false, so a missing answer fails the calling QVERIFY
    // just as a refusal does.
    bool sim(const QJsonObject &request) { return m_link->call(request).value(QStringLiteral("ok")).toBool(); }

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void init()
    {
        // The logger and the prompt backend are in place before the window is built, so a prompt
        // raised during start-up already meets the scripted backend.
        m_link = std::make_unique<simdravion::Link>();
        QVERIFY(m_link->start(QStringLiteral("ttyACM0")));
        CPrompt::setBackend(&m_prompt);
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        // A reference into the manager, so the shorter times take effect there; they are written
        // before detection starts.
        CWindowsManager::RunTimings &t = manager().m_timings;
        t.protectionMs = 3000;
        t.settleMs = 30;
        // A spy counts only what is emitted after it is made, so it precedes the detection.
        // Waiting here for that first end signal keeps it out of the spy the test makes later.
        QSignalSpy stopped(hub(), &CSorvantaSignals::LoggerExperimentEnd);
        p_LogicManager->StartLoggersDetection();
        QVERIFY(QTest::qWaitFor([&] { return manager().m_loggerConnected; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !stopped.isEmpty(); }, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 0, 20000);
    }
    void cleanup()
    {
        // The window goes first, then the link it talks to, and the prompt backend last, so that
        // closing the window can still use both.
        m_window.reset();
        m_link.reset();
        CPrompt::setBackend(nullptr);
        m_prompt.reset();
    }

    void graphFollowsARunFromTheRunButton()
    {
        setup()->m_RateCode = 8;
        setup()->m_NumberOfSamples = 2000;
        setup()->m_TriggerType = 0;
        QVERIFY(sim({ { "cmd", "dravion_config" }, { "packets", 400 } }));
        QVERIFY(sim({ { "cmd", "dravion_fault" }, { "stall_ms", 20 } }));
        CGraphWindow *graph = manager().m_pCurrentGraph;
        QVERIFY(graph);
        // Made before the click, so the end of this run cannot slip by between the start and the
        // wait further down.
        QSignalSpy ended(hub(), &CSorvantaSignals::LoggerExperimentEnd);

        // The logger's sensor, with its measurements switched on as in the setup window.
        QTRY_VERIFY_WITH_TIMEOUT(!setup()->m_SelectedSensors.isEmpty(), 30000);
        for (CSensorProperties *sensor : qAsConst(setup()->m_SelectedSensors)) {
            for (CMeasurementSetup *measurement : qAsConst(sensor->m_Measurements))
                measurement->m_bActive = true;
        }
        // The flags above are set directly on the measurements, so the setup has to be told to
        // take them in. The count that follows catches an empty selection here instead of as a
        // time-out on the button.
        setup()->updateActiveSensors();
        QVERIFY(setup()->GetActiveMeasurementCount() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(button()->isEnabled(), 30000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(graph->m_bRunning, 20000);
        // Read once the graph reports a run, so that the last folder is the one belonging to this
        // run.
        CDataFolder *run = CDataManager::m_pDataManager->GetLastDataFolder();
        QVERIFY(run);
        // One plot per series of the run, in the run's order, each with the series' name.
        const QVector<int> keys = run->m_BranchKeys.Snapshot();
        QVERIFY(!keys.isEmpty());
        // The key list is kept to the end of the test, where the number of plots is compared with
        // it again after the run.
        QCOMPARE(graph->GetNumPlots(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            QCOMPARE(graph->GetPlot(i).m_key, keys.at(i));
            QVERIFY(!graph->GetPlot(i).m_name.isEmpty());
        }
        QVERIFY(graph->m_pRunTimer->isActive());
        // Samples reach the plotted series while the run lasts.
        QTRY_VERIFY_WITH_TIMEOUT(graph->GetDataBranch(0) && graph->GetDataBranch(0)->m_Y.GetSize() > 20, 20000);
        // Checked after the samples were seen, which shows that they were plotted live and not
        // filled in at the end.
        QVERIFY(graph->m_bRunning);
        QVERIFY(graph->grab().save(reviewFolder() + QStringLiteral("/graph_live_midrun.png")));

        // Stopped with the button once the run is under way.
        QTRY_COMPARE_WITH_TIMEOUT(button()->m_runState, 4, 20000);
        // A disabled button ignores a click, so reaching the run state alone is not enough to stop
        // the run.
        QTRY_VERIFY_WITH_TIMEOUT(button()->isEnabled(), 20000);
        QVERIFY(graph->m_bRunning);
        QTest::mouseClick(button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!graph->m_bRunning, 30000);
        QVERIFY(graph->m_bRunEnded);
        QVERIFY(!graph->m_pRunTimer->isActive());
        // The final autoscale holds every sample of every plot.
        QCOMPARE(graph->GetNumPlots(), keys.size());
        for (int i = 0; i < graph->GetNumPlots(); ++i) {
            QVERIFY(graph->GetDataBranch(i)->m_Y.GetSize() > 20);
            const CGraphPlot plot = graph->GetPlot(i);
            CDataBranch *series = graph->GetDataBranch(i);
            double min = 1e300;
            double max = -1e300;
            // Plots with a fixed scale or without a usable value have no autoscaled range to
            // compare, so they are passed over.
            if (!plot.m_bAutoScale || !series
                || !CGraphWindow::FindMinMaxValues(&series->m_Y, 0, series->m_Y.GetSize(), min, max, 1.0))
                continue;
            const CGraphScale &scale = graph->m_scales.at(plot.m_scaleIndex);
            // The scale is kept in the displayed unit and the series in its own, so the extremes
            // are multiplied by the plot's unit factor first. The 1e-9 absorbs rounding.
            QVERIFY(scale.m_min <= min * CGraphWindow::unitFactor(plot) + 1e-9);
            QVERIFY(scale.m_max >= max * CGraphWindow::unitFactor(plot) - 1e-9);
        }
        QVERIFY(graph->grab().save(reviewFolder() + QStringLiteral("/graph_live_ended.png")));
    }
};

QUVARIN_TEST_MAIN(TestGraphLiveEndToEnd)
#include "tst_graphlive_endtoend.moc"
