#include "app/paths.h"

#include <QStandardPaths>

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}
