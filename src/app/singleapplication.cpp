/*
 * Lets processes of one user find each other and agree on a single primary. On construction an
 * instance creates or attaches to a shared block and, under its lock, waits for a valid checksum,
 * clears the claim of a dead primary, then claims the role or counts itself as a secondary. The
 * primary listens on a local socket and steps each connection through four stages: init header,
 * init body, then message headers and bodies in turn. The sending side writes one frame at a time
 * and waits for a one-byte acknowledgement before the next. Code that touches the block must hold
 * the memory lock and renew the checksum after a change.
 */
#include "app/singleapplication.h"

#include "app/logfile.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The sum covers the fields ahead of it: 1 + 3 + 4 + 8 + 128 = 144 bytes. A field added after the
// checksum would not be protected by it.
constexpr int kChecksummedBytes = int(offsetof(InstancesInfo, checksum));
constexpr char kAck = 0x0A;
constexpr int kInconsistentLimitMs = 5000;

} // namespace

// ---------------------------------------------------------------------------------------
// SingleApplicationPrivate

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *q)
    : q_ptr(q)
{
}

// Only a primary has a server, so a secondary just detaches and leaves the claim alone. The server
// closes while the lock is held: a successor can claim the role and listen on the same path only
// after this server has left it. Connections are children of the server and go with it, while
// connectionMap still exists for their last signals.
SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    if (memory) {
        memory->lock();
        if (server) {
            server->close();
            delete server;
            server = nullptr;
            InstancesInfo *inst = block();
            // Release only our own claim: a primary that took over must keep its one.
            if (inst->primaryPid == QCoreApplication::applicationPid()) {
                inst->primary = 0;
                inst->primaryPid = -1;
                inst->primaryUser[0] = '\0';
                inst->checksum = blockChecksum();
            }
        }
        memory->unlock();
        delete memory;
        memory = nullptr;
    }
}

// Goes into the init message as well as into both system names, so the two ends of a connection
// must agree on it.
QString SingleApplicationPrivate::blockName()
{
    return QStringLiteral("Quvarin_APP_Share");
}

QString SingleApplicationPrivate::sharedMemoryKey()
{
    // Per user, so one user's instance neither blocks nor receives another user's.
    return blockName() + QLatin1Char('_') + QString::number(::geteuid());
}

QString SingleApplicationPrivate::serverPath()
{
    // $XDG_RUNTIME_DIR, else Qt's private 0700 runtime folder of this user.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir + QLatin1Char('/') + blockName();
}

// Must run before the first connection in either direction: a secondary sends this name and the
// primary compares what arrives with its own copy.
void SingleApplicationPrivate::genBlockServerName()
{
    blockServerName = blockName();
}

// Looks up the effective user in the password database, then falls back to USERNAME, then to a
// null string.
QString SingleApplicationPrivate::getUsername()
{
    // sysconf returns -1 when the system sets no limit, hence the fixed fallback size. The strings
    // in entry point into buffer, so the name is copied into a QString before buffer goes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(int(size > 0 ? size : 16384), '\0');
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    if (qEnvironmentVariableIsSet("USERNAME"))
        return QString::fromLocal8Bit(qgetenv("USERNAME"));
    return QString();
}

InstancesInfo *SingleApplicationPrivate::block() const
{
    return static_cast<InstancesInfo *>(memory->data());
}

// Computes the sum without storing it. Call it with the lock held, or another process may change
// the bytes meanwhile.
quint16 SingleApplicationPrivate::blockChecksum() const
{
    return qChecksum(static_cast<const char *>(memory->constData()), uint(kChecksummedBytes));
}

// Also resets the secondary counter, so numbering starts again from 1. The checksum comes last
// because it covers the fields set above it.
void SingleApplicationPrivate::initializeMemoryBlock()
{
    InstancesInfo *inst = block();
    inst->primary = 0;
    inst->secondary = 0;
    inst->primaryPid = -1;
    inst->primaryUser[0] = '\0';
    inst->checksum = blockChecksum();
}

