#pragma once

#include "sensors/sensorinfo_builder.h"

// The "usual values" of the second-family tables. Each table layout has its own list, and a
// record's block applies it first, so the rest of the block reads like the table row. The
// rvalue forms take the builder that loader.block() returns.

// Records 71-121: two tables (identity, setup) and a list of further values.
SensorRecordBuilder &usualValuesRecords071To121(SensorRecordBuilder &block);
inline SensorRecordBuilder &usualValuesRecords071To121(SensorRecordBuilder &&block)
{
    return usualValuesRecords071To121(block);
}

// Records 122-179: two tables with an "other fields" column; digital multi-channel by default.
SensorRecordBuilder &usualValuesRecords122To179(SensorRecordBuilder &block);
inline SensorRecordBuilder &usualValuesRecords122To179(SensorRecordBuilder &&block)
{
    return usualValuesRecords122To179(block);
}

// Records 180-231: one table with group lines; analog, no zeroing, trigger allowed by default.
SensorRecordBuilder &usualValuesRecords180To231(SensorRecordBuilder &block);
inline SensorRecordBuilder &usualValuesRecords180To231(SensorRecordBuilder &&block)
{
    return usualValuesRecords180To231(block);
}
