/*
 * Translates between QVariant values and XML-RPC documents, in both directions. Outgoing,
 * prepareCall wraps each argument in a param element, and toXml calls itself for lists and maps.
 * Incoming, parseResponse picks the params or the fault branch and lets fromXml decode the tree
 * below it. That recursion shares one flag by reference: a single scalar that does not read clears
 * it, and the whole reply is then raised as a fault. An object serves one reply, since
 * parseResponse ends by deleting it.
 */
#include "upload/xmlrpc/maiaobject.h"

#include "upload/xmlrpc/xmldocument.h"

#include <QDateTime>
#include <QDomImplementation>
#include <QRegularExpression>

#include <cmath>

namespace
{

QDomElement textElement(QDomDocument &doc, const QString &name, const QString &text)
{
    QDomElement element = doc.createElement(name);
    // Added as a text node, so QDom escapes characters such as < and & when the document is
    // written.
    element.appendChild(doc.createTextNode(text));
    return element;
}

// The hours to add to the written time to get UTC; a zone off by a fraction of an hour is
// truncated toward zero, so five and a half hours ahead writes "-5".
QString hourSuffix(const QDateTime &time)
{
    // The offset is in seconds and positive east of Greenwich: 7200 gives -2 and the text "-2",
    // while -18000 gives 5 and "+5".
    const int hours = -time.offsetFromUtc() / 3600;
    return hours > 0 ? QStringLiteral("+%1").arg(hours) : QStringLiteral("-%1").arg(-hours);
}

} // namespace

MaiaObject::MaiaObject(QObject *parent)
    : QObject(parent)
{
    QDomImplementation::setInvalidDataPolicy(QDomImplementation::DropInvalidChars);
}

QString MaiaObject::prepareCall(const QString &method, const QList<QVariant> &args)
{
    QDomDocument doc = xmlrpc::newDocument();
    QDomElement root = doc.createElement(QStringLiteral("methodCall"));
    doc.appendChild(root);
    root.appendChild(textElement(doc, QStringLiteral("methodName"), method));
    QDomElement params = doc.createElement(QStringLiteral("params"));
    root.appendChild(params);
    for (const QVariant &arg : args) {
        QDomElement param = doc.createElement(QStringLiteral("param"));
        const QDomElement value = toXml(doc, arg);
        // An argument without an XML-RPC form still gets its param element, left empty, so the
        // arguments after it keep their positions.
        if (!value.isNull())
            param.appendChild(value);
        params.appendChild(param);
    }
    return xmlrpc::write(doc);
}

QDomElement MaiaObject::toXml(const QVariant &arg)
{
    // Elements built here outlive the call; the document only lends them its factory.
    static QDomDocument factory;
    return toXml(factory, arg);
}

