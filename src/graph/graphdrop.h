#pragma once
// The text of a series drag: the run name, then the keys of the dragged series, joined with ",".
// It may come from any program, so every item is checked.

#include <QList>
#include <QString>

namespace graphdrop
{

struct DropText {
    QString runName;
    // The items that read as integers other than -1, in order.
    QList<int> keys;
};

DropText readDropText(const QString &text);

} // namespace graphdrop
