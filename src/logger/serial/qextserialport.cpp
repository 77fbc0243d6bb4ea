/*
 * Drives a serial port through a POSIX descriptor behind the QIODevice interface. Settings live in
 * the private object: its setters store a value and mark it dirty, and updatePortSettings() hands
 * the line settings to the driver while the port is open. open() locks the device, makes it raw
 * and then applies the settings; readData() and writeData() work on a non-blocking descriptor and
 * do their waiting with poll(). waitForReadable() waits without holding the port lock, so closing
 * first wakes such readers and counts them out before the descriptor goes.
 */
#include "logger/serial/qextserialport.h"

#include <QElapsedTimer>
#include <QReadWriteLock>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quvarin::serial {
bool setCustomBaudRate(int fd, int rate);
}

namespace {

// The time-out bit lies outside DFE_Settings_Mask (0x0100 & 0x00ff is 0), so changing just the
// time-out does not touch the driver.
enum DirtyFlag {
    DFE_BaudRate = 0x0001,
    DFE_Parity = 0x0002,
    DFE_StopBits = 0x0004,
    DFE_DataBits = 0x0008,
    DFE_Flow = 0x0010,
    DFE_TimeOut = 0x0100,
    DFE_ALL = 0x0fff,
    DFE_Settings_Mask = 0x00ff
};

struct SpeedRow
{
    int rate;
    speed_t speed;
};

// termios takes B-constants rather than numbers. A rate missing here, such as 250000, goes through
// setCustomBaudRate() instead.
constexpr SpeedRow kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {2000000, B2000000},
};

void warnWithValue(const char *text, long value)
{
    const QString message = QString::fromLatin1(text);
    qWarning().noquote() << (message.endsWith(QLatin1Char(' ')) ? message : message + QLatin1Char(' '))
                                + QString::asprintf("%ld", value);
}

// How long a write may wait for room in the driver: the port's time-out per byte, at
// least one second, so a stalled peer cannot hold the port lock for ever.
int writeDeadlineMs(qint64 bytes, long timeout)
{
    // With a time-out of 50 ms, 100 bytes get 5000 ms, 10 bytes are raised from 500 to 1000 and
    // 5000 bytes are cut from 250000 to 60000. A zero or negative time-out gives 1000.
    const qint64 perBytes = timeout > 0 ? bytes * timeout : 0;
    return int(qBound<qint64>(1000, perBytes, 60000));
}

} // namespace

// The port's state. Its setters, updatePortSettings(), drainOutput() and closePort() take no port
// lock themselves: callers hold `lock` for writing, except the constructors, when no other thread
// can know the port yet.
class QextSerialPortPrivate
{
public:
    explicit QextSerialPortPrivate(QextSerialPort *q)
        : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
        , q(q)
    {
    }
    ~QextSerialPortPrivate()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void setBaudRate(BaudRateType rate, bool update);
    void setDataBits(DataBitsType bits, bool update);
    void setParity(ParityType parity, bool update);
    void setStopBits(StopBitsType bits, bool update);
    void setFlowControl(FlowType flow, bool update);
    void setTimeout(long millisec, bool update);
    void applySettings(const PortSettings &s);
    void updatePortSettings();
    bool isOpen() const { return fd >= 0; }
    void closePort();
    void drainOutput();

    // Has to be recursive: QIODevice::close() emits aboutToClose while the port's close() holds
    // the lock, and a slot may call back into the port on the same thread.
    mutable QReadWriteLock lock{QReadWriteLock::Recursive};
    QString portName;
    PortSettings settings;
    int dirtyFlags = DFE_ALL;
    ulong lastError = QextSerialPort::E_NO_ERROR;
    QextSerialPort::QueryMode queryMode = QextSerialPort::EventDriven;
    int fd = -1;
    // Wakes a reader blocked in waitForReadable; the port's descriptor closes only after every
    // such reader has left its poll, so it is never reused under one.
    const int wakeFd;
    void wake();
    std::mutex waitersMutex;
    std::condition_variable waitersGone;
    // Readers that use fd in a poll without holding `lock`; guarded by waitersMutex. closePort()
    // waits for 0.
    int waiters = 0;
    QextSerialPort *q;
};

