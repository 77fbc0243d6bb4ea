#pragma once

#include "shell/windowsmanager.h"

#include <QList>

namespace quvarin::test
{

// The workspace's windows of one kind, in creation order.
template <typename Window> QList<Window *> windowsOf(const CWindowsManager &manager)
{
    QList<Window *> found;
    for (QMdiSubWindow *sub : manager.subWindowList(QMdiArea::CreationOrder))
        if (auto *w = qobject_cast<Window *>(sub))
            found << w;
    return found;
}

} // namespace quvarin::test
