/*
 * Turns raw bytes into upper-case hex text, three characters per byte with the space after it,
 * appended to an optional prefix.
 */
#include "logger/bytes2string.h"

namespace {

QChar hexDigit(unsigned nibble)
{
    // 55 is 'A' minus 10, so nibble 11 gives 66, 'B'.
    return QChar(nibble < 10 ? '0' + nibble : nibble + 55);
}

} // namespace

QString CBytes2String::Convert(const unsigned char *bytes, int count) const
{
    return Convert(QString(), bytes, count);
}

QString CBytes2String::Convert(const QString &prefix, const unsigned char *bytes, int count) const
{
    QString text = prefix;
    // A null pointer or a count of zero or less yields the prefix alone.
    if (count <= 0 || !bytes)
        return text;
    text.reserve(prefix.size() + 3 * count);
    for (int i = 0; i < count; ++i) {
        text += hexDigit(bytes[i] >> 4);
        text += hexDigit(bytes[i] & 0x0F);
        text += QLatin1Char(' ');
    }
    return text;
}