// The eventfd count stays readable until a reader takes it, so a wake with nobody waiting makes
// the next waitForReadable() return early.
void QextSerialPortPrivate::wake()
{
    if (wakeFd < 0)
        return;
    const uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(wakeFd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

// The listed rates get a warning but are stored like the others; they are not in kSpeeds, so they
// reach the driver through setCustomBaudRate(). `update` is false when several settings are to be
// applied together.
void QextSerialPortPrivate::setBaudRate(BaudRateType rate, bool update)
{
    switch (int(rate)) {
    case 14400:
    case 56000:
    case 128000:
    case 256000:
        warnWithValue("QextSerialPort Portability Warning: POSIX does not support baudRate:", rate);
        break;
    default:
        break;
    }
    settings.BaudRate = rate;
    dirtyFlags |= DFE_BaudRate;
    if (update && isOpen())
        updatePortSettings();
}

// The warnings do not refuse the value: mark and space parity are still set through CMSPAR, and a
// value above PAR_SPACE ends up as no parity.
void QextSerialPortPrivate::setParity(ParityType parity, bool update)
{
    if (parity == PAR_MARK)
        qWarning("QextSerialPort Portability Warning:  Mark parity is not supported by POSIX systems");
    else if (parity == PAR_SPACE && settings.DataBits == DATA_8)
        qWarning("QextSerialPort Portability Warning: Space parity with 8 data bits is not supported by POSIX "
                 "systems.");
    else if (parity > PAR_SPACE)
        warnWithValue("QextSerialPort does not support Parity:", parity);
    settings.Parity = parity;
    dirtyFlags |= DFE_Parity;
    if (update && isOpen())
        updatePortSettings();
}

// A refused value leaves both the setting and the dirty flags as they were. The test is against
// the stored stop bits, so going from 8 data and 2 stop bits to 5 and 1.5 takes three calls: 1
// stop bit, 5 data bits, 1.5 stop bits.
void QextSerialPortPrivate::setDataBits(DataBitsType bits, bool update)
{
    if (bits == DATA_5 && settings.StopBits == STOP_2) {
        qWarning("QextSerialPort: 5 Data bits cannot be used with 2 stop bits.");
        return;
    }
    if (bits >= DATA_6 && bits <= DATA_8 && settings.StopBits == STOP_1_5) {
        qWarning().noquote() << QString::asprintf("QextSerialPort: %d Data bits cannot be used with 1.5 stop bits.",
                                                  int(bits));
        return;
    }
    if (bits < DATA_5 || bits > DATA_8) {
        warnWithValue("QextSerialPort does not support Data bits:", bits);
        return;
    }
    settings.DataBits = bits;
    dirtyFlags |= DFE_DataBits;
    if (update && isOpen())
        updatePortSettings();
}

void QextSerialPortPrivate::setStopBits(StopBitsType bits, bool update)
{
    if (bits == STOP_1_5) {
        qWarning("QextSerialPort Portability Warning: 1.5 stop bit operation is not supported by POSIX.");
        if (settings.DataBits != DATA_5) {
            qWarning("QextSerialPort: 1.5 stop bits can only be used with 5 data bits");
            return;
        }
    } else if (bits == STOP_2 && settings.DataBits == DATA_5) {
        qWarning("QextSerialPort: 2 stop bits cannot be used with 5 data bits");
        return;
    } else if (bits != STOP_1 && bits != STOP_2) {
        warnWithValue("QextSerialPort does not support stop bits: ", bits);
        return;
    }
    settings.StopBits = bits;
    dirtyFlags |= DFE_StopBits;
    if (update && isOpen())
        updatePortSettings();
}

void QextSerialPortPrivate::setFlowControl(FlowType flow, bool update)
{
    settings.FlowControl = flow;
    dirtyFlags |= DFE_Flow;
    if (update && isOpen())
        updatePortSettings();
}

void QextSerialPortPrivate::setTimeout(long millisec, bool update)
{
    settings.Timeout_Millisec = millisec;
    dirtyFlags |= DFE_TimeOut;
    if (update && isOpen())
        updatePortSettings();
}

void QextSerialPortPrivate::applySettings(const PortSettings &s)
{
    // The setters get false so that an open port is configured once at the end rather than after
    // each step.
    setBaudRate(s.BaudRate, false);
    setDataBits(s.DataBits, false);
    setStopBits(s.StopBits, false);
    setParity(s.Parity, false);
    setFlowControl(s.FlowControl, false);
    setTimeout(s.Timeout_Millisec, false);
    dirtyFlags = DFE_ALL;
    if (isOpen())
        updatePortSettings();
}

// Starts from the driver's current termios and changes just the bits it owns, so the raw mode set
// by open() survives.
void QextSerialPortPrivate::updatePortSettings()
{
    if (!isOpen() || !dirtyFlags)
        return;
    // Reads poll with the time-out themselves, so only the line settings reach the driver.
    if (dirtyFlags & DFE_Settings_Mask) {
        termios tio {};
        if (tcgetattr(fd, &tio) == 0) {
            bool customRate = true;
            for (const SpeedRow &row : kSpeeds) {
                if (row.rate == settings.BaudRate) {
                    cfsetispeed(&tio, row.speed);
                    cfsetospeed(&tio, row.speed);
                    customRate = false;
                    break;
                }
            }
            // Old bits are cleared first so that a change from odd to even does not leave PARODD
            // behind. With CMSPAR set, PARODD selects mark and its absence space.
            tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
            switch (settings.Parity) {
            case PAR_ODD:
                tio.c_cflag |= PARENB | PARODD;
                break;
            case PAR_EVEN:
                tio.c_cflag |= PARENB;
                break;
            case PAR_MARK:
                tio.c_cflag |= PARENB | PARODD | CMSPAR;
                break;
            case PAR_SPACE:
                tio.c_cflag |= PARENB | CMSPAR;
                break;
            default:
                break;
            }
            tio.c_cflag &= ~CSIZE;
            static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
            // 8 data bits give index 3 and so CS8; the clamp keeps the index inside the table.
            tio.c_cflag |= kSizes[qBound(0, int(settings.DataBits) - 5, 3)];
            if (settings.StopBits == STOP_1)
                tio.c_cflag &= ~CSTOPB;
            else
                tio.c_cflag |= CSTOPB;
            // Both kinds of flow control are cleared before one is chosen, or a switch from one to
            // the other would leave both active.
            tio.c_cflag &= ~CRTSCTS;
            tio.c_iflag &= ~(IXON | IXOFF | IXANY);
            if (settings.FlowControl == FLOW_HARDWARE)
                tio.c_cflag |= CRTSCTS;
            else if (settings.FlowControl == FLOW_XONXOFF)
                tio.c_iflag |= IXON | IXOFF;
            tcsetattr(fd, TCSANOW, &tio);
            // Has to follow tcsetattr(): tio still holds the old speed for such a rate, and
            // writing it afterwards would undo the custom one.
            if (customRate)
                quvarin::serial::setCustomBaudRate(fd, settings.BaudRate);
        }
    }
    dirtyFlags = 0;
}

void QextSerialPortPrivate::drainOutput()
{
    // Bounded: a peer that stopped reading must not hang a close.
    QElapsedTimer timer;
    timer.start();
    int pending = 0;
    // TIOCOUTQ reports the bytes still waiting in the driver; a failing call ends the loop.
    while (ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && timer.elapsed() < 500)
        QThread::msleep(2);
}

// The caller's write lock keeps new readers from being counted, so after wake() the count can only
// fall. Output is drained first, while the descriptor is still open.
void QextSerialPortPrivate::closePort()
{
    drainOutput();
    wake();
    int closing = -1;
    {
        std::unique_lock<std::mutex> guard(waitersMutex);
        waitersGone.wait(guard, [this] { return waiters == 0; });
        closing = fd;
        fd = -1;
    }
    // An flock belongs to the open file, not to the number: the explicit unlock frees the port
    // even if a forked child still holds a copy of the descriptor.
    flock(closing, LOCK_UN);
    ::close(closing);
}

// Without a name open() tries COM1 under deviceRoot(), unless setPortName() is called first.
QextSerialPort::QextSerialPort(QueryMode mode, QObject *parent) : QextSerialPort(QStringLiteral("COM1"), mode, parent)
{
}

QextSerialPort::QextSerialPort(const QString &name, QueryMode mode, QObject *parent)
    : QIODevice(parent), d(std::make_unique<QextSerialPortPrivate>(this))
{
    d->queryMode = mode;
    d->portName = name;
}

QextSerialPort::QextSerialPort(const PortSettings &settings, QueryMode mode, QObject *parent)
    : QextSerialPort(QStringLiteral("COM1"), settings, mode, parent)
{
}

QextSerialPort::QextSerialPort(const QString &name, const PortSettings &settings, QueryMode mode, QObject *parent)
    : QIODevice(parent), d(std::make_unique<QextSerialPortPrivate>(this))
{
    d->portName = name;
    d->queryMode = mode;
    d->applySettings(settings);
}

QextSerialPort::~QextSerialPort()
{
    // Has to happen here: once the base destructor runs, a virtual close() no longer reaches this
    // class and the descriptor would stay open.
    if (isOpen())
        close();
}

QString QextSerialPort::deviceRoot()
{
    const QString root = qEnvironmentVariable("QUVARIN_DEV_ROOT");
    return root.isEmpty() ? QStringLiteral("/dev") : root;
}

// Keeps the name to a direct child of deviceRoot(): ttyACM0 passes, pts/3 does not. An embedded
// NUL is refused because it would cut the path short in ::open().
bool QextSerialPort::isSafePortName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))
        && !name.contains(QLatin1Char('\0'));
}

