// The MIME builder's encodings and the SMTP reply reader, without a relay.
#include "testmain.h"

#include "shell/smtp/mimemessage.h"
#include "shell/smtp/smtpclient.h"

#include <QRegularExpression>

namespace
{

// Undoes what encodeHeaderText wrote: folds removed, encoded words decoded and joined.
QString decodeHeaderText(const QByteArray &encoded)
{
    QByteArray unfolded = encoded;
    // A fold is the line break only; the blank after it belongs to the text and stays. Between
    // encoded words that blank is dropped later, because only their payloads are collected.
    unfolded.replace("\r\n ", " ");
    // Text sent in plain form carries no encoded word, so unfolding is all there is to undo.
    if (!unfolded.startsWith("=?"))
        return QString::fromLatin1(unfolded);
    // The payloads are gathered as bytes and read as UTF-8 once at the end, so a character whose
    // bytes were spread over two words would still come out whole here.
    QByteArray text;
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    auto words = word.globalMatch(QString::fromLatin1(unfolded));
    while (words.hasNext())
        text += QByteArray::fromBase64(words.next().captured(1).toLatin1());
    return QString::fromUtf8(text);
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name plus _data; the last
// test has no rows and runs once.
class TestSmtpMessage : public QObject
{
    Q_OBJECT

private slots:
    void headerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encoded");

        QTest::newRow("short ASCII") << QStringLiteral("G shared Quvarin experiment with Temperature") << false;
        // 200 letters without a blank offer no place to fold, so plain form would break the 78
        // character limit and encoding is the way out.
        QTest::newRow("long ASCII") << QString(200, QLatin1Char('a')) << true;
        // With its line breaks removed this is 32 characters of ordinary ASCII on one line, so it
        // stays plain and the Bcc text is just part of the value.
        QTest::newRow("CR LF injection")
            << QStringLiteral("Hi\r\nBcc: spy@evil.test.invalid\r\n\r\nbody") << false;
        // Plain ASCII, but a mail reader would decode it if it were sent as it stands; encoding it
        // brings back the literal text.
        QTest::newRow("looks encoded") << QStringLiteral("=?UTF-8?B?YWJj?=") << true;
        QTest::newRow("accents") << QStringLiteral("Grüße aus der Ærø-Schule") << true;
        // Each character takes three bytes in UTF-8, so 40 make 120 bytes or 160 base64
        // characters, more than one line can hold.
        QTest::newRow("CJK across words") << QString(40, QChar(0x65E5)) << true;
        QTest::newRow("surrogate pairs across words") << QString::fromUtf8("🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪🧪") << true;
        QTest::newRow("tab") << QStringLiteral("a\tb") << true;
    }
    // One logical line of ASCII, short physical lines, and back to the text without line breaks.
    void headerText()
    {
        QFETCH(QString, text);
        QFETCH(bool, encoded);
        const QByteArray out = CMimeMessage::encodeHeaderText(text, 9);

        QCOMPARE(out.startsWith("=?UTF-8?B?"), encoded);
        for (const QByteArray &line : out.split('\n')) {
            // Splitting at the line feed leaves the carriage return on the line, so it counts
            // towards the 78.
            QVERIFY(line.size() <= 78);
            const QByteArray physical = line.endsWith('\r') ? line.chopped(1) : line;
            QVERIFY(!physical.contains('\r'));
        }
        // Each line break must be followed by a blank, which marks a continuation; without it the
        // next line would be read as a new header or as the end of the headers.
        QCOMPARE(out.count("\r\n"), out.count("\r\n "));
        for (const char c : out)
            QVERIFY(uchar(c) < 0x80);
        // Line breaks are deleted, not turned into blanks: "a\r\nb" is expected back as "ab".
        QString expected = text;
        expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        QCOMPARE(decodeHeaderText(out), expected);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("none") << QString() << QByteArray("<a@b.invalid>");
        QTest::newRow("plain") << QStringLiteral("Lab 3") << QByteArray("\"Lab 3\" <a@b.invalid>");
        // Only the quote and the backslash need escaping; inside the quotes the comma and the
        // angle brackets lose their special meaning.
        QTest::newRow("specials quoted")
            << QStringLiteral("A \"B\" \\ <c>, d") << QByteArray("\"A \\\"B\\\" \\\\ <c>, d\" <a@b.invalid>");
        QTest::newRow("line break removed") << QStringLiteral("A\r\nB") << QByteArray("\"AB\" <a@b.invalid>");
        // An encoded word must stand outside quotes, where mail readers would not decode it. The
        // address follows on a folded line.
        QTest::newRow("non-ASCII in one word")
            << QStringLiteral("Grüße") << QByteArray("=?UTF-8?B?R3LDvMOfZQ==?=\r\n <a@b.invalid>");
    }
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        QCOMPARE(CMimeMessage::encodeAddress({ QStringLiteral("a@b.invalid"), name }, 6), expected);
    }

