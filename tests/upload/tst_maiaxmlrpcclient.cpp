/*
 * Checks the XML-RPC client over real HTTP on loopback: what it puts on the wire, how it reads
 * answers, and how it reports faults, broken transfers and oversized replies. A python peer serves
 * the calls and records each request, while an XmlRpcReceiver holds what the client's response and
 * fault slots were given. A test waits until its peer listens, makes the call and then runs the
 * event loop until a signal arrives. Peer records are waited for separately, because they may come
 * later than the HTTP reply.
 */
#include "testmain.h"
#include "peakmemory.h"
#include "pythonpeer.h"
#include "xmlrpcreceiver.h"

#include "upload/xmlrpc/maiaobject.h"
#include "upload/xmlrpc/maiaxmlrpcclient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QThread>
#include <QTimeZone>

#include <memory>

using namespace quvarin::test;

namespace
{

// Milliseconds a wait may last before the test fails. The QTRY macros return as soon as the
// condition holds, so a large value costs time only in a failing run.
constexpr int Patience = 60000;
// Slot names written the way the SLOT macro would spell them: the leading 1 marks a slot, and the
// argument types carry no spaces or names. A change to the receiver's signatures must be repeated
// here, since the compiler does not check these texts.
const char *const ResponseSlot = "1onResponse(QVariant&,QNetworkReply*)";
const char *const FaultSlot = "1onFault(int,QString,QNetworkReply*)";

// A python3 peer of tests/support/xmlrpc_peer.py on 127.0.0.1, with the JSON lines it recorded.
class Peer : public PythonPeer
{
public:
    explicit Peer(const QStringList &arguments)
        : PythonPeer(QStringLiteral("xmlrpc_peer.py"), arguments)
    {
    }
};

// A port on 127.0.0.1 that nobody listens on.
int closedPort()
{
    // Listening without a port number lets the system pick a free one. The server closes as it
    // goes out of scope, after serverPort() was read, so a connection to the returned port is
    // refused as long as nothing else binds it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestMaiaXmlRpcClient : public QObject
{
    Q_OBJECT

private slots:
    // Sends eight arguments of different types and checks them twice: by the response, their
    // count, and by the types and values the peer decoded.
    void sendsEveryType()
    {
        Peer peer({ QStringLiteral("xmlrpc") });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        XmlRpcReceiver receiver;
        // Fixed offset of 3 * 3600 seconds east of UTC. The expected wire text keeps the local
        // clock time and ends in -3, so the sign there is the reverse of the one given here.
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(3 * 3600));
        // The byte array is given its length, 3, because the zero byte in the middle would
        // otherwise end it; the peer must see 97, 0, 98.
        const QVariantList args { QStringLiteral("Köln <&>"), -42, true, 2.5, QByteArray("a\0b", 3), start,
            QVariantList { 1, QStringLiteral("x") }, QVariantMap { { QStringLiteral("k"), 7 } } };
        QNetworkReply *reply
            = client.call(QStringLiteral("record"), args, &receiver, ResponseSlot, &receiver, FaultSlot);

        // signals_() moves on a response as well as on a fault, so an unexpected fault ends the
        // wait at once and the next line shows it.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
        QCOMPARE(receiver.responses, 1);
        QCOMPARE(receiver.value, QVariant(args.size()));
        QCOMPARE(receiver.reply, reply);
        QTRY_COMPARE_WITH_TIMEOUT(peer.records().size(), 1, Patience);
        const QJsonArray expected = QJsonDocument::fromJson(R"([
            ["str", "Köln <&>"], ["int", -42], ["bool", true], ["float", 2.5], ["Binary", [97, 0, 98]],
            ["DateTime", "2024-03-05T14:07:09-3"],
            ["list", [["int", 1], ["str", "x"]]], ["dict", {"k": ["int", 7]}]
        ])")
                                        .array();
        QCOMPARE(peer.records().first().value(QStringLiteral("args")).toArray(), expected);
    }

