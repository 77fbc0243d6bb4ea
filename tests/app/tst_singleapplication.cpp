/*
 * Tests the single-instance guard with real processes: the test binary starts itself again with
 * --guard-child, and main then runs a SingleApplication instead of the tests. The child reports
 * its role, its sends and the messages it receives as text lines on stdout; Guard starts it, reads
 * those lines and can end it by closing its input. Before each test, init points TMPDIR and
 * XDG_RUNTIME_DIR at a fresh folder, which the children inherit, so test and children work on the
 * same block and socket. A few tests need no child and call the private helpers directly.
 */
#include "testmain.h"

#include "app/singleapplication.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedMemory>
#include <QSocketNotifier>
#include <QSystemSemaphore>

#include <cstdio>
#include <cstring>

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// --- child side: "--guard-child [send:<text>]..." -------------------------------------

void say(const QByteArray &line)
{
    // Flushed after each line because stdout is a pipe here and would otherwise hold the text back
    // in its buffer while the test waits for it.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int guardChild(int argc, char **argv)
{
    SingleApplication app(argc, argv, true, SingleApplication::Mode::User, 1000);
    say("ROLE " + QByteArray(app.isPrimary() ? "primary " : "secondary ")
        + QByteArray::number(app.instanceId()) + ' ' + QByteArray::number(app.primaryPid()) + ' '
        + app.primaryUser().toUtf8());
    if (app.isPrimary()) {
        // A primary has nobody to send to, so the test expects 0 here; the bool is written as 0 or
        // 1.
        say("SELF " + QByteArray::number(app.sendMessage("to myself", 500)));
        QObject::connect(
            &app, &SingleApplication::receivedMessage, [](quint32 id, const QByteArray &message) {
                // Hex keeps a message with spaces, line breaks or non-ASCII bytes on one line that
                // trimmed() cannot change.
                say("MSG " + QByteArray::number(id) + ' ' + message.toHex());
            });
        // The test ends the primary by closing its input, so it leaves as a normal exit would.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&input]() {
            char buf[64];
            // Zero means the input was closed and a negative value means an error; both end the
            // child. The notifier is switched off first because a closed pipe stays readable and
            // would fire again.
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
            }
        });
        return app.exec();
    }
    for (const QString &arg : QCoreApplication::arguments().mid(2)) {
        if (arg.startsWith(QLatin1String("send:"))) {
            say("SENT " + QByteArray::number(app.sendMessage(arg.mid(5).toUtf8(), 1000)));
        } else if (arg == QLatin1String("hold")) {
            // Stays attached to the block until the test closes its input.
            char buf[64];
            while (::read(STDIN_FILENO, buf, sizeof buf) > 0) { }
        }
    }
    return 0;
}

// --- test side -------------------------------------------------------------------------

