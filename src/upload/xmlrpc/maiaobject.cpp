#include "upload/xmlrpc/maiaobject.h"

#include "upload/xmlrpc/xmldocument.h"

#include <QDateTime>
#include <QDomImplementation>
#include <QRegularExpression>

namespace
{

QDomElement textElement(QDomDocument &doc, const QString &name, const QString &text)
{
    QDomElement element = doc.createElement(name);
    element.appendChild(doc.createTextNode(text));
    return element;
}

// The hours to add to the written time to get UTC; a zone off by a fraction of an hour is
// truncated toward zero, so five and a half hours ahead writes "-5".
QString hourSuffix(const QDateTime &time)
{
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
    switch (arg.userType()) {
    case QMetaType::Bool:
        type = textElement(
            doc, QStringLiteral("boolean"), arg.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case QMetaType::Int:
        type = textElement(doc, QStringLiteral("int"), QString::number(arg.toInt()));
        break;
    case QMetaType::Double:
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
        return QDomElement();
    }
    QDomElement value = doc.createElement(QStringLiteral("value"));
    value.appendChild(type);
    return value;
}

QVariant MaiaObject::fromXml(const QDomElement &elem)
{
    return fromXml(elem, 1);
}

QVariant MaiaObject::fromXml(const QDomElement &elem, int depth)
{
    if (depth > MaxDepth || elem.tagName().toLower() != QLatin1String("value"))
        return QVariant();
    if (!elem.firstChild().isElement())
        return elem.text();

    const QDomElement typeElement = elem.firstChild().toElement();
    const QString type = typeElement.tagName().toLower();
    const QString text = typeElement.text();
    if (type == QLatin1String("string"))
        return text;
    if (type == QLatin1String("i4") || type == QLatin1String("int"))
        return text.toInt(nullptr, 10);
    if (type == QLatin1String("double"))
        return text.toDouble();
    if (type == QLatin1String("boolean"))
        return text.toLower() == QLatin1String("true") || text == QLatin1String("1");
    if (type == QLatin1String("base64"))
        return QByteArray::fromBase64(text.toLatin1());
    if (type == QLatin1String("datetime") || type == QLatin1String("datetime.iso8601")) {
        static const QRegularExpression compact(QStringLiteral("^\\d{8}T\\d\\d:\\d\\d:\\d\\d$"));
        if (!compact.match(text).hasMatch())
            return QDateTime();
        return QDateTime::fromString(text, QStringLiteral("yyyyMMdd'T'HH:mm:ss"));
    }
    if (type == QLatin1String("array")) {
        QVariantList list;
        const QDomNodeList entries = typeElement.firstChild().childNodes();
        for (int i = 0; i < entries.count(); ++i)
            list.append(fromXml(entries.at(i).toElement(), depth + 1));
        return list;
    }
    if (type == QLatin1String("struct")) {
        QVariantMap map;
        const QDomNodeList members = typeElement.childNodes();
        for (int i = 0; i < members.count(); ++i) {
            const QDomNode member = members.at(i);
            map.insert(member.firstChildElement(QStringLiteral("name")).text(),
                fromXml(member.firstChildElement(QStringLiteral("value")), depth + 1));
        }
        return map;
    }
    return QVariant();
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
        if (name == QLatin1String("params")) {
            const QDomNode param = first.firstChild();
            QVariant result = param.isNull() ? QVariant() : fromXml(param.firstChild().toElement());
            emit aresponse(result, reply);
        } else if (name == QLatin1String("fault")) {
            const QVariantMap map = fromXml(first.firstChild().toElement()).toMap();
            emit fault(map.value(QStringLiteral("faultCode")).toInt(),
                map.value(QStringLiteral("faultString")).toString(), reply);
        } else {
            emit fault(
                -32600, QStringLiteral("parse error: invalid xml-rpc. not conforming to spec."), reply);
        }
    }
    delete this;
}
