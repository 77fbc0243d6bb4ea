#pragma once

#include "logger/bytes2string.h"
#include "logger/serial/qextserialport.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

class CBluetoothAPI;

// The byte link beneath the logger protocols: a serial port, or, while m_isBLE is set, the
// Bluetooth LE link m_pBluetoothAPI. The owner sets m_portName and m_isBLE while the link
// is closed, then calls OpenPort.
class CSerialPort : public QextSerialPort
{
    Q_OBJECT
public:
    explicit CSerialPort(QObject *parent = nullptr);

    bool OpenPort(int baudRate);
    bool ClosePort();
    // Opens and closes again: whether the port can be used.
    bool PortReady(QString &portName, int baudRate);
    // Bytes read (0 when nothing arrived within the read time-out), -1 on a closed or
    // failed port.
    qint64 Read(void *buffer, int maxBytes);
    // Whole frames: writers on several threads never interleave on the wire.
    qint64 Write(const void *data, int length);
    void SendToMulti(const unsigned char *data, int length);
    void SendToMulti(QByteArray &frame);
    // Diagnostic text of a byte block (the first 64 bytes).
    QString PrintDebugByte(const unsigned char *data, int length, bool isRead);

    CBluetoothAPI *m_pBluetoothAPI = nullptr; // not owned; set by the owning manager
    bool m_isBLE = false;
    QString m_portName;

protected:
    CBytes2String m_bytes2String;

private:
    QMutex m_writeMutex;
};