// The caller must renew the checksum afterwards. A name of 200 bytes leaves 127 bytes stored and
// the zero at index 127.
void SingleApplicationPrivate::setPrimaryUser(InstancesInfo &block, const QString &user)
{
    const QByteArray utf8 = user.toUtf8();
    const int n = qMin(utf8.size(), int(sizeof block.primaryUser) - 1);
    std::memcpy(block.primaryUser, utf8.constData(), size_t(n));
    block.primaryUser[n] = '\0';
}

// The caller holds the memory lock, so no other instance can see the role free between the test
// and this claim. From here on the server pointer is what marks this process as primary.
void SingleApplicationPrivate::startPrimary()
{
    InstancesInfo *inst = block();
    inst->primary = 1;
    inst->primaryPid = QCoreApplication::applicationPid();
    setPrimaryUser(*inst, getUsername());
    inst->checksum = blockChecksum();
    instanceNumber = 0;

    const QString path = serverPath();
    // A primary that was killed leaves its socket file behind, and listen would fail on the
    // existing path. The access options must be set before listen, which applies them to the new
    // socket.
    QLocalServer::removeServer(path);
    server = new QLocalServer();
    server->setSocketOptions(options.testFlag(SingleApplication::Mode::User)
            ? QLocalServer::UserAccessOption
            : QLocalServer::WorldAccessOption);
    if (!server->listen(path))
        qWarning() << "SingleApplication: Unable to listen on" << path << server->errorString();
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
}

// Needs the memory lock, otherwise two secondaries could take the same number. The first gets 1,
// the next 2; a secondary that leaves does not give its number back, and 0 belongs to the primary.
void SingleApplicationPrivate::startSecondary()
{
    InstancesInfo *inst = block();
    inst->secondary += 1;
    inst->checksum = blockChecksum();
    instanceNumber = inst->secondary;
}

// Sleeps 8 to 18 ms, since bounded(11u) yields 0 to 10. The spread keeps instances started
// together from retrying in step.
void SingleApplicationPrivate::randomSleep()
{
    QThread::msleep(8 + QRandomGenerator::global()->bounded(11u));
}

bool SingleApplicationPrivate::isStaleClaim(const InstancesInfo &block)
{
    // Zero and negative ids must not reach kill, where they address process groups or many
    // processes instead of one. Signal 0 delivers nothing and only tests whether the process
    // exists.
    if (!block.primary || block.primaryPid <= 0)
        return false;
    // EPERM still means the process exists.
    return ::kill(pid_t(block.primaryPid), 0) != 0 && errno == ESRCH;
}

// Asks the kernel for the credentials of the peer, so the answer does not depend on anything the
// peer sends. A failed query counts as a mismatch.
bool SingleApplicationPrivate::peerHasUid(qintptr socketDescriptor, uid_t uid)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
        || len != sizeof cred)
        return false;
    return cred.uid == uid;
}

