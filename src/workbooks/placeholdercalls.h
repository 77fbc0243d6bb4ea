#pragma once
// Calls that reach the workbooks service's unfinished parts (store, downloader, server client,
// browser), in the order they were made, so the manager's sequences can be followed before
// those parts exist. Each entry is "Class::operation", then a blank and the arguments if any.

#include <QString>
#include <QStringList>

QStringList &workbooksPlaceholderCalls();
void recordWorkbooksPlaceholderCall(
    const char *className, const char *operation, const QString &arguments = QString());
