#pragma once
// Helpers for tests of QML pages.

#include <QQuickItem>
#include <QString>

namespace quvarin::test
{

// Repeater- and Loader-made items are found through the visual tree only.
QQuickItem *findQuickItem(QQuickItem *item, const QString &name);

} // namespace quvarin::test
