#pragma once
// A controller, setup and catalogue for the run-start and storing tests, with a logger whose
// interval and rate answers the test scripts.

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"

#include "fakelogger.h"

#include <memory>
#include <mutex>
#include <vector>

class IntervalLogger : public FakeLogger
{
public:
    ExperimentInterval GetExperimentInterval(short rate, short n) override
    {
        std::lock_guard<std::mutex> lock(m_callMutex);
        m_intervalCalls.push_back({rate, n});
        ExperimentInterval result;
        result.interval = m_interval;
        return result;
    }
    // The logger's rate code in use mapped to the interface's: plus 100, so a test sees it.
    int GetUiRateCode(int loggerRate) override { return loggerRate + 100; }

    double m_interval = 0.1;
    std::mutex m_callMutex;
    std::vector<std::pair<short, short>> m_intervalCalls;
};

class ConversionFixture
{
public:
    ConversionFixture()
    {
        m_setup = std::make_unique<CSetupInfo>();
        m_lm = std::make_unique<CLogicManager>();
        m_lm->m_SensorInfo.LoadSensorInfo();
        m_lm->m_SensorsCalibration.LoadSensorsCalibrationInfo();
        m_setup->m_RateCode = 5;
        m_setup->m_NumberOfSamples = 1000;
    }
    ~ConversionFixture()
    {
        m_lm.reset();
        m_setup.reset();
    }

    CDataManager &dm() { return m_lm->m_DataManager; }

    // A sensor of a catalogue record on a channel with every measurement active, in the active
    // and selected lists (or the download list).
    CSensorProperties *addSensor(int catalogueIndex, int channel, bool download = false)
    {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = catalogueIndex;
        sensor->m_Port = channel;
        sensor->m_Channel = channel;
        sensor->m_SensorID = 1000 + catalogueIndex;
        sensor->setDeafultMeasurements();
        for (CMeasurementSetup *m : sensor->m_Measurements)
            m->m_bActive = true;
        if (download) {
            m_setup->m_DownloadSensors.append(sensor.get());
        } else {
            m_setup->m_SelectedSensors.append(sensor.get());
            m_setup->m_ActiveSensors.append(sensor.get());
        }
        m_sensors.push_back(std::move(sensor));
        return m_sensors.back().get();
    }

    // The series of the newest run, in the run's order.
    std::vector<CDataBranch *> runSeries()
    {
        std::vector<CDataBranch *> result;
        if (CDataFolder *run = dm().GetLastDataFolder())
            for (int key : run->m_BranchKeys.Snapshot())
                result.push_back(dm().GetDataBranch(key));
        return result;
    }

    bool store(std::vector<double> values)
    {
        return dm().ConvertAndStore(&m_logger, values.data(), int(values.size()), 0, true, false);
    }

    std::unique_ptr<CSetupInfo> m_setup;
    std::unique_ptr<CLogicManager> m_lm;
    std::vector<std::unique_ptr<CSensorProperties>> m_sensors;
    IntervalLogger m_logger;
};