bool QextSerialPort::isSequential() const
{
    return true;
}

// Returns true at once if the port is already open, and with NotOpen just reports the state. A
// failure closes what was opened and leaves the reason in lastError. The device is opened for
// reading and writing whatever `mode` says; `mode` goes to QIODevice.
bool QextSerialPort::open(OpenMode mode)
{
    QWriteLocker lock(&d->lock);
    if (mode == NotOpen)
        return isOpen();
    if (d->isOpen())
        return true;
    if (!isSafePortName(d->portName)) {
        d->lastError = E_FILE_NOT_FOUND;
        return false;
    }
    const QByteArray path = QFile::encodeName(deviceRoot() + QLatin1Char('/') + d->portName);
    // O_NOCTTY keeps the port from becoming the program's controlling terminal. O_NONBLOCK keeps
    // the open from waiting for a carrier, and lets later reads and writes return EAGAIN instead
    // of blocking under the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            d->lastError = E_FILE_NOT_FOUND;
            break;
        case EACCES:
        case EPERM:
            d->lastError = E_PERMISSION_DENIED;
            break;
        case EBUSY:
            d->lastError = E_AGAIN;
            break;
        default:
            d->lastError = E_INVALID_FD;
            break;
        }
        return false;
    }
    // One user per port: a second open, here or in another program, fails.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        d->lastError = E_AGAIN;
        return false;
    }
    termios tio {};
    // Fails for anything that is not a terminal, such as a regular file of that name.
    if (tcgetattr(fd, &tio) != 0) {
        flock(fd, LOCK_UN);
        ::close(fd);
        d->lastError = E_INVALID_DEVICE;
        return false;
    }
    // Raw mode turns off echo, line editing and character translation, so binary data passes
    // unchanged. CLOCAL ignores the carrier line and CREAD turns the receiver on; with VMIN and
    // VTIME at 0 a read takes what is there without waiting.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &tio);
    // Must precede updatePortSettings(), which does nothing while fd is -1.
    d->fd = fd;
    // Unbuffered keeps QIODevice from reading ahead; bytes held in its buffer would be invisible
    // to the poll in waitForReadable().
    QIODevice::open(mode | Unbuffered);
    d->dirtyFlags = DFE_ALL;
    d->updatePortSettings();
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr); // ptys have no modem lines
    d->lastError = E_NO_ERROR;
    return true;
}

