/*
 * Exercises the setup model, its sensor lists and the sensor entries in them against the real
 * sensor catalogue. The catalogue and the signal hub are created once, while each test or table
 * row gets a new CSetupInfo. Helpers build entries from a catalogue index and put plain pointers
 * to them into the model's selected list; from there the model derives its active and virtual
 * lists, which the tests compare by pointer and order. Since the model holds pointers only, it has
 * to go before the entries do.
 */
#include "testmain.h"

#include "app/helpers.h"
#include "app/sorvantasignals.h"
#include "core/sensorproperties.h"
#include "core/setupinfo.h"
#include "sensors/sensorinfo.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

// One entry of a sensor list in a table row.
struct SensorRow
{
    // The member order matters, because the table rows fill it by position: {90, 6, 1.2f, -3} is
    // index, id, gain, offset. A short row such as {80, 5} keeps gain 1 and offset 0.
    int index = 0;
    int id = 0;
    float gain = 1.0f;
    float offset = 0.0f;
};
using SensorRows = QVector<SensorRow>;
// Lets QTest carry whole sensor lists as column values.
Q_DECLARE_METATYPE(SensorRows)

class TestSetupInfo : public QObject
{
    Q_OBJECT

    CSensorInfo m_catalogue;
    // Lives for the whole run, unlike the model; colorimeterModes counts the signals it sends.
    std::unique_ptr<CSorvantaSignals> m_hub;
    // Replaced before each test function and each table row, so no state passes from one row to
    // the next.
    std::unique_ptr<CSetupInfo> m_setup;
    // The lists never own their entries; the test does.
    std::vector<std::unique_ptr<CSensorProperties>> m_owned;

