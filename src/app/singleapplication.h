#pragma once

#include <QApplication>
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class SingleApplicationPrivate;

// Keeps the program to one primary instance per user. All instances meet in one shared
// block and the primary's local server; a secondary can send byte messages to the primary,
// which announces each with receivedMessage on its main thread.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Mode {
        User = 1 << 0, // the server accepts the current user only
        SecondaryNotification = 1 << 2, // a secondary announces itself at start
    };
    Q_DECLARE_FLAGS(Options, Mode)

    enum SendMode {
        NonBlocking = 0, // returns once the body frame is acknowledged
        BlockUntilPrimaryExit = 1, // then waits for the primary to close the connection
    };

    SingleApplication(int &argc, char **argv, bool allowSecondary = false, Options options = Mode::User,
        int timeout = 1000, const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;
    qint64 primaryPid() const;
    QString primaryUser() const;
    QString currentUser() const;
    QStringList userData() const;

    // Secondary only: true when both frames were acknowledged.
    bool sendMessage(const QByteArray &message, int timeout = 100, SendMode sendMode = NonBlocking);

    // Reports the shared block's error and ends the process with exit code 1.
    [[noreturn]] void abortSafely();

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate *d_ptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)

// The shared instance block: 152 bytes, machine byte order.
struct InstancesInfo {
    quint8 primary; // 1 while a primary holds the block
    quint8 reserved1[3];
    quint32 secondary; // secondaries ever started while the block existed
    qint64 primaryPid; // -1 without a primary
    char primaryUser[128]; // UTF-8, zero-terminated
    quint16 checksum; // qChecksum of the 144 bytes before it
    quint8 reserved2[6];
};
static_assert(sizeof(InstancesInfo) == 152, "the shared block is 152 bytes");

struct ConnectionInfo {
    qint64 msgLen = 0;
    quint32 instanceId = 0;
    quint8 stage = 0;
};

class SingleApplicationPrivate : public QObject
{
    Q_OBJECT
public:
    enum ConnectionType : quint8 {
        InvalidConnection = 0,
        NewInstance = 1,
        SecondaryInstance = 2,
        Reconnect = 3,
    };
    enum ConnectionStage : quint8 {
        StageInitHeader = 0,
        StageInitBody = 1,
        StageConnectedHeader = 2,
        StageConnectedBody = 3,
    };

    explicit SingleApplicationPrivate(SingleApplication *q);
    ~SingleApplicationPrivate() override;

    // The protocol's block name; the names the system sees are per user (below).
    static QString blockName();
    static QString sharedMemoryKey();
    static QString serverPath();

    void genBlockServerName();
    static QString getUsername();
    quint16 blockChecksum() const;
    void initializeMemoryBlock();
    void startPrimary();
    void startSecondary();
    static void randomSleep();
    bool connectToPrimary(int msecs, ConnectionType connectionType);
    bool writeConfirmedFrame(int msecs, const QByteArray &msg);
    bool writeConfirmedMessage(int msecs, const QByteArray &msg, SingleApplication::SendMode sendMode);
    static void writeAck(QLocalSocket *socket);
    void addAppData(const QString &data);
    QStringList appData() const;
    qint64 primaryPid() const;
    QString primaryUser() const;

    // Stores the name cut to 127 bytes of UTF-8 and zero-terminated.
    static void setPrimaryUser(InstancesInfo &block, const QString &user);
    // True when the process at the other end of the Unix socket runs as that user id.
    static bool peerHasUid(qintptr socketDescriptor, uid_t uid);
    // A claim is stale when its process no longer exists (it crashed or was killed).
    static bool isStaleClaim(const InstancesInfo &block);
    // Largest frame a peer may announce; a file path is far smaller.
    static constexpr qint64 kMaxFrameLength = 1 << 20;

    void readMessageHeader(QLocalSocket *socket, ConnectionStage nextStage);
    bool isFrameComplete(QLocalSocket *socket);
    void readInitMessageBody(QLocalSocket *socket);

public slots:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket *dataSocket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *closedSocket, quint32 instanceId);

public:
    InstancesInfo *block() const;
    void onReadyRead(QLocalSocket *socket);

    SingleApplication *q_ptr;
    QSharedMemory *memory = nullptr;
    QLocalSocket *socket = nullptr;
    QLocalServer *server = nullptr;
    quint32 instanceNumber = 0;
    QString blockServerName;
    SingleApplication::Options options;
    QMap<QLocalSocket *, ConnectionInfo> connectionMap;
    QStringList appDataList;
};