class Guard
{
public:
    explicit Guard(const QStringList &args = {})
    {
        // Error output goes straight to the test's own stderr, so the pipe read by line() carries
        // stdout alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--guard-child") } + args);
    }
    ~Guard()
    {
        // A failed QVERIFY or QCOMPARE returns from the test at once, so a child can still be
        // running here; killing it keeps it from holding the block into the next test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The next line starting with the prefix, within the timeout; empty if none.
    QByteArray line(const QByteArray &prefix, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // Lines that do not match are consumed but kept in m_lines. A later call does not see
            // them again, so ask for prefixes in the order the child prints them.
            while (m_process.canReadLine()) {
                const QByteArray l = m_process.readLine().trimmed();
                m_lines << l;
                if (l.startsWith(prefix))
                    return l;
            }
            // An ended child counts as silent only when no whole line is left, so output written
            // just before its exit is still found.
            if (timer.elapsed() > timeoutMs
                || (m_process.state() == QProcess::NotRunning && !m_process.canReadLine()))
                return {};
            m_process.waitForReadyRead(100);
        }
    }
    // Sees only what line() has already read; call drain() first to pull in late output.
    QList<QByteArray> linesWith(const QByteArray &prefix) const
    {
        QList<QByteArray> found;
        for (const QByteArray &l : m_lines)
            if (l.startsWith(prefix))
                found << l;
        return found;
    }
    // Closing the input is what ends a primary or a "hold" child; a crash, a non-zero code or 15 s
    // without an exit gives false.
    bool quit()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(15000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }
    // For children that leave by themselves after their sends; the input stays open, so a primary
    // would run into the timeout.
    bool finish() { return m_process.waitForFinished(15000) && m_process.exitCode() == 0; }
    // No child line starts with byte 1, so the search reads and stores everything for about 300
    // ms, or until the child has ended and its lines are read.
    void drain() { line("\x01", 300); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QList<QByteArray> m_lines;
};

QString systemUserName()
{
    const struct passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace

class TestSingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Own runtime folder and own System V key files per test: nothing is shared with
        // other tests or with a running program of the same user.
        // Short paths: a Unix socket name has room for 107 bytes.
        m_dir.reset(new QTemporaryDir(QStringLiteral("/tmp/qvguard-XXXXXX")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("tmp")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("run")));
        QFile::setPermissions(m_dir->path() + QStringLiteral("/run"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set before removeBlock and before a child starts, because the key file and the socket
        // path are both found through these variables.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path() + QStringLiteral("/tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path() + QStringLiteral("/run")));
        // A new key file may reuse the inode of one whose block a killed run left behind.
        removeBlock();
    }
    void cleanup() { removeBlock(); }

private:
    // Removes the block and its lock once nobody is attached any more.
    static void removeBlock()
    {
        {
            // Creating makes the key file, so a block left under a reused key is found too.
            QSharedMemory memory(SingleApplicationPrivate::sharedMemoryKey());
            // create fails when a block already exists, and attach then takes hold of it. When the
            // last user detaches, Qt deletes the segment.
            if (memory.create(1) || memory.attach())
                memory.detach();
        }
        // Create mode makes this object the owner of the semaphore, so it is removed again as the
        // object goes out of scope.
        QSystemSemaphore lock(SingleApplicationPrivate::sharedMemoryKey(), 1, QSystemSemaphore::Create);
    }

private slots:
    void rolesAndInstanceNumbers()
    {
        // The primary is number 0 and secondaries count up from 1: first gets 1, second gets 2,
        // and after the change of primary third gets 3, because the counter lives in the block
        // that first keeps alive.
        Guard primary;
        const QByteArray role = primary.line("ROLE");
        QCOMPARE(role,
            "ROLE primary 0 " + QByteArray::number(primary.process().processId()) + ' '
                + systemUserName().toUtf8());
        QCOMPARE(primary.line("SELF"), QByteArray("SELF 0")); // sendMessage in the primary

        const QByteArray primaryPart
            = ' ' + QByteArray::number(primary.process().processId()) + ' ' + systemUserName().toUtf8();
        // The first secondary stays, so the block outlives the primary.
        Guard first({ QStringLiteral("hold") });
        QCOMPARE(first.line("ROLE"), "ROLE secondary 1" + primaryPart);
        Guard second;
        QCOMPARE(second.line("ROLE"), "ROLE secondary 2" + primaryPart);
        QVERIFY(second.finish());
        // Must be gone before next starts, or next would become a secondary.
        QVERIFY(primary.quit());

        // The next start takes the free block; the count of secondaries goes on.
        Guard next;
        QVERIFY(next.line("ROLE").startsWith("ROLE primary 0 "));
        Guard third;
        QVERIFY(third.line("ROLE").startsWith("ROLE secondary 3 "));
        QVERIFY(third.finish());
        QVERIFY(next.quit());
        QVERIFY(first.quit());
    }

    void messagesReachThePrimaryOnce()
    {
        Guard primary;
        QVERIFY(primary.line("ROLE").startsWith("ROLE primary"));
        const QString path = QStringLiteral("/home/ünï/runs/day 1.swk");
        Guard first(
            { QStringLiteral("send:") + path, QStringLiteral("send:second"), QStringLiteral("send:") });
        QCOMPARE(first.line("SENT"), QByteArray("SENT 1"));
        QCOMPARE(first.line("SENT"), QByteArray("SENT 1")); // same connection, no new init
        QCOMPARE(first.line("SENT"), QByteArray("SENT 0")); // an empty message is never acknowledged
        QVERIFY(first.finish());
        Guard second({ QStringLiteral("send:from two") });
        QCOMPARE(second.line("SENT"), QByteArray("SENT 1"));
        QVERIFY(second.finish());

        QCOMPARE(primary.line("MSG"), "MSG 1 " + path.toUtf8().toHex());
        QCOMPARE(primary.line("MSG"), "MSG 1 " + QByteArray("second").toHex());
        QCOMPARE(primary.line("MSG"), "MSG 2 " + QByteArray("from two").toHex());
        primary.drain();
        // Three of the four sends arrive; the empty one raises no signal.
        QCOMPARE(primary.linesWith("MSG").size(), 3);
        QVERIFY(primary.quit());
    }

    void independentPeer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QVariantList>("acks");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("delivered");
        const QVariant ack = 10, none = QVariant::fromValue(nullptr);
        QTest::newRow("good frames") << "good" << QVariantList { ack, ack, ack, ack, ack, ack } << false << 2;
        QTest::newRow("wrong block name") << "badname" << QVariantList { ack, none } << true << 0;
        QTest::newRow("wrong checksum") << "badsum" << QVariantList { ack, none } << true << 0;
        if (geteuid() == 0) // a child that switches its user id
            QTest::newRow("another user") << "otheruid" << QVariantList { none } << true << 0;
    }
    void independentPeer()
    {
        QFETCH(QString, mode);
        QFETCH(QVariantList, acks);
        QFETCH(bool, closed);
        QFETCH(int, delivered);
        Guard primary;
        QVERIFY(primary.line("ROLE").startsWith("ROLE primary"));

        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(quvarin::test::python(),
            { quvarin::test::supportFile(QStringLiteral("single_instance_peer.py")),
                SingleApplicationPrivate::serverPath(), mode, QStringLiteral("65534") });
        QVERIFY(peer.waitForFinished(30000));
        QCOMPARE(peer.exitCode(), 0);
        const QJsonObject result = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
        QCOMPARE(result.value(QStringLiteral("acks")).toArray().toVariantList(), acks);
        QCOMPARE(result.value(QStringLiteral("closed")).toBool(), closed);

        primary.drain();
        const QList<QByteArray> messages = primary.linesWith("MSG");
        QCOMPARE(messages.size(), delivered);
        if (delivered == 2) {
            QCOMPARE(messages[0], "MSG 7 " + QByteArray("/tmp/first file.swk").toHex());
            QCOMPARE(messages[1], "MSG 7 " + QByteArray("second message, no new init").toHex());
        }
        QVERIFY(primary.quit());
    }

    void inconsistentBlockIsReinitialised()
    {
        QSharedMemory block(SingleApplicationPrivate::sharedMemoryKey());
        QVERIFY(block.create(int(sizeof(InstancesInfo))));
        QVERIFY(block.lock());
        auto *info = static_cast<InstancesInfo *>(block.data());
        info->primary = 1;
        info->primaryPid = QCoreApplication::applicationPid();
        // XOR with a non-zero constant changes the value whatever it was, for example 0x1234
        // becomes 0x486e, so the stored checksum is surely wrong.
        info->checksum = quint16(qChecksum(static_cast<const char *>(block.constData()), 144) ^ 0x5a5a);
        QVERIFY(block.unlock());

        QElapsedTimer timer;
        timer.start();
        // A plain QProcess because Guard forwards stderr, and the warning text is read from there
        // below.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--guard-child") });
        QVERIFY(child.waitForReadyRead(30000));
        // The child must have waited out the 5 s before taking over; the timer started before the
        // child did, so its start-up time counts too.
        QVERIFY(timer.elapsed() >= 5000);
        QVERIFY(child.readLine().startsWith("ROLE primary 0"));
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(15000));
        QVERIFY(child.readAllStandardError().contains(
            "Shared memory block has been in an inconsistent state from more than 5s. "
            "Assuming primary instance failure."));
        block.detach();
    }