// Retries until connected or until msecs have passed, then introduces this instance with an init
// message. Connecting and introduction share the one budget: if connecting takes 300 of 1000 ms,
// about 700 remain for the two frames.
bool SingleApplicationPrivate::connectToPrimary(int msecs, ConnectionType connectionType)
{
    QElapsedTimer time;
    time.start();

    if (!socket)
        socket = new QLocalSocket();
    // An open connection has already been introduced. A second init message would be read by the
    // primary as an ordinary one.
    if (socket->state() == QLocalSocket::ConnectedState)
        return true;

    for (;;) {
        randomSleep();
        if (socket->state() != QLocalSocket::ConnectingState)
            socket->connectToServer(serverPath(), QIODevice::ReadWrite);
        // The lower bound of 0 matters: a negative value, which the subtraction gives once time is
        // up, would make Qt wait without limit.
        if (socket->state() == QLocalSocket::ConnectingState)
            socket->waitForConnected(int(qMax<qint64>(0, msecs - time.elapsed())));
        if (socket->state() == QLocalSocket::ConnectedState)
            break;
        if (time.elapsed() >= msecs)
            return false;
    }

    // Layout: a 4-byte length, the 17 bytes of the name, 1 byte of type, 4 bytes of instance
    // number and a 2-byte checksum, 28 in all. The checksum is computed before it is appended, so
    // it covers the first 26 bytes. Both ends must keep the same stream version and order.
    QByteArray initMsg;
    QDataStream writeStream(&initMsg, QIODevice::WriteOnly);
    writeStream.setVersion(QDataStream::Qt_5_6);
    writeStream << blockServerName.toLatin1();
    writeStream << quint8(connectionType);
    writeStream << quint32(instanceNumber);
    writeStream << quint16(qChecksum(initMsg.constData(), uint(initMsg.size())));
    return writeConfirmedMessage(int(msecs - time.elapsed()), initMsg, SingleApplication::NonBlocking);
}

bool SingleApplicationPrivate::writeConfirmedFrame(int msecs, const QByteArray &msg)
{
    // A negative time would turn the wait below into an endless one, so a spent budget fails
    // before anything is written.
    if (msecs <= 0)
        return false;
    socket->write(msg);
    socket->flush();
    if (!socket->waitForReadyRead(msecs))
        return false;
    // Takes the acknowledgement out of the buffer, so that one byte is used up per frame.
    socket->read(1);
    return true;
}

// Sends the length as an 8-byte frame, then the body. The body goes out only after the header was
// acknowledged, and both waits draw on the same msecs.
bool SingleApplicationPrivate::writeConfirmedMessage(
    int msecs, const QByteArray &msg, SingleApplication::SendMode sendMode)
{
    QElapsedTimer time;
    time.start();

    QByteArray header;
    QDataStream headerStream(&header, QIODevice::WriteOnly);
    headerStream.setVersion(QDataStream::Qt_5_6);
    headerStream << qint64(msg.size());

    if (!writeConfirmedFrame(int(msecs - time.elapsed()), header))
        return false;
    if (!writeConfirmedFrame(int(msecs - time.elapsed()), msg))
        return false;
    // This wait has no limit and lies outside msecs. It starts only once both frames were
    // acknowledged.
    if (sendMode == SingleApplication::BlockUntilPrimaryExit)
        socket->waitForDisconnected(-1);
    return true;
}

void SingleApplicationPrivate::writeAck(QLocalSocket *sock)
{
    sock->putChar(kAck);
}

void SingleApplicationPrivate::addAppData(const QString &data)
{
    appDataList.push_back(data);
}

QStringList SingleApplicationPrivate::appData() const
{
    return appDataList;
}

// Takes and releases the lock itself, so it must not be called by code that already holds it: the
// unlock here would end the caller's protection early.
qint64 SingleApplicationPrivate::primaryPid() const
{
    memory->lock();
    const qint64 pid = block()->primaryPid;
    memory->unlock();
    return pid;
}

