#include "logger/bluetoothhelper_linux.h"

CBluetoothHelper_linux *CBluetoothHelper_linux::getInstance()
{
    // A function-local static: made once, also when several threads ask at the same time.
    static CBluetoothHelper_linux instance;
    return &instance;
}
