#pragma once

// The catalogue contents, one function per group of records. Each runs the blocks of its
// records in rising index order, one block per record, through loader.block(index); a block
// writes only its own record. SensorRecordLoader::run() calls them in this order.
//
// The ISE entries are filled between the blocks of records 131 and 132: the function for
// records 122-151 calls loader.fillISE() right after the block of record 131 (and once only).

class SensorRecordLoader;

void loadSensorRecords000To035(SensorRecordLoader &loader);
void loadSensorRecords036To070(SensorRecordLoader &loader);
void loadSensorRecords071To100(SensorRecordLoader &loader);
void loadSensorRecords101To121(SensorRecordLoader &loader);
// Blocks 122-131, then loader.fillISE(), then blocks 132-151.
void loadSensorRecords122To151(SensorRecordLoader &loader);
void loadSensorRecords152To179(SensorRecordLoader &loader);
void loadSensorRecords180To205(SensorRecordLoader &loader);
void loadSensorRecords206To231(SensorRecordLoader &loader);
