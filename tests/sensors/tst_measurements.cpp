/*
 * Checks the measurement table through its three ways of numbering an item. Position p, from 0 to
 * 49, holds the item with id p - 1, and list index i, from 0 to 47, stands for id i + 1. "Sensor"
 * (-1) and "NA" (0) thus have a position but no list index. Each test builds its own table and
 * shares nothing with the others.
 */
#include "testmain.h"

#include "sensors/sensorsmeasurements.h"

class TestMeasurements : public QObject
{
    Q_OBJECT

private slots:
    void holdsTheFiftyItemsInOrder()
    {
        // The order is part of what is tested and is not alphabetical: "Potassium" comes before
        // "CO2". The names are the untranslated source texts, so the test relies on no translator
        // being installed.
        const QStringList names{
            "Sensor", "NA", "Acceleration", "Ammonium", "Bromide", "Calcium", "Chloride", "Fluoride", "Lead",
            "Nitrate", "Sodium", "Potassium", "CO2", "Blood Pressure", "Heart Rate", "Colorimeter", "Conductivity",
            "Current", "Dew Point", "Distance", "Drop Counter", "EKG", "Electrostatic Charge", "Ethanol",
            "Flow Rate", "Force", "Geiger Muller Counter", "Humidity", "Heat Index", "Light", "Magnetic Field",
            "Microphone", "Oxygen", "PAR", "Photogate", "pH", "Particulate Matter PM", "Pressure",
            "Rain Collector", "Rotary Motion", "Salinity", "Soil Moisture", "Sound", "Spirometer", "Temperature",
            "Turbidity", "UV", "Velocity", "Voltage", "Wind Anemometer"};
        CSensorsMeasurements list;
        QCOMPARE(list.getNumMeasurements(), 50);
        QCOMPARE(names.size(), 50);
        for (int position = 0; position < 50; ++position) {
            const MeasurementItem item = list.getMeasurementsItem(position);
            QCOMPARE(item.m_name, names[position]);
            // For example, "Temperature" is at position 44 and has id 43.
            QCOMPARE(int(item.m_id), position - 1);
        }
    }

    // Ids 1 to 48 map to the index one lower, so sodium, 9, gives 8. Other values give -1.
    void listIndexMapping_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("listIndex");
        QTest::newRow("acceleration") << 1 << 0;
        QTest::newRow("wind anemometer") << 48 << 47;
        QTest::newRow("sodium") << 9 << 8;
        QTest::newRow("NA never searched") << 0 << -1;
        QTest::newRow("Sensor never searched") << -1 << -1;
        QTest::newRow("49") << 49 << -1;
        QTest::newRow("-2") << -2 << -1;
    }

    void listIndexMapping()
    {
        QFETCH(int, value);
        QFETCH(int, listIndex);
        CSensorsMeasurements list;
        QCOMPARE(list.getListIndexFromMeasurement(WorkbookMeasurement(value)), listIndex);
        // Only a found index is mapped back. For a value such as 49 the index is -1, which leads
        // to the value -1 and not to 49.
        if (listIndex >= 0)
            QCOMPARE(int(list.getWorkbookMeasurementFromListIndex(listIndex)), value);
    }

    void itemByValueFallsBackToSensor_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("43") << 43 << "Temperature" << 43;
        QTest::newRow("10") << 10 << "Potassium" << 10;
        // "NA" has id 0 and sits at position 1, yet a lookup by value 0 gives the "Sensor" item.
        QTest::newRow("0 is not NA") << 0 << "Sensor" << -1;
        QTest::newRow("-1") << -1 << "Sensor" << -1;
        QTest::newRow("49") << 49 << "Sensor" << -1;
        QTest::newRow("-7") << -7 << "Sensor" << -1;
    }

    void itemByValueFallsBackToSensor()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QFETCH(int, id);
        CSensorsMeasurements list;
        // Both lookups, by enum value and by plain int, must give the same item, including the
        // fallback.
        for (const MeasurementItem &item :
             {list.getMeasurementItem(WorkbookMeasurement(value)), list.getMeasurementitemFromID(value)}) {
            QCOMPARE(item.m_name, name);
            QCOMPARE(int(item.m_id), id);
        }
    }

    // Out-of-range positions and list indices give the position-0 item or its value.
    void outOfRangeGivesPositionZero()
    {
        CSensorsMeasurements list;
        // -1 and 50 lie just outside the table; the two extremes would expose a range check that
        // overflows.
        for (int position : {-1, 50, INT_MIN, INT_MAX}) {
            QCOMPARE(list.getMeasurementsItem(position).m_name, QStringLiteral("Sensor"));
            QCOMPARE(int(list.getMeasurementsItem(position).m_id), -1);
        }
        QCOMPARE(int(list.getWorkbookMeasurementFromListIndex(0)), 1);
        QCOMPARE(int(list.getWorkbookMeasurementFromListIndex(47)), 48);
        // List index i belongs to position i + 2, so -1 and -2 would land on the real positions 1
        // and 0. The index itself must be checked: -1 has to give -1 and not the 0 of "NA". 48 is
        // the first index past the end.
        for (int listIndex : {-1, -2, -3, 48, INT_MAX, INT_MIN})
            QCOMPARE(int(list.getWorkbookMeasurementFromListIndex(listIndex)), -1);
    }
};

QUVARIN_TEST_MAIN(TestMeasurements)
#include "tst_measurements.moc"
