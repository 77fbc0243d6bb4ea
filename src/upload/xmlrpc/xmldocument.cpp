/*
 * Makes documents that declare UTF-8 and serialises them to a QString, which callers must encode
 * as UTF-8.
 */
#include "upload/xmlrpc/xmldocument.h"

namespace xmlrpc
{

QDomDocument newDocument()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    return doc;
}

QString write(const QDomDocument &doc)
{
    return doc.toString(1);
}

} // namespace xmlrpc
