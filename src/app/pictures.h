#pragma once
// The program's named pictures that come from resources/pictures.table: an icon of the breeze
// theme or one of our own drawings, each aliased to the resource path the code names. An image
// plugin of our own reads them, so every way of loading a picture (QIcon, QPixmap, a style
// sheet's url(), a .ui file) gets the row's size, palette colour and hover/pressed/disabled look.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace quvarin::pictures {

enum class State { Normal, Hover, Pressed, Disabled, Blank };

struct Row
{
    QString path; // resource path without ":/"
    QString source; // "breeze:<context>/<icon>" or "own:<file>.svg"
    State state = State::Normal;
    QSize size;
    QColor colour; // invalid for our own drawings, which carry their colours
};

// Parses the table's text; rows it cannot read are listed in errors (with their line number).
QHash<QString, Row> parseTable(const QByteArray &text, QStringList *errors = nullptr);
// The table built into the resources, read once.
const QHash<QString, Row> &table();
// The row of a resource path, with or without its leading colon and slashes, or null.
const Row *rowOf(const QString &path);

// The one place state looks are made from the normal picture: lighter for hover, darker for
// pressed, grey and faded for disabled.
QImage derive(const QImage &normal, State state);
// Draws an SVG picture of a row at the given size, in its colour and state.
QImage render(const QByteArray &svg, const Row &row, const QSize &size);

} // namespace quvarin::pictures
