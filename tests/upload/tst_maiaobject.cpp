/*
 * Pins how MaiaObject turns Qt values into XML-RPC text and back, and how a server's reply ends as
 * either a response or a fault. Rows hold plain XML text; small helpers turn it into DOM elements
 * and back, so a failed comparison shows readable text. The encoding and decoding tests use the
 * static conversions alone. The reply tests create a call object on the heap, connect both its
 * signals to a receiver and hand it a document; the object emits one signal and destroys itself,
 * so it must not be used or deleted afterwards.
 */
#include "testmain.h"
#include "xmlrpcreceiver.h"

#include "upload/xmlrpc/maiafault.h"
#include "upload/xmlrpc/maiaobject.h"

#include <QBitArray>
#include <QDomDocument>
#include <QPointer>
#include <QTimeZone>

namespace
{

// One element on one line, without indentation.
QString compact(const QDomElement &element)
{
    // toXml answers a value it cannot encode with a null element. The marker lets a row expect
    // that outcome and keeps it apart from an element that is merely empty.
    if (element.isNull())
        return QStringLiteral("(null)");
    QDomDocument doc;
    // The element belongs to another document, so a deep copy is imported before it is appended;
    // without the deep flag the children would be lost.
    doc.appendChild(doc.importNode(element, true));
    // An indent of -1 adds no whitespace at all, while 0 would still break the text into lines.
    return doc.toString(-1).trimmed();
}

// Reads one value from XML text. Broken test input yields a text rather than an invalid QVariant,
// because many rows expect an invalid one and a typing mistake in their XML would otherwise pass
// as success.
QVariant decode(const QString &xml)
{
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QStringLiteral("(test input not well formed)");
    return MaiaObject::fromXml(doc.documentElement());
}

// Builds a value nested to the given depth, counting the innermost int as a level: 1 gives the
// bare int, 3 gives an array in an array around it. nestedLists counts the same way, so the two
// can be compared for equal levels.
QString nestedArrays(int levels)
{
    QString xml = QStringLiteral("<value><int>7</int></value>");
    for (int i = 1; i < levels; ++i)
        xml = QStringLiteral("<value><array><data>%1</data></array></value>").arg(xml);
    return xml;
}

// The decoded counterpart of nestedArrays: each level above the first wraps the value in a list of
// one entry. The innermost value is a parameter so that a row can expect either the number or an
// invalid value at the bottom.
QVariant nestedLists(int levels, const QVariant &innermost)
{
    QVariant value = innermost;
    for (int i = 1; i < levels; ++i)
        value = QVariantList { value };
    return value;
}

} // namespace

