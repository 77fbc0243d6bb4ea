#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"

void loadSensorRecords000To035(SensorRecordLoader &) {}
