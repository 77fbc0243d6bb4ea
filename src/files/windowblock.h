#pragma once

#include "app/sorvantawindow.h"

#include <QDataStream>

// Reading and writing a work window's block of the workspace file, for the windows' own
// saveToFile and loadFromFile. A block is the base block (title and geometry) and the
// window's own tags, closed by the window's end tag.
namespace windowblock
{

// What ownTag gives for a tag the window does not know: the tag alone is passed over.
constexpr int NotOwnTag = 1;

// Reads after the begin tag up to endTag: the base block at its tag, the window's own tags
// through ownTag (0 read, NotOwnTag, or a result that ends the reading). 0, or
// CSorvantaWindow::LoadTruncated when the stream ends or fails first.
template <typename OwnTag>
int read(CSorvantaWindow *window, QDataStream &stream, qint16 endTag, OwnTag ownTag)
{
    for (;;) {
        if (stream.status() != QDataStream::Ok || stream.atEnd())
            return CSorvantaWindow::LoadTruncated;
        qint16 tag = 0;
        stream >> tag;
        if (stream.status() != QDataStream::Ok)
            return CSorvantaWindow::LoadTruncated;
        if (tag == endTag)
            return 0;
        int result = 0;
        if (tag == CSorvantaWindow::TagBegin)
            result = window->CSorvantaWindow::loadFromFile(&stream);
        else
            result = ownTag(tag);
        if (result != 0 && result != NotOwnTag)
            return result;
    }
}

inline int read(CSorvantaWindow *window, QDataStream &stream, qint16 endTag)
{
    return read(window, stream, endTag, [](qint16) { return NotOwnTag; });
}

// The base block and the end tag: the block of a window with no payload of its own yet.
inline int writeBare(CSorvantaWindow *window, QDataStream &stream, qint16 endTag)
{
    if (const int result = window->CSorvantaWindow::saveToFile(&stream))
        return result;
    stream << endTag;
    return 0;
}

} // namespace windowblock
