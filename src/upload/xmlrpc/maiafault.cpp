/*
 * Turns a code and a message into a methodResponse document, in the shape
 * MaiaObject::parseResponse reads back as a fault.
 */
#include "upload/xmlrpc/maiafault.h"

#include "upload/xmlrpc/maiaobject.h"
#include "upload/xmlrpc/xmldocument.h"

MaiaFault::MaiaFault(int code, const QString &message, QObject *parent)
    : QObject(parent)
{
    m_fault.insert(QStringLiteral("faultCode"), code);
    m_fault.insert(QStringLiteral("faultString"), message);
}

QString MaiaFault::toString() const
{
    QDomDocument doc = xmlrpc::newDocument();
    QDomElement root = doc.createElement(QStringLiteral("methodResponse"));
    doc.appendChild(root);
    QDomElement fault = doc.createElement(QStringLiteral("fault"));
    root.appendChild(fault);
    // The value element belongs to toXml's own document, so a deep copy is imported into this one.
    fault.appendChild(doc.importNode(MaiaObject::toXml(QVariant(m_fault)), true));
    return xmlrpc::write(doc);
}
