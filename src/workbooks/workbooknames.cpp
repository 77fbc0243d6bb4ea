/*
 * Treats unsuitable folder names in two ways: an id is refused, a user name or workgroup id is
 * rewritten. Since "%" is rewritten as well, two different names never give the same text.
 */
#include "workbooks/workbooknames.h"

namespace
{

constexpr int MaxIdLength = 200;

QString percentCode(QChar c)
{
    return QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool workbookIdUsable(const QString &id)
{
    if (id.isEmpty() || id.size() > MaxIdLength || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString workbookFolderName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            out += percentCode(c);
        else
            out += c;
    }
    // Dots elsewhere stay: "a.b" is unchanged, while ".." becomes "%2E%2E".
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.replace(QLatin1Char('.'), percentCode(QLatin1Char('.')));
    return out;
}
