/*
 * Turns version parts into text and into single integers that compare directly.
 */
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

QString CVersions::firmwareText(int number)
{
    return QString::asprintf("%d.%02d", number / 100, number % 100);
}

qint64 CVersions::versionNumber(int a, int b, int c)
{
    return qint64(a) * 100000 + qint64(b) * 1000 + c;
}

int CVersions::compareQuvarVersions(int a, int b, int c) const
{
    const qint64 other = versionNumber(a, b, c);
    const qint64 own = versionNumber(kMajor, kMinor, kBuild);
    if (other == own)
        return 0;
    // The answer tells of the argument, not of the program: 4.25.0 weighs 425000 against the
    // program's own 424007 and gives 1.
    return other > own ? 1 : 2;
}
