/*
 * Defines the loader steps for records 71 to 231, one per index range; five leave the loader
 * untouched.
 */
#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"

// Records 71-231 keep the load defaults until their contents arrive.

void loadSensorRecords071To100(SensorRecordLoader &) {}

void loadSensorRecords101To121(SensorRecordLoader &) {}

void loadSensorRecords122To151(SensorRecordLoader &loader)
{
    // Records 130 and 131, whose two-point calibration reads ISE entries, fall in this range.
    loader.fillISE();
}

void loadSensorRecords152To179(SensorRecordLoader &) {}

void loadSensorRecords180To205(SensorRecordLoader &) {}

void loadSensorRecords206To231(SensorRecordLoader &) {}
