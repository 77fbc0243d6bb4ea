#pragma once

#include <QObject>

// Bluetooth serial support of another platform; here every question answers false.
class CBluetoothHelper : public QObject
{
    Q_OBJECT
public:
    explicit CBluetoothHelper(QObject *parent = nullptr);

    virtual bool IsConnected2Serial();
    virtual void release();
    virtual bool IsSerialAvailable();
};
