#pragma once

#include <QDomElement>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QVariant>

// The codec of one XML-RPC call: builds the call document, and decodes the reply into exactly
// one of its two signals before deleting itself.
class MaiaObject : public QObject
{
    Q_OBJECT
public:
    // Decoding gives up below this many nested values: replies come from outside, and a hostile
    // one must not exhaust the stack.
    static constexpr int MaxDepth = 64;

    // Also makes the DOM library drop characters that XML does not allow (process-wide).
    explicit MaiaObject(QObject *parent = nullptr);

    QString prepareCall(const QString &method, const QList<QVariant> &args);

    // A "value" element for arg, or a null element when its type has no XML-RPC form.
    static QDomElement toXml(const QVariant &arg);
    // The value of a "value" element; invalid when it cannot be decoded, or when it or a value
    // inside it is a number, truth value, Base64 text or date-time that does not read as one.
    static QVariant fromXml(const QDomElement &elem);
    // An integer result: an int (or i4) value, or a text that reads wholly as one. A value
    // without a type is a text by the protocol, and servers answer 0 so as well as <int>0</int>.
    // Truth values, fractions and other texts are none.
    static bool toInteger(const QVariant &value, int *number);

signals:
    void aresponse(QVariant &, QNetworkReply *reply);
    void fault(int, const QString &, QNetworkReply *reply);

public slots:
    // Raises one signal, then deletes this object.
    void parseResponse(const QString &response, QNetworkReply *reply);

private:
    static QDomElement toXml(QDomDocument &doc, const QVariant &arg);
    // Clears `readable` when a value inside cannot be read; that value decodes as invalid.
    static QVariant fromXml(const QDomElement &elem, int depth, bool &readable);
};
