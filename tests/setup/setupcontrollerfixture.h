#pragma once
// The main window as start-up builds it, with a fake logger connected, and helpers that put
// sensors into the setup as a status reply would.

#include "../shell/runcontrolfixture.h"

#include "core/sensorproperties.h"
#include "sensors/sensorinfo.h"

#include <QTableWidget>
#include <QTimer>

#include <memory>
#include <vector>

namespace quvarin::test
{

class SetupControllerFixture : public RunControlFixture
{
public:
    void setUp(double loggerType = CLogicManager::DravionType, bool connect = true)
    {
        RunControlFixture::setUp(loggerType, connect);
        // Tests drive the polling by hand.
        setupController()->m_pStatusTimer->stop();
        setupController()->show();
        m_logger->clear();
    }
    void tearDown()
    {
        RunControlFixture::tearDown();
        m_sensors.clear();
    }

    CFullSetupWindow *full() const { return setupController()->m_pFullSetupWindow; }
    CMinimalSetupWindow *summary() const { return setupController()->m_pMinimalSetupWindow; }
    CSensorInfo *catalogue() const { return controller()->sensorInfo(); }

    // A sensor as the logger reports it, appended to the setup's list. The test owns it, as the
    // logger stack owns the ones it reports.
    CSensorProperties *report(int catalogueIndex, int channel)
    {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = catalogueIndex;
        sensor->m_Port = channel;
        sensor->m_Group = channel;
        sensor->m_Name = catalogue()->record(catalogueIndex).m_name;
        sensor->setDeafultMeasurements();
        setup()->m_SelectedSensors.append(sensor.get());
        m_sensors.push_back(std::move(sensor));
        return m_sensors.back().get();
    }

    // The first record with at least `count` measurements and none of the special kinds.
    int recordWithMeasurements(int count) const
    {
        for (int i = 1; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &r = catalogue()->record(i);
            if (r.usedMeasurements() >= count && r.m_inputType != 153 && r.m_dravionId != 22)
                return i;
        }
        return -1;
    }

    // Empties the summary's rows; summaryRebuilt() then tells whether the summary was built
    // again from the setup since.
    void markSummary() const { summary()->sensorsTable()->setRowCount(0); }
    bool summaryRebuilt() const { return summary()->sensorsTable()->rowCount() > 0; }

    // Status commands, snapshots and set-range commands the fake logger received.
    int sentCount(int commandId) const
    {
        int n = 0;
        for (const FakeLogger::Sent &sent : m_logger->sent())
            n += sent.cmd.m_CmdId == commandId;
        return n;
    }

    std::vector<std::unique_ptr<CSensorProperties>> m_sensors;
};

} // namespace quvarin::test