void QextSerialPort::close()
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen())
        return;
    // Comes first because it emits aboutToClose, whose slots can then still use the descriptor.
    QIODevice::close();
    d->closePort();
}

// Waits up to about half a second for queued output to leave; it discards nothing.
void QextSerialPort::flush()
{
    QWriteLocker lock(&d->lock);
    if (d->isOpen())
        d->drainOutput();
}

qint64 QextSerialPort::bytesAvailable() const
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen())
        return 0;
    int queued = 0;
    if (ioctl(d->fd, FIONREAD, &queued) != 0)
        return -1;
    return queued + QIODevice::bytesAvailable();
}

bool QextSerialPort::canReadLine() const
{
    QReadLocker lock(&d->lock);
    return QIODevice::canReadLine();
}

QByteArray QextSerialPort::readAll()
{
    // Asks for what is queued now, so the read finds data and need not sit out the time-out. An
    // error (-1) gives an empty array, like an empty queue.
    const qint64 n = bytesAvailable();
    return n > 0 ? read(n) : QByteArray();
}

// True means that a read is worth trying, which includes a closed port and a poll error; false
// means a time-out or a wake without data. The wait itself runs without the port lock, so another
// thread can write meanwhile. A negative timeoutMs sets no limit.
bool QextSerialPort::waitForReadable(int timeoutMs)
{
    int fd = -1;
    {
        // Under the lock a close cannot be half done: the descriptor is counted before it is left.
        QReadLocker lock(&d->lock);
        std::lock_guard<std::mutex> guard(d->waitersMutex);
        // A closed port does not block either: the read that follows reports it.
        if (!d->isOpen())
            return true;
        fd = d->fd;
        ++d->waiters;
    }
    pollfd pfd[2] = { { fd, POLLIN, 0 }, { d->wakeFd, POLLIN, 0 } };
    int ready;
    do {
        ready = poll(pfd, d->wakeFd >= 0 ? 2 : 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (pfd[1].revents & POLLIN) {
        uint64_t count = 0;
        // One read resets the count to 0, so this wake does not end the next wait as well. If
        // another reader was faster, EAGAIN ends the loop.
        while (::read(d->wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    {
        std::lock_guard<std::mutex> guard(d->waitersMutex);
        // From here the descriptor may be closed at any moment, so the result below comes from pfd
        // alone.
        --d->waiters;
    }
    d->waitersGone.notify_all();
    // A failed poll or a hang-up is for the next read to report.
    return ready < 0 || (pfd[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// Takes no lock, so it works while another thread is busy in the port. It ends a wait in
// waitForReadable() but not the poll inside readData(), which does not watch wakeFd.
void QextSerialPort::wakeReaders()
{
    d->wake();
}

// Returns the bytes read, 0 when nothing came within the time-out, or -1 with lastError set. The
// write lock is held through the poll, so a long time-out also holds up writers; waitForReadable()
// waits without that.
qint64 QextSerialPort::readData(char *data, qint64 maxSize)
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen()) {
        d->lastError = E_READ_FAILED;
        return -1;
    }
    const long timeout = d->settings.Timeout_Millisec;
    pollfd pfd {d->fd, POLLIN, 0};
    int ready;
    do {
        // A negative time-out becomes 0, since poll() would take it as no limit.
        ready = poll(&pfd, 1, timeout < 0 ? 0 : int(timeout));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return 0;
    if (ready < 0 || (pfd.revents & POLLNVAL)) {
        d->lastError = E_READ_FAILED;
        return -1;
    }
    // Tested before hang-up, so data that arrived ahead of an unplugging is still delivered.
    if (pfd.revents & POLLIN) {
        ssize_t n;
        do {
            n = ::read(d->fd, data, size_t(maxSize));
        } while (n < 0 && errno == EINTR);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // End of file or EIO on a tty: the device went away.
        d->lastError = (n == 0 || errno == EIO) ? E_IO_ERROR : E_READ_FAILED;
        return -1;
    }
    // POLLHUP or POLLERR without data.
    d->lastError = E_IO_ERROR;
    return -1;
}

// Offers the rest again until the driver has taken it or the deadline passes, then returns the
// count so far, which may be less than maxSize. A hard error returns -1 even after part was
// written. Taken means queued in the driver, not yet sent.
qint64 QextSerialPort::writeData(const char *data, qint64 maxSize)
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen()) {
        d->lastError = E_WRITE_FAILED;
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const int deadline = writeDeadlineMs(maxSize, d->settings.Timeout_Millisec);
    qint64 done = 0;
    while (done < maxSize) {
        const ssize_t n = ::write(d->fd, data + done, size_t(maxSize - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            d->lastError = errno == EIO ? E_IO_ERROR : E_WRITE_FAILED;
            return -1;
        }
        // The deadline covers the whole call and is not extended by partial progress: at 1000 ms
        // with 400 gone, this poll waits at most 600.
        const int left = deadline - int(timer.elapsed());
        if (left <= 0)
            break;
        pollfd pfd {d->fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, left);
        if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR)) && !(pfd.revents & POLLOUT)) {
            d->lastError = E_IO_ERROR;
            return -1;
        }
    }
    return done;
}

QString QextSerialPort::portName() const
{
    QReadLocker lock(&d->lock);
    return d->portName;
}

QextSerialPort::QueryMode QextSerialPort::queryMode() const
{
    QReadLocker lock(&d->lock);
    return d->queryMode;
}

// The getters for line settings return what was stored, not what the driver reports.
BaudRateType QextSerialPort::baudRate() const
{
    QReadLocker lock(&d->lock);
    return d->settings.BaudRate;
}

DataBitsType QextSerialPort::dataBits() const
{
    QReadLocker lock(&d->lock);
    return d->settings.DataBits;
}

ParityType QextSerialPort::parity() const
{
    QReadLocker lock(&d->lock);
    return d->settings.Parity;
}

StopBitsType QextSerialPort::stopBits() const
{
    QReadLocker lock(&d->lock);
    return d->settings.StopBits;
}

FlowType QextSerialPort::flowControl() const
{
    QReadLocker lock(&d->lock);
    return d->settings.FlowControl;
}

long QextSerialPort::timeout() const
{
    QReadLocker lock(&d->lock);
    return d->settings.Timeout_Millisec;
}

// Keeps the last failure: a later successful read or write does not clear it, a successful open()
// does.
ulong QextSerialPort::lastError() const
{
    QReadLocker lock(&d->lock);
    return d->lastError;
}

void QextSerialPort::setLastError(ulong code)
{
    QWriteLocker lock(&d->lock);
    d->lastError = code;
}

QString QextSerialPort::errorString() const
{
    QReadLocker lock(&d->lock);
    switch (d->lastError) {
    case E_NO_ERROR:
        return QStringLiteral("No Error has occurred");
    case E_INVALID_FD:
        return QStringLiteral("Invalid file descriptor (port was not opened correctly)");
    case E_NO_MEMORY:
        return QStringLiteral("Unable to allocate memory tables (POSIX)");
    case E_CAUGHT_NON_BLOCKED_SIGNAL:
        return QStringLiteral("Caught a non-blocked signal (POSIX)");
    case E_PORT_TIMEOUT:
        return QStringLiteral("Operation timed out (POSIX)");
    case E_INVALID_DEVICE:
        return QStringLiteral("The file opened by the port is not a valid device");
    case E_BREAK_CONDITION:
        return QStringLiteral("The port detected a break condition");
    case E_FRAMING_ERROR:
        return QStringLiteral("The port detected a framing error (usually caused by incorrect baud rate settings)");
    case E_IO_ERROR:
        return QStringLiteral("There was an I/O error while communicating with the port");
    case E_BUFFER_OVERRUN:
        return QStringLiteral("Character buffer overrun");
    case E_RECEIVE_OVERFLOW:
        return QStringLiteral("Receive buffer overflow");
    case E_RECEIVE_PARITY_ERROR:
        return QStringLiteral("The port detected a parity error in the received data");
    case E_TRANSMIT_OVERFLOW:
        return QStringLiteral("Transmit buffer overflow");
    case E_READ_FAILED:
        return QStringLiteral("General read operation failure");
    case E_WRITE_FAILED:
        return QStringLiteral("General write operation failure");
    case E_FILE_NOT_FOUND:
        // Names the port as set now, which setPortName() may have changed since the failure.
        return QStringLiteral("The %1 file doesn't exists").arg(d->portName);
    case E_PERMISSION_DENIED:
        return QStringLiteral("Permission denied");
    case E_AGAIN:
        return QStringLiteral("Device is already locked");
    default:
        return QString::asprintf("Unknown error: %lu", d->lastError);
    }
}

// CTS is 0x01, DSR 0x02, carrier 0x04 and ring 0x08, so CTS with carrier gives 0x05. A closed port
// or a failed query gives 0, just like a port with these four lines low.
ulong QextSerialPort::lineStatus()
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen())
        return 0;
    int lines = 0;
    if (ioctl(d->fd, TIOCMGET, &lines) != 0)
        return 0;
    ulong status = 0;
    if (lines & TIOCM_CTS)
        status |= 0x01;
    if (lines & TIOCM_DSR)
        status |= 0x02;
    if (lines & TIOCM_CAR)
        status |= 0x04;
    if (lines & TIOCM_RNG)
        status |= 0x08;
    return status;
}

// An open port keeps its device; the new name counts from the next open().
void QextSerialPort::setPortName(const QString &name)
{
    QWriteLocker lock(&d->lock);
    d->portName = name;
}

void QextSerialPort::setQueryMode(QueryMode mode)
{
    QWriteLocker lock(&d->lock);
    d->queryMode = mode;
}

// An unchanged value is skipped, which spares the driver a call; a changed one is handed to an
// open port before this returns.
void QextSerialPort::setBaudRate(BaudRateType rate)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.BaudRate != rate)
        d->setBaudRate(rate, true);
}