    // Builds an entry as a catalogue sensor with its default measurements. The index has to be set
    // before setDeafultMeasurements, which takes the measurements from the record it names. The
    // returned pointer stays valid until cleanup: when m_owned grows, it moves the unique_ptrs and
    // not the entries they point to.
    CSensorProperties *make(int index, int port = 0, int id = 0)
    {
        auto sensor = std::make_unique<CSensorProperties>();
        sensor->m_SensorIndex = index;
        sensor->m_Port = port;
        sensor->m_SensorID = id;
        sensor->setDeafultMeasurements();
        m_owned.push_back(std::move(sensor));
        return m_owned.back().get();
    }
    // Adds the entry to the selected list only. Tests that look at the active or virtual list must
    // call a method that rebuilds it.
    CSensorProperties *select(int index, int port = 0, int id = 0)
    {
        CSensorProperties *sensor = make(index, port, id);
        m_setup->m_SelectedSensors.append(sensor);
        return sensor;
    }
    // The first catalogue record that carries the Dravion id.
    int indexOfId(int id) const
    {
        // Records without used measurements are passed over even when the id matches, because the
        // activation tests need a measurement they can switch on.
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i)
            if (m_catalogue.record(i).m_dravionId == id && m_catalogue.record(i).usedMeasurements() > 0)
                return i;
        return -1;
    }
    // Gives null when the catalogue has no usable record for the id, so callers check the result
    // before using it.
    CSensorProperties *selectById(int id)
    {
        const int index = indexOfId(id);
        if (index < 0)
            return nullptr;
        return select(index);
    }
    // Writes the flags directly and leaves the model's lists alone; a list built earlier stays as
    // it was until the model rebuilds it.
    static void setActive(CSensorProperties *sensor, bool active)
    {
        for (CMeasurementSetup *m : sensor->m_Measurements)
            m->m_bActive = active;
    }
    // An entry without measurements has no measurement 0 and counts as not active.
    static bool firstActive(const CSensorProperties *sensor)
    {
        return sensor->GetMeasurement(0) && sensor->GetMeasurement(0)->m_bActive;
    }
    using SensorList = CSetupInfo::SensorList;
    // The entries are owned by the test but not selected in the model, so the lists can be
    // compared or copied on their own.
    SensorList fromRows(const SensorRows &rows)
    {
        SensorList list;
        for (const SensorRow &row : rows) {
            CSensorProperties *sensor = make(row.index, 0, row.id);
            sensor->m_Gain = row.gain;
            sensor->m_Offset = row.offset;
            list.append(sensor);
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first make(), because entries take their measurements from
        // catalogue records.
        m_catalogue.LoadSensorInfo();
        m_hub = std::make_unique<CSorvantaSignals>();
    }
    void init()
    {
        // The new model publishes itself through the static m_pSetupInfo. Restarting the colour
        // cycle as well makes the first measurement built in a test get colour 0, which
        // newEntryAndDefaultMeasurements relies on.
        m_setup = std::make_unique<CSetupInfo>();
        resetColorIndex();
    }
    void cleanup()
    {
        // The model goes first because its lists still point into m_owned; the other order would
        // leave it with dangling pointers while it is destroyed.
        m_setup.reset();
        m_owned.clear();
    }

    void constructorPublishesAndResetRestoresDefaults()
    {
        QCOMPARE(CSetupInfo::m_pSetupInfo, m_setup.get());
        // Pass 0 checks what the constructor set, then changes the fields and calls Reset. Pass 1
        // runs the same checks again on the reset model and leaves the loop before the changes.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(m_setup->m_RateCode, 0);
            QCOMPARE(m_setup->m_NumberOfSamples, -1);
            QCOMPARE(m_setup->m_TriggerType, 0);
            QCOMPARE(m_setup->m_TriggerChannel, -1);
            QCOMPARE(m_setup->m_TriggerMeasurement, -1);
            QCOMPARE(m_setup->m_XAxis.m_Port, -1);
            QCOMPARE(m_setup->m_XAxis.m_Measurement, -1);
            QVERIFY(m_setup->m_XAxis.m_bTimeAxis);
            QVERIFY(m_setup->m_bAutoDetect);
            QVERIFY(!m_setup->m_bCalibrationRun);
            QCOMPARE(m_setup->m_LoggerVersion[0], 0);
            QCOMPARE(m_setup->m_LoggerVersion[1], 0);
            QCOMPARE(m_setup->iseSelection(3), 0);
            for (double reference : m_setup->m_ColorimeterReference)
                QCOMPARE(reference, -1.0);
            QVERIFY(m_setup->m_SelectedSensors.isEmpty());
            if (pass == 1)
                break;
            // Constructor-only defaults, then change what Reset must restore.
            QVERIFY(m_setup->m_bRefreshFromLogger);
            QCOMPARE(m_setup->m_PhotogateMeasurement, -1);
            QCOMPARE(m_setup->m_PhotogateMethod, -1);
            QCOMPARE(m_setup->m_FlagWidth, 3.0);
            QCOMPARE(m_setup->m_GateDistance, 20.0);
            QCOMPARE(m_setup->m_CalibrationEntries[13].m_Gain, 1.0f);
            select(80);
            m_setup->m_RateCode = 7;
            m_setup->m_NumberOfSamples = 100;
            m_setup->m_TriggerType = 1;
            m_setup->m_TriggerChannel = 2;
            m_setup->m_TriggerMeasurement = 0;
            // Reset has to bring back the port, the measurement and the time axis flag, but it
            // keeps the sensor index 80, as the check after the loop shows.
            m_setup->m_XAxis = XAxisInfo{4, 1, 80, 2, false};
            m_setup->m_bAutoDetect = false;
            m_setup->m_bCalibrationRun = true;
            m_setup->m_LoggerVersion[0] = 5;
            m_setup->m_LoggerVersion[1] = 3;
            m_setup->m_ISESelections[3] = 5002;
            m_setup->m_ColorimeterReference[2] = 812.0;
            m_setup->Reset();
        }
        QCOMPARE(m_setup->m_XAxis.m_SensorIndex, 80); // not part of the reset
    }

    void destroyedModelUnpublishes()
    {
        // Destroying the model has to clear the static pointer, or later readers would follow it
        // into freed memory. The second reset in cleanup then finds nothing to do.
        m_setup.reset();
        QCOMPARE(CSetupInfo::m_pSetupInfo, nullptr);
    }

    void compareSensorLists_data()
    {
        QTest::addColumn<SensorRows>("first");
        QTest::addColumn<SensorRows>("second");
        // 0 means no change, 1 a different length, 2 a different sensor index, and 3 a different
        // gain or offset.
        QTest::addColumn<int>("result");
        // NaN compares unequal even to itself, so a NaN gain is reported as a change although both
        // lists hold it.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("both empty") << SensorRows{} << SensorRows{} << 0;
        QTest::newRow("equal") << SensorRows{{80, 5}, {90, 6, 1.2f, -3}} << SensorRows{{80, 5}, {90, 6, 1.2f, -3}} << 0;
        // The first entries differ in index and gain, but one entry against two already gives 1
        // before any entry is looked at.
        QTest::newRow("length first, though the common part differs")
            << SensorRows{{80, 5}} << SensorRows{{81, 5, 2.0f}, {90, 6}} << 1;
        QTest::newRow("index") << SensorRows{{80, 5}} << SensorRows{{81, 5}} << 2;
        // An entry whose id is 74 or 79 may change its index unnoticed. The exemption covers the
        // index alone: with id 79 and a gain of 1.5 against 1.0, the result is still 3.
        QTest::newRow("index of id 74 is no change") << SensorRows{{80, 74}} << SensorRows{{81, 74}} << 0;
        QTest::newRow("index of id 79 is no change") << SensorRows{{80, 79}} << SensorRows{{81, 79}} << 0;
        // The exemption is read from the first list, so swapping the arguments can change the
        // result. Here the first id is 5, and the 74 in the second list does not help.
        QTest::newRow("only the first list's id counts") << SensorRows{{80, 5}} << SensorRows{{81, 74}} << 2;
        QTest::newRow("id 79, gain changed") << SensorRows{{80, 79, 1.5f}} << SensorRows{{81, 79, 1.0f}} << 3;
        QTest::newRow("gain") << SensorRows{{80, 5, 1.5f}} << SensorRows{{80, 5, 1.25f}} << 3;
        QTest::newRow("offset") << SensorRows{{80, 5, 1.0f, 2}} << SensorRows{{80, 5, 1.0f, -2}} << 3;
        QTest::newRow("NaN gain on both sides") << SensorRows{{80, 5, nan}} << SensorRows{{80, 5, nan}} << 3;
        QTest::newRow("NaN offset on one side") << SensorRows{{80, 5}} << SensorRows{{80, 5, 1.0f, nan}} << 3;
        // Entries are compared pair by pair. The gain in the first pair gives 3 before the index
        // in the second pair could give 2.
        QTest::newRow("first difference decides")
            << SensorRows{{80, 5, 1.5f}, {90, 6}} << SensorRows{{80, 5}, {91, 6}} << 3;
    }
    void compareSensorLists()
    {
        QFETCH(SensorRows, first);
        QFETCH(SensorRows, second);
        QFETCH(int, result);
        SensorList a = fromRows(first);
        SensorList b = fromRows(second);
        QCOMPARE(CSetupInfo::compareSensorLists(&a, &b), result);
    }

    void copyAndBackupShareTheEntries()
    {
        CSensorProperties *sensor = select(80);
        SensorList target = fromRows({{90, 1}, {91, 2}});
        // The target comes first and the source second. The two entries already in the target are
        // replaced, not added to.
        QVERIFY(CSetupInfo::copySensorLists(&target, &m_setup->m_SelectedSensors));
        QCOMPARE(target, SensorList{sensor});
        m_setup->BackupSensorsToPrev();
        // The backup shares its entries with the selection, so a later change to an entry shows in
        // both lists and comparing them still gives 0.
        QCOMPARE(m_setup->m_PrevSensors, SensorList{sensor});
        QCOMPARE(CSetupInfo::compareSensorLists(&m_setup->m_PrevSensors, &m_setup->m_SelectedSensors), 0);
    }

    void countingQueries()
    {
        // Positions: 0 inactive, 1 active, 2 no catalogue sensor but active, 3 virtual port,
        // 4 ISE amplifier without a chosen kind, 5 ISE amplifier with one.
        select(80, 0);
        setActive(m_setup->m_SelectedSensors.at(0), false);
        CSensorProperties *active = select(80, 1);
        setActive(active, true);
        // Index 0 brings no measurements from the catalogue, so an active one is added by hand.
        // That separates the queries that look only at activity from those that also want a known
        // sensor.
        CSensorProperties *unknown = select(0, 2);
        unknown->m_Measurements.append(new CMeasurementSetup{true});
        CSensorProperties *virtualSensor = select(90, 120);
        setActive(virtualSensor, true);
        CSensorProperties *iseBare = select(130, 4);
        setActive(iseBare, false);
        iseBare->activateSensor();
        CSensorProperties *iseChosen = select(131, 5);
        iseChosen->activateSensor();
        m_setup->m_ISESelections[5] = 5003;

        const int activeOf80 = active->ActiveMeasurementCount();
        const int activeOf90 = virtualSensor->ActiveMeasurementCount();
        // Without active measurements on both, the sums and positions checked below would prove
        // nothing.
        QVERIFY(activeOf80 > 0 && activeOf90 > 0);

        QCOMPARE(m_setup->GetNumSelectedSensors(), 4);
        // Room for four leading bytes, four positions and one guard byte. The guard keeps its 0xEE
        // only if nothing is written past the last position.
        unsigned char buffer[4 + 4 + 1];
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        // The positions follow four zero bytes, one byte each. Position 0 is left out as inactive
        // and 2 as unknown, while the virtual port at 3 is listed.
        QCOMPARE(m_setup->GetSensorListIndex(buffer), 4);
        const unsigned char expected[] = {0, 0, 0, 0, 1, 3, 4, 5, 0xEE};
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 9),
                 QByteArray(reinterpret_cast<const char *>(expected), 9));

        // Also 4, but a different set from the list above: the virtual port at 3 is left out and
        // the unknown sensor at 2 is counted.
        QCOMPARE(m_setup->GetRealActiveSensorsCount(), 4); // positions 1, 2, 4, 5
        // Unknown sensor and bare ISE amplifier measurements do not count.
        QCOMPARE(m_setup->GetActiveMeasurementCount(), activeOf80 + activeOf90 + 1);
        // False as long as one ISE amplifier has no chosen kind. Port 5 has one and port 4 does
        // not; choosing a kind for port 4 further down turns the answer to true.
        QVERIFY(!m_setup->ISEHasSelections());
        QVERIFY(m_setup->isISESensor(4));
        QVERIFY(!m_setup->isISESensor(1));
        QVERIFY(!m_setup->isISESensor(99));
        QVERIFY(!m_setup->isISESensorSelected(4));
        QVERIFY(m_setup->isISESensorSelected(5));
        m_setup->m_ISESelections[4] = 5000;
        QVERIFY(m_setup->ISEHasSelections());

        // The first match answers the lookups; the last one the channel count.
        QCOMPARE(m_setup->GetSensorProperties(80), m_setup->m_SelectedSensors.at(0));
        QCOMPARE(m_setup->GetSensorProperties(55), nullptr);
        // The first argument does not decide the lookup: no entry sits on port -7, yet the first
        // entry with index 80 answers. MeasurementByChannel does look at the port and gives null
        // for port 2.
        QCOMPARE(m_setup->Measurement(-7, 80, 0), m_setup->m_SelectedSensors.at(0)->GetMeasurement(0));
        QCOMPARE(m_setup->Measurement(0, 80, 99), nullptr);
        QCOMPARE(m_setup->MeasurementByChannel(1, 80, 0), active->GetMeasurement(0));
        QCOMPARE(m_setup->MeasurementByChannel(2, 80, 0), nullptr);
        // Two entries now share port 1 and index 80. The earlier one still has active
        // measurements, but the count is 0 because the later, inactive one decides; once that one
        // is activated, the count is 1.
        CSensorProperties *twin = select(80, 1);
        setActive(twin, false);
        QCOMPARE(m_setup->GetNumActiveChannelMeasurements(1, 80), 0);
        QCOMPARE(m_setup->GetNumActiveChannelMeasurements(7, 80), 0);
        twin->activateSensor();
        QCOMPARE(m_setup->GetNumActiveChannelMeasurements(1, 80), 1);
    }

    void emptySetupAnswersNeutrally()
    {
        // Filled with 9 to show that the four leading bytes are cleared even when no position
        // follows. A caller's buffer therefore needs at least four bytes.
        unsigned char buffer[4] = {9, 9, 9, 9};
        QCOMPARE(m_setup->GetSensorListIndex(buffer), 0);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 4), QByteArray(4, '\0'));
        QCOMPARE(m_setup->GetNumSelectedSensors(), 0);
        QCOMPARE(m_setup->GetActiveMeasurementCount(), 0);
        // With no ISE amplifier selected, none is waiting for a choice, so the answer is true.
        QVERIFY(m_setup->ISEHasSelections());
        QCOMPARE(m_setup->updateActiveSensors(), 0);
    }

    void xManualRun_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("enabled");
        // The name and the unit matter only for a manual run: with the flag off, both may be empty
        // and the run is still enabled.
        QTest::newRow("off") << false << QString() << QString() << true;
        QTest::newRow("named with unit") << true << "Mass" << "g" << true;
        QTest::newRow("no unit") << true << "Mass" << QString() << false;
        QTest::newRow("no name") << true << QString() << "g" << false;
    }
    void xManualRun()
    {
        QFETCH(bool, manual);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        m_setup->m_bManualX = manual;
        m_setup->m_ManualXName = name;
        m_setup->m_ManualXUnit = unit;
        QTEST(m_setup->xManualRunEnabled(), "enabled");
    }

    void activeListTakesTheEthanolTemperature_data()
    {
        QTest::addColumn<bool>("ethanolLast");
        QTest::newRow("pair") << false;
        QTest::newRow("ethanol last") << true;
    }
    void activeListTakesTheEthanolTemperature()
    {
        // An ethanol sensor takes the temperature probe that directly follows it into the active
        // list, even if the probe is inactive. Without that probe, the next entry is an ordinary
        // sensor and nothing extra is added.
        QFETCH(bool, ethanolLast);
        CSensorProperties *inactive = select(80, 0, 5);
        setActive(inactive, false);
        CSensorProperties *ethanol = select(150, 1, CSetupInfo::EthanolId);
        ethanol->activateSensor();
        CSensorProperties *probe = nullptr;
        if (!ethanolLast) {
            probe = select(151, 2, CSetupInfo::EthanolTemperatureId);
            setActive(probe, false);
        }
        // Another sensor's inactive neighbour stays out.
        CSensorProperties *other = select(80, 3, 5);
        other->activateSensor();
        CSensorProperties *afterOther = select(151, 4, CSetupInfo::EthanolTemperatureId);
        setActive(afterOther, false);

        // The inactive first entry and the probe after the ordinary sensor are missing in both
        // rows, which leaves two entries without the ethanol probe and three with it.
        const SensorList expected = ethanolLast ? SensorList{ethanol, other} : SensorList{ethanol, probe, other};
        QCOMPARE(m_setup->updateActiveSensors(), expected.size());
        QCOMPARE(m_setup->m_ActiveSensors, expected);
        QCOMPARE(m_setup->GetActiveSensorsCount(), expected.size());
        QVERIFY(!afterOther->IsActive());
        // The probe was switched off above, so it is updateActiveSensors itself that turned on its
        // one measurement.
        if (probe)
            QCOMPARE(probe->ActiveMeasurementCount(), 1);
    }

    void virtualListTakesActiveGroupsAbove99()
    {
        // An entry needs both a group of at least 100 and an active measurement. The first has
        // both, the second is active but in group 99, and the third is in group 150 but inactive.
        CSensorProperties *a = select(80);
        a->m_Group = 100;
        a->activateSensor();
        CSensorProperties *b = select(80);
        b->m_Group = 99;
        b->activateSensor();
        CSensorProperties *c = select(80);
        c->m_Group = 150;
        setActive(c, false);
        m_setup->buildVirutalSensorsList();
        QCOMPARE(m_setup->m_VirtualSensors, SensorList{a});
    }

    // Both calls return the id when a selected entry carries it and -1 when none does, so callers
    // must not take the result for an index.
    void activationById()
    {
        const int temperatureIndex = indexOfId(0x9A0);
        QVERIFY(temperatureIndex > 0);
        CSensorProperties *sensor = select(temperatureIndex);
        setActive(sensor, false);
        QVERIFY(!m_setup->isSensorIDActive(0x9A0));
        QCOMPARE(m_setup->activateSensorByID(0x9A0), 0x9A0);
        QVERIFY(firstActive(sensor));
        QVERIFY(m_setup->isSensorIDActive(0x9A0));
        QCOMPARE(m_setup->deactivateSensorByID(0x9A0), 0x9A0);
        QVERIFY(!sensor->IsActive());
        QCOMPARE(m_setup->activateSensorByID(0x7777), -1);
        QCOMPARE(m_setup->deactivateSensorByID(0x7777), -1);
    }

    void weatherActivation_data()
    {
        QTest::addColumn<QList<int>>("selectedIds");
        QTest::addColumn<QList<int>>("activeIds");
        QTest::newRow("none of the weather sensors") << QList<int>{97, 98} << QList<int>{};
        // Each pair keeps one sensor: 0x9A0 over 24, 0x900 over 35, 32 over 0x1200 and 63 over
        // 0x1700. The winner stands second in the first two pairs and first in the others, so the
        // position in the selection does not decide.
        QTest::newRow("preferred ids win over their fallbacks")
            << QList<int>{24, 0x9A0, 35, 0x900, 32, 0x1200, 63, 0x1700}
            << QList<int>{0x9A0, 0x900, 32, 63};
        // 0x1100 is switched off here although it is selected first, because 24 and 0x1000 are
        // present. In the next row both are missing and 0x1100 stays active.
        QTest::newRow("fallbacks in their order")
            << QList<int>{0x1100, 24, 0x1000, 0x1200, 0x1700}
            << QList<int>{24, 0x1000, 0x1200, 0x1700};
        QTest::newRow("last fallbacks, UV and the rest")
            << QList<int>{0x1100, 0x1600, 43, 44, 129, 130, 42, 0x970, 0x980, 97}
            << QList<int>{0x1100, 0x1600, 43, 44, 129, 130, 42, 0x970, 0x980};
    }
    void weatherActivation()
    {
        QFETCH(QList<int>, selectedIds);
        QFETCH(QList<int>, activeIds);
        QList<CSensorProperties *> sensors;
        for (int id : selectedIds) {
            CSensorProperties *sensor = selectById(id);
            QVERIFY2(sensor, qPrintable(QString::number(id)));
            // All measurements start active, so the count of 1 expected later shows that
            // activation leaves a single measurement on, and the count of 0 that the losing
            // sensors are switched off.
            setActive(sensor, true);
            sensor->m_Group = 100; // so that the virtual list shows what is active
            sensors.append(sensor);
        }
        m_setup->activateWeatherSensors();
        // Expected in the order of selection, not in the order of preference. The test never calls
        // buildVirutalSensorsList, so the activation has to rebuild the virtual list itself.
        SensorList expectedVirtual;
        for (int i = 0; i < sensors.size(); ++i) {
            const bool shouldBeActive = activeIds.contains(selectedIds.at(i));
            QCOMPARE(sensors.at(i)->ActiveMeasurementCount(), shouldBeActive ? 1 : 0);
            QCOMPARE(firstActive(sensors.at(i)), shouldBeActive);
            if (shouldBeActive)
                expectedVirtual.append(sensors.at(i));
        }
        QCOMPARE(m_setup->m_VirtualSensors, expectedVirtual);
    }

    void colorimeterModes_data()
    {
        QTest::addColumn<int>("mode");
        // One flag for each colour, in the order of ColorimeterIds, with green at position 1. The
        // lists must hold ColorimeterCount flags, because at() is called for each of them.
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<QList<bool>>("after");
        QTest::newRow("mode 0: green only") << 0 << QList<bool>{true, false, true, true}
                                            << QList<bool>{false, true, false, false};
        QTest::newRow("mode 1: all but green") << 1 << QList<bool>{false, true, false, false}
                                               << QList<bool>{true, false, true, true};
        QTest::newRow("other mode changes nothing") << 2 << QList<bool>{true, false, false, true}
                                                    << QList<bool>{true, false, false, true};
    }
    void colorimeterModes()
    {
        QFETCH(int, mode);
        QFETCH(QList<bool>, before);
        QFETCH(QList<bool>, after);
        QList<CSensorProperties *> colours;
        for (int c = 0; c < CSetupInfo::ColorimeterCount; ++c) {
            CSensorProperties *sensor = selectById(CSetupInfo::ColorimeterIds[size_t(c)]);
            QVERIFY(sensor);
            setActive(sensor, false);
            if (before.at(c))
                sensor->activateSensor();
            colours.append(sensor);
        }
        // Created after the sensors are set up, so it counts only what the activation sends. One
        // signal comes with each call, even for mode 2, which changes no sensor.
        QSignalSpy changed(m_hub.get(), &CSorvantaSignals::sensorListHasChanged);
        m_setup->activateColorimterSensors(mode);
        QCOMPARE(changed.count(), 1);
        SensorList expectedActive;
        for (int c = 0; c < colours.size(); ++c) {
            QCOMPARE(firstActive(colours.at(c)), after.at(c));
            if (colours.at(c)->IsActive())
                expectedActive.append(colours.at(c));
        }
        // The active list is already up to date after the call, with no separate
        // updateActiveSensors.
        QCOMPARE(m_setup->m_ActiveSensors, expectedActive);

        // Only the mode 0 row goes on to the restore, since that call is the one that keeps the
        // user's flags.
        if (mode != 0)
            return;
        // The calibration's second stage, then the restore of what the user had.
        m_setup->activateColorimterSensors(1);
        // The flags from before mode 0 must come back: true, false, true, true. Had the mode 1
        // call stored the flags again, it would have kept green alone and the restore would return
        // that. The three calls together send three signals.
        m_setup->restoreActiveColorimterSensors();
        QCOMPARE(changed.count(), 3);
        for (int c = 0; c < colours.size(); ++c)
            QCOMPARE(firstActive(colours.at(c)), before.at(c));
        QCOMPARE(m_setup->m_ActiveSensors.size(), int(std::count(before.begin(), before.end(), true)));
    }

    void builtInTemperatureAndHumidity_data()
    {
        QTest::addColumn<QList<int>>("selected");  // catalogue indices, all inactive
        QTest::addColumn<bool>("humidityToo");
        // Sensor 167 is preferred to 72 and 166 to 73, with the older ones used only when the
        // preferred ones are not selected. In both pair rows the temperature sensor comes second.
        QTest::addColumn<QList<int>>("activeFront"); // indices now leading the active list
        QTest::newRow("temperature 167") << QList<int>{80, 167, 72} << false << QList<int>{167};
        QTest::newRow("temperature falls back to 72") << QList<int>{80, 72} << false << QList<int>{72};
        QTest::newRow("pair 167 and 166") << QList<int>{166, 167, 73, 72} << true << QList<int>{166, 167};
        QTest::newRow("pair falls back to 72 and 73") << QList<int>{73, 72} << true << QList<int>{73, 72};
        QTest::newRow("nothing built in") << QList<int>{80} << true << QList<int>{};
    }
    void builtInTemperatureAndHumidity()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, humidityToo);
        QFETCH(QList<int>, activeFront);
        // Selected before the built-in sensors but expected last, which shows that those are put
        // at the front of the active list and not added behind.
        CSensorProperties *user = select(90);
        user->activateSensor();
        for (int index : selected)
            setActive(select(index), false);
        m_setup->updateActiveSensors();

        if (humidityToo)
            m_setup->validateTempHumiditySelectionInternal();
        else
            m_setup->validateTempSelectionInternal();

        // The extra one is the user's sensor. Index 80 stays out, as it is selected but never
        // switched on.
        QCOMPARE(m_setup->m_ActiveSensors.size(), activeFront.size() + 1);
        for (int i = 0; i < activeFront.size(); ++i) {
            const CSensorProperties *sensor = m_setup->m_ActiveSensors.at(i);
            QCOMPARE(sensor->m_SensorIndex, activeFront.at(i));
            // The flag marks what the model switched on by itself; the user's own sensor must not
            // get it.
            QVERIFY(sensor->m_bInternalSensor);
            QCOMPARE(sensor->ActiveMeasurementCount(), 1);
        }
        QCOMPARE(m_setup->m_ActiveSensors.last(), user);
        QVERIFY(!user->m_bInternalSensor);
    }

    void activeBuiltInTemperatureIsLeftAlone()
    {
        // A temperature sensor the user already has on satisfies the request. It is not marked as
        // internal, it is not listed twice, and the fallback 72 stays off.
        CSensorProperties *temperature = select(167);
        temperature->activateSensor();
        CSensorProperties *old = select(72);
        setActive(old, false);
        m_setup->updateActiveSensors();
        m_setup->validateTempHumiditySelectionInternal();
        QCOMPARE(m_setup->m_ActiveSensors, SensorList{temperature});
        QVERIFY(!temperature->m_bInternalSensor);
        QVERIFY(!old->IsActive());
    }

    void probeTemperatureAndHumidityKeepTheActiveList()
    {
        // Of the two entries with index 143 only the first is switched on, so a duplicate in the
        // selection stays as it was.
        CSensorProperties *a = select(144);
        setActive(a, false);
        CSensorProperties *b = select(143);
        setActive(b, false);
        CSensorProperties *c = select(143);
        setActive(c, false);
        m_setup->updateActiveSensors();
        m_setup->validateTempHumiditySelection();
        QVERIFY(firstActive(a) && a->m_bInternalSensor);
        QVERIFY(firstActive(b) && b->m_bInternalSensor);
        QVERIFY(!c->IsActive());
        // Unlike the built-in variants, this method changes the entries but not the active list; a
        // caller that needs them there has to call updateActiveSensors afterwards.
        QVERIFY(m_setup->m_ActiveSensors.isEmpty());
    }

    void resetSamplingRate_data()
    {
        // The run is moved to code 8 with its length kept: the length is (samples - 1) times the
        // old interval, and the new count is that length divided by 0.04, rounded, plus 1. For 31
        // samples at 10 per second this is 3 s, 75 intervals and 76 samples.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("expected");
        // Code 8 is 25 per second (0.04 s): n samples span n - 1 intervals at either rate.
        QTest::newRow("code 8 keeps the count") << 8 << 333 << 99.0 << 333;
        QTest::newRow("10 per second, 3 s") << 7 << 31 << 0.0 << 76;
        QTest::newRow("10 per second, 1 s") << 7 << 11 << 0.0 << 26;
        QTest::newRow("10 per second, 0.6 s") << 7 << 7 << 0.0 << 16;
        QTest::newRow("10 per second, 10 s") << 7 << 101 << 0.0 << 251;
        QTest::newRow("every hour, 2 h") << 1 << 3 << 0.0 << 180001;
        QTest::newRow("every 10 minutes, 1 h") << 3 << 7 << 0.0 << 90001;
        QTest::newRow("every minute, 2 min") << 4 << 3 << 0.0 << 3001;
        QTest::newRow("every 10 s, 30 s") << 5 << 4 << 0.0 << 751;
        QTest::newRow("every second, 9 s") << 6 << 10 << 0.0 << 226;
        QTest::newRow("50 per second, 3 s") << 9 << 151 << 0.0 << 76;
        QTest::newRow("100 per second, 7 s") << 10 << 701 << 0.0 << 176;
        QTest::newRow("500 per second, 2 s") << 11 << 1001 << 0.0 << 51;
        QTest::newRow("1000 per second, 3 s") << 12 << 3001 << 0.0 << 76;
        QTest::newRow("10000 per second, 5 s") << 13 << 50001 << 0.0 << 126;
        QTest::newRow("100000 per second, 1 s") << 14 << 100001 << 0.0 << 26;
        // Between two counts at 25 per second: the nearer one, halves upward.
        QTest::newRow("10 per second, 0.5 s") << 7 << 6 << 0.0 << 14;
        QTest::newRow("1000 per second, 0.019 s") << 12 << 20 << 0.0 << 1;
        QTest::newRow("1000 per second, 0.021 s") << 12 << 22 << 0.0 << 2;
        // The count plays no part for this code: 2 s are 50 intervals and so 51 samples, whatever
        // the 1000 says.
        QTest::newRow("code 15 takes the stored duration") << 15 << 1000 << 2.0 << 51;
        QTest::newRow("code 15, 3 s") << 15 << 7501 << 3.0 << 76;
        QTest::newRow("one sample") << 7 << 1 << 0.0 << 1;
        // 250 hours would need 22,500,001 samples at 25 per second, so the count is held at
        // 800,000.
        QTest::newRow("beyond the most a run takes") << 1 << 251 << 0.0 << 800000;
        // A count of -1 or 0 is kept as it is, and the stored duration of 5 s is not used to work
        // one out. The code still becomes 8.
        QTest::newRow("count not chosen") << 6 << -1 << 5.0 << -1;
        QTest::newRow("count zero") << 15 << 0 << 5.0 << 0;
    }
    void resetSamplingRate()
    {
        QFETCH(int, rate);
        QFETCH(int, samples);
        QFETCH(double, duration);
        m_setup->m_RateCode = rate;
        m_setup->m_NumberOfSamples = samples;
        m_setup->m_RunDuration = duration;
        m_setup->ResetSamplingRate();
        QTEST(m_setup->m_NumberOfSamples, "expected");
        QCOMPARE(m_setup->m_RateCode, 8);
        // The stored run length follows the new count.
        if (samples > 0 && rate != 8)
            QCOMPARE(m_setup->m_RunDuration, (m_setup->m_NumberOfSamples - 1) * 0.04);
    }

    void debugAndSelectionsReset()
    {
        m_setup->m_DebugCounter = 4;
        m_setup->m_DebugText = QStringLiteral("DF ND");
        m_setup->m_DebugCounters[19] = 2;
        m_setup->resetDebugInfo();
        QCOMPARE(m_setup->m_DebugCounter, 0);
        QVERIFY(m_setup->m_DebugText.isEmpty());
        QCOMPARE(m_setup->m_DebugCounters[19], 0);

        m_setup->m_AdapterSelections[31] = 80;
        m_setup->clearAdaptersSelectionList();
        QCOMPARE(m_setup->m_AdapterSelections[31], 0);

        CSensorProperties *sensor = select(80);
        sensor->activateSensor();
        m_setup->updateActiveSensors();
        m_setup->BackupSensorsToPrev();
        // Moves the colour cycle on, so that the last check can tell whether ResetSensors took it
        // back to the start.
        GetNextGlobalColor();
        m_setup->ResetSensors();
        // All three lists are emptied, but the entries stay alive in m_owned.
        QVERIFY(m_setup->m_SelectedSensors.isEmpty());
        QVERIFY(m_setup->m_ActiveSensors.isEmpty());
        QVERIFY(m_setup->m_PrevSensors.isEmpty());
        QCOMPARE(GetNextGlobalColor(), GetColorAtIndex(0));
    }

    // Sensor entries

    void gainAndOffsetBytes_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("offset");
        // The low seven bits give hundredths of gain, and the top bit adds 1: 0x85 is 0.05 + 1 =
        // 1.05 and 0xFF is 1.27 + 1 = 2.27. For the offset, the same seven bits are the size and
        // the top bit is a minus sign, so 0x85 is -5 and 0x80 is -0.
        QTest::newRow("0x00") << 0x00 << 0.0f << 0.0f;
        QTest::newRow("0x80: uncalibrated gain") << 0x80 << 1.0f << -0.0f;
        QTest::newRow("0x85") << 0x85 << 1.05f << -5.0f;
        QTest::newRow("0x7F") << 0x7F << 1.27f << 127.0f;
        QTest::newRow("0xFF") << 0xFF << 2.27f << -127.0f;
    }
    void gainAndOffsetBytes()
    {
        QFETCH(int, byte);
        QFETCH(float, gain);
        QFETCH(float, offset);
        QCOMPARE(CSensorProperties::decodeGainByte(byte), gain);
        QCOMPARE(CSensorProperties::decodeOffsetByte(byte), offset);
    }

    void newEntryAndDefaultMeasurements()
    {
        // Built directly and not through make(), which would set the port and fill in the
        // measurements.
        const CSensorProperties blank;
        QCOMPARE(blank.m_Port, -1);
        QCOMPARE(blank.m_Group, -1);
        QCOMPARE(blank.m_SensorIndex, 0);
        QVERIFY(!blank.m_bManualChoice && !blank.m_bManualChoice2 && !blank.m_bInternalSensor);
        QCOMPARE(blank.GetNumMeasurements(), 0);

        const CSensorParametersInfo &record = m_catalogue.record(80);
        CSensorProperties *sensor = make(80);
        QCOMPARE(sensor->GetNumMeasurements(), record.usedMeasurements());
        QVERIFY(sensor->GetNumMeasurements() > 0);
        int defaultActive = 0;
        for (int i = 0; i < sensor->GetNumMeasurements(); ++i) {
            const CSensorMeasuremntInfo &info = record.m_measurements[size_t(i)];
            const CMeasurementSetup *m = sensor->GetMeasurement(i);
            QCOMPARE(m->m_bActive, info.m_defaultActive);
            // Holds because init restarted the cycle and this is the first entry with measurements
            // built in the test; each measurement takes the next colour.
            QCOMPARE(m->m_Color, GetColorAtIndex(i));
            QCOMPARE(m->m_Name, info.m_name);
            QCOMPARE(m->m_Unit, GetUnitPrefix(info.m_unitPrefix) + info.m_unit);
            QCOMPARE(m->m_ScaleMin, info.m_min);
            QCOMPARE(m->m_ScaleMax, info.m_max);
            QCOMPARE(m->m_LineStyle, 0);
            QCOMPARE(m->m_ScaleMode, 0);
            QVERIFY(!m->m_bZeroOn);
            defaultActive += info.m_defaultActive ? 1 : 0;
        }
        QCOMPARE(sensor->ActiveMeasurementCount(), defaultActive);
        // Both indices just outside the list, -1 and the count itself, give null and not a
        // neighbour.
        QCOMPARE(sensor->GetMeasurement(-1), nullptr);
        QCOMPARE(sensor->GetMeasurement(sensor->GetNumMeasurements()), nullptr);

        // The next sensor continues the colour cycle.
        CSensorProperties *next = make(90);
        QCOMPARE(next->GetMeasurement(0)->m_Color, GetColorAtIndex(sensor->GetNumMeasurements()));

        // A rebuild replaces the list but leaves the old entries alive for other readers.
        CMeasurementSetup *old = sensor->GetMeasurement(0);
        // Changing the old entry before the rebuild makes it possible to tell the two apart: the
        // flag must still read true through the old pointer, while the sensor hands out a new
        // object.
        old->m_bActive = true;
        sensor->setDeafultMeasurements();
        QVERIFY(sensor->GetMeasurement(0) != old);
        QVERIFY(old->m_bActive);
    }

    void recordWithoutMeasurements()
    {
        // The search starts at 1 because index 0 means no catalogue sensor. If each record has
        // measurements, index 9999 is used, which has to give an empty entry too.
        int empty = -1;
        for (int i = 1; i < CSensorInfo::kNumSensors && empty < 0; ++i)
            if (m_catalogue.record(i).usedMeasurements() == 0)
                empty = i;
        CSensorProperties *sensor = make(empty < 0 ? 9999 : empty);
        QCOMPARE(sensor->GetNumMeasurements(), 0);
        QVERIFY(!sensor->IsActive());
        QCOMPARE(sensor->ActiveMeasurementCount(), 0);
        sensor->activateSensor(); // nothing to activate, and no crash
        QVERIFY(!sensor->IsActive());
    }

    // Walks through the whole catalogue, so a new record of this input type is checked without a
    // change to the loop; only the expected number at the end has to follow.
    void kind153SensorsStartInactive()
    {
        int found = 0;
        for (int i = 0; i < CSensorInfo::kNumSensors; ++i) {
            const CSensorParametersInfo &record = m_catalogue.record(i);
            if (record.m_inputType != 153)
                continue;
            ++found;
            CSensorProperties *sensor = make(i);
            QCOMPARE(sensor->GetNumMeasurements(), record.usedMeasurements());
            QVERIFY2(!sensor->IsActive(), qPrintable(QString::number(i)));
        }
        // Without this count the test would also pass if no record had input type 153 and the loop
        // checked nothing.
        QCOMPARE(found, 6);
    }
};

QUVARIN_TEST_MAIN(TestSetupInfo)
#include "tst_setupinfo.moc"
