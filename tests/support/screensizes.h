#pragma once
// The screen sizes that schools project windows at, for tests that lay a window out at each.

#include <QList>
#include <QSize>
#include <QTest>

namespace quvarin::test
{

inline QList<QSize> schoolScreens()
{
    return { QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080) };
}

inline QString screenName(const QSize &screen)
{
    return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
}

// One row per screen, named "WxH", in the column "screen".
inline void addScreenRows()
{
    QTest::addColumn<QSize>("screen");
    for (const QSize &screen : schoolScreens())
        QTest::newRow(qPrintable(screenName(screen))) << screen;
}

} // namespace quvarin::test