QDomElement MaiaObject::toXml(QDomDocument &doc, const QVariant &arg)
{
    QDomElement type;
    // The stored type decides, not what the variant could convert to: a bool is written as
    // boolean, and is not widened to int.
    switch (arg.userType()) {
    case QMetaType::Bool:
        type = textElement(
            doc, QStringLiteral("boolean"), arg.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
        type = textElement(doc, QStringLiteral("int"), QString::number(arg.toInt()));
        break;
    case QMetaType::Double:
        // Six significant digits are kept: 1234.5678 goes out as 1234.57.
        type = textElement(doc, QStringLiteral("double"), QString::number(arg.toDouble(), 'g', 6));
        break;
    case QMetaType::QString:
        type = textElement(doc, QStringLiteral("string"), arg.toString());
        break;
    case QMetaType::QByteArray:
        type = textElement(doc, QStringLiteral("base64"), QString::fromLatin1(arg.toByteArray().toBase64()));
        break;
    case QMetaType::QDateTime: {
        const QDateTime time = arg.toDateTime();
        type = textElement(doc, QStringLiteral("dateTime.iso8601"),
            time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + hourSuffix(time));
        break;
    }
    case QMetaType::QVariantList: {
        type = doc.createElement(QStringLiteral("array"));
        QDomElement data = doc.createElement(QStringLiteral("data"));
        type.appendChild(data);
        const QVariantList list = arg.toList();
        for (const QVariant &entry : list) {
            const QDomElement value = toXml(doc, entry);
            // Unlike a call argument, an entry without an XML-RPC form is left out, so a list of
            // three with one such entry is written with two.
            if (!value.isNull())
                data.appendChild(value);
        }
        break;
    }
    case QMetaType::QVariantMap: {
        type = doc.createElement(QStringLiteral("struct"));
        const QVariantMap map = arg.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QDomElement member = doc.createElement(QStringLiteral("member"));
            member.appendChild(textElement(doc, QStringLiteral("name"), it.key()));
            const QDomElement value = toXml(doc, it.value());
            if (!value.isNull())
                member.appendChild(value);
            type.appendChild(member);
        }
        break;
    }
    default:
        // Types without a case, such as long long or unsigned int, end here; a caller has to
        // convert them to int or double first.
        return QDomElement();
    }
    QDomElement value = doc.createElement(QStringLiteral("value"));
    value.appendChild(type);
    return value;
}

QVariant MaiaObject::fromXml(const QDomElement &elem)
{
    bool readable = true;
    const QVariant value = fromXml(elem, 1, readable);
    // One unreadable scalar anywhere inside voids the whole result, so a caller does not get a
    // partly decoded list or map.
    return readable ? value : QVariant();
}

QVariant MaiaObject::fromXml(const QDomElement &elem, int depth, bool &readable)
{
    // The outermost value has depth 1, so depth 64 is still decoded and depth 65 comes back
    // invalid. This leaves the flag alone; so does a null element, which has an empty tag name.
    if (depth > MaxDepth || elem.tagName().toLower() != QLatin1String("value"))
        return QVariant();
    // No type element inside means a string by the protocol; an empty value element therefore
    // gives an empty string, not an invalid variant.
    if (!elem.firstChild().isElement())
        return elem.text();

    const QDomElement typeElement = elem.firstChild().toElement();
    const QString type = typeElement.tagName().toLower();
    const QString text = typeElement.text();
    // A scalar whose text does not read as its type is no value at all: taken as 0 or false,
    // it would pass for the platform's success code.
    const auto unreadable = [&readable]() {
        readable = false;
        return QVariant();
    };
    if (type == QLatin1String("string"))
        return text;
    if (type == QLatin1String("i4") || type == QLatin1String("int")) {
        bool ok = false;
        // Text beyond the range of int, such as 2147483648, also fails here instead of wrapping.
        const int number = text.toInt(&ok, 10);
        return ok ? QVariant(number) : unreadable();
    }
    if (type == QLatin1String("double")) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && std::isfinite(number) ? QVariant(number) : unreadable();
    }
    if (type == QLatin1String("boolean")) {
        const QString flag = text.trimmed().toLower();
        if (flag == QLatin1String("1") || flag == QLatin1String("true"))
            return true;
        if (flag == QLatin1String("0") || flag == QLatin1String("false"))
            return false;
        return unreadable();
    }
    if (type == QLatin1String("base64")) {
        // Line breaks are usual in Base64; anything else outside its alphabet is not.
        QByteArray encoded;
        for (const QChar c : text) {
            // A character outside Latin-1 turns into a zero byte here, which the strict decoding
            // below rejects.
            if (!c.isSpace())
                encoded += c.toLatin1();
        }
        const QByteArray::FromBase64Result bytes
            = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        return bytes ? QVariant(bytes.decoded) : unreadable();
    }
    if (type == QLatin1String("datetime") || type == QLatin1String("datetime.iso8601")) {
        static const QRegularExpression compact(QStringLiteral("^\\d{8}T\\d\\d:\\d\\d:\\d\\d$"));
        // The pattern checks only the shape; 20240231T10:00:00 passes it but is no real date, so
        // isValid has the last word. No zone is read, and the result is in local time.
        const QDateTime time = compact.match(text).hasMatch()
            ? QDateTime::fromString(text, QStringLiteral("yyyyMMdd'T'HH:mm:ss"))
            : QDateTime();
        return time.isValid() ? QVariant(time) : unreadable();
    }
    if (type == QLatin1String("array")) {
        QVariantList list;
        // The entries sit one level down, in the data element; without one the list comes out
        // empty.
        const QDomNodeList entries = typeElement.firstChild().childNodes();
        for (int i = 0; i < entries.count(); ++i)
            list.append(fromXml(entries.at(i).toElement(), depth + 1, readable));
        return list;
    }
    if (type == QLatin1String("struct")) {
        QVariantMap map;
        const QDomNodeList members = typeElement.childNodes();
        for (int i = 0; i < members.count(); ++i) {
            const QDomNode member = members.at(i);
            // With a repeated name the last member wins. A member lacking its value element is
            // stored as an invalid variant.
            map.insert(member.firstChildElement(QStringLiteral("name")).text(),
                fromXml(member.firstChildElement(QStringLiteral("value")), depth + 1, readable));
        }
        return map;
    }
    return QVariant();
}

