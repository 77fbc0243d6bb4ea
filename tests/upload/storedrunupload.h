#pragma once
// A live upload of a run stored as a logger's process thread stores it: the real catalogue and
// conversion, the logger's count of stored samples, the platform stand-in.

#include "conversionfixture.h"
#include "uploadfixture.h"

#include "core/datafolder.h"

#include <vector>

namespace quvarin::test {

class StoredRunUpload
{
public:
    // Red, the first colour of the colorimeter.
    static constexpr int Red = CSetupInfo::FirstColourRecord;
    // A plain sensor whose readings pass on the count they are given.
    static constexpr int Plain = 208;

    StoredRunUpload()
    {
        run.m_lm->m_pActiveLogger = &run.m_logger;
        run.m_setup->m_RateCode = 10;
        run.m_setup->m_NumberOfSamples = 100000;
    }
    ~StoredRunUpload()
    {
        // Its worker reads the logger's count: it stops before the logger goes.
        f.upload->Exit();
    }

    // Sensors in run order, one series each (their first measurement); a colour's is its
    // transmittance, which it records only once calibrated.
    void addSensors(const QList<int> &catalogueIndexes)
    {
        int channel = 0;
        for (int index : catalogueIndexes) {
            CSensorProperties *sensor = run.addSensor(index, channel++);
            for (int m = 1; m < sensor->m_Measurements.size(); ++m)
                sensor->m_Measurements.at(m)->m_bActive = false;
        }
    }

    // Logged in with live upload on; the run's series made and its live upload started.
    bool startRun()
    {
        f.upload->m_onlineUpload = true;
        if (!f.login())
            return false;
        run.dm().CreateDataEntries(&run.m_logger, CDataManager::LiveRun);
        CDataFolder *folder = run.dm().GetLastDataFolder();
        if (!folder)
            return false;
        keys = folder->m_BranchKeys.Snapshot().toList();
        f.upload->StartUploadOnLineExp(keys);
        return true;
    }

    // The readings of series s that reached the platform, in order.
    QStringList sent(int s)
    {
        QStringList values;
        for (const QJsonObject &reading : f.calls(QStringLiteral("SendReading"))) {
            const QJsonArray sets = reading.value(QStringLiteral("args")).toArray().at(2).toArray();
            const QString set = sets.at(s).toString();
            if (!set.isEmpty())
                values += set.split(QLatin1Char(','));
        }
        return values;
    }

    UploadFixture f;
    // After the upload's: its data manager is the one the upload reads.
    ConversionFixture run;
    QList<int> keys;
};

} // namespace quvarin::test
