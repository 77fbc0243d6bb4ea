#pragma once

#include <QDataStream>
#include <QIODevice>
#include <QVector>

#include <algorithm>
#include <type_traits>

// Framing shared by the run and series records of a workspace file: an array is its tag,
// the word 1000, an int32 count, the word 1001 and then count values.
namespace datarecords {

// Container tags that open a run block and a series block.
constexpr qint16 RunBlockTag = 10;
constexpr qint16 SeriesBlockTag = 12;

constexpr qint16 ArrayStart = 1000;
constexpr qint16 ArrayCount = 1001;

// Reader results shared by both records.
constexpr int StreamEnded = -4;
constexpr int BadArrayStart = -5;
constexpr int BadArrayCount = -6;

template <typename T>
void writeArray(QDataStream &s, qint16 tag, const QVector<T> &values)
{
    static_assert(std::is_same<T, double>::value || std::is_same<T, int>::value, "doubles or ints");
    s << tag << ArrayStart << qint32(values.size()) << ArrayCount;
    for (const T &v : values) {
        if constexpr (std::is_same<T, int>::value)
            s << qint32(v);
        else
            s << v;
    }
}

// Reads the framing and the values after an array tag into out. The count comes from the
// file: the reservation is bounded by the bytes left, and reading stops as soon as the
// stream fails, keeping the values read until then.
template <typename T>
int readArray(QDataStream &s, QVector<T> *out)
{
    static_assert(std::is_same<T, double>::value || std::is_same<T, int>::value, "doubles or ints");
    qint16 word = 0;
    s >> word;
    if (s.status() != QDataStream::Ok)
        return StreamEnded;
    if (word != ArrayStart)
        return BadArrayStart;
    qint32 count = 0;
    s >> count >> word;
    if (s.status() != QDataStream::Ok)
        return StreamEnded;
    if (word != ArrayCount)
        return BadArrayCount;
    if (count <= 0)
        return 0;
    const qint64 valueSize = std::is_same<T, int>::value ? 4 : 8;
    if (QIODevice *device = s.device())
        out->reserve(int(std::min<qint64>(count, device->bytesAvailable() / valueSize)));
    for (qint32 i = 0; i < count; ++i) {
        if constexpr (std::is_same<T, int>::value) {
            qint32 v = 0;
            s >> v;
            if (s.status() != QDataStream::Ok)
                return StreamEnded;
            out->append(int(v));
        } else {
            double v = 0;
            s >> v;
            if (s.status() != QDataStream::Ok)
                return StreamEnded;
            out->append(v);
        }
    }
    return 0;
}

} // namespace datarecords