bool MaiaObject::toInteger(const QVariant &value, int *number)
{
    bool ok = false;
    // Only a stored int counts, since QVariant would also convert true to 1 and a fraction to a
    // rounded number.
    if (value.userType() == QMetaType::Int) {
        *number = value.toInt();
        return true;
    }
    // Read as the int element's text is read.
    if (value.userType() == QMetaType::QString)
        *number = value.toString().toInt(&ok, 10);
    // False also covers a text that failed, which has set the number to 0; for other types it is
    // untouched. The return value must be tested before the number is used.
    return ok;
}

void MaiaObject::parseResponse(const QString &response, QNetworkReply *reply)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(response, false, &message, &line)) {
        emit fault(-32700,
            QStringLiteral("parse error: response not well formed at line %1: %2").arg(line).arg(message),
            reply);
    } else {
        const QDomNode first = doc.documentElement().firstChild();
        const QString name = first.isElement() ? first.toElement().tagName().toLower() : QString();
        // A value that does not read, or a fault without a code, makes the whole reply malformed.
        bool readable = true;
        if (name == QLatin1String("params")) {
            const QDomNode param = first.firstChild();
            // Only the first param is decoded. An empty params element is a valid reply and is
            // raised with an invalid variant.
            QVariant result
                = param.isNull() ? QVariant() : fromXml(param.firstChild().toElement(), 1, readable);
            if (readable)
                emit aresponse(result, reply);
        } else if (name == QLatin1String("fault")) {
            const QVariantMap map = fromXml(first.firstChild().toElement(), 1, readable).toMap();
            // Without a code, the fault could be taken for any other, or for none.
            const QVariant code = map.value(QStringLiteral("faultCode"));
            // A fault value that is not a struct gives an empty map, so it fails this test too, as
            // does a code sent as a string.
            readable = readable && code.userType() == QMetaType::Int;
            if (readable)
                emit fault(code.toInt(), map.value(QStringLiteral("faultString")).toString(), reply);
        } else {
            emit fault(
                -32600, QStringLiteral("parse error: invalid xml-rpc. not conforming to spec."), reply);
        }
        // Reached after either branch, but the flag is false only if that branch raised nothing,
        // so there is still one signal per reply.
        if (!readable)
            emit fault(
                -32600, QStringLiteral("parse error: invalid xml-rpc. a value cannot be read."), reply);
    }
    // Needs an object created with new, and the caller must not use it after this call. The result
    // was passed by reference to a local, so receivers have to copy what they keep.
    delete this;
}
