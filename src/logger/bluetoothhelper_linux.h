#pragma once

#include "logger/bluetoothhelper.h"

class CBluetoothHelper_linux : public CBluetoothHelper
{
    Q_OBJECT
public:
    // The one instance, made on first use; it lives until the process ends.
    static CBluetoothHelper_linux *getInstance();

private:
    CBluetoothHelper_linux() = default;
};