void QextSerialPort::setDataBits(DataBitsType bits)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.DataBits != bits)
        d->setDataBits(bits, true);
}

void QextSerialPort::setParity(ParityType parity)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.Parity != parity)
        d->setParity(parity, true);
}

void QextSerialPort::setStopBits(StopBitsType bits)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.StopBits != bits)
        d->setStopBits(bits, true);
}

void QextSerialPort::setFlowControl(FlowType flow)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.FlowControl != flow)
        d->setFlowControl(flow, true);
}

// Waits for a read in progress, which holds the lock, so the new value counts from the next one.
void QextSerialPort::setTimeout(long millisec)
{
    QWriteLocker lock(&d->lock);
    if (d->settings.Timeout_Millisec != millisec)
        d->setTimeout(millisec, true);
}

// Nothing is stored: a closed port ignores the call, and open() raises DTR again. TIOCMBIS sets
// and TIOCMBIC clears the given bit, leaving the other lines alone.
void QextSerialPort::setDtr(bool set)
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen())
        return;
    int dtr = TIOCM_DTR;
    ioctl(d->fd, set ? TIOCMBIS : TIOCMBIC, &dtr);
}

// Works like setDtr(), except that open() does not raise this line itself.
void QextSerialPort::setRts(bool set)
{
    QWriteLocker lock(&d->lock);
    if (!d->isOpen())
        return;
    int rts = TIOCM_RTS;
    ioctl(d->fd, set ? TIOCMBIS : TIOCMBIC, &rts);
}