QString SingleApplicationPrivate::primaryUser() const
{
    memory->lock();
    const InstancesInfo *inst = block();
    // The length is bounded by the field size, so a missing terminator cannot lead the read past
    // the array. The bytes are copied while the lock is still held.
    const QByteArray name(inst->primaryUser, int(qstrnlen(inst->primaryUser, sizeof inst->primaryUser)));
    memory->unlock();
    return QString::fromUtf8(name);
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    while (QLocalSocket *nextConn = server->nextPendingConnection()) {
        // Not even a frame from another user's process.
        if (!peerHasUid(nextConn->socketDescriptor(), ::geteuid())) {
            qWarning() << "SingleApplication: refused a connection from another user";
            nextConn->abort();
            nextConn->deleteLater();
            continue;
        }
        connectionMap.insert(nextConn, ConnectionInfo());

        // Runs before the socket closes, the last chance to deliver a body that has arrived but
        // was not yet read. The entry is looked up again because the instance number becomes known
        // only after the init message.
        connect(nextConn, &QLocalSocket::aboutToClose, this, [nextConn, this]() {
            const auto it = connectionMap.constFind(nextConn);
            if (it != connectionMap.constEnd())
                slotClientConnectionClosed(nextConn, it->instanceId);
        });
        // Deletion is deferred because the socket is still emitting this signal. The destroyed
        // handler then uses the pointer only as a map key.
        connect(nextConn, &QLocalSocket::disconnected, nextConn, &QLocalSocket::deleteLater);
        connect(
            nextConn, &QLocalSocket::destroyed, this, [nextConn, this]() { connectionMap.remove(nextConn); });
        connect(nextConn, &QLocalSocket::readyRead, this, [nextConn, this]() { onReadyRead(nextConn); });
    }
}

void SingleApplicationPrivate::onReadyRead(QLocalSocket *sock)
{
    // Loop while a step makes progress: a peer may put more than one frame in a chunk.
    for (;;) {
        const auto it = connectionMap.find(sock);
        if (it == connectionMap.end() || sock->state() != QLocalSocket::ConnectedState)
            return;
        const quint8 stageBefore = it->stage;
        const qint64 availableBefore = sock->bytesAvailable();
        switch (it->stage) {
        case StageInitHeader:
            readMessageHeader(sock, StageInitBody);
            break;
        case StageInitBody:
            readInitMessageBody(sock);
            break;
        case StageConnectedHeader:
            readMessageHeader(sock, StageConnectedBody);
            break;
        case StageConnectedBody:
            slotDataAvailable(sock, it->instanceId);
            break;
        default:
            return;
        }
        // The step may have closed the socket or run receivers of a signal, so the entry is looked
        // up afresh. Unchanged stage and byte count mean the frame is still incomplete; the next
        // readyRead resumes it.
        const auto after = connectionMap.constFind(sock);
        if (after == connectionMap.constEnd()
            || (after->stage == stageBefore && sock->bytesAvailable() == availableBefore)
            || sock->bytesAvailable() == 0)
            return;
    }
}

// Reads nothing until all 8 bytes are there: with 5 available it returns and leaves them buffered,
// so a header is never half consumed.
void SingleApplicationPrivate::readMessageHeader(QLocalSocket *sock, ConnectionStage nextStage)
{
    const auto it = connectionMap.find(sock);
    if (it == connectionMap.end() || sock->bytesAvailable() < qint64(sizeof(qint64)))
        return;

    QDataStream headerStream(sock);
    headerStream.setVersion(QDataStream::Qt_5_6);
    qint64 msgLen = 0;
    headerStream >> msgLen;
    // A length out of range would leave the connection waiting for ever: drop the peer.
    if (msgLen < 0 || msgLen > kMaxFrameLength) {
        sock->close();
        return;
    }
    it->msgLen = msgLen;
    // A zero-length body sends no bytes to act on: nothing to deliver, wait for the next header.
    it->stage
        = msgLen == 0 && nextStage == StageConnectedBody ? quint8(StageConnectedHeader) : quint8(nextStage);
    writeAck(sock);
}

// False as well for a socket without an entry, so callers may use their own lookup without a
// further test once this returns true.
bool SingleApplicationPrivate::isFrameComplete(QLocalSocket *sock)
{
    const auto it = connectionMap.constFind(sock);
    if (it == connectionMap.constEnd())
        return false;
    return sock->bytesAvailable() >= it->msgLen;
}

