// The setup controller: clearing the selections of 8 sensors with 8 measurements each, which
// writes every flag into the settings file before it returns (target: within 300 ms).

#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "benchmain.h"

#include <memory>
#include <vector>

namespace
{

MainWindow *g_window = nullptr;

void BM_ClearSensorsSelections(benchmark::State &state)
{
    CSetupWindow *controller = g_window->m_windowsManager.m_pSetupWindow;
    CSetupInfo *setup = controller->getSetupInfo();
    std::vector<std::unique_ptr<CSensorProperties>> sensors;
    for (int channel = 0; channel < 8; ++channel) {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = 92;
        sensor->m_Port = channel;
        for (int j = 0; j < 8; ++j)
            sensor->m_Measurements.append(new CMeasurementSetup);
        setup->m_SelectedSensors.append(sensor.get());
        sensors.push_back(std::move(sensor));
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &sensor : sensors)
            for (CMeasurementSetup *m : sensor->m_Measurements)
                m->m_bActive = true;
        state.ResumeTiming();
        controller->clearSensorsSelections();
    }
    setup->m_SelectedSensors.clear();
}
BENCHMARK(BM_ClearSensorsSelections)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    quvarin::bench::HermeticHome home(true, true);
    QApplication app(argc, argv);

    MainWindow window;
    window.init();
    g_window = &window;

    if (const int failed = quvarin::bench::runBenchmarks(argc, argv))
        return failed;
    g_window = nullptr;
    return 0;
}