    void decodesTheServersValues()
    {
        Peer peer({ QStringLiteral("xmlrpc") });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        XmlRpcReceiver receiver;
        client.call(QStringLiteral("sample"), {}, &receiver, ResponseSlot, &receiver, FaultSlot);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
        QCOMPARE(receiver.responses, 1);
        // The date is built without a zone, so it stands for local time, and the bytes keep their
        // trailing zero through the explicit length 3.
        const QVariantMap expected { { QStringLiteral("ok"), true }, { QStringLiteral("n"), -3 },
            { QStringLiteral("x"), 2.5 },
            { QStringLiteral("when"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) },
            { QStringLiteral("items"), QVariantList { 1, QStringLiteral("two") } },
            { QStringLiteral("raw"), QByteArray("hi\0", 3) } };
        QCOMPARE(receiver.value.toMap(), expected);
    }

    void serverFault()
    {
        Peer peer({ QStringLiteral("xmlrpc") });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        XmlRpcReceiver receiver;
        QNetworkReply *reply = client.call(QStringLiteral("fail"), { 7, QStringLiteral("Wrong password") },
            &receiver, ResponseSlot, &receiver, FaultSlot);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
        QCOMPARE(receiver.faults, 1);
        QCOMPARE(receiver.code, 7);
        QCOMPARE(receiver.text, QStringLiteral("Wrong password"));
        QCOMPARE(receiver.reply, reply);
        // An XML-RPC fault travels in an ordinary HTTP answer, so the network layer saw no error;
        // this tells it apart from the transport faults below.
        QCOMPARE(receiver.error, QNetworkReply::NoError);
    }

