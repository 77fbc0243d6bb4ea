#pragma once

#include "fakelogger.h"

#include "app/sorvantasignals.h"
#include "core/dataconversion.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"

#include <memory>

// The conversion engine with the real catalogue and calibration table, a setup model and a
// controller whose active logger is a fake one, running at the given interval.
struct CalcFixture {
    std::unique_ptr<CSorvantaSignals> hub = std::make_unique<CSorvantaSignals>();
    std::unique_ptr<CSetupInfo> setup = std::make_unique<CSetupInfo>();
    std::unique_ptr<CLogicManager> lm = std::make_unique<CLogicManager>();
    FakeLogger logger { 70.0 };
    // Sensors the setup lists point at; never deleted while the setup lives.
    std::vector<std::unique_ptr<CSensorProperties>> sensors;

    explicit CalcFixture(double interval = 0.001)
    {
        lm->m_SensorInfo.LoadSensorInfo();
        logger.m_running = true;
        logger.m_pSampleFrame = &logger.m_frame;
        lm->m_pLoggers[0] = &logger;
        lm->m_ExperimentInterval.interval = interval;
        lm->m_SensorsCalibration.LoadSensorsCalibrationInfo();
        engine().ResetVar();
    }
    ~CalcFixture()
    {
        lm->m_pLoggers[0] = nullptr;
        setup->m_SelectedSensors.clear();
        setup->m_ActiveSensors.clear();
    }

    CDataConversion &engine() { return lm->m_DataManager.m_DataConversion; }

    // A selected (and active) sensor of a catalogue record.
    CSensorProperties *addSensor(int catalogueIndex, bool active = true)
    {
        sensors.push_back(std::make_unique<CSensorProperties>());
        CSensorProperties *s = sensors.back().get();
        s->m_SensorIndex = catalogueIndex;
        s->setDeafultMeasurements();
        for (CMeasurementSetup *m : s->m_Measurements)
            m->m_bActive = true;
        setup->m_SelectedSensors.append(s);
        if (active)
            setup->m_ActiveSensors.append(s);
        return s;
    }

    // One measurement of one sample through the sensor's formula.
    double convert(int catalogueIndex, double raw, long sample, int measurement = 0, int channel = 0,
        bool last = true, bool snapshot = false, int sensorIndex = 0)
    {
        short range = 0;
        int zero = 0;
        return engine().ConvertDefaultSample(&logger, channel, sensorIndex, catalogueIndex, raw, sample,
            range, short(measurement), last, snapshot, zero);
    }
};
