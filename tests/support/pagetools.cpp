/*
 * Searches an item tree depth first by object name, testing an item before its children; a null
 * item gives null.
 */
#include "pagetools.h"

namespace quvarin::test
{

QQuickItem *findQuickItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findQuickItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace quvarin::test
