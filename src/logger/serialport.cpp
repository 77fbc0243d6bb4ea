/*
 * Routes opening, closing, reading and writing either to the Bluetooth LE object or to the
 * inherited tty port, with m_isBLE tested afresh on each call. The flag must therefore keep its
 * value from OpenPort to ClosePort, or the wrong link is closed.
 */
#include "logger/serialport.h"

#include "app/logfile.h"
#include "logger/bluetoothapi.h"

#include <algorithm>
#include <cstring>

CSerialPort::CSerialPort(QObject *parent) : QextSerialPort(EventDriven, parent) {}

bool CSerialPort::OpenPort(int baudRate)
{
    // The LE link takes no line settings, so baudRate is unused here; without a Bluetooth object
    // the open fails.
    if (m_isBLE) {
        setPortName(m_portName);
        return m_pBluetoothAPI && m_pBluetoothAPI->connectBLEDevice(m_portName);
    }
    setQueryMode(Polling);
    setPortName(m_portName);
    setBaudRate(BaudRateType(baudRate));
    setParity(PAR_NONE);
    setDataBits(DATA_8);
    setStopBits(STOP_1);
    return open(QIODevice::ReadWrite);
}

bool CSerialPort::ClosePort()
{
    if (m_isBLE) {
        if (m_pBluetoothAPI)
            m_pBluetoothAPI->disconnectBLEDevice();
        return true;
    }
    // Flushing first gives the driver time to send a last command before the port goes away.
    flush();
    close();
    return true;
}

bool CSerialPort::PortReady(QString &portName, int baudRate)
{
    // The name stays set after the probe, even when the port could not be opened.
    m_portName = portName;
    const bool ready = OpenPort(baudRate);
    if (ready)
        ClosePort();
    return ready;
}

qint64 CSerialPort::Read(void *buffer, int maxBytes)
{
    if (m_isBLE) {
        if (!m_pBluetoothAPI || maxBytes <= 0)
            return 0;
        QByteArray bytes;
        const int n = m_pBluetoothAPI->readBLEDevice(bytes, maxBytes);
        if (n <= 0)
            return 0;
        // The smallest of the three bounds the copy to both buffers: n = 20 with maxBytes = 16
        // copies 16 bytes.
        const int count = std::min({n, maxBytes, int(bytes.size())});
        std::memcpy(buffer, bytes.constData(), size_t(count));
        return count;
    }
    return read(static_cast<char *>(buffer), maxBytes);
}

qint64 CSerialPort::Write(const void *data, int length)
{
    if (m_isBLE) {
        if (!m_pBluetoothAPI)
            return 0;
        QByteArray frame(static_cast<const char *>(data), length);
        // A positive result counts as the whole frame sent; zero or less is reported as 0.
        return m_pBluetoothAPI->writeBLEDevice(frame) > 0 ? length : 0;
    }
    QMutexLocker lock(&m_writeMutex);
    return write(static_cast<const char *>(data), length);
}

void CSerialPort::SendToMulti(const unsigned char *data, int length)
{
    // isOpen() reflects the tty port alone, so it is not asked in LE mode.
    if (!m_isBLE && !isOpen())
        return;
    Write(data, length);
}

void CSerialPort::SendToMulti(QByteArray &frame)
{
    if (!m_isBLE && !isOpen())
        return;
    Write(frame.constData(), frame.size());
}

QString CSerialPort::PrintDebugByte(const unsigned char *data, int length, bool isRead)
{
    QString text = isRead ? QStringLiteral(" Read <<<<<  ") : QStringLiteral(" Write >>>>>  ");
    // Bytes are not zero-padded: 10 prints as 0xa.
    for (int i = 0; i < std::min(length, 64); ++i)
        text += QString::asprintf(" 0x%x ", data[i]);
    MyOutputDebugString(text.toUtf8().constData(), 3);
    return text;
}
