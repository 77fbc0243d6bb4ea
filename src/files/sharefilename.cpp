/*
 * Turns free text into a single file name component and joins it to a folder as a ".qvs" path,
 * returning an empty string when no usable path results.
 */
#include "files/sharefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// Bytes of a name component, leaving room for ".qvs" and the save's temporary suffix within
// the usual 255.
constexpr int kMaxComponentBytes = 200;
}

QString shareFileNameComponent(const QString &text)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text)
        name += (reserved.contains(c) || c.category() == QChar::Other_Control) ? QChar(u'_') : c;
    // Leading dots and blanks go after the replacement: "../x" becomes ".._x" and then "_x".
    int start = 0;
    while (start < name.size() && (name.at(start) == u'.' || name.at(start).isSpace()))
        ++start;
    name.remove(0, start);
    // The limit counts encoded bytes, not characters. Removing the second half of a surrogate pair
    // takes the first half too, so no broken character remains.
    while (QFile::encodeName(name).size() > kMaxComponentBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

QString shareFilePathIn(const QString &folder, const QString &baseName)
{
    const QString component = shareFileNameComponent(baseName);
    if (component.isEmpty() || folder.isEmpty())
        return QString();
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = dir + QLatin1Char('/') + component + QStringLiteral(".qvs");
    // The finished path must still lie directly in the folder.
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != dir)
        return QString();
    return path;
}
