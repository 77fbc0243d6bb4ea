#include "sensors/sensorinfo_builder.h"
#include "sensors/sensorinfo_records.h"

void loadSensorRecords036To070(SensorRecordLoader &) {}
