/*
 * Answers false to both serial questions and does nothing on release, without touching any
 * Bluetooth stack.
 */
#include "logger/bluetoothhelper.h"

CBluetoothHelper::CBluetoothHelper(QObject *parent)
    : QObject(parent)
{
}

bool CBluetoothHelper::IsConnected2Serial()
{
    return false;
}

void CBluetoothHelper::release() { }

bool CBluetoothHelper::IsSerialAvailable()
{
    return false;
}
