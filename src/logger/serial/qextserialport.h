#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

// Baud rate in bits per second; any value is accepted.
enum BaudRateType : int {
    BAUD9600 = 9600,
    BAUD19200 = 19200,
    BAUD38400 = 38400,
    BAUD57600 = 57600,
    BAUD115200 = 115200
};
enum DataBitsType : int { DATA_5 = 5, DATA_6 = 6, DATA_7 = 7, DATA_8 = 8 };
enum ParityType : int { PAR_NONE = 0, PAR_ODD = 1, PAR_EVEN = 2, PAR_MARK = 3, PAR_SPACE = 4 };
enum StopBitsType : int { STOP_1 = 0, STOP_1_5 = 1, STOP_2 = 2 };
enum FlowType : int { FLOW_OFF = 0, FLOW_HARDWARE = 1, FLOW_XONXOFF = 2 };

struct PortSettings
{
    BaudRateType BaudRate = BAUD9600;
    DataBitsType DataBits = DATA_8;
    ParityType Parity = PAR_NONE;
    StopBitsType StopBits = STOP_1;
    FlowType FlowControl = FLOW_OFF;
    long Timeout_Millisec = 10; // -1: reads do not wait
};

class QextSerialPortPrivate;

// A serial port (USB virtual port, Bluetooth serial port, UART) on a POSIX tty. Reads and
// writes may come from different threads: every operation takes the port lock, so a
// polling read that waits for its time-out delays a write by up to that time-out.
//
// Port names are bare device names (ttyACM0, rfcomm0) below the device folder; a name that
// could reach another path is refused like a missing port.
class QextSerialPort : public QIODevice
{
    Q_OBJECT
    Q_PROPERTY(QString portName READ portName WRITE setPortName)
    Q_PROPERTY(QueryMode queryMode READ queryMode WRITE setQueryMode)

public:
    // Reads always poll; the event-driven mode is only stored.
    enum QueryMode { Polling = 0, EventDriven = 1 };
    Q_ENUM(QueryMode)

    // Last error codes.
    enum Error {
        E_NO_ERROR = 0,
        E_INVALID_FD = 1,
        E_NO_MEMORY = 2,
        E_CAUGHT_NON_BLOCKED_SIGNAL = 3,
        E_PORT_TIMEOUT = 4,
        E_INVALID_DEVICE = 5,
        E_BREAK_CONDITION = 6,
        E_FRAMING_ERROR = 7,
        E_IO_ERROR = 8,
        E_BUFFER_OVERRUN = 9,
        E_RECEIVE_OVERFLOW = 10,
        E_RECEIVE_PARITY_ERROR = 11,
        E_TRANSMIT_OVERFLOW = 12,
        E_READ_FAILED = 13,
        E_WRITE_FAILED = 14,
        E_FILE_NOT_FOUND = 15,
        E_PERMISSION_DENIED = 16,
        E_AGAIN = 17
    };

    explicit QextSerialPort(QueryMode mode = EventDriven, QObject *parent = nullptr);
    QextSerialPort(const QString &name, QueryMode mode = EventDriven, QObject *parent = nullptr);
    QextSerialPort(const PortSettings &settings, QueryMode mode = EventDriven, QObject *parent = nullptr);
    QextSerialPort(const QString &name, const PortSettings &settings, QueryMode mode = EventDriven,
                   QObject *parent = nullptr);
    ~QextSerialPort() override;

    QString portName() const;
    QueryMode queryMode() const;
    BaudRateType baudRate() const;
    DataBitsType dataBits() const;
    ParityType parity() const;
    StopBitsType stopBits() const;
    FlowType flowControl() const;
    long timeout() const;
    ulong lastError() const;
    QString errorString() const;

    // Modem lines: 0x01 CTS, 0x02 DSR, 0x04 carrier detect, 0x08 ring; 0 when closed.
    ulong lineStatus();
    // Waits, briefly, until the driver has sent what was written.
    void flush();
    QByteArray readAll();

    bool isSequential() const override;
    bool open(OpenMode mode) override;
    void close() override;
    qint64 bytesAvailable() const override;
    // Blocks without the port's lock (writes go on meanwhile) until bytes can be read, the port
    // reports an error, wakeReaders() is called or the port closes, at most timeoutMs (-1: no
    // limit). True when the next read will not wait: bytes or an error to report, a closed
    // port included; false when woken or timed out.
    bool waitForReadable(int timeoutMs);
    // Ends a waitForReadable now, or the next one at once when none is waiting.
    void wakeReaders();
    bool canReadLine() const override;

    // The folder that holds the port devices: /dev, or QUVARIN_DEV_ROOT for tests.
    static QString deviceRoot();
    // Whether a port name is a bare device name that cannot leave the device folder.
    static bool isSafePortName(const QString &name);

public slots:
    void setPortName(const QString &name);
    void setQueryMode(QueryMode mode);
    void setBaudRate(BaudRateType rate);
    void setDataBits(DataBitsType bits);
    void setParity(ParityType parity);
    void setStopBits(StopBitsType bits);
    void setFlowControl(FlowType flow);
    void setTimeout(long millisec);
    void setDtr(bool set = true);
    void setRts(bool set = true);

signals:
    void dsrChanged(bool status);

protected:
    void setLastError(ulong code);
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    std::unique_ptr<QextSerialPortPrivate> d;
};