class TestMaiaObject : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others. The encoding rows call the static toXml without a
    // call object of their own, so without this step the row on control characters would depend on
    // which tests had run earlier.
    void initTestCase()
    {
        // Constructing a call object sets the process-wide policy for invalid characters.
        delete new MaiaObject;
    }

    // Compares whole documents, so the one-space indent, the line breaks and the final newline are
    // all part of what is checked. A QString argument travels as a string even when it holds
    // digits.
    void callDocumentLayout()
    {
        MaiaObject call;
        QCOMPARE(call.prepareCall(QStringLiteral("StopExperiment"), { QStringLiteral("17") }),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<methodCall>\n"
                           " <methodName>StopExperiment</methodName>\n"
                           " <params>\n"
                           "  <param>\n"
                           "   <value>\n"
                           "    <string>17</string>\n"
                           "   </value>\n"
                           "  </param>\n"
                           " </params>\n"
                           "</methodCall>\n"));
        // A call without arguments still carries a params element, written in its short empty
        // form.
        QCOMPARE(call.prepareCall(QStringLiteral("Ping"), {}),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<methodCall>\n"
                           " <methodName>Ping</methodName>\n"
                           " <params/>\n"
                           "</methodCall>\n"));
    }

    // Arguments are told apart by position alone. The 64-bit number and the string list cannot be
    // encoded, so each leaves an empty param; were they dropped, the fourth argument would arrive
    // as the second. The null QString in fourth place is encodable and becomes an empty string
    // element.
    void unencodableArgumentKeepsItsPlace()
    {
        MaiaObject call;
        const QString doc = call.prepareCall(QStringLiteral("M"),
            { 1, QVariant::fromValue<qlonglong>(5), QStringList { QStringLiteral("x") }, QString() });
        QVERIFY2(
            doc.contains(QLatin1String("  <param>\n   <value>\n    <int>1</int>\n   </value>\n  </param>\n"
                                       "  <param/>\n  <param/>\n"
                                       "  <param>\n   <value>\n    <string></string>\n")),
            qPrintable(doc));
    }

    void encoding_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("xml");
        // Takes the XML as UTF-8 bytes, which the row with the umlaut needs.
        const auto row = [](const char *name, const QVariant &value, const char *xml) {
            QTest::newRow(name) << value << QString::fromUtf8(xml);
        };
        row("true", true, "<value><boolean>1</boolean></value>");
        row("false", false, "<value><boolean>0</boolean></value>");
        row("int", -42, "<value><int>-42</int></value>");
        row("double whole", 3.0, "<value><double>3</double></value>");
        // Doubles are written with six significant digits, so 1234567 becomes 1.23457e+06 and its
        // last digit is lost on the way. Large and small magnitudes switch to exponent form.
        row("double large", 1234567.0, "<value><double>1.23457e+06</double></value>");
        row("double tenth", 0.1, "<value><double>0.1</double></value>");
        row("double small", 0.000012, "<value><double>1.2e-05</double></value>");
        row("string", QStringLiteral("Köln"), "<value><string>Köln</string></value>");
        row("empty string", QString(), "<value><string></string></value>");
        row("markup", QStringLiteral("a<b&c"), "<value><string>a&lt;b&amp;c</string></value>");
        // The literal is split after each escape because a hex escape takes every hex digit that
        // follows: "\x01b" would be one character, not two. The tab stays since XML allows it,
        // while 0x01 and 0x1f are not valid XML 1.0 characters.
        row("control characters dropped",
            QStringLiteral("a\x01"
                           "b\x1f"
                           "c\td"),
            "<value><string>abc\td</string></value>");
        // The explicit length of 7 keeps the zero byte and the 0xff after it; built from the bare
        // literal, the array would stop at "hello". Two groups of three bytes and one byte left
        // over give the two padding signs.
        row("base64", QByteArray("hello\0\xff", 7), "<value><base64>aGVsbG8A/w==</base64></value>");
        row("empty list", QVariantList(), "<value><array><data/></array></value>");
        // Unlike an argument of a call, a list entry that cannot be encoded leaves no gap: three
        // entries become two, and the string moves from index 2 to index 1.
        row("list skips unencodable", QVariantList { 1, QVariant(), QStringLiteral("s") },
            "<value><array><data><value><int>1</int></value><value><string>s</string></value></data></"
            "array></value>");
        // QVariantMap sorts its keys by character code, so the capital B (66) comes before a (97)
        // and b (98), whatever order they were inserted in.
        row("map in key order",
            QVariantMap {
                { QStringLiteral("b"), 1 }, { QStringLiteral("B"), 2 }, { QStringLiteral("a"), 3 } },
            "<value><struct>"
            "<member><name>B</name><value><int>2</int></value></member>"
            "<member><name>a</name><value><int>3</int></value></member>"
            "<member><name>b</name><value><int>1</int></value></member>"
            "</struct></value>");
        // A QDate alone has no encoding here, but its member is kept with the name and no value.
        row("map member without value", QVariantMap { { QStringLiteral("k"), QDate(2024, 1, 1) } },
            "<value><struct><member><name>k</name></member></struct></value>");
        // From here on the type decides, not the value: 5 would fit an int, yet as unsigned or
        // 64-bit it is refused. A caller has to convert such values to an encodable type first.
        row("invalid", QVariant(), "(null)");
        row("unsigned", QVariant(5u), "(null)");
        row("64-bit", QVariant(qlonglong(5)), "(null)");
        row("char", QVariant(QChar('x')), "(null)");
        row("string list", QStringList { QStringLiteral("x") }, "(null)");
        row("bit array", QBitArray(3), "(null)");
        row("date", QDate(2024, 3, 5), "(null)");
        row("time", QTime(14, 7, 9), "(null)");
        row("hash", QVariantHash { { QStringLiteral("k"), 1 } }, "(null)");
    }

    void encoding()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, xml);
        QCOMPARE(compact(MaiaObject::toXml(value)), xml);
    }

    // The suffix has the opposite sign to the usual UTC offset: a zone three hours ahead is
    // written -3, one five hours behind +5. Only whole hours are written and the rest is dropped
    // towards zero, so 19800 seconds give -5 and -12600 seconds give +3.
    void hourSuffix_data()
    {
        // A named zone, or a fixed offset in seconds when the name is empty.
        QTest::addColumn<QByteArray>("zoneName");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("UTC") << QByteArray() << 0 << "-0";
        QTest::newRow("three hours ahead") << QByteArray() << 3 * 3600 << "-3";
        QTest::newRow("five hours behind") << QByteArray() << -5 * 3600 << "+5";
        QTest::newRow("Moscow") << QByteArray("Europe/Moscow") << 0 << "-3";
        QTest::newRow("Bogota") << QByteArray("America/Bogota") << 0 << "+5";
        QTest::newRow("UTC by name") << QByteArray("UTC") << 0 << "-0";
        QTest::newRow("five and a half ahead") << QByteArray() << 5 * 3600 + 1800 << "-5";
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << 0 << "-5";
        QTest::newRow("three and a half behind") << QByteArray() << -(3 * 3600 + 1800) << "+3";
    }

    void hourSuffix()
    {
        QFETCH(QByteArray, zoneName);
        QFETCH(int, offset);
        QFETCH(QString, suffix);
        const QTimeZone zone = zoneName.isEmpty() ? QTimeZone(offset) : QTimeZone(zoneName);
        // A named zone is valid only if the system's time zone data knows it, so a machine without
        // that data fails here and not in a puzzling text comparison.
        QVERIFY(zone.isValid());
        // Goes through the whole day to show that the hour is written as it stands in the zone,
        // padded to two digits, and is not converted to UTC. Hour 7 at offset 3 gives
        // 2024-03-05T07:07:09-3.
        for (int hour = 0; hour < 24; ++hour) {
            const QDateTime time(QDate(2024, 3, 5), QTime(hour, 7, 9), zone);
            const QString expected
                = QStringLiteral("<value><dateTime.iso8601>2024-03-05T%1:07:09%2</dateTime.iso8601></value>")
                      .arg(hour, 2, 10, QLatin1Char('0'))
                      .arg(suffix);
            QCOMPARE(compact(MaiaObject::toXml(time)), expected);
        }
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QVariant>("expected");
        // The XML comes before the expected value here, the reverse of the encoding rows. An
        // expected QVariant() means that no value could be read.
        const auto row = [](const char *name, const char *xml, const QVariant &expected) {
            QTest::newRow(name) << QString::fromUtf8(xml) << expected;
        };
        // Element names are matched without regard to case, as the Boolean, VALUE and
        // DATETIME.ISO8601 rows also show.
        row("i4 upper case", "<value><I4>12</I4></value>", 12);
        row("int", "<value><int>-7</int></value>", -7);
        // A scalar that does not read as its type is no value: never 0 or false.
        row("int not a number", "<value><int>12abc</int></value>", QVariant());
        row("int too large", "<value><int>99999999999999999999</int></value>", QVariant());
        row("int empty", "<value><i4></i4></value>", QVariant());
        row("int fraction", "<value><int>1.5</int></value>", QVariant());
        row("int text", "<value><int>abc</int></value>", QVariant());
        row("double", "<value><double>-1.5e3</double></value>", -1500.0);
        row("double not a number", "<value><double>x1</double></value>", QVariant());
        row("double empty", "<value><double/></value>", QVariant());
        // Text that parses as a floating-point word or overflows is refused as well: 1e999 is past
        // the largest double, about 1.8e308, and must not turn into infinity.
        row("double nan", "<value><double>nan</double></value>", QVariant());
        row("double too large", "<value><double>1e999</double></value>", QVariant());
        // The words true and false count in either case shown here, as do 1 and 0. Other common
        // spellings, such as yes or 2, are unreadable rather than true.
        row("boolean TRUE", "<value><Boolean>TRUE</Boolean></value>", true);
        row("boolean 1", "<value><boolean>1</boolean></value>", true);
        row("boolean 0", "<value><boolean>0</boolean></value>", false);
        row("boolean false", "<value><boolean>false</boolean></value>", false);
        row("boolean yes", "<value><boolean>yes</boolean></value>", QVariant());
        row("boolean 2", "<value><boolean>2</boolean></value>", QVariant());
        row("boolean empty", "<value><boolean/></value>", QVariant());
        row("string", "<value><string>a &amp; b</string></value>", QStringLiteral("a & b"));
        row("plain text", "<value>plain</value>", QStringLiteral("plain"));
        // An empty value without a type is an empty text, which is a value; an empty int, double
        // or boolean is not.
        row("empty value", "<value/>", QString());
        row("value in upper case", "<VALUE><int>3</int></VALUE>", 3);
        // Line breaks and spaces inside base64 are skipped, since encoders wrap long data. Any
        // other stray character, as in the next row, spoils the value instead of being ignored.
        row("base64 in lines", "<value><base64>aGVs\n bG8=\n</base64></value>", QByteArray("hello"));
        row("base64 with stray characters", "<value><base64>aGVs!!\nbG8=</base64></value>", QVariant());
        // The accepted form has no dashes in the date and no zone, and gives a QDateTime in local
        // time.
        row("date-time compact", "<value><DATETIME.ISO8601>20240305T14:07:09</DATETIME.ISO8601></value>",
            QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        row("date-time short name", "<value><dateTime>20240305T00:00:00</dateTime></value>",
            QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // This is the form toXml writes, with dashes and an hour suffix. It does not read back, so
        // a date-time does not survive encoding followed by decoding.
        row("date-time as written",
            "<value><dateTime.iso8601>2024-03-05T14:07:09-3</dateTime.iso8601></value>", QVariant());
        row("date-time with zone", "<value><dateTime.iso8601>20240305T14:07:09Z</dateTime.iso8601></value>",
            QVariant());
        row("date-time bad month", "<value><dateTime.iso8601>20241305T14:07:09</dateTime.iso8601></value>",
            QVariant());
        row("nil", "<value><nil/></value>", QVariant());
        // The bare int is not wrapped in a value element. It keeps its place as an invalid entry,
        // so the list still has two entries and the first stays readable.
        row("array with a stray child",
            "<value><array><data><value><int>1</int></value><int>2</int></data></array></value>",
            QVariantList { 1, QVariant() });
        // One unreadable value inside makes the whole value unreadable.
        row("array with an unreadable entry",
            "<value><array><data><value><int>1</int></value><value><int>x</int></value></data>"
            "</array></value>",
            QVariant());
        // The empty double sits in an array inside a struct, so the failure has to climb through
        // both containers.
        row("struct with an unreadable member",
            "<value><struct><member><name>a</name><value><array><data><value><double/></value></data>"
            "</array></value></member></struct></value>",
            QVariant());
        row("struct without name",
            "<value><struct><member><value><int>1</int></value></member></struct></value>",
            QVariantMap { { QString(), 1 } });
        // The later member replaces the earlier one, so y is kept and x is lost.
        row("struct name repeated",
            "<value><struct><member><name>a</name><value>x</value></member>"
            "<member><name>a</name><value>y</value></member></struct></value>",
            QVariantMap { { QStringLiteral("a"), QStringLiteral("y") } });
        // A missing value is not an unreadable one: the key stays with an invalid QVariant and the
        // struct as a whole is still read.
        row("struct member without value", "<value><struct><member><name>a</name></member></struct></value>",
            QVariantMap { { QStringLiteral("a"), QVariant() } });
        row("unknown type", "<value><i8>1</i8></value>", QVariant());
        row("not a value", "<param><int>1</int></param>", QVariant());
        QTest::newRow("nesting at the limit")
            << nestedArrays(MaiaObject::MaxDepth) << nestedLists(MaiaObject::MaxDepth, 7);
        // One level too many costs only what lies beyond the limit: the lists around it remain and
        // the innermost entry is invalid, unlike an unreadable scalar, which makes the whole value
        // invalid.
        QTest::newRow("nesting past the limit")
            << nestedArrays(MaiaObject::MaxDepth + 1) << nestedLists(MaiaObject::MaxDepth + 1, QVariant());
    }

    void decoding()
    {
        QFETCH(QString, xml);
        QFETCH(QVariant, expected);
        const QVariant actual = decode(xml);
        // The types are compared first because QVariant's equality can convert between them: an
        // int 3 and a double 3.0 may compare equal although callers would see different types.
        QCOMPARE(actual.userType(), expected.userType());
        QCOMPARE(actual, expected);
    }

    // A result where an integer is expected: a value without a type is a text by the protocol,
    // and a text that reads wholly as an integer counts as that integer.
    void integerResult_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<int>("expected");
        QTest::newRow("int") << "<value><int>0</int></value>" << true << 0;
        QTest::newRow("i4 refusal") << "<value><i4>-3</i4></value>" << true << -3;
        // A value without a type and a string element both decode to a QString, so both take the
        // same path through toInteger.
        QTest::newRow("untyped 0") << "<value>0</value>" << true << 0;
        QTest::newRow("untyped 5") << "<value>5</value>" << true << 5;
        QTest::newRow("string 0") << "<value><string>0</string></value>" << true << 0;
        QTest::newRow("string -12") << "<value><string>-12</string></value>" << true << -12;
        QTest::newRow("untyped empty") << "<value></value>" << false << 0;
        QTest::newRow("string fraction") << "<value><string>0.5</string></value>" << false << 0;
        QTest::newRow("string zero fraction") << "<value><string>0.0</string></value>" << false << 0;
        QTest::newRow("untyped word") << "<value>ok</value>" << false << 0;
        QTest::newRow("string true") << "<value><string>true</string></value>" << false << 0;
        QTest::newRow("string then text") << "<value><string>0 ok</string></value>" << false << 0;
        QTest::newRow("untyped hex") << "<value>0x0</value>" << false << 0;
        QTest::newRow("string beyond int") << "<value><string>99999999999999999999</string></value>" << false << 0;
        // A typed value of another kind is not converted, even when it equals zero. Otherwise
        // false, 0.0 or a list could pass for the integer 0.
        QTest::newRow("boolean false") << "<value><boolean>0</boolean></value>" << false << 0;
        QTest::newRow("double 0") << "<value><double>0</double></value>" << false << 0;
        QTest::newRow("array of 0") << "<value><array><data><value><int>0</int></value></data></array></value>"
                                    << false << 0;
    }
    void integerResult()
    {
        QFETCH(QString, xml);
        QFETCH(bool, integer);
        QFETCH(int, expected);
        // Starts from a number no row expects, so a toInteger that reports success without storing
        // its result fails even the rows that expect 0. When it reports failure, the stored number
        // is not checked.
        int number = 12345;
        QCOMPARE(MaiaObject::toInteger(decode(xml), &number), integer);
        if (integer)
            QCOMPARE(number, expected);
    }

    // Each row gives the reply and the single outcome expected from it. Code -32700 stands for
    // text that is not well-formed XML, -32600 for XML that is not a usable reply; other codes
    // come from the server's own fault. Rows without a fault expect code 0 and an empty text.
    void parseResponse_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("isFault");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("value");
        const QString invalid = QStringLiteral("parse error: invalid xml-rpc. not conforming to spec.");
        // For code -32700 the text is only the beginning of the message, since the XML parser's
        // own wording follows it.
        QTest::newRow("empty") << QString() << true << -32700
                               << "parse error: response not well formed at line 1: " << QVariant();
        QTest::newRow("not well formed on line 3")
            << "<methodResponse>\n<params>\n</param>" << true << -32700
            << "parse error: response not well formed at line 3: " << QVariant();
        QTest::newRow("no child") << "<methodResponse/>" << true << -32600 << invalid << QVariant();
        QTest::newRow("text child") << "<methodResponse>x<params/></methodResponse>" << true << -32600
                                    << invalid << QVariant();
        QTest::newRow("other child") << "<methodResponse><result/></methodResponse>" << true << -32600
                                     << invalid << QVariant();
        // A reply without a param is a success with no value, not a fault, so a receiver has to be
        // ready for an invalid QVariant.
        QTest::newRow("params without param")
            << "<methodResponse><params/></methodResponse>" << false << 0 << QString() << QVariant();
        // Only the first param counts; the second is ignored without a fault.
        QTest::newRow("two params") << "<methodResponse><params><param><value><int>1</int></value></param>"
                                       "<param><value><int>2</int></value></param></params></methodResponse>"
                                    << false << 0 << QString() << QVariant(1);
        // The root's name is not checked and PARAMS matches in capitals. The line breaks before it
        // do not count as a text child, while the x in the row above does.
        QTest::newRow("root of another name") << "<?xml version=\"1.0\"?>\n<answer>\n <PARAMS>\n  <param>\n  "
                                                 " <value>hi</value>\n  </param>\n </PARAMS>\n</answer>\n"
                                              << false << 0 << QString() << QVariant(QStringLiteral("hi"));
        QTest::newRow("fault as struct")
            << "<methodResponse><fault><value><struct>"
               "<member><name>faultCode</name><value><int>4</int></value></member>"
               "<member><name>faultString</name><value><string>Too many parameters</string></value></member>"
               "</struct></value></fault></methodResponse>"
            << true << 4 << "Too many parameters" << QVariant();
        // A reply with a value that does not read, or a fault without an integer code, is
        // malformed as a whole: never a result of 0 or a fault of code 0.
        const QString unreadable = QStringLiteral("parse error: invalid xml-rpc. a value cannot be read.");
        // These replies are well-formed XML with the expected outer elements, so they differ from
        // the earlier -32600 rows by their text alone.
        const auto malformed = [&](const char *name, const char *response) {
            QTest::newRow(name) << QString::fromUtf8(response) << true << -32600 << unreadable << QVariant();
        };
        malformed("result beyond int",
            "<methodResponse><params><param><value><int>99999999999999999999</int></value></param></params>"
            "</methodResponse>");
        malformed("result empty",
            "<methodResponse><params><param><value><i4/></value></param></params></methodResponse>");
        malformed("result fraction",
            "<methodResponse><params><param><value><int>1.5</int></value></param></params></methodResponse>");
        // The name member reads well, but the unreadable date discards the whole struct, so a
        // receiver never gets a partly filled map.
        malformed("date-time in a struct",
            "<methodResponse><params><param><value><struct><member><name>name</name><value>Ann</value>"
            "</member><member><name>since</name><value><dateTime.iso8601>yesterday</dateTime.iso8601>"
            "</value></member></struct></value></param></params></methodResponse>");
        malformed("fault as string",
            "<methodResponse><fault><value><string>bad</string></value></fault></methodResponse>");
        malformed("fault code as text",
            "<methodResponse><fault><value><struct><member><name>faultCode</name><value>x</value></member>"
            "</struct></value></fault></methodResponse>");
        malformed("fault code unreadable",
            "<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>abc</int>"
            "</value></member></struct></value></fault></methodResponse>");
        malformed("fault without code",
            "<methodResponse><fault><value><struct><member><name>faultString</name><value>no</value>"
            "</member></struct></value></fault></methodResponse>");
    }

    void parseResponse()
    {
        QFETCH(QString, response);
        QFETCH(bool, isFault);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QVariant, value);

        XmlRpcReceiver receiver;
        // The guarded pointer turns null when the object is destroyed, which is how the test can
        // see the deletion without touching freed memory.
        QPointer<MaiaObject> call = new MaiaObject;
        connect(call, &MaiaObject::aresponse, &receiver, &XmlRpcReceiver::onResponse);
        connect(call, &MaiaObject::fault, &receiver, &XmlRpcReceiver::onFault);
        call->parseResponse(response, nullptr);

        // The object must be gone as soon as parseResponse returns. No event loop runs in between,
        // so a deletion put off with deleteLater would fail here.
        QVERIFY(call.isNull());
        // One signal in total, whichever it is: a reply that gave both a response and a fault
        // would make its receiver finish the same call twice.
        QCOMPARE(receiver.signals_(), 1);
        QCOMPARE(receiver.faults, isFault ? 1 : 0);
        QCOMPARE(receiver.code, code);
        // The parser's wording can vary, so only the beginning is compared, together with the fact
        // that something follows it.
        if (code == -32700) {
            QVERIFY2(receiver.text.startsWith(text) && receiver.text.size() > text.size(),
                qPrintable(receiver.text));
        } else {
            QCOMPARE(receiver.text, text);
        }
        QCOMPARE(receiver.value.userType(), value.userType());
        QCOMPARE(receiver.value, value);
    }

    // Writes a fault as a document and feeds that document back through parseResponse, so the two
    // sides are checked against each other as well as against fixed text. The ampersand and the
    // less-than sign must be escaped on the way out and restored on the way in.
    void faultDocument()
    {
        const MaiaFault fault(-32300, QStringLiteral("Connection refused & <x"));
        const QString doc = fault.toString();
        QCOMPARE(doc,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<methodResponse>\n"
                           " <fault>\n"
                           "  <value>\n"
                           "   <struct>\n"
                           "    <member>\n"
                           "     <name>faultCode</name>\n"
                           "     <value>\n"
                           "      <int>-32300</int>\n"
                           "     </value>\n"
                           "    </member>\n"
                           "    <member>\n"
                           "     <name>faultString</name>\n"
                           "     <value>\n"
                           "      <string>Connection refused &amp; &lt;x</string>\n"
                           "     </value>\n"
                           "    </member>\n"
                           "   </struct>\n"
                           "  </value>\n"
                           " </fault>\n"
                           "</methodResponse>\n"));

        XmlRpcReceiver receiver;
        // Not deleted in this test, because parseResponse destroys the object.
        auto *call = new MaiaObject;
        connect(call, &MaiaObject::fault, &receiver, &XmlRpcReceiver::onFault);
        connect(call, &MaiaObject::aresponse, &receiver, &XmlRpcReceiver::onResponse);
        call->parseResponse(doc, nullptr);
        QCOMPARE(receiver.faults, 1);
        QCOMPARE(receiver.responses, 0);
        QCOMPARE(receiver.code, -32300);
        QCOMPARE(receiver.text, QStringLiteral("Connection refused & <x"));
    }
};

// The class is declared in this source file, so the moc output has to be included after it;
// without that the class's meta-object is undefined and the test does not link.
QUVARIN_TEST_MAIN(TestMaiaObject)
#include "tst_maiaobject.moc"