void SingleApplicationPrivate::readInitMessageBody(QLocalSocket *sock)
{
    if (!isFrameComplete(sock))
        return;
    const auto it = connectionMap.find(sock);
    const QByteArray msgBytes = sock->read(it->msgLen);

    QDataStream readStream(msgBytes);
    readStream.setVersion(QDataStream::Qt_5_6);
    QByteArray latin1Name;
    quint8 connTypeVal = InvalidConnection;
    quint32 instanceId = 0;
    quint16 msgChecksum = 0;
    readStream >> latin1Name >> connTypeVal >> instanceId >> msgChecksum;
    // The size test also protects the subtraction below, which leaves out the 2 checksum bytes at
    // the end: 26 of 28 are summed.
    if (readStream.status() != QDataStream::Ok || msgBytes.size() < 2) {
        sock->close();
        return;
    }
    const quint16 actualChecksum = qChecksum(msgBytes.constData(), uint(msgBytes.size() - 2));
    // A name sent with a terminating zero is cut there, so it compares equal to one sent without.
    const int zero = latin1Name.indexOf('\0');
    const QString name = QString::fromLatin1(zero >= 0 ? latin1Name.left(zero) : latin1Name);
    if (name != blockServerName || msgChecksum != actualChecksum) {
        sock->close();
        return;
    }

    // State moves on before the signal, so a receiver that runs its own event loop finds the
    // connection ready for message headers. A Reconnect peer is accepted without instanceStarted.
    it->instanceId = instanceId;
    it->stage = StageConnectedHeader;
    if (connTypeVal == NewInstance
        || (connTypeVal == SecondaryInstance
            && options.testFlag(SingleApplication::Mode::SecondaryNotification)))
        emit q_ptr->instanceStarted();
    writeAck(sock);
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *dataSocket, quint32 instanceId)
{
    if (!isFrameComplete(dataSocket))
        return;
    const auto it = connectionMap.find(dataSocket);
    const QByteArray message = dataSocket->read(it->msgLen);
    writeAck(dataSocket);
    // The body is already out of the buffer and the stage is set before the signal, so bytes that
    // arrive while a receiver is busy are read as a new header, not as more of this body.
    it->stage = StageConnectedHeader;
    emit q_ptr->receivedMessage(instanceId, message);
}

// Acts only on a body that is still due. If it is incomplete, slotDataAvailable returns without
// delivering it, and the fragment is lost with the socket.
void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *closedSocket, quint32 instanceId)
{
    const auto it = connectionMap.constFind(closedSocket);
    if (closedSocket->bytesAvailable() > 0 && it != connectionMap.constEnd()
        && it->stage == StageConnectedBody)
        slotDataAvailable(closedSocket, instanceId);
}

// ---------------------------------------------------------------------------------------
// SingleApplication

