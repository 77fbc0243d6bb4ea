#pragma once

#include <QColor>
#include <QDataStream>
#include <QString>

// Reading helpers of the graph and chart records. Every reader takes tags as 16-bit
// integers and answers a stream that ends or fails with Truncated.
namespace graphrecords
{

constexpr int Truncated = -4;

inline bool ok(const QDataStream &in)
{
    return in.status() == QDataStream::Ok;
}

// The next 16-bit tag; false when the stream has ended or failed.
inline bool readTag(QDataStream &in, qint16 *tag)
{
    if (!ok(in) || in.atEnd())
        return false;
    in >> *tag;
    return ok(in);
}

template <typename T> bool readValue(QDataStream &in, T *value)
{
    T v {};
    in >> v;
    if (!ok(in))
        return false;
    *value = v;
    return true;
}

inline bool readValue(QDataStream &in, int *value)
{
    qint32 v = 0;
    in >> v;
    if (!ok(in))
        return false;
    *value = v;
    return true;
}

// Qt reads a string in bounded chunks and fails on a length past the stream's end or an odd
// one, so a garbled length costs no large allocation.
inline bool readString(QDataStream &in, QString *value)
{
    QString v;
    in >> v;
    if (!ok(in))
        return false;
    *value = v;
    return true;
}

// Three ints red, green, blue; the colour read is opaque.
inline bool readColor(QDataStream &in, QColor *color)
{
    qint32 r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    if (!ok(in))
        return false;
    *color = QColor(qBound(0, int(r), 255), qBound(0, int(g), 255), qBound(0, int(b), 255));
    return true;
}

// A null string goes out as an empty one (length 0), never as the null marker.
inline void writeString(QDataStream &out, const QString &value)
{
    out << (value.isNull() ? QString(QLatin1String("")) : value);
}

inline void writeColor(QDataStream &out, const QColor &color)
{
    out << qint32(color.red()) << qint32(color.green()) << qint32(color.blue());
}

} // namespace graphrecords
