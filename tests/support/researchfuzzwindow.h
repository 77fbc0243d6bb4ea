#pragma once
// The research window of a fuzz target: the application and one window on an empty page, made
// once when the fuzzer starts and kept for the process.

#include "testmain.h"

#include "research/researchprojectwindow.h"

#include <QFile>
#include <QTemporaryDir>

namespace quvarin::test
{

// Null when the page cannot be written.
inline CResearchWindow *startResearchFuzzWindow(int *argc, char ***argv)
{
    environment();
    static int appArgc = *argc;
    static QApplication *app = new QApplication(appArgc, *argv);
    Q_UNUSED(app)
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir pages;
    QFile page(pages.filePath(QStringLiteral("Empty.qml")));
    if (!page.open(QIODevice::WriteOnly))
        return nullptr;
    page.write("import QtQuick 2.12\nItem {}\n");
    page.close();
    return new CResearchWindow(nullptr, Qt::WindowFlags(), QUrl::fromLocalFile(page.fileName()));
}

} // namespace quvarin::test