SingleApplication::SingleApplication(
    int &argc, char **argv, bool allowSecondary, Options options, int timeout, const QString &userData)
    : QApplication(argc, argv)
    , d_ptr(new SingleApplicationPrivate(this))
{
    SingleApplicationPrivate *d = d_ptr;
    // Must be set before startPrimary, which derives the access rights of the server from it.
    d->options = options;
    if (!userData.isEmpty())
        d->addAppData(userData);
    d->genBlockServerName();
    SingleApplicationPrivate::randomSleep();
    log_file(d->blockServerName);

    d->memory = new QSharedMemory(SingleApplicationPrivate::sharedMemoryKey());
    if (d->memory->create(int(sizeof(InstancesInfo)))) {
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory block after create.";
            abortSafely();
        }
        d->initializeMemoryBlock();
    } else {
        // AlreadyExists is the ordinary case of another instance having made the block; other
        // errors end the process.
        if (d->memory->error() != QSharedMemory::AlreadyExists) {
            qCritical() << "SingleApplication: Unable to create block.";
            abortSafely();
        }
        // A smaller segment under the same key would let block() reach past its end, so the size
        // is checked before the first access.
        if (!d->memory->attach() || d->memory->size() < int(sizeof(InstancesInfo))) {
            qCritical() << "SingleApplication: Unable to attach to shared memory block.";
            abortSafely();
        }
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory block after attach.";
            abortSafely();
        }
    }

    QElapsedTimer time;
    time.start();
    // Entered with the lock held and left with it held. Another process can get the lock between
    // the creator's create and lock calls and find the block not yet filled in; releasing it here
    // lets the creator finish. After the limit the block is reset, and the next pass finds it
    // consistent.
    for (;;) {
        if (d->blockChecksum() == d->block()->checksum)
            break;
        if (time.elapsed() > kInconsistentLimitMs) {
            qWarning()
                << "SingleApplication: Shared memory block has been in an inconsistent state from more "
                   "than 5s. Assuming primary instance failure.";
            d->initializeMemoryBlock();
        }
        d->memory->unlock();
        SingleApplicationPrivate::randomSleep();
        if (!d->memory->lock()) {
            qCritical() << "SingleApplication: Unable to lock memory after random wait.";
            abortSafely();
        }
    }

    InstancesInfo *inst = d->block();
    // A primary that crashed or was killed never releases its claim.
    if (SingleApplicationPrivate::isStaleClaim(*inst)) {
        qWarning() << "SingleApplication: the primary instance" << inst->primaryPid
                   << "is gone; taking its place.";
        // The secondary counter is kept, so numbers given out under the former primary are not
        // handed out again.
        inst->primary = 0;
        inst->primaryPid = -1;
        inst->primaryUser[0] = '\0';
        inst->checksum = d->blockChecksum();
    }

    if (inst->primary == 0) {
        d->startPrimary();
        d->memory->unlock();
        return;
    }
    // The lock is released before connecting, since the primary may need it while this process
    // waits. exit does not destroy the application object, so the private part is deleted by hand
    // to detach from the block.
    if (!allowSecondary) {
        d->memory->unlock();
        d->connectToPrimary(timeout, SingleApplicationPrivate::NewInstance);
        delete d;
        d_ptr = nullptr;
        ::exit(EXIT_SUCCESS);
    }
    d->startSecondary();
    d->memory->unlock();
    if (d->options.testFlag(Mode::SecondaryNotification))
        d->connectToPrimary(timeout, SingleApplicationPrivate::SecondaryInstance);
}

// Runs ahead of the QApplication destructor, so the sockets and the claim are released while the
// application object still works.
SingleApplication::~SingleApplication()
{
    delete d_ptr;
}

bool SingleApplication::isPrimary() const
{
    return d_ptr->server != nullptr;
}

bool SingleApplication::isSecondary() const
{
    return d_ptr->server == nullptr;
}

// 0 for the primary, 1 and up for secondaries.
quint32 SingleApplication::instanceId() const
{
    return d_ptr->instanceNumber;
}

qint64 SingleApplication::primaryPid() const
{
    return d_ptr->primaryPid();
}

QString SingleApplication::primaryUser() const
{
    return d_ptr->primaryUser();
}

QString SingleApplication::currentUser() const
{
    return SingleApplicationPrivate::getUsername();
}

QStringList SingleApplication::userData() const
{
    return d_ptr->appData();
}

// Connecting and sending each get the full timeout, so with 100 ms a call can take about 200. A
// connection that is already open is used again, and then only the sending counts.
bool SingleApplication::sendMessage(const QByteArray &message, int timeout, SendMode sendMode)
{
    if (isPrimary())
        return false;
    if (!d_ptr->connectToPrimary(timeout, SingleApplicationPrivate::Reconnect))
        return false;
    return d_ptr->writeConfirmedMessage(timeout, message, sendMode);
}

// The error is reported first because the memory object is deleted with d_ptr. Deleting it here
// matters since exit does not unwind the stack, and the constructor calls this before the object
// is complete.
void SingleApplication::abortSafely()
{
    qCritical() << "SingleApplication: " << d_ptr->memory->error() << d_ptr->memory->errorString();
    delete d_ptr;
    d_ptr = nullptr;
    ::exit(EXIT_FAILURE);
}
