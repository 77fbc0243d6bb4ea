// The setup controller: clearing the selections of 8 sensors with 8 measurements each, which
// writes every flag into the settings file before it returns (target: within 300 ms).
// The summary window's rebuild: 8 sensors x 3 active measurements (target: 30 ms or less) and
// 24 x 4 (target: 100 ms or less); after 500 rebuilds, with the retired rows deleted, the window
// holds as many objects and the heap is as large as before.

#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "setup/setupwindow.h"
#include "shell/mainwindow.h"

#include "sensors/sensorinfo.h"

#include <QApplication>
#include <QTableWidget>

#include <malloc.h>
#include <QFile>
#include <QTemporaryDir>

#include "benchmainwindow.h"

#include <memory>
#include <vector>

namespace
{

// Measures two jobs of the setup controller on the real main window: clearing every sensor
// selection and rebuilding the summary window. Both benchmarks fill the shared setup with sensors
// that they own themselves, run the job, and empty the setup's list again before those sensors are
// destroyed. The summary case also compares object counts and heap use around a long series of
// rebuilds to expose growth.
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
        // The setup receives a plain pointer, while the vector keeps ownership.
        setup->m_SelectedSensors.append(sensor.get());
        sensors.push_back(std::move(sensor));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass switched these flags off, so they are set again with the clock stopped
        // to give each pass the same work.
        for (const auto &sensor : sensors)
            for (CMeasurementSetup *m : sensor->m_Measurements)
                m->m_bActive = true;
        state.ResumeTiming();
        controller->clearSensorsSelections();
    }
    // Must happen before the vector goes out of scope, or the setup would keep dangling pointers.
    setup->m_SelectedSensors.clear();
}
BENCHMARK(BM_ClearSensorsSelections)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// Returns the first record from 1 upwards that has at least this many used measurements, is not
// marked hidden and is not of input type 153. Falls back to record 1 if none fits.
int recordWithMeasurements(int count)
{
    for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
        const CSensorParametersInfo &r = CSensorInfo::p_sensorInfo->record(i);
        if (r.usedMeasurements() >= count && r.m_inputType != 153 && !r.m_hidden)
            return i;
    }
    return 1;
}

// deleteLater() only posts an event, and processEvents() alone may leave it queued. Sending that
// event type explicitly destroys the waiting objects now, so that counts taken afterwards leave
// them out.
void drainDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_SummaryRebuild(benchmark::State &state)
{
    const int sensorCount = int(state.range(0));
    const int active = int(state.range(1));
    CSetupWindow *controller = g_window->m_windowsManager.m_pSetupWindow;
    CMinimalSetupWindow *summary = controller->m_pMinimalSetupWindow;
    CSetupInfo *setup = controller->getSetupInfo();
    std::vector<std::unique_ptr<CSensorProperties>> sensors;
    const int record = recordWithMeasurements(active);
    for (int channel = 0; channel < sensorCount; ++channel) {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = record;
        sensor->m_Port = channel;
        sensor->setDeafultMeasurements();
        // With 3 active, measurements 0, 1 and 2 are switched on and the rest off.
        for (int j = 0; j < sensor->GetNumMeasurements(); ++j)
            sensor->GetMeasurement(j)->m_bActive = j < active;
        setup->m_SelectedSensors.append(sensor.get());
        sensors.push_back(std::move(sensor));
    }
    // One rebuild ahead of the baseline, so that the counts start from a filled table.
    summary->updateMinimalSetupWindow();
    drainDeletions();
    const auto objects = [summary] { return summary->findChildren<QObject *>().size(); };
    const int objectsBefore = objects();
    const size_t heapBefore = mallinfo2().uordblks;
    for (auto _ : state) {
        summary->updateMinimalSetupWindow();
        drainDeletions();
    }
    size_t heapHalfway = 0;
    for (int i = 0; i < 500; ++i) {
        summary->updateMinimalSetupWindow();
        drainDeletions();
        // Index 249 is the 250th rebuild, which leaves 250 more for the second half.
        if (i == 249)
            heapHalfway = mallinfo2().uordblks;
    }
    // Growth between the two halves would be a leak; a fixed offset is caches warming up.
    state.counters["heap_second_half_kb"] = (double(mallinfo2().uordblks) - double(heapHalfway)) / 1024.0;
    state.counters["rebuilds_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Zero means that the rebuilds removed as many objects as they created.
    state.counters["object_delta"] = double(objects() - objectsBefore);
    state.counters["heap_delta_kb"] = (double(mallinfo2().uordblks) - double(heapBefore)) / 1024.0;
    state.counters["table_rows"] = summary->sensorsTable()->rowCount();
    setup->m_SelectedSensors.clear();
    // Rebuilds from the emptied list while the sensors still exist, so that the next benchmark
    // starts from a summary without them.
    summary->updateMinimalSetupWindow();
    drainDeletions();
}
BENCHMARK(BM_SummaryRebuild)->Args({ 8, 3 })->Args({ 24, 4 })->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return quvarin::bench::runMainWindowBenchmarks(argc, argv, g_window);
}
