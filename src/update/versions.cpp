#include "update/versions.h"

CVersions::CVersions(QObject *parent)
    : QObject(parent)
{
}

QString CVersions::GetQuvarVersionString() const
{
    return QStringLiteral("%1.%2.%3 %4").arg(kMajor).arg(kMinor).arg(kBuild).arg(QString());
}

double CVersions::getFWVersionNumber(int major, int minor)
{
    return major + minor / 100.0;
}
