/*
 * Asks QStandardPaths for the folders, but an override held in one file-wide optional comes first
 * in documentsFolder().
 */
#include "app/paths.h"

#include <QStandardPaths>

namespace
{
// Unset and empty differ: a stored empty string is returned as it is.
std::optional<QString> s_documentsOverride;
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString documentsFolder()
{
    if (s_documentsOverride)
        return *s_documentsOverride;
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

void overrideDocumentsFolder(std::optional<QString> folder)
{
    s_documentsOverride = std::move(folder);
}
