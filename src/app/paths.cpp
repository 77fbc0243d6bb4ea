#include "app/paths.h"

#include <QStandardPaths>

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
}

QString appConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}