    // A line break in an address would end the SMTP command and start another one, and an angle
    // bracket would clash with the pair that encloses the address.
    void envelopeAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "teacher@school.invalid" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("CR") << "a@b.invalid\rRCPT TO:<c@d.invalid" << false;
        QTest::newRow("LF") << "a@b.invalid\nQUIT" << false;
        QTest::newRow("angle open") << "a<b@c.invalid" << false;
        QTest::newRow("angle close") << "a@b.invalid>" << false;
    }
    void envelopeAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // The extra parentheses keep the comma inside the braces from being taken as a separator
        // of macro arguments.
        QCOMPARE((CMailAddress { address, QString() }.isValid()), valid);
    }

    void base64Lines_data()
    {
        QTest::addColumn<int>("size");
        // 57 bytes give exactly 76 characters, one full line, so 56, 57 and 58 surround the first
        // wrap and 114 and 115 the second. 1 and 2 bring padding.
        for (int size : { 0, 1, 2, 3, 56, 57, 58, 114, 115, 1000, 65537 })
            QTest::addRow("%d bytes", size) << size;
    }
    // The same bytes as Qt's encoder, in lines of 76 characters and CR LF.
    void base64Lines()
    {
        QFETCH(int, size);
        QByteArray data(size, '\0');
        // The i / 7 term keeps the pattern from repeating every 256 bytes, so misplaced blocks
        // would show.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 37 + i / 7);
        // Starting with a byte already in the buffer shows that the encoder appends and does not
        // overwrite.
        QByteArray out = "x";
        CMimeMessage::appendBase64Lines(out, data);

        QVERIFY(out.startsWith('x'));
        out.remove(0, 1);
        QCOMPARE(out.isEmpty(), size == 0);
        QVERIFY(out.isEmpty() || out.endsWith("\r\n"));
        const QList<QByteArray> lines = out.split('\n');
        // The piece after the last line feed is empty and is left out; 77 is 76 characters plus
        // the carriage return.
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(lines.at(i).size() <= 77 && lines.at(i).endsWith('\r'));
        QCOMPARE(out.replace("\r\n", ""), data.toBase64());
    }

    // In SMTP a line holding a single dot ends the message, so a line that begins with a dot gets
    // a second one, which the receiver removes.
    void dotStuffing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("stuffed");
        QTest::newRow("nothing to do") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("first line") << QByteArray(".a\r\n") << QByteArray("..a\r\n");
        QTest::newRow("lone dot line") << QByteArray("a\r\n.\r\nb\r\n") << QByteArray("a\r\n..\r\nb\r\n");
        QTest::newRow("two dots") << QByteArray("a\r\n..b\r\n") << QByteArray("a\r\n...b\r\n");
        QTest::newRow("dot inside a line") << QByteArray("a.b\r\n") << QByteArray("a.b\r\n");
        // The line end is added as well, so that the closing dot can stand on a line of its own.
        QTest::newRow("missing end") << QByteArray("a\r\n.") << QByteArray("a\r\n..\r\n");
    }
    void dotStuffing()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, stuffed);
        QCOMPARE(dotStuffed(message), stuffed);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("codes");
        // The text of each reply, as a refusal would be shown.
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<bool>("malformed");

        using Texts = QList<QByteArray>;
        QTest::newRow("greeting") << QByteArray("220 relay ESMTP\r\n") << QList<int> { 220 }
                                  << Texts { "relay ESMTP" } << false;
        // A hyphen after the code means more lines follow and a blank marks the last, so three
        // lines give one code, with their texts joined by blanks.
        QTest::newRow("multi-line") << QByteArray("250-relay\r\n250-SIZE 10\r\n250 AUTH LOGIN\r\n")
                                    << QList<int> { 250 } << Texts { "relay SIZE 10 AUTH LOGIN" } << false;
        QTest::newRow("two replies, bare code")
            << QByteArray("334 VXNlcm5hbWU6\r\n235\r\n") << QList<int> { 334, 235 }
            << Texts { "VXNlcm5hbWU6", "" } << false;
        QTest::newRow("refusal over two lines")
            << QByteArray("550-5.1.1 Recipient address rejected:\r\n550 mailbox unavailable\r\n")
            << QList<int> { 550 } << Texts { "5.1.1 Recipient address rejected: mailbox unavailable" }
            << false;
        QTest::newRow("bare line feeds")
            << QByteArray("220 a\n250 b\n") << QList<int> { 220, 250 } << Texts { "a", "b" } << false;
        // Without a line end this is neither a reply nor an error; the reader just waits for more.
        QTest::newRow("incomplete") << QByteArray("220 relay") << QList<int> {} << Texts {} << false;
        QTest::newRow("no code") << QByteArray("hello\r\n") << QList<int> {} << Texts {} << true;
        QTest::newRow("short code") << QByteArray("25\r\n") << QList<int> {} << Texts {} << true;
        QTest::newRow("bad separator") << QByteArray("220xrelay\r\n") << QList<int> {} << Texts {} << true;
        QTest::newRow("codes differ")
            << QByteArray("250-a\r\n251 b\r\n") << QList<int> {} << Texts {} << true;
        QTest::newRow("line too long") << "250 " + QByteArray(CSmtpReplyReader::kMaxLine, 'x') + "\r\n"
                                       << QList<int> {} << Texts {} << true;
        // The limit must apply before a line feed arrives, or a peer that sends none could make
        // the buffer grow without end.
        QTest::newRow("unfinished line too long")
            << "250 " + QByteArray(CSmtpReplyReader::kMaxLine, 'x') << QList<int> {} << Texts {} << true;
        // The lines are well formed and share one code, so it is size that makes this reply
        // malformed. The loop follows kMaxReply if that changes.
        QByteArray huge;
        while (huge.size() <= CSmtpReplyReader::kMaxReply)
            huge += "250-" + QByteArray(1000, 'y') + "\r\n";
        QTest::newRow("reply too large") << huge + "250 end\r\n" << QList<int> {} << Texts {} << true;
    }
    // Fed whole and byte by byte, the same replies.
    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, codes);
        QFETCH(QList<QByteArray>, texts);
        QFETCH(bool, malformed);
        for (const bool byteByByte : { false, true }) {
            CSmtpReplyReader reader;
            QList<int> read;
            QList<QByteArray> readTexts;
            bool sawMalformed = false;
            const int step = byteByByte ? 1 : bytes.size();
            for (int at = 0; at < bytes.size() && !sawMalformed; at += step) {
                reader.append(bytes.mid(at, step));
                // One append can complete several replies, as with 334 and 235 fed whole, so the
                // reader is drained until it has no further reply.
                for (;;) {
                    int code = 0;
                    const CSmtpReplyReader::Result result = reader.next(&code);
                    if (result == CSmtpReplyReader::Reply) {
                        read << code;
                        // The text call names no reply, so it is read before the next one is
                        // fetched.
                        readTexts << reader.text();
                    }
                    sawMalformed = result == CSmtpReplyReader::Malformed;
                    if (result != CSmtpReplyReader::Reply)
                        break;
                }
            }
            QCOMPARE(read, codes);
            QCOMPARE(readTexts, texts);
            QCOMPARE(sawMalformed, malformed);
        }
    }

    // Steps out of order and waits after a failure end at once, without touching the network.
    void clientRefusesStepsOutOfOrder()
    {
        // No connection is started, so login comes too early and must report its failure before it
        // returns; no event loop runs before the count is checked.
        CSmtpClient client(QStringLiteral("127.0.0.1"), 9);
        QSignalSpy failed(&client, &CSmtpClient::failed);
        client.login(QStringLiteral("user"), QStringLiteral("key"));
        QCOMPARE(failed.count(), 1);
        QVERIFY(client.hasFailed());
        QVERIFY(!client.waitForReadyConnected(60000));
        QVERIFY(!client.waitForAuthenticated(60000));
        QVERIFY(!client.waitForMailSent(60000));
        // The three waits return false without reporting the same failure again.
        QCOMPARE(failed.count(), 1);
    }
};

QUVARIN_TEST_MAIN(TestSmtpMessage)
#include "tst_smtpmessage.moc"