    void killedPrimaryIsTakenOver()
    {
        Guard crashed;
        QVERIFY(crashed.line("ROLE").startsWith("ROLE primary"));
        crashed.process().kill(); // SIGKILL: no destructor releases the claim
        // The process must really be gone before next looks at the block.
        QVERIFY(crashed.process().waitForFinished(5000));

        Guard next;
        QVERIFY(
            next.line("ROLE").startsWith("ROLE primary 0 " + QByteArray::number(next.process().processId())));
        Guard secondary({ QStringLiteral("send:after the take-over") });
        QVERIFY(secondary.line("ROLE").startsWith("ROLE secondary"));
        QCOMPARE(secondary.line("SENT"), QByteArray("SENT 1"));
        QVERIFY(next.line("MSG").endsWith(QByteArray("after the take-over").toHex()));
        QVERIFY(secondary.finish());
        QVERIFY(next.quit());
    }

    void userNameIsCutTo127Bytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        // The field holds 127 bytes and a closing zero: a name of 127 fits exactly, one of 200 is
        // cut.
        QTest::newRow("short") << "teacher" << QByteArray("teacher");
        QTest::newRow("127") << QString(127, 'a') << QByteArray(127, 'a');
        QTest::newRow("200") << QString(200, 'b') << QByteArray(127, 'b');
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void userNameIsCutTo127Bytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        InstancesInfo block;
        // With 0x7f everywhere, a name stored without its closing zero would read on into the
        // filler, and the two checksum bytes must still give 0x7f7f.
        std::memset(&block, 0x7f, sizeof block);
        SingleApplicationPrivate::setPrimaryUser(block, name);
        QCOMPARE(QByteArray(block.primaryUser), stored);
        QCOMPARE(block.checksum, quint16(0x7f7f)); // nothing beyond the field is touched
    }

    void peerUidCheck()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // Both ends of a socketpair belong to this process, so its own uid matches and uid + 1
        // does not.
        QVERIFY(SingleApplicationPrivate::peerHasUid(pair[0], ::geteuid()));
        QVERIFY(!SingleApplicationPrivate::peerHasUid(pair[0], ::geteuid() + 1));
        ::close(pair[0]);
        ::close(pair[1]);
        // A closed descriptor and -1 make the lookup fail, and a failed lookup must count as no
        // match.
        QVERIFY(!SingleApplicationPrivate::peerHasUid(pair[0], ::geteuid()));
        QVERIFY(!SingleApplicationPrivate::peerHasUid(-1, ::geteuid()));
    }

    void systemNamesArePerUser()
    {
        QVERIFY(SingleApplicationPrivate::sharedMemoryKey().endsWith(
            QLatin1Char('_') + QString::number(geteuid())));
        QCOMPARE(SingleApplicationPrivate::serverPath(),
            QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/Quvarin_APP_Share"));
    }

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

// The macro defines main; renamed to runTests, it leaves room for the main below, which first
// decides between child and test run.
#define main runTests
QUVARIN_TEST_MAIN(TestSingleApplication)
#undef main

int main(int argc, char **argv)
{
    if (argc >= 2 && !std::strcmp(argv[1], "--guard-child"))
        return guardChild(argc, argv);
    return runTests(argc, argv);
}

#include "tst_singleapplication.moc"