    // Both rows get an HTTP answer whose body cannot be used. The expected text is only a
    // beginning, since the parser's own words may follow it.
    void requestAndMalformedReplies_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("not xml") << "notxml" << -32700 << "parse error: response not well formed at line 1: ";
        QTest::newRow("not xml-rpc") << "notrpc" << -32600
                                     << "parse error: invalid xml-rpc. not conforming to spec.";
    }

    void requestAndMalformedReplies()
    {
        QFETCH(QString, mode);
        QFETCH(int, code);
        QFETCH(QString, text);
        Peer peer({ QStringLiteral("raw"), mode });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        XmlRpcReceiver receiver;
        const QVariantList args { QStringLiteral("pupil"), QStringLiteral("sécret") };
        client.call(QStringLiteral("ValidateUser"), args, &receiver, ResponseSlot, &receiver, FaultSlot);

        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
        QCOMPARE(receiver.faults, 1);
        QCOMPARE(receiver.code, code);
        QVERIFY2(receiver.text.startsWith(text), qPrintable(receiver.text));
        QTRY_COMPARE_WITH_TIMEOUT(peer.records().size(), 1, Patience);
        const QJsonObject request = peer.records().first();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/"));
        QCOMPARE(request.value(QStringLiteral("userAgent")).toString(), QStringLiteral("libmaia/0.2"));
        QCOMPARE(request.value(QStringLiteral("contentType")).toString(), QStringLiteral("text/xml"));
        // The bytes as they are: nothing is inflated behind the size limit.
        QCOMPARE(request.value(QStringLiteral("acceptEncoding")).toString(), QStringLiteral("identity"));
        // The body is compared with what MaiaObject builds from the same arguments, so this shows
        // that the client sends that document unchanged, the accented letter included; the
        // encoding of the types is checked in sendsEveryType().
        MaiaObject document;
        QCOMPARE(request.value(QStringLiteral("body")).toString(),
            document.prepareCall(QStringLiteral("ValidateUser"), args));
    }

    // An empty argument list means that no peer is started and the call goes to a closed port.
    void transportFaults_data()
    {
        QTest::addColumn<QStringList>("peerArguments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error"); // -1: any error, -2: an error or none
        QTest::newRow("closed port") << QStringList() << "Connection refused"
                                     << int(QNetworkReply::ConnectionRefusedError);
        QTest::newRow("no POST") << QStringList { QStringLiteral("plain") }
                                 << "server replied: Unsupported method" << -1;
        QTest::newRow("silent server")
            << QStringList { QStringLiteral("raw"), QStringLiteral("silent") }
            << "The server did not answer in time." << int(QNetworkReply::OperationCanceledError);
        // A byte every 200 ms never lets the inactivity limit strike: the call's deadline does.
        QTest::newRow("trickling server") << QStringList { QStringLiteral("raw"), QStringLiteral("trickle") }
                                          << "The server did not answer in time."
                                          << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("huge answer") << QStringList { QStringLiteral("raw"), QStringLiteral("huge") }
                                     << "The server's answer is too large."
                                     << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("huge answer, unannounced")
            << QStringList { QStringLiteral("raw"), QStringLiteral("hugeunsized") }
            << "The server's answer is too large." << -2;
        // Zeros without end as fast as loopback goes: counted as read, they stop at the limit.
        QTest::newRow("endless answer") << QStringList { QStringLiteral("raw"), QStringLiteral("endless") }
                                        << "The server's answer is too large."
                                        << int(QNetworkReply::OperationCanceledError);
        // 1 GiB of zeros in 1 MiB of gzip, sent compressed although nobody asked for it.
        QTest::newRow("compressed answer") << QStringList { QStringLiteral("raw"), QStringLiteral("gzipbomb") }
                                           << "The server's answer came in an encoding that was not asked for."
                                           << int(QNetworkReply::OperationCanceledError);
    }

    void transportFaults()
    {
        QFETCH(QStringList, peerArguments);
        QFETCH(QString, text);
        QFETCH(int, error);
        std::unique_ptr<Peer> peer;
        QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()));
        if (!peerArguments.isEmpty()) {
            peer = std::make_unique<Peer>(peerArguments);
            QVERIFY(peer->listening());
            url = peer->url();
        }
        MaiaXmlRpcClient client(url);
        // The defaults are checked before they are replaced: 60 s of inactivity, 120 s for a whole
        // call, and 4 * 1024 * 1024 = 4194304 bytes for a reply.
        QCOMPARE(client.transferTimeout(), 60000);
        QCOMPARE(client.callDeadline(), 120000);
        QCOMPARE(client.maxReplyBytes(), qint64(4 * 1024 * 1024));
        // Short limits keep the rows quick: the silent server runs into the first after about 1 s,
        // the trickling one only into the second after about 3 s. The size limit keeps its
        // default.
        client.setTransferTimeout(1000);
        client.setCallDeadline(3000);
        XmlRpcReceiver receiver;
        // Measured before the call, so that the difference taken at the end covers this call and
        // not the memory earlier rows used.
        QVERIFY(PeakMemory::reset());
        const qint64 before = PeakMemory::bytes();
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply = client.call(QStringLiteral("StopExperiment"), { QStringLiteral("17") },
            &receiver, ResponseSlot, &receiver, FaultSlot);
        QPointer<QNetworkReply> alive = reply;
        // The GUI thread is busy elsewhere while the answer comes: what the network layer reads
        // meanwhile must wait for it, not pile up.
        QThread::msleep(500);

        QTRY_COMPARE_WITH_TIMEOUT(receiver.signals_(), 1, Patience);
        // Far above the 3 s deadline but well below Patience, so a call that outlives its limits
        // by much does not pass.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(receiver.faults, 1);
        QCOMPARE(receiver.code, -32300);
        QVERIFY2(receiver.text.contains(text), qPrintable(receiver.text));
        QCOMPARE(receiver.reply, reply);
        // Nothing was inflated or piled up beyond the limit.
        QVERIFY2(PeakMemory::bytes() - before < 256 * 1024 * 1024,
            qPrintable(QString::number(PeakMemory::bytes() - before)));
        // A large answer may have arrived whole before its size was seen: then only its fault counts.
        if (error != -2)
            QVERIFY(receiver.error != QNetworkReply::NoError);
        if (error >= 0)
            QCOMPARE(int(receiver.error), error);
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), Patience);
    }

    // Two calls are open at the same time and the later one is answered first. Each receiver must
    // get its own reply, so answers cannot be matched by the order of the calls.
    void repliesInOppositeOrderReachTheirOwnReceivers()
    {
        Peer peer({ QStringLiteral("xmlrpc") });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        XmlRpcReceiver first;
        XmlRpcReceiver second;
        XmlRpcReceiver releaser;
        // The first call waits on the server until the third one releases it.
        QNetworkReply *firstReply = client.call(QStringLiteral("wait"),
            { QStringLiteral("gate"), QStringLiteral("first") }, &first, ResponseSlot, &first, FaultSlot);
        QNetworkReply *secondReply = client.call(QStringLiteral("record"), { QStringLiteral("second") },
            &second, ResponseSlot, &second, FaultSlot);

        QTRY_COMPARE_WITH_TIMEOUT(second.signals_(), 1, Patience);
        QCOMPARE(second.responses, 1);
        // The record method answers with the number of its arguments, here one.
        QCOMPARE(second.value, QVariant(1));
        QCOMPARE(second.reply, secondReply);
        QCOMPARE(first.signals_(), 0);

        client.call(QStringLiteral("release"), { QStringLiteral("gate"), QStringLiteral("third") }, &releaser,
            ResponseSlot, &releaser, FaultSlot);
        QTRY_COMPARE_WITH_TIMEOUT(first.signals_(), 1, Patience);
        QCOMPARE(first.responses, 1);
        QCOMPARE(first.value, QVariant(QStringLiteral("first")));
        QCOMPARE(first.reply, firstReply);
        QTRY_COMPARE_WITH_TIMEOUT(releaser.responses, 1, Patience);
        QCOMPARE(second.signals_(), 1);
    }

    // An address that does not parse, here one with an unclosed bracket, must leave the former one
    // in place, and calls must still reach it.
    void invalidUrlKeepsTheEndpoint()
    {
        Peer peer({ QStringLiteral("xmlrpc") });
        QVERIFY(peer.listening());
        MaiaXmlRpcClient client(peer.url());
        client.setUrl(QUrl(QStringLiteral("http://[::1")));
        QCOMPARE(client.url(), peer.url());
        XmlRpcReceiver receiver;
        client.call(QStringLiteral("record"), {}, &receiver, ResponseSlot, &receiver, FaultSlot);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.responses, 1, Patience);
    }

    // Checks the constructor's user agent and a response slot that does not exist: the call must
    // still go out, and its fault must still reach the valid fault slot.
    void userAgentAndSlotsThatDoNotConnect()
    {
        Peer peer({ QStringLiteral("raw"), QStringLiteral("notrpc") });
        QVERIFY(peer.listening());
        auto *client = new MaiaXmlRpcClient(peer.url(), QStringLiteral("Quvarin test"));
        XmlRpcReceiver receiver;
        // Has to be set up before the call that warns. QtTest also fails the test when an
        // announced message does not come, so this checks the warning.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("cannot connect the response slot")));
        client->call(QStringLiteral("M"), {}, &receiver, "1noSuchSlot()", &receiver, FaultSlot);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.faults, 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(peer.records().size(), 1, Patience);
        QCOMPARE(peer.records().first().value(QStringLiteral("userAgent")).toString(),
            QStringLiteral("Quvarin test"));
        delete client;
        // The manager of this constructor has no parent; it goes with the client.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QUVARIN_TEST_MAIN(TestMaiaXmlRpcClient)
#include "tst_maiaxmlrpcclient.moc"
