/*
 * Runs the adapter manager against the real setup, sensor catalogue and data manager, with no port
 * or simulator. Hand-built replies are put into the manager's receive buffer and handled on the
 * spot. One test carries a session through identification, status, run acknowledgement and
 * samples, and each step relies on the state left by the one before.
 */
#include "testmain.h"

#include "app/sorvantasignals.h"
#include "core/databranch.h"
#include "core/logicmanager.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "logger/rivivirmanager.h"

#include <QSignalSpy>

// The adapter manager as the controller builds it: its replies land in the program's setup
// model, catalogue and data manager.
class TestRivIvirControllerHost : public QObject
{
    Q_OBJECT

    CSorvantaSignals m_hub;

    static QByteArray reply(int op, const QByteArray &body = {}) { return QByteArray::fromHex("3db7") + char(op) + body; }

    static void feed(CRivIvirManager &m, const QByteArray &bytes)
    {
        // The loop goes on until the buffer is empty, so the effects of a reply can be checked as
        // soon as this returns.
        CommandParametersStruct current;
        m.WriteCycliceBuffer(bytes.size(), reinterpret_cast<const unsigned char *>(bytes.constData()));
        while (m.SomethingInCycliceBufferFunction())
            m.DataReceivedHandler(current);
    }

private slots:
    void repliesReachTheProgramsModels()
    {
        CLogicManager lm;
        lm.sensorInfo()->LoadSensorInfo();
        // The setup isn't handed to the manager, yet the status reply fills it, so it must exist
        // before the first reply is fed.
        CSetupInfo setup;
        auto *manager = new CRivIvirManager(&lm); // the controller deletes it
        lm.m_pRivIvirManager = manager;
        lm.m_pLoggers[1] = manager;
        manager->m_StopDelayMs = 0;
        // Construction clears what the adapter fills later.
        QVERIFY(!setup.m_bAutoDetect);
        QCOMPARE(setup.m_NumberOfSamples, 0);
        QCOMPARE(setup.m_TriggerChannel, 0);

        QSignalSpy started(&m_hub, &CSorvantaSignals::LoggerStartedRun);
        QSignalSpy newData(&m_hub, &CSorvantaSignals::LoggerNewDataArrived);
        QByteArray ident(28, '\0');
        ident[0] = 3;
        // Two-byte values are sent high byte first: 3000 is 0x0B, 0xB8. These are the two
        // references used to scale samples.
        ident[8] = char(3000 >> 8);
        ident[9] = char(3000 & 0xFF);
        ident[10] = char(1000 >> 8);
        ident[11] = char(1000 & 0xFF);
        feed(*manager, reply(0x08, QByteArray(1, '\0') + ident));
        QVERIFY(manager->IsConnected());
        QCOMPARE(manager->GetType(), 12.0);
        QCOMPARE(QString(lm.m_Settings.m_lastPort), QStringLiteral("VESKLink"));

        // One sensor of record 1 (ids 86-104), 1 per second, 3 samples.
        QByteArray status(61, '\0');
        status[0] = 1;
        status[2] = char(95);
        // Bytes 1 to 16 hold eight channel slots of two bytes each. The first is channel 95, and
        // the other seven are marked empty with 0x0FFF.
        for (int i = 1; i < 8; ++i) {
            status[1 + 2 * i] = 0x0F;
            status[2 + 2 * i] = char(0xFF);
        }
        // Prescale 0xFF, reload 0xF5 and a tick count of 4 select the one-second rate row, hence
        // rate code 6 below.
        status[17] = char(0xFF);
        status[18] = char(0xF5);
        status[20] = 4;
        status[23] = 3;
        setup.m_bAutoDetect = true;
        feed(*manager, reply(0x04, status));
        QCOMPARE(setup.m_SelectedSensors.size(), 1);
        CSensorProperties *sensor = setup.m_SelectedSensors[0];
        QCOMPARE(sensor->m_SensorIndex, 1);
        QCOMPARE(sensor->m_Name, lm.sensorInfo()->record(1).m_name);
        QVERIFY(sensor->GetNumMeasurements() > 0);
        QCOMPARE(setup.m_NumberOfSamples, 3);
        QCOMPARE(setup.m_RateCode, 6);

        // A run: its folder and series are made by the data manager and the samples stored.
        feed(*manager, reply(0x01));
        // The third sample reaches the count of 3 from the status, which ends the run without a
        // stop command.
        for (int i = 0; i < 3; ++i)
            feed(*manager, reply(0x09, QByteArray::fromHex("0003e8") + QByteArray(26, '\0')));
        QCOMPARE(lm.m_DataManager.GetNumDataFolders(), 1);
        QCOMPARE(started.size(), 1);
        QCOMPARE(newData.size(), 3);
        QCOMPARE(int(lm.m_DataManager.m_RunCounter), 1);
        QVERIFY(!manager->IsRunning());
        // Ends the workers while the logic manager they were given still exists.
        manager->Exit();
    }
};

QUVARIN_TEST_MAIN(TestRivIvirControllerHost)
#include "tst_rivivircontrollerhost.moc"
