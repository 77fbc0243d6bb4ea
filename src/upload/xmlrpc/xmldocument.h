#pragma once

#include <QDomDocument>
#include <QString>

namespace xmlrpc
{

// An empty document that starts with the XML declaration.
QDomDocument newDocument();
// The document as it goes on the wire: one blank of indentation per level.
QString write(const QDomDocument &doc);

} // namespace xmlrpc
