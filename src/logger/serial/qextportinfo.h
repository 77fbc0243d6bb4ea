#pragma once

#include <QMetaType>
#include <QString>

// One port, or Bluetooth device, that the logger layer may talk to.
struct QextPortInfo
{
    QString portName;   // device name, such as ttyACM0 or rfcomm0
    QString physName;   // resolved sysfs device path; empty in a removal report
    QString friendName; // "<product> (<portName>)", or the bare name
    QString enumName;   // "USB", "BTHENUM" for Bluetooth serial ports, else the subsystem
    int vendorID = 0;
    int productID = 0;
    bool isBluetooth = false;
    bool isBLE = false; // a Bluetooth LE device: portName is its advertised name
    bool isLastUsed = false;
    QString description;

    bool operator==(const QextPortInfo &o) const
    {
        return portName == o.portName && physName == o.physName && friendName == o.friendName
            && enumName == o.enumName && vendorID == o.vendorID && productID == o.productID
            && isBluetooth == o.isBluetooth && isBLE == o.isBLE
            && isLastUsed == o.isLastUsed && description == o.description;
    }
    bool operator!=(const QextPortInfo &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(QextPortInfo)
